/*
 * Follows the relationships of an Open Packaging file from part to part and reads XML by local
 * name, so a document's choice of namespace prefixes makes no difference. A lookup starts at the
 * package's own relationships, which name the main part; that part's relationships then lead to
 * the others. A part name gives the name of its .rels part, load_part parses that, and
 * resolve_target turns the targets into part names that can be read in turn. Missing nodes and
 * attributes come back empty, so lookups can be chained without a check at each step.
 */
#include "suggest/ooxml_package.h"

#include <QStringList>
#include <QUrl>

#include <cstring>

namespace kelvora {

const char* local_name(const char* qualified) {
    const char* colon = std::strrchr(qualified, ':');
    return colon ? colon + 1 : qualified;
}

bool is_named(const pugi::xml_node& node, const char* local) {
    return node.type() == pugi::node_element && std::strcmp(local_name(node.name()), local) == 0;
}

pugi::xml_node child_named(const pugi::xml_node& node, const char* local) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (is_named(child, local)) return child;
    return {};
}

QString attribute_named(const pugi::xml_node& node, const char* local) {
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        if (std::strcmp(local_name(a.name()), local) == 0) return QString::fromUtf8(a.value());
    return QString();
}

// The prefix is required because an element may carry a plain id as well: a slide entry with
// id="256" and r:id="rId2" must give rId2.
QString relationship_id(const pugi::xml_node& node) {
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        if (std::strchr(a.name(), ':') && std::strcmp(local_name(a.name()), "id") == 0) return QString::fromUtf8(a.value());
    return QString();
}

QString node_text(const pugi::xml_node& node) {
    QString out;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) out += QString::fromUtf8(child.value());
    return out;
}

bool load_part(const StreamContainer& zip, const QString& part, pugi::xml_document& doc, bool allow_prefix,
               ReadFailure* failure) {
    const std::optional<QByteArray> data = zip.read(part, MAX_STREAM_BYTES, allow_prefix, failure);
    if (!data) return false;
    // parse_default skips a DOCTYPE: entities it declares are never expanded, and nothing
    // outside the package is ever fetched.
    const pugi::xml_parse_result result =
        doc.load_buffer(data->constData(), size_t(data->size()), pugi::parse_default, pugi::encoding_auto);
    // pugixml keeps the nodes it built before an error, so a cut part still counts as read once it
    // has a first node. load_buffer copies its input, so the document does not depend on `data`.
    if (result || (allow_prefix && doc.first_child())) return true;
    if (failure) *failure = ReadFailure::corrupt;
    return false;
}

namespace {

// "word/document.xml" gives "word/_rels/document.xml.rels"; a part at the root gives "_rels/" and
// its name.
QString rels_name_of(const QString& part) {
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// Relative targets start from the folder of `part`, those with a leading slash from the package
// root: "../media/a.png" in "ppt/slides/slide1.xml" gives "ppt/media/a.png".
QString resolve_target(const QString& part, const QString& target) {
    const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
    QStringList parts;
    if (!decoded.startsWith(QLatin1Char('/'))) {
        const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
        if (slash > 0) parts = part.left(slash).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    }
    for (const QString& piece : decoded.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (piece == QLatin1String(".")) continue;
        if (piece == QLatin1String("..")) {
            // A ".." at the root is dropped, so the result cannot climb out of the package.
            if (!parts.isEmpty()) parts.removeLast();
            continue;
        }
        parts.append(piece);
    }
    return parts.join(QLatin1Char('/'));
}

}  // namespace

std::map<QString, Relationship> read_relationships(const StreamContainer& zip, const QString& part) {
    std::map<QString, Relationship> out;
    pugi::xml_document doc;
    const QString rels = part.isEmpty() ? QStringLiteral("_rels/.rels") : rels_name_of(part);
    if (!load_part(zip, rels, doc)) return out;
    const pugi::xml_node root = child_named(doc, "Relationships");
    for (pugi::xml_node r = root.first_child(); r; r = r.next_sibling()) {
        if (!is_named(r, "Relationship")) continue;
        Relationship rel;
        rel.type = attribute_named(r, "Type");
        rel.external = attribute_named(r, "TargetMode").compare(QLatin1String("External"), Qt::CaseInsensitive) == 0;
        const QString target = attribute_named(r, "Target");
        rel.target = rel.external ? target : resolve_target(part, target);
        // The first entry wins when an id repeats. The map sorts ids as text, so a caller that
        // iterates meets rId10 before rId2.
        out.emplace(attribute_named(r, "Id"), rel);
    }
    return out;
}

QString package_part(const StreamContainer& zip, const QString& type_suffix, const QString& fallback) {
    // The added slash makes the whole last segment of the type URI match, whatever namespace
    // stands before it.
    const QString suffix = QLatin1Char('/') + type_suffix;
    for (const auto& [id, rel] : read_relationships(zip, QString()))
        if (!rel.external && rel.type.endsWith(suffix)) return rel.target;
    return fallback;
}

QString core_title(const StreamContainer& zip) {
    pugi::xml_document doc;
    if (!load_part(zip, package_part(zip, QStringLiteral("core-properties"), QStringLiteral("docProps/core.xml")), doc))
        return QString();
    return node_text(child_named(child_named(doc, "coreProperties"), "title"));
}

}  // namespace kelvora
