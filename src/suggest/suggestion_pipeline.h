#pragma once
// The one entry point of content-based naming: from the path of a document or image to a
// suggested base name (no extension, words joined by '_'), or nothing.

#include <QString>

#include <optional>
#include <vector>

namespace kelvora {

// Reads the file with the reader for its extension (any letter case), corrects the result
// by the file's own name and drops a bare document type where the name already says enough;
// a name that is junk or says less than the file's own name is dropped too, and the
// reader's next candidate answers instead.
// Nothing for unknown extensions (at once), unreadable, damaged, empty or unsupported files.
// Blocks for as long as reading and text recognition take: never call it on the interface
// thread. Reentrant; never throws.
std::optional<QString> extract_suggested_filename(const QString& filepath);

// Up to three distinct suggestions for the same file, best first (the structure step's
// title, the text steps' result, a metadata title...); the first is what
// extract_suggested_filename gives. Empty when there is none. Same rules as above.
std::vector<QString> extract_suggestions(const QString& filepath);

// The steps after the reader, as a pure function: the correction by the file's own name,
// then the bare-type check. Nothing when the suggestion is dropped (or empty).
std::optional<QString> finish_suggestion(const QString& suggested, const QString& filepath);

// The correction by the file's own name ("quotation" in the name, a doubled type, a trailing
// address or seal mark on receipts and statements). Returns the suggestion unchanged when no
// rule applies.
QString _v6_postprocess_filename(const QString& suggested, const QString& filepath);

// True when `suggestion` is nothing but a document type that the file's own name already
// names, or a type alone where the name holds two or more informative words.
bool _is_redundant_bare_type(const QString& suggestion, const QString& filepath);

}  // namespace kelvora
