// Structure steps of the Office Open XML formats: the paragraphs of a DOCX body with their
// type sizes, the title cell or sheet name of an XLSX workbook, slide 1's title of a PPTX.
// Parts are read to a fixed prefix (the title is at the start), trees are walked with
// explicit stacks and a node budget.

#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <set>

#include "suggest/format_structure.h"
#include "suggest/line_tools.h"
#include "suggest/ooxml_package.h"
#include "suggest/reader_streams.h"

namespace kelvora {

namespace {

constexpr qint64 PART_PREFIX_BYTES = 512 * 1024;  // far more than the first paragraphs or rows need
// Shared by the whole walk of one DOCX body, not granted per paragraph.
constexpr int MAX_NODES = 200'000;
// Bounds both the recursion of `visit` and the nesting followed inside one paragraph.
constexpr int MAX_DEPTH = 64;
// Ends the lookup when styles are based on each other in a circle.
constexpr int MAX_STYLE_CHAIN = 16;
constexpr int DEFAULT_HALF_POINTS = 20;  // Word's 10 pt when nothing says otherwise
constexpr qsizetype MAX_PARAGRAPH_CHARS = 4000;

// Like load_part with a prefix allowed, but with the much smaller bound of this file. An empty
// name, which related_part gives when it finds nothing, fails here, so callers can pass its result
// straight on.
bool load_prefix(const StreamContainer& zip, const QString& part, pugi::xml_document& doc) {
    if (part.isEmpty()) return false;
    const std::optional<QByteArray> data = zip.read(part, PART_PREFIX_BYTES, /*allow_prefix=*/true);
    if (!data) return false;
    const pugi::xml_parse_result result =
        doc.load_buffer(data->constData(), size_t(data->size()), pugi::parse_default, pugi::encoding_auto);
    return result || doc.first_child();
}

// The target of the first internal relationship of `part` with this type, in id order; empty when
// there is none. The part name is taken from the package, since it need not be the customary one.
QString related_part(const StreamContainer& zip, const QString& part, const char* type_suffix) {
    for (const auto& [id, rel] : read_relationships(zip, part))
        if (!rel.external && rel.type.endsWith(QLatin1Char('/') + QLatin1String(type_suffix))) return rel.target;
    return QString();
}


// ---- DOCX ------------------------------------------------------------------------------

struct DocxStyles {
    struct Style {
        QString based_on;
        int half_points = 0;  // 0: not set here
    };
    std::map<QString, Style> by_id;
    // Used for a run when neither the run, its character style nor its paragraph style gives a
    // size.
    int default_half_points = DEFAULT_HALF_POINTS;

    // The size a style gives, following its basedOn chain; 0 when none in the chain sets one.
    int size_of(QString id) const {
        for (int i = 0; i < MAX_STYLE_CHAIN && !id.isEmpty(); ++i) {
            const auto it = by_id.find(id);
            if (it == by_id.end()) break;
            // The nearest style that sets a size wins: a heading without one, based on a style
            // with 28, gives 28.
            if (it->second.half_points > 0) return it->second.half_points;
            id = it->second.based_on;
        }
        return 0;
    }
};

// The size a run property element sets itself, in half points (24 is 12 pt). Missing, malformed
// and out-of-range values all become 0, which callers take as "not set here" and look further.
int half_points_of(const pugi::xml_node& rpr) {
    const int v = attribute_named(child_named(rpr, "sz"), "val").toInt();
    return v > 0 && v < 4000 ? v : 0;
}

// Reads sizes and basedOn links only; the chains are followed later by size_of, so a style may
// come before the one it is based on. Without a readable styles part the result has no styles and
// the built-in default size.
DocxStyles read_docx_styles(const StreamContainer& zip, const QString& document_part) {
    DocxStyles styles;
    pugi::xml_document doc;
    if (!load_prefix(zip, related_part(zip, document_part, "styles"), doc)) return styles;
    const pugi::xml_node root = child_named(doc, "styles");
    const int defaults = half_points_of(child_named(child_named(child_named(root, "docDefaults"), "rPrDefault"), "rPr"));
    if (defaults > 0) styles.default_half_points = defaults;
    for (pugi::xml_node s = root.first_child(); s; s = s.next_sibling()) {
        if (!is_named(s, "style")) continue;
        styles.by_id[attribute_named(s, "styleId")] = {attribute_named(child_named(s, "basedOn"), "val"),
                                                       half_points_of(child_named(s, "rPr"))};
    }
    return styles;
}

// Walks a DOCX body: paragraphs in document order, each table cell numbered, the
// paragraphs of text boxes after the paragraph that anchors them.
class DocxWalker {
public:
    // Keeps a reference, so the styles must outlive the walker.
    explicit DocxWalker(const DocxStyles& styles) : styles_(styles) {}

    // For one call per walker: the result is moved out, and the counters are not reset.
    std::vector<StructParagraph> walk(const pugi::xml_node& body) {
        visit(body, -1, 0);
        return std::move(out_);
    }

private:
    // Blank paragraphs are put out but do not count towards the limit, so empty lines at the top
    // of a document don't use up the room for real text.
    bool enough() const { return non_blank_ >= STRUCT_PARAGRAPHS || nodes_ > MAX_NODES; }

    // `cell` is the number of the enclosing table cell, or -1 outside tables; it is handed down
    // unchanged through content controls and text boxes.
    void visit(const pugi::xml_node& container, int cell, int depth) {
        if (depth > MAX_DEPTH) return;
        for (pugi::xml_node n = container.first_child(); n && !enough(); n = n.next_sibling()) {
            ++nodes_;
            if (is_named(n, "p")) {
                paragraph(n, cell, depth);
            } else if (is_named(n, "tbl")) {
                for (pugi::xml_node tr = n.first_child(); tr && !enough(); tr = tr.next_sibling()) {
                    if (!is_named(tr, "tr")) continue;
                    // The number is taken before the cell is entered, so a table nested in cell 0
                    // of the first table numbers its own cells from 1, and the outer row goes on
                    // after them.
                    for (pugi::xml_node tc = tr.first_child(); tc && !enough(); tc = tc.next_sibling())
                        if (is_named(tc, "tc")) visit(tc, next_cell_++, depth + 1);
                }
            } else if (is_named(n, "sdt")) {
                // A content control only wraps block content, so its paragraphs belong to the same
                // cell as the control.
                visit(child_named(n, "sdtContent"), cell, depth + 1);
            }
        }
    }

    // The paragraph's runs (hyperlinks, insertions and fields included); text boxes and the
    // fallback copies of drawings are left to `boxes`.
    void paragraph(const pugi::xml_node& p, int cell, int depth) {
        // An unknown or missing pStyle gives 0 here, and the runs then fall through to the
        // document default.
        const int paragraph_size = styles_.size_of(attribute_named(child_named(child_named(p, "pPr"), "pStyle"), "val"));
        QString text;
        // Non-space characters per size in half points; the paragraph takes the size that most of
        // its characters have.
        std::map<int, int> chars_by_size;
        std::vector<pugi::xml_node> boxes;
        // Depth-first with the nesting level beside each node. When the node budget runs out the
        // loop ends early, and what was gathered so far is still put out as a paragraph.
        std::vector<std::pair<pugi::xml_node, int>> stack{{p, 0}};
        while (!stack.empty() && nodes_ <= MAX_NODES) {
            const auto [node, level] = stack.back();
            stack.pop_back();
            ++nodes_;
            // Set aside whole: its text belongs to paragraphs of its own and must not be mixed
            // into the sentence that anchors the box.
            if (is_named(node, "txbxContent")) {
                boxes.push_back(node);
                continue;
            }
            // A Fallback repeats the content of the drawing beside it, so reading it would give
            // the same text twice. The property elements hold no text and are looked up by name
            // where needed.
            if (is_named(node, "Fallback") || is_named(node, "pPr") || is_named(node, "rPr") || level > MAX_DEPTH)
                continue;
            if (is_named(node, "r")) {
                const QString piece = run_text(node);
                // The limit is checked before a piece is added, so the last piece goes in whole
                // and the text can end up longer than the limit. Sizes are counted for later
                // pieces too.
                if (text.size() < MAX_PARAGRAPH_CHARS) text += piece;
                const pugi::xml_node rpr = child_named(node, "rPr");
                // The most specific setting wins: the run's own size, then its character style,
                // then the paragraph style, then the document default.
                int size = half_points_of(rpr);
                if (size == 0) size = styles_.size_of(attribute_named(child_named(rpr, "rStyle"), "val"));
                if (size == 0) size = paragraph_size;
                if (size == 0) size = styles_.default_half_points;
                // Spaces are left out, so a long gap set in another size cannot decide the size of
                // the paragraph.
                for (QChar c : piece)
                    if (!c.isSpace()) ++chars_by_size[size];
            }
            // Children in reverse, so that they come off the stack in document order.
            std::vector<pugi::xml_node> children;
            for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
                if (c.type() == pugi::node_element) children.push_back(c);
            for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back(*it, level + 1);
        }
        // The map runs from small to large sizes. With 6 characters at 28 and 4 at 20, the size is
        // 28; a paragraph with no visible character keeps 0.
        int size = 0, most = 0;
        for (const auto& [s, n] : chars_by_size)
            if (n >= most) size = s, most = n;  // on a tie, the larger
        // Half points times 50 gives 1/100 pt, the unit PPTX sizes have as well: 28 becomes 1400.
        StructParagraph para{valid_utf16(text), size * 50, cell};
        if (!py_strip(para.text).isEmpty()) ++non_blank_;
        out_.push_back(std::move(para));
        // Visited only now, so that the box's paragraphs follow their anchor in `out_`. `visit`
        // adds nothing once enough paragraphs are found.
        for (const pugi::xml_node& box : boxes) visit(box, cell, depth + 1);
    }

    // Reads the run's direct children only; text deeper down, as in a drawing, is reached by the
    // stack in `paragraph`. Tabs and breaks become spaces, so the words on either side stay apart.
    static QString run_text(const pugi::xml_node& run) {
        QString out;
        for (pugi::xml_node c = run.first_child(); c; c = c.next_sibling()) {
            if (is_named(c, "t")) out += node_text(c);
            else if (is_named(c, "tab") || is_named(c, "br") || is_named(c, "cr")) out += QLatin1Char(' ');
        }
        return out;
    }

    const DocxStyles& styles_;
    std::vector<StructParagraph> out_;
    int non_blank_ = 0;
    int next_cell_ = 0;
    int nodes_ = 0;
};

// ---- XLSX ------------------------------------------------------------------------------

constexpr int XLSX_ROWS = 12;
// Rows with fewer filled cells than this can still hold a title, perhaps with a date beside it.
constexpr int HEADER_MIN_CELLS = 3;

struct CellFont {
    double points = 0;
    bool bold = false;
};

// One font per cell format, in file order, because a cell's "s" attribute is an index into this
// list. Empty when the workbook has no readable styles part.
std::vector<CellFont> read_cell_fonts(const StreamContainer& zip, const QString& workbook_part) {
    std::vector<CellFont> by_xf;
    pugi::xml_document doc;
    if (!load_prefix(zip, related_part(zip, workbook_part, "styles"), doc)) return by_xf;
    const pugi::xml_node root = child_named(doc, "styleSheet");
    std::vector<CellFont> fonts;
    // The position in `fonts` is what fontId refers to, so other nodes must not take up a place.
    for (pugi::xml_node f = child_named(root, "fonts").first_child(); f && fonts.size() < 10000; f = f.next_sibling())
        if (is_named(f, "font"))
            fonts.push_back({attribute_named(child_named(f, "sz"), "val").toDouble(), bool(child_named(f, "b"))});
    for (pugi::xml_node xf = child_named(root, "cellXfs").first_child(); xf && by_xf.size() < 100000;
         xf = xf.next_sibling()) {
        if (!is_named(xf, "xf")) continue;
        const int id = attribute_named(xf, "fontId").toInt();
        // An unusable fontId still adds an entry; leaving it out would shift the formats after it
        // and give cells the wrong font.
        by_xf.push_back(id >= 0 && size_t(id) < fonts.size() ? fonts[size_t(id)] : CellFont{});
    }
    return by_xf;
}

struct SheetCell {
    int column = 0;
    QString text;
    CellFont font;
};

// "AB12" -> column 28 (1-based); 0 when there is no column.
int column_of(const QString& ref) {
    int column = 0;
    for (QChar c : ref) {
        // Stops at the row number. The bound keeps a long run of letters from overflowing the int.
        if (c < u'A' || c > u'Z' || column > 100000) break;
        column = column * 26 + (c.unicode() - u'A' + 1);
    }
    return column;
}

// Joins plain text and the text of rich runs, for shared and inline strings alike. Other children,
// such as phonetic hints, are passed over, so they do not end up in a title.
QString string_item(const pugi::xml_node& si) {
    QString out;
    for (pugi::xml_node c = si.first_child(); c; c = c.next_sibling()) {
        if (is_named(c, "t")) out += node_text(c);
        else if (is_named(c, "r")) out += node_text(child_named(c, "t"));
    }
    return out;
}

// True for blank names and for a listed word followed by nothing but a number, as in "sheet 2";
// "sheet budget" is a real name. Such a name says nothing about the file's content.
bool is_default_sheet_name(const QString& name) {
    static const QRegularExpression rx = make_regex(
        u"^(?:sheet|시트|feuil|tabelle|hoja|foglio|planilha|blad|arkusz|лист|シート|工作表)\\s*\\d*$", true);
    return py_strip(name).isEmpty() || contains_match(rx, py_strip(name));
}

// ---- PPTX ------------------------------------------------------------------------------

// The paragraphs of a shape's text frame, and its largest explicit run size (1/100 pt).
QStringList shape_paragraphs(const pugi::xml_node& body, int* largest) {
    // `largest` is only ever raised, so the caller must set it to 0 for each shape; it stays 0
    // when no run states a size. Blank paragraphs are left out, and a line break becomes a space.
    QStringList lines;
    for (pugi::xml_node p = body.first_child(); p; p = p.next_sibling()) {
        if (!is_named(p, "p")) continue;
        QString line;
        for (pugi::xml_node r = p.first_child(); r; r = r.next_sibling()) {
            if (is_named(r, "r") || is_named(r, "fld")) {
                line += node_text(child_named(r, "t"));
                *largest = std::max(*largest, attribute_named(child_named(r, "rPr"), "sz").toInt());
            } else if (is_named(r, "br")) {
                line += QLatin1Char(' ');
            }
        }
        if (!py_strip(line).isEmpty()) lines.append(py_strip(line));
    }
    return lines;
}

}  // namespace

// The main part is found through the package relationships, with the usual name as fallback. The
// body's paragraphs, with their sizes and cell numbers, then go to title_from_paragraphs, which
// makes the choice. An exception becomes an abstention.
StructTitle docx_structure_title(const QString& filepath) {
    try {
        const std::unique_ptr<StreamContainer> zip = open_zip_container(filepath);
        if (!zip) return StructTitle::abstain(QStringLiteral("not a package"));
        const QString document_part =
            package_part(*zip, QStringLiteral("officeDocument"), QStringLiteral("word/document.xml"));
        pugi::xml_document doc;
        if (!load_prefix(*zip, document_part, doc)) return StructTitle::abstain(QStringLiteral("no document part"));
        const pugi::xml_node body = child_named(child_named(doc, "document"), "body");
        const DocxStyles styles = read_docx_styles(*zip, document_part);
        return title_from_paragraphs(DocxWalker(styles).walk(body));
    } catch (...) {
        return StructTitle::abstain(QStringLiteral("failed"));
    }
}

// Looks for a title cell above the table of the active sheet, then falls back on the sheet's name.
// `table_cells` may be null; otherwise it receives the texts from the header row on, even when no
// title is found.
StructTitle xlsx_structure_title(const QString& filepath, QStringList* table_cells) {
    try {
        const std::unique_ptr<StreamContainer> zip = open_zip_container(filepath);
        if (!zip) return StructTitle::abstain(QStringLiteral("not a package"));
        const QString workbook_part =
            package_part(*zip, QStringLiteral("officeDocument"), QStringLiteral("xl/workbook.xml"));
        pugi::xml_document workbook;
        if (!load_prefix(*zip, workbook_part, workbook)) return StructTitle::abstain(QStringLiteral("no workbook"));
        const pugi::xml_node wb = child_named(workbook, "workbook");
        // A missing attribute reads as 0, the first sheet, which is also the format's default.
        const int active =
            attribute_named(child_named(child_named(wb, "bookViews"), "workbookView"), "activeTab").toInt();
        pugi::xml_node sheet_entry;
        // The loop runs to the end even after the active sheet is found, because `index` must end
        // up as the number of sheets.
        int index = 0;
        for (pugi::xml_node s = child_named(wb, "sheets").first_child(); s; s = s.next_sibling())
            if (is_named(s, "sheet") && index++ == active) sheet_entry = s;
        // With several sheets, a sheet's name names a part of the workbook, not the file.
        const bool only_sheet = index == 1;
        if (!sheet_entry) return StructTitle::abstain(QStringLiteral("no active sheet"));
        const QString sheet_name = attribute_named(sheet_entry, "name");
        const auto rels = read_relationships(*zip, workbook_part);
        // The sheet entry holds no part name, only a relationship id that the workbook's
        // relationships resolve.
        const auto rel = rels.find(relationship_id(sheet_entry));
        pugi::xml_document sheet;
        if (rel == rels.end() || rel->second.external || !load_prefix(*zip, rel->second.target, sheet))
            return StructTitle::abstain(QStringLiteral("unreadable sheet"));

        pugi::xml_document strings_doc;
        // Cells refer to these by position, so each si element takes a place, even one with no
        // text. A workbook without shared strings leaves the list empty.
        std::vector<QString> strings;
        if (load_prefix(*zip, related_part(*zip, workbook_part, "sharedStrings"), strings_doc))
            for (pugi::xml_node si = child_named(strings_doc, "sst").first_child(); si && strings.size() < 200000;
                 si = si.next_sibling())
                if (is_named(si, "si")) strings.push_back(string_item(si));
        const std::vector<CellFont> fonts = read_cell_fonts(*zip, workbook_part);

        const pugi::xml_node ws = child_named(sheet, "worksheet");
        // Cells merged across columns, by their top-left reference.
        std::set<QString> merged;
        for (pugi::xml_node m = child_named(ws, "mergeCells").first_child(); m && merged.size() < 10000;
             m = m.next_sibling()) {
            const QStringList ends = attribute_named(m, "ref").split(QLatin1Char(':'));
            // "A1:D1" spans columns 1 to 4 and is kept as "A1"; "A1:A3" covers one column and is
            // left out, as a vertical merge is no sign of a title.
            if (ends.size() == 2 && column_of(ends[1]) > column_of(ends[0])) merged.insert(ends[0]);
        }

        std::vector<std::vector<SheetCell>> rows;
        std::vector<std::vector<bool>> merged_rows;
        int row_number = 0;
        for (pugi::xml_node row = child_named(ws, "sheetData").first_child(); row; row = row.next_sibling()) {
            if (!is_named(row, "row")) continue;
            const QString r = attribute_named(row, "r");
            // The row number is optional in the format; a row without one follows its predecessor,
            // so after row 5 it is row 6.
            row_number = r.isEmpty() ? row_number + 1 : r.toInt();
            // Rows come in ascending order, so reading can stop at the first one beyond the limit.
            if (row_number > XLSX_ROWS || int(rows.size()) >= XLSX_ROWS) break;
            std::vector<SheetCell> cells;
            std::vector<bool> cell_merged;
            int column = 0;
            for (pugi::xml_node c = row.first_child(); c && cells.size() < 1000; c = c.next_sibling()) {
                if (!is_named(c, "c")) continue;
                const QString ref = attribute_named(c, "r");
                column = ref.isEmpty() ? column + 1 : column_of(ref);
                const QString type = attribute_named(c, "t");
                QString text;
                if (type == QLatin1String("inlineStr")) {
                    text = string_item(child_named(c, "is"));
                } else if (type == QLatin1String("s")) {
                    // The value of a shared string cell is an index; one outside the list leaves
                    // the text empty, and the cell is then skipped.
                    const int i = node_text(child_named(c, "v")).trimmed().toInt();
                    if (i >= 0 && size_t(i) < strings.size()) text = strings[size_t(i)];
                } else if (type == QLatin1String("str")) {
                    // The stored text result of a formula, held in the cell itself and not in the
                    // shared strings.
                    text = node_text(child_named(c, "v"));
                } else if (child_named(c, "v")) {
                    text = QStringLiteral("#");  // a number: counts as a value, never as a title
                }
                text = py_strip(text);
                // Cells that only carry formatting are dropped here, so the size of a row is its
                // number of filled cells, and rows with none never reach `rows`.
                if (text.isEmpty()) continue;
                const int xf = attribute_named(c, "s").toInt();
                cells.push_back({column, text, xf >= 0 && size_t(xf) < fonts.size() ? fonts[size_t(xf)] : CellFont{}});
                // Pushed together with the cell, so both lists keep the same indexes.
                cell_merged.push_back(merged.count(ref) > 0);
            }
            if (!cells.empty()) {
                rows.push_back(std::move(cells));
                merged_rows.push_back(std::move(cell_merged));
            }
        }
        // The table's header row: the first with several cells.
        size_t header = rows.size();
        // Without such a row `header` stays at rows.size(): there is no table, and each row read
        // is a candidate for the title.
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].size() >= size_t(HEADER_MIN_CELLS)) {
                header = i;
                break;
            }
        for (size_t i = header; i < rows.size() && table_cells; ++i)
            for (const SheetCell& c : rows[i])
                if (c.text != u"#") table_cells->append(c.text);
        // What a title has to stand out from: the largest size in the table, and whether all of
        // its cells are bold.
        double table_points = 0;
        bool table_bold = true;
        for (size_t i = header; i < rows.size(); ++i)
            for (const SheetCell& c : rows[i]) {
                table_points = std::max(table_points, c.font.points);
                table_bold = table_bold && c.font.bold;
            }
        // All texts read, the title's own included, go along with the choice; number cells are
        // left out.
        QStringList context;
        for (const auto& row : rows)
            for (const SheetCell& c : row)
                if (c.text != u"#") context.append(c.text);
        // A title sits alone (or with a date beside it) in a row above the table.
        for (size_t i = 0; i < header && i < rows.size(); ++i) {
            const SheetCell& first = rows[i].front();
            if (rows[i].size() > 2 || first.text == u"#" || char_count(first.text) < 2 || _is_noise_line(first.text))
                continue;
            // One sign is enough: merged across columns, larger than anything in the table (14 pt
            // over 11 pt), or bold above a table that is not bold throughout. With no table below
            // there is nothing to compare with, so the first suitable cell is taken.
            const bool stands_out = merged_rows[i].front() || first.font.points > table_points ||
                                    (first.font.bold && !table_bold) || header == rows.size();
            if (stands_out)
                return StructTitle::chosen(first.text, context.join(u'\n'), QStringLiteral("title cell: \"%1\"").arg(first.text));
        }
        if (only_sheet && !is_default_sheet_name(sheet_name))
            return StructTitle::chosen(sheet_name, context.join(u'\n'), QStringLiteral("sheet name: \"%1\"").arg(sheet_name));
        return StructTitle::abstain(QStringLiteral("no title cell; sheet \"%1\" of %2").arg(sheet_name).arg(index));
    } catch (...) {
        return StructTitle::abstain(QStringLiteral("failed"));
    }
}

// Tries three sources on the first slide, from the surest down: the title placeholder, the size
// comparison of title_from_paragraphs, and a single shape with the largest text.
StructTitle pptx_structure_title(const QString& filepath) {
    try {
        const std::unique_ptr<StreamContainer> zip = open_zip_container(filepath);
        if (!zip) return StructTitle::abstain(QStringLiteral("not a package"));
        const QString presentation =
            package_part(*zip, QStringLiteral("officeDocument"), QStringLiteral("ppt/presentation.xml"));
        pugi::xml_document pres;
        if (!load_prefix(*zip, presentation, pres)) return StructTitle::abstain(QStringLiteral("no presentation"));
        // The order of slides is that of this list, not of the part names, so the first slide need
        // not be slide1.xml.
        const pugi::xml_node first = child_named(child_named(child_named(pres, "presentation"), "sldIdLst"), "sldId");
        const auto rels = read_relationships(*zip, presentation);
        const auto rel = rels.find(relationship_id(first));
        pugi::xml_document slide;
        if (!first || rel == rels.end() || rel->second.external || !load_prefix(*zip, rel->second.target, slide))
            return StructTitle::abstain(QStringLiteral("no first slide"));

        QString title, subtitle;
        std::vector<StructParagraph> shapes;  // each shape's first paragraph and its largest run size
        QStringList context;
        const pugi::xml_node tree = child_named(child_named(child_named(slide, "sld"), "cSld"), "spTree");
        int visited = 0;
        // Looks at the direct children of the shape tree only; the counter takes in other nodes
        // too and bounds the loop on a crowded slide.
        for (pugi::xml_node sp = tree.first_child(); sp && ++visited < 2000; sp = sp.next_sibling()) {
            if (!is_named(sp, "sp")) continue;
            int largest = 0;
            const QStringList paragraphs = shape_paragraphs(child_named(sp, "txBody"), &largest);
            if (paragraphs.isEmpty()) continue;
            context.append(paragraphs.join(u'\n'));
            // A title set over several paragraphs is joined into one line, while the context keeps
            // the line breaks.
            const QString text = paragraphs.join(u' ');
            const QString type =
                attribute_named(child_named(child_named(child_named(sp, "nvSpPr"), "nvPr"), "ph"), "type");
            // A date in the title placeholder is no title.
            if ((type == u"title" || type == u"ctrTitle") && title.isEmpty() && !_is_noise_line(text)) title = text;
            else if (type == u"subTitle" && subtitle.isEmpty()) subtitle = text;
            // The -1 marks text outside any table cell, as in the DOCX walk.
            shapes.push_back({paragraphs.front(), largest, -1});
        }
        // The subtitle reaches the builder with the rest of the slide's text, as context.
        if (!title.isEmpty())
            return StructTitle::chosen(title, context.join(u'\n'), QStringLiteral("title placeholder: \"%1\"%2")
                                                          .arg(title, subtitle.isEmpty() ? QString() : QStringLiteral(", subtitle \"%1\"").arg(subtitle)));
        StructTitle by_size = title_from_paragraphs(shapes);
        if (by_size.kind == StructTitle::Kind::title) return by_size;
        // Too few shapes for a body size: the one run set larger than every other shape's.
        const auto largest = std::max_element(shapes.begin(), shapes.end(), [](const auto& a, const auto& b) {
            return a.size < b.size;
        });
        // Sizes 4400, 2400 and 2400 give the first shape; 4400 and 4400 give none, since neither
        // stands out. A size of 0 means that no run stated one, so there is nothing to compare.
        if (largest != shapes.end() && largest->size > 0 && !_is_noise_line(largest->text) &&
            std::count_if(shapes.begin(), shapes.end(), [&](const auto& p) { return p.size == largest->size; }) == 1)
            return StructTitle::chosen(largest->text, context.join(u'\n'), QStringLiteral("largest run: \"%1\"").arg(largest->text));
        return by_size;
    } catch (...) {
        return StructTitle::abstain(QStringLiteral("failed"));
    }
}

}  // namespace kelvora
