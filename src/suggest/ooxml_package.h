#pragma once
// Open Packaging (DOCX, XLSX, PPTX) over a ZIP container: XML parts, relationships and the
// core-properties title. XML is parsed without any DTD processing, so external entities are
// never resolved.

#include <QString>

#include <map>
#include <memory>
#include <optional>

#include <pugixml.hpp>

#include "suggest/reader_streams.h"

namespace kelvora {

// The local part of an element or attribute name ("w:p" -> "p").
const char* local_name(const char* qualified);
bool is_named(const pugi::xml_node& node, const char* local);
// The first child element with this local name (any prefix).
pugi::xml_node child_named(const pugi::xml_node& node, const char* local);
// The value of the first attribute with this local name (any prefix); empty when absent.
QString attribute_named(const pugi::xml_node& node, const char* local);
// The relationship id of an element (its prefixed "r:id", whatever the prefix).
QString relationship_id(const pugi::xml_node& node);
// Text content of an element (its own PCDATA and CDATA children).
QString node_text(const pugi::xml_node& node);

// Parses an XML part. With `allow_prefix`, a part cut at the read bound (or damaged) keeps
// what was parsed before the cut; otherwise it must be complete and well-formed.
bool load_part(const StreamContainer& zip, const QString& part, pugi::xml_document& doc,
               bool allow_prefix = false, ReadFailure* failure = nullptr);

struct Relationship {
    QString type;    // the full relationship type URI
    QString target;  // resolved to a part name inside the package
    bool external = false;
};

// The relationships of a part ("" for the package's own), by id.
std::map<QString, Relationship> read_relationships(const StreamContainer& zip, const QString& part);

// The first package relationship whose type ends with "/<type_suffix>" (for example
// "officeDocument"); `fallback` when there is none.
QString package_part(const StreamContainer& zip, const QString& type_suffix, const QString& fallback);

// The dc:title of the core properties; empty when absent.
QString core_title(const StreamContainer& zip);

}  // namespace kelvora
