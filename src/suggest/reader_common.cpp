#include "suggest/reader_common.h"

#include "suggest/line_tools.h"
#include "suggest/name_builder.h"
#include "suggest/ocr.h"

namespace kelvora {

QString reader_file_name(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

std::optional<QString> build_name(const QString& title, const QString& context, const QString& path) {
    const QString name = _clean_filename_structured(title, context, 50, reader_file_name(path));
    if (name.isEmpty()) return std::nullopt;
    return name;
}

bool usable_meta_title(const QString& title, const QString& path) {
    return char_count(py_strip(title)) > 2 && !_useless_meta_title(title, path);
}

std::optional<QString> name_from_recognition(const QImage& image, const QString& path) {
    const std::optional<QString> raw = _run_ocr(image);
    if (!raw || !has_text(*raw)) return std::nullopt;
    const auto [valid, cleaned] = _validate_ocr_text(*raw);
    if (!valid) return std::nullopt;
    return build_name(cleaned, *raw, path);
}

bool has_text(const QString& text, int min_chars) { return char_count(py_strip(text)) >= min_chars; }

}  // namespace kelvora
