// HWPX structure: charPr heights from Contents/header.xml and the paragraphs of the first
// section, read with a streaming parser that stops once enough paragraphs are known.

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <map>

#include "suggest/hwp_structure.h"
#include "suggest/line_tools.h"
#include "suggest/reader_streams.h"

namespace kelvora {

namespace {

constexpr int MAX_CHAR_PR_ID = 65536;
constexpr qint64 MAX_HEADER_BYTES = 8 * 1024 * 1024;
constexpr qint64 FIRST_SECTION_PREFIX = 64 * 1024;
constexpr qint64 SECOND_SECTION_PREFIX = 1024 * 1024;
constexpr qsizetype MAX_PARAGRAPH_CHARS = 4000;
// Deeper element nesting than this is no document: parsing stops there.
constexpr qint64 MAX_DEPTH = 256;
constexpr qint64 TIME_BUDGET_MS = 3000;

// Page headers and footers and notes: never the title.
bool is_skipped_block(QStringView name) {
    return name == u"header" || name == u"footer" || name == u"footNote" || name == u"endNote";
}

struct OpenParagraph {
    size_t index;  // its place in the output (reserved when it opens)
    std::map<int, int> chars_by_size;
    bool skipped;
};

}  // namespace

QString hwpx_first_section(const StreamContainer& zip) {
    static const QRegularExpression section(
        QStringLiteral("Contents/section\\d+\\.xml"),
        QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption);
    QStringList names = zip.names();
    std::sort(names.begin(), names.end());
    for (const QString& name : names)
        if (matches_at_start(section, name)) return name;
    return QString();
}

// header.xml is mostly font and border tables, over a megabyte in some documents; only the
// charPr start tags matter, so they are found by a byte search rather than a full parse.
std::vector<int> hwpx_char_heights(const QByteArray& header_xml) {
    std::vector<int> heights;
    const QByteArrayView xml(header_xml);
    // The value of attribute `name` inside the tag text `tag`, when it is a number.
    auto number = [](QByteArrayView tag, QByteArrayView name, bool* ok) {
        *ok = false;
        for (qsizetype at = tag.indexOf(name); at >= 0; at = tag.indexOf(name, at + 1)) {
            const qsizetype value = at + name.size();
            if (!QChar::isSpace(uchar(tag[at - 1])) || value + 1 >= tag.size() ||
                (tag[value] != '"' && tag[value] != '\''))
                continue;
            const qsizetype end = tag.indexOf(tag[value], value + 1);
            if (end < 0) return 0;
            return tag.sliced(value + 1, end - value - 1).toInt(ok);
        }
        return 0;
    };
    for (qsizetype at = xml.indexOf("charPr"); at > 0; at = xml.indexOf("charPr", at + 6)) {
        // "<charPr" or "<prefix:charPr", followed by white space.
        const qsizetype after = at + 6;
        if (after >= xml.size() || !QChar::isSpace(uchar(xml[after]))) continue;
        qsizetype open = at - 1;
        if (xml[open] == ':') {
            while (open > 0 && at - open < 64 && xml[open] != '<' && xml[open] != '>' &&
                   !QChar::isSpace(uchar(xml[open])))
                --open;
        }
        if (xml[open] != '<') continue;
        const qsizetype close = xml.indexOf('>', after);
        if (close < 0) break;
        const QByteArrayView tag = xml.sliced(after - 1, close - after + 1);
        bool id_ok = false, height_ok = false;
        const int id = number(tag, "id=", &id_ok);
        const int height = number(tag, "height=", &height_ok);
        if (!id_ok || !height_ok || id < 0 || id >= MAX_CHAR_PR_ID || height <= 0 || height >= 100000) continue;
        if (size_t(id) >= heights.size()) heights.resize(size_t(id) + 1, 0);
        heights[size_t(id)] = height;
    }
    return heights;
}

std::vector<StructParagraph> hwpx_section_paragraphs(const QByteArray& section_xml, const std::vector<int>& heights,
                                                     bool* complete) {
    std::vector<StructParagraph> out;
    std::vector<OpenParagraph> paragraphs;  // open paragraphs, innermost last (tables nest them)
    std::vector<int> cells;                 // open table cells, innermost last
    std::vector<int> run_sizes;             // size of each open run, innermost last
    int skipped_depth = 0;                  // open header, footer and note elements
    int in_text = 0;                        // open <t> elements
    int next_cell = 0;
    int non_blank = 0;
    qint64 depth = 0;
    bool enough = false;

    auto add_text = [&](QStringView text) {
        if (paragraphs.empty()) return;
        OpenParagraph& p = paragraphs.back();
        QString& target = out[p.index].text;
        if (target.size() >= MAX_PARAGRAPH_CHARS) return;
        const QStringView part = text.left(MAX_PARAGRAPH_CHARS - target.size());
        target += part;
        const int size = run_sizes.empty() ? 0 : run_sizes.back();
        int visible = 0;
        for (QChar c : part)
            if (!c.isSpace()) ++visible;
        if (visible) p.chars_by_size[size] += visible;
    };

    QXmlStreamReader xml(section_xml);
    while (!enough && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::Invalid) break;
        if (token == QXmlStreamReader::StartElement) {
            if (++depth > MAX_DEPTH) break;
            const QStringView name = xml.name();
            if (name == u"p") {
                paragraphs.push_back({out.size(), {}, skipped_depth > 0});
                out.push_back({QString(), 0, cells.empty() ? -1 : cells.back()});
            } else if (name == u"run") {
                bool ok = false;
                const int id = xml.attributes().value(QLatin1String("charPrIDRef")).toInt(&ok);
                run_sizes.push_back(ok && id >= 0 && size_t(id) < heights.size() ? heights[size_t(id)] : 0);
            } else if (name == u"t") {
                ++in_text;
            } else if (name == u"tc") {
                cells.push_back(next_cell++);
            } else if (is_skipped_block(name)) {
                ++skipped_depth;
            } else if (in_text &&
                       (name == u"tab" || name == u"lineBreak" || name == u"nbSpace" || name == u"fwSpace")) {
                add_text(u" ");
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            const QStringView name = xml.name();
            if (name == u"p" && !paragraphs.empty()) {
                OpenParagraph p = std::move(paragraphs.back());
                paragraphs.pop_back();
                StructParagraph& done = out[p.index];
                p.chars_by_size.erase(0);
                if (!p.chars_by_size.empty()) {
                    done.size =
                        std::max_element(p.chars_by_size.begin(), p.chars_by_size.end(),
                                         [](const auto& a, const auto& b) {
                                             return a.second < b.second || (a.second == b.second && a.first < b.first);
                                         })
                            ->first;
                }
                if (p.skipped) {
                    done.text.clear();
                    done.cell = -1;
                } else if (!py_strip(done.text).isEmpty() && ++non_blank >= STRUCT_PARAGRAPHS) {
                    enough = true;
                }
            } else if (name == u"run" && !run_sizes.empty()) {
                run_sizes.pop_back();
            } else if (name == u"t" && in_text) {
                --in_text;
            } else if (name == u"tc" && !cells.empty()) {
                cells.pop_back();
            } else if (is_skipped_block(name) && skipped_depth) {
                --skipped_depth;
            }
        } else if (token == QXmlStreamReader::Characters && in_text && !paragraphs.empty() &&
                   !paragraphs.back().skipped) {
            add_text(xml.text());
        }
    }
    // Paragraphs still open when parsing stopped are cut off: their sizes are unknown.
    for (const OpenParagraph& p : paragraphs) out[p.index].text.clear();
    if (complete) *complete = enough || xml.error() != QXmlStreamReader::PrematureEndOfDocumentError;
    for (StructParagraph& p : out) p.text = valid_utf16(p.text);
    return out;
}

StructTitle hwpx_structure_title(const QString& filepath) {
    try {
        QElapsedTimer clock;
        clock.start();
        const std::unique_ptr<StreamContainer> zip = open_zip_container(filepath);
        if (!zip) return StructTitle::abstain(QStringLiteral("not a ZIP package"));
        // A document saved with a password lists how its parts are encrypted.
        if (const std::optional<QByteArray> manifest =
                zip->read(QStringLiteral("META-INF/manifest.xml"), 1024 * 1024)) {
            if (manifest->contains("encryption-data")) return StructTitle::locked();
        }
        const std::optional<QByteArray> header = zip->read(QStringLiteral("Contents/header.xml"), MAX_HEADER_BYTES);
        const std::vector<int> heights = header ? hwpx_char_heights(*header) : std::vector<int>();
        if (heights.empty()) return StructTitle::abstain(QStringLiteral("no character sizes in Contents/header.xml"));
        const QString section = hwpx_first_section(*zip);
        if (section.isEmpty()) return StructTitle::abstain(QStringLiteral("no section"));
        // The first paragraphs sit at the start of the section: read a prefix, and the
        // longest one allowed only when they run past it.
        for (qint64 want : {FIRST_SECTION_PREFIX, SECOND_SECTION_PREFIX, MAX_STREAM_BYTES}) {
            const std::optional<QByteArray> data = zip->read(section, want, /*allow_prefix=*/true);
            if (!data) break;
            bool complete = false;
            std::vector<StructParagraph> paragraphs = hwpx_section_paragraphs(*data, heights, &complete);
            if (clock.elapsed() > TIME_BUDGET_MS) return StructTitle::abstain(QStringLiteral("out of time"));
            if (complete) return title_from_paragraphs(paragraphs);
            if (data->size() < want) return StructTitle::abstain(QStringLiteral("%1 ends early").arg(section));
        }
        return StructTitle::abstain(QStringLiteral("unreadable %1").arg(section));
    } catch (...) {
        return StructTitle::abstain(QStringLiteral("failed"));
    }
}

}  // namespace kelvora
