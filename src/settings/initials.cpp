/*
 * Derives Latin initials from a name by arithmetic on the code points of Hangul syllables. The
 * first syllable is looked up in a surname table; one not found there, and later syllables, go
 * through the consonant and vowel tables. Other characters bypass the tables and are upper-cased.
 */
#include "settings/initials.h"

#include <QHash>

namespace kelvora {

namespace {

constexpr char32_t HANGUL_FIRST = 0xAC00;
constexpr char32_t HANGUL_LAST = 0xD7A3;
// Index of the empty entry in CHOSEONG_LETTERS; the two must agree, or such a syllable would add
// nothing or a letter too many.
constexpr int SILENT_IEUNG = 11;

// Initial consonant index -> letters (ㅇ has none: its vowel decides).
constexpr const char* CHOSEONG_LETTERS[19] = {
    "G", "GG", "N", "D", "DD", "R", "M", "B", "BB", "S",
    "SS", "", "J", "JJ", "CH", "K", "T", "P", "H",
};

// Vowel index -> letter, used after a silent ㅇ.
constexpr char JUNGSEONG_LETTER[21] = {
    'A', 'A', 'Y', 'Y', 'E', 'E', 'Y', 'Y', 'O', 'W', 'W',
    'O', 'Y', 'U', 'W', 'W', 'W', 'Y', 'E', 'E', 'I',
};

// Common surnames whose romanisation does not follow the consonant rule (or follows it
// with a different letter): 이 -> L, 최 -> C, 김 -> K, ...
const QHash<char32_t, QChar>& SURNAME_INITIALS() {
    // Built on the first call and kept. Each character of a row becomes a key of its own, so a
    // surname is added by extending a string.
    static const QHash<char32_t, QChar> table = [] {
        const struct {
            char letter;
            const char* syllables;
        } rows[] = {
            {'A', "안"},
            {'B', "배백"},
            {'C', "최조차"},
            {'H', "한황홍허하"},
            {'J', "정장전주"},
            {'K', "김강권고곽"},
            {'L', "이임"},
            {'M', "문민"},
            {'N', "남노"},
            {'O', "오"},
            {'P', "박"},
            {'R', "류"},
            {'S', "서신송손심성"},
            {'W', "우원"},
            {'Y', "윤양유"},
        };
        QHash<char32_t, QChar> t;
        for (const auto& row : rows)
            for (char32_t cp : QString::fromUtf8(row.syllables).toUcs4()) t.insert(cp, QLatin1Char(row.letter));
        return t;
    }();
    return table;
}

}  // namespace

bool is_hangul_syllable(char32_t cp) { return cp >= HANGUL_FIRST && cp <= HANGUL_LAST; }

QString extract_initials_from_korean(const QString& name) {
    QString out;
    const QList<uint> cps = name.toUcs4();
    for (qsizetype i = 0; i < cps.size(); ++i) {
        const char32_t cp = cps[i];
        if (!is_hangul_syllable(cp)) {
            out += QString::fromUcs4(&cp, 1).toUpper();
            continue;
        }
        if (i == 0) {
            const auto surname = SURNAME_INITIALS().constFind(cp);
            if (surname != SURNAME_INITIALS().constEnd()) {
                out += *surname;
                continue;
            }
        }
        // Syllables are ordered by initial, vowel and final, with 21 x 28 = 588 per initial and 28
        // per vowel. 영 has offset 6657, so initial 11 and vowel 189 / 28 = 6, which gives Y.
        const int offset = int(cp - HANGUL_FIRST);
        const int initial = offset / 588;
        const int vowel = (offset % 588) / 28;
        out += QLatin1String(CHOSEONG_LETTERS[initial]);
        if (initial == SILENT_IEUNG) out += QLatin1Char(JUNGSEONG_LETTER[vowel]);
    }
    return out;
}

}  // namespace kelvora
