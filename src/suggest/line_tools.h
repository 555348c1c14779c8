#pragma once
// Line-level tools shared by the document readers and the name builder: small text helpers
// that count characters as code points, the normalization of extracted text, the noise test,
// the title score, the heading test and the candidate filter. All functions are pure and
// safe to call from several threads at once; none of them fails (empty input gives the
// result stated beside it).

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace kelvora {

// ---- Text helpers --------------------------------------------------------------------
// Lengths and positions are code points; white space is every character QChar::isSpace
// accepts plus U+001C..U+001F.

// Compiles a pattern with Unicode semantics, rewriting \s and \S so that they agree with
// is_py_space. An invalid pattern gives an invalid expression that never matches.
QRegularExpression make_regex(QStringView pattern, bool case_insensitive = false);
// True when the expression matches at the very first character of text.
bool matches_at_start(const QRegularExpression& rx, const QString& text);
bool contains_match(const QRegularExpression& rx, const QString& text);

bool is_py_space(char32_t c);
bool is_hangul(char32_t c);  // U+AC00..U+D7A3
// The text with every unpaired surrogate replaced by U+FFFD (shared copy when valid).
QString valid_utf16(const QString& text);
qsizetype char_count(QStringView text);
// The first n code points (all of text when it is shorter; empty for n <= 0).
QString char_left(const QString& text, qsizetype n);
int count_hangul(QStringView text);
// True for a non-empty text whose every character has a digit value (any script,
// superscripts and circled digits ① to ⑨ included).
bool is_all_digits(QStringView text);
// Trims white space (as above) from both ends.
QString py_strip(const QString& text);
// Removes the characters of chars from both ends / from the end (all BMP characters).
QString strip_chars(const QString& text, QStringView chars);
QString rstrip_chars(const QString& text, QStringView chars);
// Removes every white-space character.
QString remove_spaces(const QString& text);
// Lines split at \n, \r\n, \r, \v, \f, U+001C..U+001E, U+0085, U+2028 and U+2029.
QStringList split_lines(const QString& text);
// The trimmed, non-empty lines of text.
QStringList nonempty_lines(const QString& text);
// The last path component ('/' or '\\') without its extension; a leading dot is no extension.
QString file_stem(const QString& path);

// ---- Tables ------------------------------------------------------------------------------
const QRegularExpression& KR_CHAR();             // one Hangul syllable
const QRegularExpression& KR_DATE_UNITS();       // [년월일시분초]
const QRegularExpression& ADDRESS_PATTERN();     // province/city word, then a district or street word
const QRegularExpression& LINE_PREFIX_NOISE();   // leading bullets, blanks and numbering
const QRegularExpression& KR_SENTENCE_END();     // searched: the line ends like a sentence or request
const QRegularExpression& KR_LABEL_COLON();      // searched: a Hangul label followed by ':'
// Lines that can never be titles, each applied at the start of the trimmed line, ignoring case.
const std::vector<QRegularExpression>& NOISE_TEXT_PATTERNS();

// ---- Operations --------------------------------------------------------------------------

// Joins runs of three or more single Hangul syllables separated by single white-space
// characters ("사 업 자 등 록 증" -> "사업자등록증"); only U+0020 blanks are removed.
QString _collapse_spaced_korean(const QString& text);
// Cleans raw extracted text line by line (quotes, invisible characters, letter-spaced words,
// runs of blanks); keeps the number of lines. Empty input is returned as is.
QString _normalize_extracted_text(const QString& text);
// At most max_len characters, cut before the last '_' when that lies at position 8 or later,
// without trailing '.', '_' or '-'. A name within the limit is returned unchanged.
QString _cut_at_boundary(const QString& name, int max_len);
// True when text contains a postal address; false for empty text.
bool _is_address_text(const QString& text);
// True when the (trimmed) line can never be a title; an empty line is noise.
bool _is_noise_line(const QString& text);
// Title score of a line (may be negative; 0 for an empty line). Only a score above 0 makes a
// candidate.
int _score_candidate(const QString& line);
// True for a line of at most 40 characters that is neither a label line nor a sentence.
bool _is_heading_line(const QString& cleaned);
// The line without its bullet or numbering prefix when that is a title candidate; empty
// otherwise.
QString _collect_line_candidate(const QString& line);

}  // namespace kelvora
