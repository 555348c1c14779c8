#pragma once
// The last look at a suggested base name before a user sees it, whatever step made it:
// names that a user would have to notice and undo by hand are refused, and a name that
// says less than the file's own name is dropped. Pure functions, safe from any thread.

#include <QString>
#include <QStringList>

namespace kelvora {

// True for a name no user would keep: a phone number, e-mail or web address, a seal mark
// ("홍길동 (인)"), recognition noise
// (digits inside a Hangul word, short lower-case Latin fragments among Hangul, unbalanced
// brackets), runs of symbols or single letters, a run-on sentence or a list, or (when
// `table_cells` are given) nothing but a table's column headers or values.
bool _is_junk_name(const QString& name, const QStringList& table_cells = {});

// The informative pieces of a file's stem: split at white space, '_', '-', '.' and
// brackets, those of 2 or more characters that are not all digits (lower case).
QStringList _informative_pieces(const QString& stem);

// True when the file's own name is already descriptive (two or more informative pieces)
// and the suggestion adds nothing to it: a bare document type, or only some of the name's
// own words.
bool _says_less_than_name(const QString& suggestion, const QString& filepath);

}  // namespace kelvora
