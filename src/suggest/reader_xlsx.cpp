// XLSX: a title cell or sheet name from the workbook's structure (format_structure.h); then
// the core title when it says something, else the text cells of the active sheet's first
// rows, else the first shared strings. A name made of the table's column headers is none.

#include <QRegularExpression>

#include "suggest/format_structure.h"
#include "suggest/line_tools.h"
#include "suggest/name_guard.h"
#include "suggest/ooxml_package.h"
#include "suggest/reader_api.h"
#include "suggest/reader_common.h"
#include "suggest/reader_xml_scan.h"
#include "suggest/text_decode.h"

namespace kelvora {

namespace {

// Compared with the row number as the sheet gives it, not with a count of rows read: a sheet whose
// first filled row is 20 yields no cells here.
constexpr int MAX_ROW = 15;
constexpr int ENOUGH_CELLS = 10;
constexpr int MAX_SHARED_STRINGS = 12;

// Text of a string item: its <t>, or its rich-text runs' <t> (phonetic runs left out).
QString string_item_text(const pugi::xml_node& si) {
    QString out;
    for (pugi::xml_node c = si.first_child(); c; c = c.next_sibling()) {
        if (is_named(c, "t")) out += node_text(c);
        else if (is_named(c, "r")) out += node_text(child_named(c, "t"));
    }
    return out;
}

// Gives nothing for an absent, empty or unusable title, which lets xlsx_name_candidates go on to
// the cells.
std::optional<QString> from_core_title(const StreamContainer& zip, const QString& path) {
    const std::optional<QByteArray> core = zip.read(QStringLiteral("docProps/core.xml"));
    if (!core) return std::nullopt;
    static const QRegularExpression title_rx(QStringLiteral("<dc:title>([^<]+)</dc:title>"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = title_rx.match(decode_utf8_dropping(*core));
    if (!m.hasMatch()) return std::nullopt;
    const QString title = py_strip(m.captured(1));
    if (!usable_meta_title(title, path)) return std::nullopt;
    return build_name(title, QString(), path);
}

// The worksheet part of the workbook's active tab; empty when it cannot be found.
QString active_sheet_part(const StreamContainer& zip, const QString& workbook_part) {
    pugi::xml_document doc;
    if (!load_part(zip, workbook_part, doc)) return QString();
    const pugi::xml_node workbook = child_named(doc, "workbook");
    // A value that does not parse as a number becomes 0, so the first sheet is taken.
    const int active = attribute_named(child_named(child_named(workbook, "bookViews"), "workbookView"), "activeTab").toInt();
    int index = 0;
    for (pugi::xml_node s = child_named(workbook, "sheets").first_child(); s; s = s.next_sibling()) {
        if (!is_named(s, "sheet")) continue;
        // The index advances for each <sheet> element and nothing else, so it stays in step with
        // activeTab: with activeTab 2, two sheets are passed over and the third is looked up.
        if (index++ != active) continue;
        const auto rels = read_relationships(zip, workbook_part);
        const auto it = rels.find(relationship_id(s));
        // A tab need not be a grid of cells; a chart sheet, for one, has another relationship
        // type. The empty result makes from_active_sheet give up, and the shared strings are tried
        // instead.
        if (it == rels.end() || it->second.external || !it->second.type.endsWith(QLatin1String("/worksheet")))
            return QString();
        return it->second.target;
    }
    return QString();
}

std::vector<QString> shared_strings(const StreamContainer& zip, const QString& workbook_part) {
    std::vector<QString> out;
    QString part;
    for (const auto& [id, rel] : read_relationships(zip, workbook_part))
        if (!rel.external && rel.type.endsWith(QLatin1String("/sharedStrings"))) part = rel.target;
    pugi::xml_document doc;
    // A cut-off table still serves: the strings before the cut keep their indexes, and cell_text
    // gives nothing for an index beyond the end.
    if (part.isEmpty() || !load_part(zip, part, doc, /*allow_prefix=*/true)) return out;
    // Blank items are kept too, because cells refer to strings by position; leaving one out would
    // shift every later index.
    for (pugi::xml_node si = child_named(doc, "sst").first_child(); si; si = si.next_sibling())
        if (is_named(si, "si")) out.push_back(string_item_text(si));
    return out;
}

// The text value of a cell as a spreadsheet program caches it; nothing for numbers,
// booleans, dates and empty cells.
std::optional<QString> cell_text(const pugi::xml_node& c, const std::vector<QString>& strings) {
    const QString type = attribute_named(c, "t");
    if (type == QLatin1String("inlineStr")) return string_item_text(child_named(c, "is"));
    const pugi::xml_node v = child_named(c, "v");
    if (!v) return std::nullopt;
    // Here <v> holds a position in the shared table, not the text: <v>3</v> means strings[3]. The
    // ok flag tells a real 0 from content that is no number, which would otherwise pick the first
    // string.
    if (type == QLatin1String("s")) {
        bool ok = false;
        const int index = node_text(v).trimmed().toInt(&ok);
        if (!ok || index < 0 || size_t(index) >= strings.size()) return std::nullopt;
        return strings[size_t(index)];
    }
    // These types carry their text in <v> itself, with no lookup.
    if (type == QLatin1String("str") || type == QLatin1String("e")) return node_text(v);
    return std::nullopt;
}

std::optional<QString> from_active_sheet(const StreamContainer& zip, const QString& path) {
    const QString workbook_part = package_part(zip, QStringLiteral("officeDocument"), QStringLiteral("xl/workbook.xml"));
    const QString sheet_part = active_sheet_part(zip, workbook_part);
    pugi::xml_document sheet;
    if (sheet_part.isEmpty() || !load_part(zip, sheet_part, sheet, /*allow_prefix=*/true)) return std::nullopt;
    const std::vector<QString> strings = shared_strings(zip, workbook_part);

    QStringList texts;
    int row_number = 0;
    const pugi::xml_node data = child_named(child_named(sheet, "worksheet"), "sheetData");
    for (pugi::xml_node row = data.first_child(); row; row = row.next_sibling()) {
        if (!is_named(row, "row")) continue;
        const QString r = attribute_named(row, "r");
        // A row without a number follows the one before it: after r="3" it counts as row 4. An
        // unreadable number becomes 0, and that row is skipped below.
        row_number = r.isEmpty() ? row_number + 1 : r.toInt();
        // Stopping here, rather than skipping, relies on rows standing in ascending order.
        if (row_number > MAX_ROW) break;
        if (row_number < 1) continue;
        for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
            if (!is_named(c, "c")) continue;
            const std::optional<QString> text = cell_text(c, strings);
            if (text && !py_strip(*text).isEmpty()) texts.append(py_strip(*text));
        }
        // Tested between rows, so a row is never cut in the middle: 7 texts followed by a row of 6
        // give 13, and then reading stops.
        if (texts.size() >= ENOUGH_CELLS) break;
    }
    if (texts.isEmpty()) return std::nullopt;
    return build_name(texts.join(QLatin1Char('\n')), QString(), path);
}

// The last resort uses a fixed part name and a raw scan, so it needs neither the workbook part nor
// its relationships. The strings come in table order, which need not be their order on the sheet.
std::optional<QString> from_shared_strings(const StreamContainer& zip, const QString& path) {
    const std::optional<QByteArray> data = zip.read(QStringLiteral("xl/sharedStrings.xml"), MAX_STREAM_BYTES, true);
    if (!data) return std::nullopt;
    QStringList kept;
    // The limit counts blank strings as well, so fewer than 12 may be kept.
    for (const QString& raw : scan_t_elements(decode_utf8_dropping(*data),
                                              {.any_prefix = false, .allow_empty = true, .max_count = MAX_SHARED_STRINGS})) {
        // The scanner returns raw text, so references are decoded first; blanks written as
        // references are then stripped too.
        const QString text = py_strip(html_unescape(raw));
        if (!text.isEmpty()) kept.append(text);
    }
    if (kept.isEmpty()) return std::nullopt;
    return build_name(kept.join(QLatin1Char('\n')), QString(), path);
}

}  // namespace

std::vector<QString> xlsx_name_candidates(const QString& filepath) {
    std::vector<QString> names;
    if (!filepath.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) return names;
    try {
        // Must be handed to xlsx_structure_title before the junk check at the end reads it.
        QStringList table;
        add_structure_names(names, xlsx_structure_title(filepath, &table), filepath);
        const std::unique_ptr<StreamContainer> zip = open_zip_container(filepath);
        if (!zip) return names;
        std::optional<QString> text_name = from_core_title(*zip, filepath);
        // Each later source is tried only when the earlier ones gave no name. A name that the junk
        // check then rejects is not replaced from the next source.
        if (!text_name) text_name = from_active_sheet(*zip, filepath);
        if (!text_name) text_name = from_shared_strings(*zip, filepath);
        if (text_name && !_is_junk_name(*text_name, table)) add_candidate(names, text_name);
    } catch (...) {
    }
    return names;
}

std::optional<QString> extract_from_xlsx(const QString& filepath) { return first_candidate(xlsx_name_candidates(filepath)); }

}  // namespace kelvora
