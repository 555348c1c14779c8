#include "suggest/name_guard.h"

#include <QRegularExpression>

#include <algorithm>

#include "suggest/line_tools.h"
#include "suggest/vocabulary.h"

namespace kelvora {

namespace {

constexpr int MAX_PIECES = 8;         // more words than this is a sentence, not a name
constexpr int MAX_PIECES_COMMA = 6;   // ... or fewer when a comma runs them on
constexpr double MIN_WORD_SHARE = 0.7;

QStringList pieces_of(const QString& name) {
    static const QRegularExpression separators = make_regex(u"[\\s_]+");
    return name.split(separators, Qt::SkipEmptyParts);
}

// Letters and digits only, lower case: how a piece is compared with a file name.
QString compact(const QString& text) {
    QString out;
    for (char32_t c : text.toCaseFolded().toUcs4())
        if (QChar::isLetterOrNumber(c)) out += QString::fromUcs4(&c, 1);
    return out;
}

// True when `text` holds a run as long as `word` that differs from it in exactly one
// letter (digits must agree: "2025년" is not a misread "2024년").
bool one_letter_off(const QString& text, const QString& word) {
    const QList<uint> t = text.toUcs4(), w = word.toUcs4();
    if (w.size() < 2 || w.size() > t.size()) return false;
    for (qsizetype start = 0; start + w.size() <= t.size(); ++start) {
        int differ = 0;
        bool digit_differs = false;
        for (qsizetype i = 0; i < w.size() && differ <= 1; ++i) {
            if (t[start + i] == w[i]) continue;
            ++differ;
            digit_differs = QChar::isDigit(t[start + i]) || QChar::isDigit(w[i]);
        }
        if (differ == 1 && !digit_differs) return true;
    }
    return false;
}

bool has_contact_or_seal(const QString& name) {
    static const QRegularExpression contact = make_regex(
        u"(?<!\\d)0\\d{1,2}[-.)\\s_]\\d{3,4}[-.\\s_]\\d{4}(?!\\d)"  // 02-2100-1234, 031)123-4567
        u"|(?<!\\d)1[5-9]\\d\\d-\\d{4}(?!\\d)"                      // 1588-1234
        u"|[\\w.+-]+@[\\w-]+\\.[\\w.]+"                              // e-mail
        u"|https?|www\\."
        u"|\\(인\\)",                                              // a seal mark with a person's name
        true);
    return contains_match(contact, name);
}

// A word the recognizer broke: digits between Hangul syllables ("기계대2출"), unless they
// are an ordinal ("제2회") or a count ("3분기", "19대선").
bool has_digits_inside_hangul(const QString& name) {
    static const QRegularExpression inside = make_regex(u"([가-힣])\\d+([가-힣])");
    static const QString counters = QStringLiteral("년월일회차조항호기대번장절층동권쪽종개명원시분주위급학반부편건세인형선등");
    for (auto it = inside.globalMatch(name); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1) != u"제" && !counters.contains(m.captured(2))) return true;
    }
    return false;
}

// A closing bracket with no opening one before it: a cut or misread line.
bool has_unbalanced_bracket(const QString& name) {
    static const QString opening = QStringLiteral("([{「『【〈《“");
    static const QString closing = QStringLiteral(")]}」』】〉》”");
    std::vector<int> depth(size_t(opening.size()), 0);
    for (QChar c : name) {
        if (const qsizetype o = opening.indexOf(c); o >= 0) ++depth[size_t(o)];
        if (const qsizetype k = closing.indexOf(c); k >= 0 && --depth[size_t(k)] < 0) return true;
    }
    return false;
}

bool is_latin_word(const QString& piece) {
    return !piece.isEmpty() && std::all_of(piece.begin(), piece.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    });
}

// Among Hangul words, a short Latin piece that is not an acronym ("AI", "LH") is a misread
// stroke ("ee", "Il").
bool has_latin_fragment_among_hangul(const QStringList& pieces) {
    if (std::none_of(pieces.begin(), pieces.end(), [](const QString& p) { return count_hangul(p) > 0; }))
        return false;
    return std::any_of(pieces.begin(), pieces.end(), [](const QString& p) {
        return is_latin_word(p) && p.size() <= 3 && p != p.toUpper();
    });
}

// Symbols or single letters strung together ("α_β_γ", "※_·"), or a name made mostly of
// punctuation.
bool is_symbol_run(const QStringList& pieces) {
    static const QRegularExpression dash = make_regex(u"^[-–—~·]$");
    int single = 0, symbol_only = 0;
    qsizetype word_chars = 0, all_chars = 0;
    for (const QString& p : pieces) {
        const QString words = compact(p);
        // A dash or tilde between words ("운영체제 - tidyverse") is a separator.
        if (words.isEmpty() && !contains_match(dash, p)) ++symbol_only;
        const QList<uint> ucs4 = p.toUcs4();
        if (ucs4.size() == 1 && !is_hangul(ucs4.front()) && !QChar::isDigit(ucs4.front())) ++single;
        word_chars += char_count(words);
        all_chars += ucs4.size();
    }
    return symbol_only > 0 || single >= 2 || (all_chars > 0 && double(word_chars) < MIN_WORD_SHARE * double(all_chars));
}

// A headline may end like a sentence ("... 선수단 격려한다"); a list of terms or a whole
// sentence of clauses is no name.
bool is_run_on(const QString& name, const QStringList& pieces) {
    const auto commas = name.count(u',') + name.count(u'、');
    return commas >= 2 || pieces.size() > MAX_PIECES || (commas >= 1 && pieces.size() > MAX_PIECES_COMMA);
}

bool only_table_cells(const QStringList& pieces, const QStringList& table) {
    if (table.isEmpty()) return false;
    QStringList cells;
    for (const QString& t : table) cells.append(compact(t));
    bool any = false;
    for (const QString& p : pieces) {
        const QString word = compact(p);
        if (word.isEmpty() || is_all_digits(word)) continue;
        if (!std::any_of(cells.begin(), cells.end(), [&](const QString& c) { return c.contains(word); })) return false;
        any = true;
    }
    return any;
}

}  // namespace

bool _is_junk_name(const QString& name, const QStringList& table_cells) {
    const QStringList pieces = pieces_of(name);
    if (pieces.isEmpty()) return true;
    return has_contact_or_seal(name) || has_digits_inside_hangul(name) || has_unbalanced_bracket(name) ||
           has_latin_fragment_among_hangul(pieces) || is_symbol_run(pieces) || is_run_on(name, pieces) ||
           only_table_cells(pieces, table_cells);
}

QStringList _informative_pieces(const QString& stem) {
    static const QRegularExpression separators = make_regex(u"[\\s_\\-.()\\[\\]]+");
    QStringList kept;
    for (const QString& piece : stem.toLower().split(separators, Qt::SkipEmptyParts))
        if (char_count(piece) >= 2 && !is_all_digits(piece)) kept.append(piece);
    return kept;
}

bool _says_less_than_name(const QString& suggestion, const QString& filepath) {
    const QString stem = file_stem(filepath);
    if (_informative_pieces(stem).size() < 2) return false;
    if (DOC_TYPE_NAMES().contains(strip_chars(suggestion, u"_"))) return true;
    const QString own = compact(stem);
    const QStringList words = _informative_pieces(suggestion);
    // A name read from a scan may carry one recognition slip ("의겨" read for "의견"): a
    // single word that is the name's own but for one letter still adds nothing.
    int slips = 0;
    const bool all_known = std::all_of(words.begin(), words.end(), [&](const QString& w) {
        const QString c = compact(w);
        if (c.isEmpty() || own.contains(c)) return true;
        return ++slips == 1 && one_letter_off(own, c);
    });
    return all_known && compact(suggestion).size() < own.size();
}

}  // namespace kelvora
