/*
 * Cleans up lines of text taken from documents and decides which of them could serve as a title.
 * Small Unicode and trimming helpers and the pattern tables come first, and the operations at the
 * end are built on them. A line passes through _collect_line_candidate, which drops its bullet or
 * number, rejects it through _is_noise_line and keeps it only when _score_candidate gives more
 * than zero. The only state is the compiled patterns, each built on first use and constant
 * afterwards. The operations that match patterns repair broken surrogates first, since the
 * matching helpers take their text as given.
 */
#include "suggest/line_tools.h"

#include <algorithm>

#include "suggest/vocabulary.h"

namespace kelvora {

namespace {

// Code point at i (a valid surrogate pair counts as one); advances i past it.
char32_t next_code_point(QStringView s, qsizetype& i) {
    // A surrogate without its partner is returned as its own value and counts as one, so i moves
    // on by at least one unit and loops over broken text still end.
    const char16_t u = s[i].unicode();
    ++i;
    if (QChar::isHighSurrogate(u) && i < s.size() && QChar::isLowSurrogate(s[i].unicode()))
        return QChar::surrogateToUcs4(u, s[i++].unicode());
    return u;
}

// f has no way to stop the walk, so callers that need a verdict clear a flag and let the rest run
// through.
template <typename F>
void for_each_code_point(QStringView s, F&& f) {
    for (qsizetype i = 0; i < s.size();) f(next_code_point(s, i));
}

// \s and \S also cover U+001C..U+001F, as white space does everywhere else in this program.
QString rewrite_space_escapes(QStringView pattern) {
    // The extra range needs its own brackets outside a character class but not inside one, so
    // in_class follows the brackets: "\s+" becomes "[\s\x{1C}-\x{1F}]+", while "[.\s]" becomes
    // "[.\s\x{1C}-\x{1F}]". A literal "]" in a class must be written escaped for this to hold. \S
    // inside a class is left unchanged, as a negated set cannot be spliced into another set.
    QString out;
    out.reserve(pattern.size() + 32);
    bool in_class = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\\' && i + 1 < pattern.size()) {
            const QChar d = pattern[++i];
            if (d == u's') {
                out += in_class ? QStringLiteral("\\s\\x{1C}-\\x{1F}") : QStringLiteral("[\\s\\x{1C}-\\x{1F}]");
            } else if (d == u'S' && !in_class) {
                out += QStringLiteral("[^\\s\\x{1C}-\\x{1F}]");
            } else {
                // Both characters of an escape are copied together, so "\]" does not end the class
                // and the "s" after an escaped backslash is not taken for \s.
                out += c;
                out += d;
            }
            continue;
        }
        if (c == u'[' && !in_class) in_class = true;
        else if (c == u']' && in_class) in_class = false;
        out += c;
    }
    return out;
}

// Both sets are counted by _is_noise_line, where two of either kind mark a line as part of a form
// or list.
bool is_checkbox(char32_t c) { return c == 0x25A1 || c == 0x25A0 || c == 0x2610 || c == 0x2611; }
bool is_circled_number(char32_t c) { return c >= 0x2460 && c <= 0x2473; }

// Characters ordinary titles are made of; a line mostly made of others is noise.
bool is_plain_char(char32_t c) {
    // ASCII is judged apart from the rest: letters, digits, white space and the listed punctuation
    // pass, while "$", "|", "^", the backslash and control characters that are not white space
    // fail.
    if (c < 0x80) {
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) return true;
        static constexpr char16_t kAsciiPunct[] = u".,()[]{}%&~-_:;/+*=#@!?'\"<>";
        if (QStringView(kAsciiPunct).contains(QChar(char16_t(c)))) return true;
        return is_py_space(c);
    }
    if (is_hangul(c) || is_circled_number(c) || is_py_space(c)) return true;
    static constexpr char16_t kOther[] = u"·‧ㆍ｢｣「」『』□■○●◦▶•※＞＜＝";
    // The range test must come before the cast, which would otherwise cut a code point above
    // U+FFFF down to an unrelated character.
    return c <= 0xFFFF && QStringView(kOther).contains(QChar(char16_t(c)));
}

// No Hangul, only [A-Za-z0-9_.-], at least 5 characters and a run of 4 or more digits.
bool is_code_like(const QString& t) {
    // The digits must be adjacent, since any other character resets the run: "A-2023" has a run of
    // 4 and is a code, "v1.2.3" only reaches 1 and is not.
    if (t.size() < 5) return false;
    int run = 0, longest = 0;
    for (const QChar ch : t) {
        const char16_t c = ch.unicode();
        const bool digit = c >= u'0' && c <= u'9';
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        if (!digit && !letter && c != u'_' && c != u'.' && c != u'-') return false;
        run = digit ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest >= 4;
}

// Only digits, white space, "_./-" and the date and time units.
bool is_number_or_date(const QString& t) {
    // Digits of other scripts count too. Empty text would pass, but _is_noise_line has already
    // returned for it.
    static constexpr char16_t kUnits[] = u"년월일시분초_./-";
    bool only = true;
    for_each_code_point(t, [&](char32_t c) {
        if (QChar::isDigit(c) || is_py_space(c)) return;
        if (c <= 0xFFFF && QStringView(kUnits).contains(QChar(char16_t(c)))) return;
        only = false;
    });
    return only;
}

int count_latin_words(const QString& line) {
    // A word is counted when its second letter arrives, so single letters do not count and longer
    // words count once: "ISO9001 a Form" gives 2.
    int words = 0, run = 0;
    for (const QChar ch : line) {
        const char16_t c = ch.unicode();
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) {
            if (++run == 2) ++words;
        } else {
            run = 0;
        }
    }
    return words;
}

}  // namespace

// ---- Text helpers ---------------------------------------------------------------------

QRegularExpression make_regex(QStringView pattern, bool case_insensitive) {
    // With Unicode properties on, \d, \w and \b cover Hangul and other scripts instead of ASCII
    // alone. The patterns are kept in statics and used many times, so optimize() does the
    // compiling up front.
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (case_insensitive) options |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression rx(rewrite_space_escapes(pattern), options);
    rx.optimize();
    return rx;
}

// The match is tied to offset 0 even when the pattern has no "^". The end stays free, so a pattern
// that must cover the whole line needs its own "$".
bool matches_at_start(const QRegularExpression& rx, const QString& text) {
    return rx.match(text, 0, QRegularExpression::NormalMatch,
                    QRegularExpression::AnchorAtOffsetMatchOption)
        .hasMatch();
}

bool contains_match(const QRegularExpression& rx, const QString& text) {
    return rx.match(text).hasMatch();
}

bool is_py_space(char32_t c) { return QChar::isSpace(c) || (c >= 0x1C && c <= 0x1F); }

// Covers the precomposed syllables only; single jamo letters do not count as Hangul here.
bool is_hangul(char32_t c) { return c >= 0xAC00 && c <= 0xD7A3; }

// Each lone surrogate becomes U+FFFD, because the regex engine refuses a subject that is not valid
// UTF-16 and the match would simply fail. One unit replaces one unit, so length and offsets stay
// the same.
QString valid_utf16(const QString& text) {
    const auto lone_at = [&](qsizetype i) {
        const char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u))
            return !(i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()));
        return QChar::isLowSurrogate(u) && !(i > 0 && QChar::isHighSurrogate(text[i - 1].unicode()));
    };
    // Most text has nothing to repair, so it is searched first and handed back without a copy when
    // no lone surrogate turns up.
    qsizetype first = -1;
    for (qsizetype i = 0; i < text.size() && first < 0; ++i)
        if (QChar::isSurrogate(text[i].unicode()) && lone_at(i)) first = i;
    if (first < 0) return text;
    // Neighbours are looked up in the untouched input, not in the copy being changed: of high,
    // high, low only the first is replaced and the pair survives.
    QString out = text;
    for (qsizetype i = first; i < out.size(); ++i)
        if (QChar::isSurrogate(text[i].unicode()) && lone_at(i)) out[i] = QChar(QChar::ReplacementCharacter);
    return out;
}

qsizetype char_count(QStringView text) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size();) {
        next_code_point(text, i);
        ++n;
    }
    return n;
}

// n counts code points, so a surrogate pair is not split at the cut; zero or a negative n gives
// empty text.
QString char_left(const QString& text, qsizetype n) {
    qsizetype i = 0;
    for (qsizetype taken = 0; taken < n && i < text.size(); ++taken) next_code_point(text, i);
    return text.left(i);
}

// Going by UTF-16 units is enough, as the whole syllable range lies below the surrogates.
int count_hangul(QStringView text) {
    int n = 0;
    for (const QChar c : text)
        if (is_hangul(c.unicode())) ++n;
    return n;
}

// Empty text is not all digits, hence the starting value.
bool is_all_digits(QStringView text) {
    bool all = !text.isEmpty();
    for_each_code_point(text, [&](char32_t c) { all = all && QChar::digitValue(c) >= 0; });
    return all;
}

QString py_strip(const QString& text) {
    // The second loop stops at begin, so text of nothing but white space ends up empty instead of
    // crossing over.
    qsizetype begin = 0, end = text.size();
    while (begin < end && is_py_space(text[begin].unicode())) ++begin;
    while (end > begin && is_py_space(text[end - 1].unicode())) --end;
    return text.mid(begin, end - begin);
}

// chars is a set whose order does not matter. It is compared by UTF-16 unit, so it should hold no
// character above U+FFFF.
QString strip_chars(const QString& text, QStringView chars) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && chars.contains(text[begin])) ++begin;
    while (end > begin && chars.contains(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

QString rstrip_chars(const QString& text, QStringView chars) {
    qsizetype end = text.size();
    while (end > 0 && chars.contains(text[end - 1])) --end;
    return text.left(end);
}

QString remove_spaces(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!is_py_space(c.unicode())) out += c;
    return out;
}

// Empty lines in the middle are kept, but a break at the very end adds none: "a\n\nb\n" gives "a",
// "" and "b". Empty text gives no lines.
QStringList split_lines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool boundary = c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || (c >= 0x1C && c <= 0x1E) ||
                              c == 0x85 || c == 0x2028 || c == 0x2029;
        if (!boundary) continue;
        lines << text.mid(start, i - start);
        // CR LF is one break; without this step it would produce an extra empty line.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines << text.mid(start);
    return lines;
}

QStringList nonempty_lines(const QString& text) {
    QStringList out;
    for (const QString& line : split_lines(text)) {
        QString t = py_strip(line);
        if (!t.isEmpty()) out << t;
    }
    return out;
}

QString file_stem(const QString& path) {
    const qsizetype sep = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const QString name = path.mid(sep + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // The last dot starts an extension only when something other than a dot precedes it:
    // ".profile" stays whole, and "a.tar.gz" gives "a.tar".
    for (qsizetype i = 0; i < dot; ++i)
        if (name[i] != u'.') return name.left(dot);
    return name;
}

// ---- Tables ------------------------------------------------------------------------------

const QRegularExpression& KR_CHAR() {
    static const QRegularExpression rx = make_regex(u"[\\x{AC00}-\\x{D7A3}]");
    return rx;
}

const QRegularExpression& KR_DATE_UNITS() {
    static const QRegularExpression rx = make_regex(u"[년월일시분초]");
    return rx;
}

// Two words in a row must each have at least two syllables before their unit: "서울시 강남대로" matches,
// while "중구 명동" does not because one syllable precedes each unit.
const QRegularExpression& ADDRESS_PATTERN() {
    // Starting only where a Hangul run starts finds the same addresses in linear time.
    static const QRegularExpression rx =
        make_regex(u"(?<![가-힣])[가-힣]{2,}(?:특별시|광역시|도|시|군|구)\\s+[가-힣]{2,}(?:읍|면|동|리|로|길)");
    return rx;
}

// The group repeats, so mixed bullets and numbers go in one match. "1. " and "(2) " are removed,
// but "1.5" stays because a digit follows the dot, and "2024." stays because a number may have
// three digits at most.
const QRegularExpression& LINE_PREFIX_NOISE() {
    static const QRegularExpression rx =
        make_regex(u"^(?:[\\s.*•·○●▶◆□■\\-]|\\(?\\d{1,3}[.)](?=[\\s가-힣A-Za-z]))+");
    return rx;
}

const QRegularExpression& KR_SENTENCE_END() {
    static const QRegularExpression rx = make_regex(
        u"(?:[가-힣]니다|이다|한다|있다|했다|됐다|대하여|관하여|있으며|담고|따라|주십시오|십시오|해주세요|"
        u"하세요|바람|요망|것|하오니|바라며)[.\\s]*$");
    return rx;
}

// The look-behind lets a match start only at the beginning of a Hangul run, which saves a retry
// from every syllable of a long one.
const QRegularExpression& KR_LABEL_COLON() {
    static const QRegularExpression rx = make_regex(u"(?<![가-힣])[가-힣]+\\s*:");
    return rx;
}

// _is_noise_line tries these at the start of the stripped line, so "^" is implied even where it is
// not written. Entries without "$" reject a line by its opening alone, so a new entry needs "$"
// unless that is wanted.
const std::vector<QRegularExpression>& NOISE_TEXT_PATTERNS() {
    static const std::vector<QRegularExpression> patterns = [] {
        const char16_t* const sources[] = {
            u"^page\\s+\\d+\\s+of\\s+\\d+$",
            u"^\\d+\\s*/\\s*\\d+$",
            u"^page\\s+\\d+$",
            u"^\\d+$",
            u"^https?://",
            u"^www\\.",
            u"^[-─━═─\\-]{3,}$",
            u"^[\\[\\(]\\s*\\d+\\s*[\\]\\)]$",
            u"^\\d{4}\\.\\s*\\d{1,2}\\.\\s*\\d{1,2}\\.?$",
            // "---text---"; the same lines as -{3,}.+-{3,}, without the cubic backtracking.
            u"^-{3}.+-{3}$",
            u"^\\(\\s*[가-힣]{2,8}\\s*\\)$",
            u"^※",
            u"^[\\[(<〈]?\\s*별지\\s*제?\\s*\\d*\\s*호?\\s*서식",
            u"^[\\[(<]?\\s*서식\\s*[-\\s]?\\d*\\s*[\\])>]?$",
            u"^붙임\\s*\\d+(?:-\\d+)?$",
            u"^\\(?[a-z]\\)$",
            u"^doi\\b|^10\\.\\d{4,}/",
            u"^[0-9a-f]{12,}$",
            u".{0,20}(귀하|귀중)$",
            // Stream and storage names of the HWP container, met when a raw scan reads its directory.
            u"^(?:Root\\s?_?Entry|\\x05?(?:Hwp|Document)?SummaryInformation|FileHeader|DocInfo|BodyText|"
            u"ViewText|BinData|PrvText|PrvImage|DocOptions|Scripts|JScriptVersion|DefaultJScript|_LinkDoc|"
            u"DrmLicense|DrmRootSect|CertDrmHeader|CertDrmInfo|DigitalSignature|PublicKeyInfo|XMLTemplate|"
            u"_SchemaName|Schema|Instance|DocHistory|Section\\d+|VersionLog\\d+|BIN[0-9A-F]{4}(?:\\.[A-Za-z0-9]+)?)$",
            u"^제\\s*\\d+\\s*조[\\s(]",
            u"^(?:작성일자|작성일|시행일|발행일|발급일자)\\b",
            u"^.{0,6}그림입니다",
        };
        std::vector<QRegularExpression> out;
        for (const char16_t* source : sources) out.push_back(make_regex(source, true));
        return out;
    }();
    return patterns;
}

// ---- Operations --------------------------------------------------------------------------

QString _collapse_spaced_korean(const QString& text_in) {
    if (text_in.isEmpty()) return text_in;
    // Joins syllables spaced out for looks, as in "사 업 계 획 서", which becomes "사업계획서". At least
    // three are needed, so two one-syllable words side by side stay apart.
    static const QRegularExpression rx = make_regex(u"(?<!\\S)([가-힣])((?:\\s[가-힣]){2,})");
    const QString text = valid_utf16(text_in);
    QString out;
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = rx.globalMatch(text);
    if (!it.hasNext()) return text;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += m.captured(0).remove(u' ');
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

QString _normalize_extracted_text(const QString& text_in) {
    if (text_in.isEmpty()) return text_in;
    static const QRegularExpression quotes = make_regex(u"[‘’“”'\"`´″]");
    static const QRegularExpression split_capital = make_regex(u"\\b([A-Z])\\s+(?=[a-z]{2})");
    static const QRegularExpression space_runs = make_regex(u"\\s{2,}");
    QString text = valid_utf16(text_in);
    // No-break spaces must become plain ones before the lines are collapsed, since
    // _collapse_spaced_korean takes out U+0020 only.
    text.replace(QChar(0x00A0), u' ');
    text.remove(QChar(0x200B));
    text.remove(QChar(0xFEFF));
    text.remove(quotes);
    // Working line by line keeps the \s patterns from running across a line break and merging two
    // lines. A CR left over from CR LF is white space at the line's end and goes with py_strip.
    QStringList lines = text.split(u'\n');
    for (QString& line : lines) {
        line = _collapse_spaced_korean(line);
        // Rejoins a capital split from its word, "R eport" to "Report"; two lower-case letters
        // must follow, so "A 4" is left alone.
        line.replace(split_capital, QStringLiteral("\\1"));
        line.replace(space_runs, QStringLiteral(" "));
        line = py_strip(line);
    }
    return lines.join(u'\n');
}

// Lengths are in code points. With a limit of 12, "사업계획서_2024_최종본" is first cut to "사업계획서_2024_최"
// and then at the last underscore, giving "사업계획서_2024". With a limit of 8 only 5 characters
// precede the underscore, so the hard cut "사업계획서_20" stands. A name that fits is returned
// untouched, even with trailing punctuation.
QString _cut_at_boundary(const QString& name, int max_len) {
    const qsizetype limit = std::max(max_len, 0);
    if (char_count(name) <= limit) return name;
    QString cut = char_left(name, limit);
    const qsizetype underscore = cut.lastIndexOf(u'_');
    if (underscore >= 0 && char_count(QStringView(cut).left(underscore)) >= 8) cut.truncate(underscore);
    return rstrip_chars(cut, u"._-");
}

bool _is_address_text(const QString& text) {
    return !text.isEmpty() && contains_match(ADDRESS_PATTERN(), valid_utf16(text));
}

bool _is_noise_line(const QString& text) {
    const QString t = py_strip(valid_utf16(text));
    if (t.isEmpty()) return true;
    for (const QRegularExpression& rx : NOISE_TEXT_PATTERNS())
        if (matches_at_start(rx, t)) return true;
    if (is_code_like(t)) return true;
    if (is_number_or_date(t)) return true;
    if (_is_address_text(t)) return true;
    // Spaces are taken out first so that a name written with gaps between its letters is compared
    // in the same form as one without.
    if (matches_at_start(ISSUER_LINE_RE(), remove_spaces(t))) return true;
    static const QRegularExpression email =
        make_regex(u"(?<![A-Za-z0-9._%+-])[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}");
    if (contains_match(email, t)) return true;

    // Counted in code points over the stripped line. The share test at the end applies from 6
    // characters on: of 10, 6 plain ones make noise and 7 do not.
    int boxes = 0, circled = 0, plain = 0, n = 0;
    for_each_code_point(t, [&](char32_t c) {
        ++n;
        if (is_checkbox(c)) ++boxes;
        if (is_circled_number(c)) ++circled;
        if (is_plain_char(c)) ++plain;
    });
    if (boxes >= 2 || circled >= 2) return true;
    // A label counts once however often it appears in the line, and the search stops at the third.
    int labels = 0;
    for (const QString& label : FORM_LABEL_TOKENS())
        if (t.contains(label) && ++labels >= 3) return true;
    // Fewer than 70 % plain characters, compared exactly.
    return n >= 6 && plain * 10 < n * 7;
}

int _score_candidate(const QString& line_in) {
    const QString line = valid_utf16(line_in);
    qsizetype n = 0, digits = 0;
    for_each_code_point(line, [&](char32_t c) {
        ++n;
        if (QChar::digitValue(c) >= 0) ++digits;
    });
    // Hangul is capped at 15 syllables, or 60 points, so a long sentence gains nothing more from
    // its length. "사업 계획서 2024" gets 20 for 5 syllables, 6 for its 11 characters and loses 80 / 11
    // = 7 for its digits, which makes 19 before the adjustments below.
    int score = 4 * std::min(count_hangul(line), 15) + 2 * count_latin_words(line);
    if (n >= 6 && n <= 40) score += 6;
    else if (n >= 3 && n < 6) score += 1;
    // The loss grows with the share of digits, up to 20 for a line of digits alone; the check on n
    // avoids dividing by zero for empty text.
    if (n > 0) score -= int(20 * digits / n);
    if (!_detect_doc_type_word(line).isEmpty()) score += 10;
    static const QRegularExpression bracketed = make_regex(u"[「『\\[].{2,}[」』\\]]");
    if (contains_match(bracketed, line)) score += 4;
    // The penalty is larger than the length, type and bracket bonuses together (20), so a short
    // label ends below zero: four syllables score 16 + 1 - 30 = -13 without other bonuses.
    if (is_form_label(remove_spaces(line))) score -= 30;
    static const QRegularExpression attachment = make_regex(u"^(?:붙임|별첨|첨부)\\s*\\d*\\s*[.:]");
    if (matches_at_start(attachment, line)) score -= 6;
    return score;
}

// Empty text passes all three tests, so a caller that cares has to check for it.
bool _is_heading_line(const QString& cleaned_in) {
    const QString cleaned = valid_utf16(cleaned_in);
    return char_count(cleaned) <= 40 && !contains_match(KR_LABEL_COLON(), cleaned) &&
           !contains_match(KR_SENTENCE_END(), cleaned);
}

// The tests see the line without its prefix: "- 12 -" is reduced to "12 -" and then rejected as a
// bare number. A rejected line comes back as an empty string.
QString _collect_line_candidate(const QString& line_in) {
    const QString line = valid_utf16(line_in);
    const QRegularExpressionMatch prefix = LINE_PREFIX_NOISE().match(line);
    const QString rest = py_strip(prefix.hasMatch() ? line.mid(prefix.capturedEnd()) : line);
    if (char_count(rest) < 3 || _is_noise_line(rest) || _score_candidate(rest) <= 0) return {};
    return rest;
}

}  // namespace kelvora
