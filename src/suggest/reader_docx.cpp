// DOCX: the title from the document's structure (format_structure.h) when it names one;
// then the core-properties title when it says something, else the best-scoring of the first
// body paragraphs (style, alignment, bold and font size count).

#include <QRegularExpression>

#include <vector>

#include "suggest/format_structure.h"
#include "suggest/line_tools.h"
#include "suggest/ooxml_package.h"
#include "suggest/reader_api.h"
#include "suggest/reader_common.h"

namespace kelvora {

namespace {

// The limits count only paragraphs that hold text, so blank ones use up neither. The first 20 make
// up the context handed to build_name; of those, the first 15 compete as a title.
constexpr int MAX_CONTEXT_PARAGRAPHS = 20;
constexpr int MAX_SCORED_PARAGRAPHS = 15;

// Formatting is what the run sets itself. Bold or size inherited from a style is not looked up, so
// such a run reads as not bold and 0 points.
struct Run {
    QString text;
    bool bold = false;
    double points = 0;  // 0 when the run sets no size of its own
};

struct Paragraph {
    QString text;
    QString style_name;
    bool centered = false;
    std::vector<Run> runs;  // the paragraph's own runs (not those inside hyperlinks)
};

// A switch element counts as on by being there: absent is off, present without a value is on, and
// only "0", "false" or "off" in any case turns it off again.
bool on_off(const pugi::xml_node& element) {
    if (!element) return false;
    const QString val = attribute_named(element, "val").toLower();
    return val.isEmpty() || (val != QLatin1String("0") && val != QLatin1String("false") && val != QLatin1String("off"));
}

// Walks the children in document order so that tabs and breaks land between the right pieces of
// text; elements not named here add nothing.
QString run_text(const pugi::xml_node& run) {
    QString out;
    for (pugi::xml_node c = run.first_child(); c; c = c.next_sibling()) {
        if (is_named(c, "t")) out += node_text(c);
        else if (is_named(c, "tab") || is_named(c, "ptab")) out += QLatin1Char('\t');
        else if (is_named(c, "cr")) out += QLatin1Char('\n');
        else if (is_named(c, "br")) {
            // A break without a type is a plain line break. Page and column breaks carry another
            // type and add no character.
            const QString type = attribute_named(c, "type");
            if (type.isEmpty() || type == QLatin1String("textWrapping")) out += QLatin1Char('\n');
        } else if (is_named(c, "noBreakHyphen")) out += QLatin1Char('-');
    }
    return out;
}

// Style names by id, and the default paragraph style's name.
struct Styles {
    std::map<QString, QString> paragraph_names;
    QString default_name;

    // An unknown id, or the empty id of a paragraph that names no style, falls back to the default
    // style's name, which is itself empty when the document declares none.
    QString name_of(const QString& id) const {
        const auto it = paragraph_names.find(id);
        return it != paragraph_names.end() ? it->second : default_name;
    }
};

// The styles part is found through the document's relationships, by the end of the relationship
// type, so the namespace in front of it does not matter. Without a loadable part the result is
// empty: name_of then gives an empty name and paragraph_score merely loses its style bonus.
Styles read_styles(const StreamContainer& zip, const QString& document_part) {
    Styles styles;
    QString part;
    for (const auto& [id, rel] : read_relationships(zip, document_part))
        if (!rel.external && rel.type.endsWith(QLatin1String("/styles"))) part = rel.target;
    pugi::xml_document doc;
    if (part.isEmpty() || !load_part(zip, part, doc)) return styles;
    const pugi::xml_node root = child_named(doc, "styles");
    for (pugi::xml_node s = root.first_child(); s; s = s.next_sibling()) {
        if (!is_named(s, "style") || attribute_named(s, "type") != QLatin1String("paragraph")) continue;
        const QString name = attribute_named(child_named(s, "name"), "val");
        styles.paragraph_names[attribute_named(s, "styleId")] = name;
        const QString is_default = attribute_named(s, "default").toLower();
        // The first default paragraph style with a name wins; later ones do not replace it.
        if ((is_default == QLatin1String("1") || is_default == QLatin1String("true")) && styles.default_name.isEmpty())
            styles.default_name = name;
    }
    return styles;
}

Paragraph read_paragraph(const pugi::xml_node& p, const Styles& styles) {
    Paragraph para;
    const pugi::xml_node props = child_named(p, "pPr");
    para.style_name = styles.name_of(attribute_named(child_named(props, "pStyle"), "val"));
    // Only centering set on the paragraph itself is seen, not centering that comes from its style.
    para.centered = attribute_named(child_named(props, "jc"), "val") == QLatin1String("center");
    for (pugi::xml_node c = p.first_child(); c; c = c.next_sibling()) {
        if (is_named(c, "r")) {
            Run run;
            run.text = run_text(c);
            const pugi::xml_node rpr = child_named(c, "rPr");
            run.bold = on_off(child_named(rpr, "b"));
            // The size is stored in half-points, so "28" gives 14 points. A missing size converts
            // to 0, the mark for "none of its own".
            run.points = attribute_named(child_named(rpr, "sz"), "val").toDouble() / 2.0;
            para.text += run.text;
            para.runs.push_back(std::move(run));
        } else if (is_named(c, "hyperlink")) {
            // Link text joins the paragraph's text but leaves no Run, so the bold and size tests
            // in paragraph_score ignore it. A paragraph made only of links earns neither bonus.
            for (pugi::xml_node r = c.first_child(); r; r = r.next_sibling())
                if (is_named(r, "r")) para.text += run_text(r);
        }
    }
    return para;
}

// Adjusts the plain text score by sentence-like signs, then by formatting and position. The text
// is the normalized form of the paragraph, while style, alignment and runs come from para. The
// result may be negative; the caller accepts only scores above 0.
double paragraph_score(const Paragraph& para, const QString& text, int index) {
    static const QRegularExpression opening(
        QStringLiteral("^(this|we|in this|here(?:in)?|it is|abstract|keywords?|the|a|an|it)\\b"),
        QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption);
    // A single small letter, a comma and a digit, as in the author mark "Lee a,1". The word
    // boundary keeps "Room, 12" out.
    static const QRegularExpression affiliation(QStringLiteral("\\b[a-z]\\s*,\\s*\\d"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression author_list(QStringLiteral(",\\s*and\\s+[A-Z]"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression latin_word(QStringLiteral("[A-Za-z][A-Za-z-]+"),
                                               QRegularExpression::UseUnicodePropertiesOption);

    double score = _score_candidate(text);
    const qsizetype n = char_count(text);
    // Length costs gradually: 150 characters lose 0.3 * 30 = 9 points.
    if (n > 120) score -= 0.3 * double(n - 120);
    if (text.endsWith(QLatin1Char('.')) || text.endsWith(QChar(0x3002)) || contains_match(KR_SENTENCE_END(), text))
        score -= 18;
    if (matches_at_start(opening, text)) score -= 12;
    if (contains_match(affiliation, text) || contains_match(author_list, text)) score -= 15;

    int words = 0, capitalized = 0;
    for (auto it = latin_word.globalMatch(text); it.hasNext();) {
        const QString w = it.next().captured();
        // Short words such as "of" count neither way. "Design of Safe Control Systems" has four
        // counted words, all capitalized, which passes the threshold of 0.6 * 4 = 2.4.
        if (w.size() < 3) continue;
        ++words;
        if (w[0].isUpper()) ++capitalized;
    }
    if (words >= 3 && capitalized >= 0.6 * words) score += 8;

    // The style's name is tested, not its id, and one match is enough: a name holding both "title"
    // and "heading" still gets 14 once.
    const QString style = para.style_name.toLower();
    if (style.contains(QLatin1String("title")) || style.contains(QLatin1String("heading")) ||
        style.contains(QStringLiteral("제목")))
        score += 14;
    if (para.centered) score += 5;

    // all_bold starts out true, so any is needed to keep a paragraph without visible runs from
    // earning the bonus. Blank runs are skipped, since a plain space between two bold words should
    // not undo it.
    bool any = false, all_bold = true;
    double largest = 0;
    for (const Run& run : para.runs) {
        if (py_strip(run.text).isEmpty()) continue;
        any = true;
        all_bold = all_bold && run.bold;
        largest = std::max(largest, run.points);
    }
    if (any && all_bold) score += 5;
    // 13 points add 5, 16 points add 20, and from 19 points on the bonus stays at 35. Sizes below
    // 13, including the 0 of an unset size, add nothing.
    if (largest >= 13) score += std::min(35.0, (largest - 12) * 5);
    return score - 0.8 * index;
}

// The text steps: the core title's name when it says something, then the best paragraph's
// (an alternative then, the answer otherwise).
void add_text_step_names(const QString& filepath, std::vector<QString>& names) {
    try {
        const std::unique_ptr<StreamContainer> zip = open_zip_container(filepath);
        if (!zip) return;
        const QString document_part =
            package_part(*zip, QStringLiteral("officeDocument"), QStringLiteral("word/document.xml"));
        pugi::xml_document doc;
        if (!load_part(*zip, document_part, doc, /*allow_prefix=*/true)) return;
        const pugi::xml_node body = child_named(child_named(doc, "document"), "body");
        if (!body) return;
        const Styles styles = read_styles(*zip, document_part);

        std::vector<Paragraph> paragraphs;
        // Only direct children of the body are visited, so paragraphs inside tables are neither
        // context nor candidates.
        for (pugi::xml_node p = body.first_child(); p && paragraphs.size() < MAX_CONTEXT_PARAGRAPHS;
             p = p.next_sibling()) {
            if (!is_named(p, "p")) continue;
            Paragraph para = read_paragraph(p, styles);
            if (!py_strip(para.text).isEmpty()) paragraphs.push_back(std::move(para));
        }
        QStringList texts;
        for (const Paragraph& para : paragraphs) texts.append(para.text);
        const QString context = texts.join(QLatin1Char('\n'));

        const QString title = core_title(*zip);
        if (usable_meta_title(title, filepath)) {
            // A usable title that gives no name ends the text steps.
            const std::optional<QString> titled = build_name(py_strip(title), context, filepath);
            if (!titled) return;
            add_candidate(names, titled);
        }

        std::optional<QString> winner;
        double best = 0;
        for (int i = 0; i < int(paragraphs.size()) && i < MAX_SCORED_PARAGRAPHS; ++i) {
            const QString text = _normalize_extracted_text(py_strip(paragraphs[size_t(i)].text));
            const qsizetype n = char_count(text);
            // The text must score above 0 by itself, before formatting counts; bold type or a
            // heading style cannot rescue a line that fails here.
            if (text.isEmpty() || n < 3 || n > 220 || _is_noise_line(text) || _score_candidate(text) <= 0) continue;
            const double score = paragraph_score(paragraphs[size_t(i)], text, i);
            // The strict comparison keeps the earlier paragraph on a tie.
            if (score > best) {
                best = score;
                winner = text;
            }
        }
        if (winner) add_candidate(names, build_name(*winner, context, filepath));
    } catch (...) {
    }
}

}  // namespace

// The order of the two calls is the order of preference. The text steps run even when the
// structure gave a name, so that their names can serve as alternatives.
std::vector<QString> docx_name_candidates(const QString& filepath) {
    std::vector<QString> names;
    add_structure_names(names, docx_structure_title(filepath), filepath);
    add_text_step_names(filepath, names);
    return names;
}

std::optional<QString> extract_from_docx(const QString& filepath) { return first_candidate(docx_name_candidates(filepath)); }

}  // namespace kelvora
