/*
 * Helpers that turn titles, raw text and recognized images into file names and gather them as
 * candidates. Recognition feeds two sources into one list, the structure title and then the
 * validated text, and a reader's answer is the front of that list. The order of adding is
 * therefore the order of preference.
 */
#include "suggest/reader_common.h"

#include <algorithm>

#include "suggest/format_structure.h"
#include "suggest/line_tools.h"
#include "suggest/name_builder.h"
#include "suggest/ocr.h"

namespace kelvora {

QString reader_file_name(const QString& path) {
    // The later of the two separators wins, so "a/b\c.pdf" gives "c.pdf". Without a separator both
    // searches give -1 and the whole path is returned.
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

std::vector<QString> recognition_candidates(const QImage& image, const QString& path) {
    std::vector<QString> names;
    const std::optional<PageRecognition> page = _recognize_page(image);
    if (!page) return names;
    // Text may be present without line data; the structure step is then left out and the text
    // alone can still give a name.
    if (!page->lines.empty())
        add_structure_names(names, image_structure_title(page->lines, page->height), path);
    add_candidate(names, name_from_recognized_text(page->text, path));
    return names;
}

std::optional<QString> name_from_recognition(const QImage& image, const QString& path) {
    return first_candidate(recognition_candidates(image, path));
}

std::optional<QString> name_from_recognized_text(const QString& raw, const QString& path) {
    if (!has_text(raw)) return std::nullopt;
    // The cleaned text serves as title, while the raw text goes along as context.
    const auto [valid, cleaned] = _validate_ocr_text(raw);
    if (!valid) return std::nullopt;
    return build_name(cleaned, raw, path);
}

// A repeated name keeps its earlier, better place. Nothing and empty names are dropped here, so
// callers can pass a step's result unchecked.
void add_candidate(std::vector<QString>& names, const std::optional<QString>& name) {
    if (name && !name->isEmpty() && std::find(names.begin(), names.end(), *name) == names.end()) names.push_back(*name);
}

std::optional<QString> first_candidate(const std::vector<QString>& names) {
    if (names.empty()) return std::nullopt;
    return names.front();
}

bool has_text(const QString& text, int min_chars) { return char_count(py_strip(text)) >= min_chars; }

}  // namespace kelvora
