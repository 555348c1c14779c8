// HWPX: the title from the document's structure when it names one (hwp_structure.h);
// otherwise the text runs of the first section, a heading among the first of them when
// there is one.

#include <QRegularExpression>

#include <algorithm>

#include "suggest/hwp_structure.h"
#include "suggest/line_tools.h"
#include "suggest/reader_api.h"
#include "suggest/reader_common.h"
#include "suggest/reader_streams.h"
#include "suggest/reader_xml_scan.h"
#include "suggest/text_decode.h"

namespace kelvora {

namespace {

constexpr int CONTEXT_TEXTS = 12;
constexpr int HEADING_WINDOW = 10;
constexpr int MAX_HEADINGS = 3;
constexpr int FALLBACK_WINDOW = 5;

// The first texts of <t> elements (any prefix) that hold plain text only.
QStringList section_texts(const QString& xml) {
    QStringList texts = scan_t_elements(xml, {.any_prefix = true, .allow_empty = false, .max_count = CONTEXT_TEXTS});
    for (QString& t : texts) t = html_unescape(t);
    return texts;
}

// The text steps, after the structure step: a heading among the first texts, else the
// first texts themselves.
std::optional<QString> hwpx_text_steps(const QString& filepath) {
    try {
        const std::unique_ptr<StreamContainer> zip = open_zip_container(filepath);
        if (!zip) return std::nullopt;
        const QString section = hwpx_first_section(*zip);
        if (section.isEmpty()) return std::nullopt;
        const std::optional<QByteArray> data = zip->read(section, MAX_STREAM_BYTES, /*allow_prefix=*/true);
        if (!data) return std::nullopt;
        const QStringList texts = section_texts(decode_utf8_dropping(*data));
        if (texts.isEmpty()) return std::nullopt;
        const QString context = texts.join(QLatin1Char('\n'));

        QStringList headings;
        for (qsizetype i = 0; i < texts.size() && i < HEADING_WINDOW && headings.size() < MAX_HEADINGS; ++i) {
            const QString text = py_strip(texts[i]);
            if (char_count(text) < 2 || _is_noise_line(text)) continue;
            if (_is_heading_line(text) && _score_candidate(text) > 0) headings.append(text);
        }
        if (!headings.isEmpty()) {
            const QString pick = char_count(headings[0]) <= 3 && headings.size() > 1 ? headings[1] : headings[0];
            return build_name(_collapse_spaced_korean(pick), context, filepath);
        }

        QStringList kept;
        for (qsizetype i = 0; i < texts.size() && i < FALLBACK_WINDOW; ++i) {
            const QString text = py_strip(texts[i]);
            if (char_count(text) >= 2 && !_is_noise_line(text)) kept.append(text);
        }
        if (kept.isEmpty()) return std::nullopt;
        return build_name(_collapse_spaced_korean(kept.mid(0, 3).join(QLatin1Char(' '))), context, filepath);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

std::vector<QString> hwpx_name_candidates(const QString& filepath) {
    std::vector<QString> names;
    try {
        const StructTitle structure = hwpx_structure_title(filepath);
        if (structure.kind == StructTitle::Kind::encrypted) return names;
        add_structure_names(names, structure, filepath);
        add_candidate(names, hwpx_text_steps(filepath));
    } catch (...) {
    }
    return names;
}

std::optional<QString> extract_from_hwpx(const QString& filepath) { return first_candidate(hwpx_name_candidates(filepath)); }

}  // namespace kelvora
