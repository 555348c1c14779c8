#pragma once
// The text of <t> elements found by scanning raw XML, as the patterns
//   <(?:[^:>\s]+:)?t(?:\s[^>]*)?>([^<]+)</(?:[^:>\s]+:)?t>   (any prefix, HWPX)
//   <t(?:\s[^>]*)?>([^<]*)</t>                                (no prefix, shared strings)
// would find them, left to right without overlap, but in time linear in the input: a regular
// expression engine rescans the rest of the text from every '<' that opens no element.

#include <QString>
#include <QStringList>

namespace kelvora {

struct TScanOptions {
    bool any_prefix = false;    // accept "<hp:t>" as well as "<t>"
    bool allow_empty = false;   // accept "<t></t>"
    int max_count = 1 << 30;    // stop after this many
};

// The captured texts, raw (character references are not decoded).
QStringList scan_t_elements(const QString& xml, const TScanOptions& options);

}  // namespace kelvora
