// PPTX: slide 1's title from its placeholders and type sizes (format_structure.h); then the
// text step over the shapes of slide 1, where the title placeholder and large type get a bonus.

#include <vector>

#include "suggest/format_structure.h"
#include "suggest/line_tools.h"
#include "suggest/ooxml_package.h"
#include "suggest/reader_api.h"
#include "suggest/reader_common.h"

namespace kelvora {

namespace {

// A break inside a paragraph becomes a vertical tab, not a line feed. slide_shapes joins
// paragraphs with line feeds and pptx_text_step cuts at the first one, so a title broken over two
// lines stays whole.
QString paragraph_text(const pugi::xml_node& p) {
    QString out;
    for (pugi::xml_node c = p.first_child(); c; c = c.next_sibling()) {
        if (is_named(c, "r") || is_named(c, "fld")) out += node_text(child_named(c, "t"));
        else if (is_named(c, "br")) out += QLatin1Char('\v');
    }
    return out;
}

struct Shape {
    QString text;  // the text frame's paragraphs joined by line feeds
    double bonus = 0;
};

// Two independent parts add up: 22 for the placeholder and at most 14 for type size, 36 together.
double shape_bonus(const pugi::xml_node& sp, const pugi::xml_node& body) {
    double bonus = 0;
    const pugi::xml_node ph = child_named(child_named(child_named(sp, "nvSpPr"), "nvPr"), "ph");
    // A placeholder without an index has index 0, the slide title's.
    if (ph && attribute_named(ph, "idx").toInt() == 0) bonus += 22;
    double largest = 0;
    int paragraphs = 0;
    // Only the first two paragraphs are measured, blank ones included; larger type further down
    // has no effect.
    for (pugi::xml_node p = body.first_child(); p && paragraphs < 2; p = p.next_sibling()) {
        if (!is_named(p, "p")) continue;
        ++paragraphs;
        for (pugi::xml_node r = p.first_child(); r; r = r.next_sibling()) {
            if (!is_named(r, "r")) continue;
            const QString size = attribute_named(child_named(r, "rPr"), "sz");
            // Sizes are in hundredths of a point: "2800" is 28 points.
            if (!size.isEmpty()) largest = std::max(largest, size.toDouble() / 100.0);
        }
    }
    // 20 points add 3 and 24 add 9; 28 would add 15 and is held at 14. Below 20 there is no bonus.
    if (largest >= 20) bonus += std::min(14.0, (largest - 18) * 1.5);
    return bonus;
}

// Looks at direct children of the shape tree only, so shapes inside a group are not read. A shape
// without a text body gives an empty text, which pptx_text_step skips.
std::vector<Shape> slide_shapes(const pugi::xml_node& slide) {
    std::vector<Shape> shapes;
    const pugi::xml_node tree = child_named(child_named(slide, "cSld"), "spTree");
    for (pugi::xml_node sp = tree.first_child(); sp; sp = sp.next_sibling()) {
        if (!is_named(sp, "sp")) continue;  // only shapes carry text frames
        const pugi::xml_node body = child_named(sp, "txBody");
        QStringList paragraphs;
        for (pugi::xml_node p = body.first_child(); p; p = p.next_sibling())
            if (is_named(p, "p")) paragraphs.append(paragraph_text(p));
        shapes.push_back({paragraphs.join(QLatin1Char('\n')), shape_bonus(sp, body)});
    }
    return shapes;
}

// The part name of the first slide in presentation order; empty when there is none.
QString first_slide(const StreamContainer& zip) {
    const QString presentation =
        package_part(zip, QStringLiteral("officeDocument"), QStringLiteral("ppt/presentation.xml"));
    pugi::xml_document doc;
    if (!load_part(zip, presentation, doc)) return QString();
    // This list holds the presentation order. Part names do not: the slide shown first need not be
    // slide1.xml.
    const pugi::xml_node ids = child_named(child_named(doc, "presentation"), "sldIdLst");
    const pugi::xml_node first = child_named(ids, "sldId");
    if (!first) return QString();
    const auto rels = read_relationships(zip, presentation);
    const auto it = rels.find(relationship_id(first));
    // An external target lies outside the package and cannot be read from it, so it counts as no
    // slide.
    return it == rels.end() || it->second.external ? QString() : it->second.target;
}

// The first line of a shape competes for the title, while the shape's whole text goes into the
// context. A failure gives nullopt, which leaves the names from the structure step as they were.
std::optional<QString> pptx_text_step(const QString& filepath) {
    try {
        const std::unique_ptr<StreamContainer> zip = open_zip_container(filepath);
        if (!zip) return std::nullopt;
        const QString slide_part = first_slide(*zip);
        pugi::xml_document slide;
        if (slide_part.isEmpty() || !load_part(*zip, slide_part, slide)) return std::nullopt;

        QStringList context;
        std::vector<std::pair<QString, double>> candidates;  // first line, bonus
        for (const Shape& shape : slide_shapes(child_named(slide, "sld"))) {
            const QString text = py_strip(shape.text);
            if (text.isEmpty()) continue;
            context.append(text);
            const QString first_line = py_strip(text.section(QLatin1Char('\n'), 0, 0));
            // The text is already in the context by now, so a shape with a one-character first
            // line still adds to that.
            if (char_count(first_line) < 2) continue;
            candidates.emplace_back(first_line, shape.bonus);
        }
        if (candidates.empty()) return std::nullopt;

        std::optional<QString> winner;
        double best = 0;
        for (const auto& [line, bonus] : candidates) {
            const QString text = _normalize_extracted_text(line);
            if (text.isEmpty() || _is_noise_line(text)) continue;
            // The bonus counts before the test against 0, so a title placeholder can lift a weak
            // line: -10 + 22 = 12 may win. On a tie the earlier shape stays.
            const double score = _score_candidate(text) + bonus;
            if (score > best) {
                best = score;
                winner = text;
            }
        }
        if (!winner) return std::nullopt;
        return build_name(*winner, context.join(QLatin1Char('\n')), filepath);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

// Structure names go in ahead of the text step's name, which is looked for whether or not the
// structure gave one.
std::vector<QString> pptx_name_candidates(const QString& filepath) {
    std::vector<QString> names;
    add_structure_names(names, pptx_structure_title(filepath), filepath);
    add_candidate(names, pptx_text_step(filepath));
    return names;
}

std::optional<QString> extract_from_pptx(const QString& filepath) { return first_candidate(pptx_name_candidates(filepath)); }

}  // namespace kelvora
