#pragma once
// Latin initials derived from a registered (usually Korean) name.

#include <QString>

namespace kelvora {

// True for a precomposed Hangul syllable (U+AC00..U+D7A3).
bool is_hangul_syllable(char32_t cp);

// The initials of a name, one piece per character: a surname letter for a known first
// syllable, the initial consonant's letters for other syllables (the vowel's letter after
// a silent ㅇ), and any other character upper-cased (blanks and digits kept).
// "오세진" -> "OSJ", "김철수" -> "KCHS", "Kim" -> "KIM". Empty for an empty name.
QString extract_initials_from_korean(const QString& name);

}  // namespace kelvora
