/*
 * Turns raw bytes into QString in two styles, and resolves HTML character references in text
 * already decoded. The strict path picks one decoder by encoding name and answers nothing as soon
 * as the bytes break that encoding's rules, so a caller can try encodings in turn. The dropping
 * decoders return whatever text they can and leave out the rest. For the Korean code pages the
 * strict path first checks the byte structure itself, then hands the whole characters to the
 * platform converter. No state is shared between calls except constant tables and one compiled
 * pattern.
 */
#include "suggest/text_decode.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace kelvora {

namespace {

std::optional<QString> decode_utf8_strict(const QByteArray& bytes, bool complete) {
    // A stateful decoder keeps a cut sequence pending instead of reporting it.
    QStringDecoder decoder(QStringConverter::Utf8,
                           complete ? QStringConverter::Flag::Stateless : QStringConverter::Flag::Default);
    // Decoding happens as the result becomes a QString, so hasError() below means something only
    // after this line. Holding the result in an auto variable would postpone the work past the
    // check.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// Without a byte-order mark the input is read as little-endian. The mark only sets the byte order
// and the starting offset, and never reaches the output.
std::optional<QString> decode_utf16_strict(const QByteArray& bytes, bool complete) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    qsizetype n = bytes.size();
    bool little = true;
    qsizetype i = 0;
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        i = 2;
    } else if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
        little = false;
        i = 2;
    }
    // The loop needs whole two-byte units. A partial read of 5 bytes without a mark is cut to 4
    // and gives two units; the same 5 bytes as a complete input are an error.
    if ((n - i) % 2 != 0) {
        if (complete) return std::nullopt;
        --n;
    }
    QString out;
    out.reserve((n - i) / 2);
    auto unit_at = [&](qsizetype k) -> char16_t {
        return little ? char16_t(p[k] | (p[k + 1] << 8)) : char16_t((p[k] << 8) | p[k + 1]);
    };
    for (; i + 1 < n; i += 2) {
        const char16_t u = unit_at(i);
        if (QChar::isHighSurrogate(u)) {
            // The low half takes bytes i + 2 and i + 3. When they lie beyond the input, a partial
            // read ends before the pair, so no lone high surrogate gets into the text.
            if (i + 3 >= n) {
                if (complete) return std::nullopt;
                break;
            }
            const char16_t low = unit_at(i + 2);
            if (!QChar::isLowSurrogate(low)) return std::nullopt;
            out.append(QChar(u));
            out.append(QChar(low));
            // Skips the low half; the loop's own step then passes the high one.
            i += 2;
        } else if (QChar::isLowSurrogate(u)) {
            return std::nullopt;
        } else {
            out.append(QChar(u));
        }
    }
    return out;
}

// A trail byte may have the value of an ASCII letter, so a byte below 0x80 stands for itself only
// where a character starts. Scans must therefore step over pairs from the beginning.
bool is_trail_949(unsigned char b) { return (b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A) || (b >= 0x81 && b <= 0xFE); }

// The byte structure of code page 949 and of its subset EUC-KR (the KS X 1001 pairs of
// A1..FE bytes), checked here rather than left to the platform converter, so that Windows
// (whose table passes single bytes such as 0x80 through as characters) and iconv decide
// alike. Returns how many leading bytes form whole characters: all of them, or all but a
// lead byte cut off at the end of a partial read; -1 when the bytes can't be in the code page.
qsizetype korean_whole_length(const QByteArray& bytes, bool euc_kr, bool complete) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] < 0x80) continue;
        const bool lead_ok = euc_kr ? (p[i] >= 0xA1 && p[i] <= 0xFE) : (p[i] >= 0x81 && p[i] <= 0xFE);
        if (!lead_ok) return -1;
        // B0 A1 B0 gives 2 for a partial read, which keeps the finished pair, and -1 for a
        // complete input.
        if (i + 1 >= n) return complete ? -1 : i;
        // EUC-KR is the narrower test: B0 41 passes as code page 949 but not as EUC-KR.
        const bool trail_ok = euc_kr ? (p[i + 1] >= 0xA1 && p[i + 1] <= 0xFE) : is_trail_949(p[i + 1]);
        if (!trail_ok) return -1;
        ++i;
    }
    return n;
}

// Korean code pages: the structure above, then the platform converter for the mapping
// (MultiByteToWideChar on Windows, iconv elsewhere), which also rejects unassigned pairs.
std::optional<QString> decode_korean_strict(const QByteArray& bytes, bool euc_kr, bool complete) {
    const qsizetype whole = korean_whole_length(bytes, euc_kr, complete);
    if (whole < 0) return std::nullopt;
    // Empty input, or a partial read holding just a lead byte, is valid and gives empty text.
    // MultiByteToWideChar reports failure for a zero length, so this must be settled before it.
    if (whole == 0) return QString();
    const QByteArray input = bytes.left(whole);
#ifdef Q_OS_WIN
    // EUC-KR's pairs map as in code page 949, which every Windows has.
    const UINT codepage = 949;
    // The first call, with no output buffer, only measures and validates; the second fills a
    // string of exactly that length.
    const int len = MultiByteToWideChar(codepage, MB_ERR_INVALID_CHARS, input.constData(), int(input.size()), nullptr, 0);
    if (len <= 0) return std::nullopt;
    QString out(len, Qt::Uninitialized);
    MultiByteToWideChar(codepage, MB_ERR_INVALID_CHARS, input.constData(), int(input.size()),
                        reinterpret_cast<wchar_t*>(out.data()), len);
    return out;
#else
    iconv_t cd = iconv_open("UTF-8", euc_kr ? "EUC-KR" : "CP949");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    // One input byte gives at most one UTF-8 byte and a pair at most three, so three per input
    // byte always leaves enough room.
    QByteArray out(input.size() * 3 + 16, Qt::Uninitialized);
    char* in_ptr = const_cast<char*>(input.constData());
    size_t in_left = size_t(input.size());
    char* out_ptr = out.data();
    size_t out_left = size_t(out.size());
    const size_t rc = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    iconv_close(cd);
    if (rc == size_t(-1)) return std::nullopt;
    out.truncate(out.size() - qsizetype(out_left));
    return QString::fromUtf8(out);
#endif
}

}  // namespace

// An empty string is a successful result, distinct from nothing, so callers must test the optional
// and not the text.
std::optional<QString> decode_strict(const QByteArray& bytes, const char* encoding, bool complete) {
    const QByteArray name = QByteArray(encoding).toLower();
    if (name == "utf-8") return decode_utf8_strict(bytes, complete);
    if (name == "utf-16") return decode_utf16_strict(bytes, complete);
    if (name == "cp949") return decode_korean_strict(bytes, false, complete);
    if (name == "euc-kr") return decode_korean_strict(bytes, true, complete);
    return std::nullopt;
}

// Decoding marks bad sequences with U+FFFD and the removal deletes those marks. A U+FFFD encoded
// in the input itself goes with them.
QString decode_utf8_dropping(const QByteArray& bytes) {
    QString text = QString::fromUtf8(bytes);
    text.remove(QChar::ReplacementCharacter);
    return text;
}

QString decode_cp949_dropping(const QByteArray& bytes) {
    QString out;
#ifdef Q_OS_WIN
    // One character at a time, so that a bad byte costs only itself.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        if (p[i] < 0x80) {
            out.append(QChar(p[i++]));
            continue;
        }
        wchar_t wide[2];
        // Exactly one character must come out. A result of two means the first byte was converted
        // alone, so only that byte is skipped and the next gets its own turn: 80 41 yields "A".
        if (i + 1 < n &&
            MultiByteToWideChar(949, MB_ERR_INVALID_CHARS, bytes.constData() + i, 2, wide, 2) == 1) {
            out.append(QChar(char16_t(wide[0])));
            i += 2;
        } else {
            ++i;
        }
    }
#else
    iconv_t cd = iconv_open("UTF-8", "CP949");
    if (cd == reinterpret_cast<iconv_t>(-1)) return out;
    QByteArray utf8(bytes.size() * 3 + 16, Qt::Uninitialized);
    char* in_ptr = const_cast<char*>(bytes.constData());
    size_t in_left = size_t(bytes.size());
    char* out_ptr = utf8.data();
    size_t out_left = size_t(utf8.size());
    while (in_left > 0) {
        // On failure iconv leaves the pointers at the offending byte with earlier output kept, so
        // the next round resumes there and appends.
        if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != size_t(-1)) break;
        if (errno != EILSEQ) break;  // a sequence cut at the end, or no room: stop there
        ++in_ptr;                    // drop the byte that cannot start a character
        --in_left;
    }
    iconv_close(cd);
    utf8.truncate(utf8.size() - qsizetype(out_left));
    out = QString::fromUtf8(utf8);
#endif
    return out;
}

QString decode_utf16le_dropping(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size() / 2;
    QString out;
    out.reserve(n);
    for (qsizetype k = 0; k < n; ++k) {
        const char16_t u = char16_t(p[2 * k] | (p[2 * k + 1] << 8));
        // An unpaired high surrogate is dropped alone; the unit after it is examined on the next
        // round. One in last place falls through to the surrogate test below.
        if (QChar::isHighSurrogate(u) && k + 1 < n) {
            const char16_t low = char16_t(p[2 * k + 2] | (p[2 * k + 3] << 8));
            if (QChar::isLowSurrogate(low)) {
                out.append(QChar(u));
                out.append(QChar(low));
                ++k;
            }
            continue;
        }
        if (QChar::isSurrogate(u)) continue;
        out.append(QChar(u));
    }
    return out;
}

namespace {

// Keys are case-sensitive, as "prime" and "Prime" show, and carry neither the ampersand nor the
// semicolon.
const QHash<QString, char32_t>& named_entities() {
    static const QHash<QString, char32_t> table = {
        {"amp", U'&'},      {"lt", U'<'},       {"gt", U'>'},       {"quot", U'"'},
        {"apos", U'\''},    {"nbsp", 0x00A0},   {"middot", 0x00B7}, {"lsquo", 0x2018},
        {"rsquo", 0x2019},  {"ldquo", 0x201C},  {"rdquo", 0x201D},  {"hellip", 0x2026},
        {"ndash", 0x2013},  {"mdash", 0x2014},  {"bull", 0x2022},   {"copy", 0x00A9},
        {"reg", 0x00AE},    {"trade", 0x2122},  {"times", 0x00D7},  {"divide", 0x00F7},
        {"deg", 0x00B0},    {"plusmn", 0x00B1}, {"micro", 0x00B5},  {"para", 0x00B6},
        {"sect", 0x00A7},   {"laquo", 0x00AB},  {"raquo", 0x00BB},  {"lsaquo", 0x2039},
        {"rsaquo", 0x203A}, {"euro", 0x20AC},   {"yen", 0x00A5},    {"cent", 0x00A2},
        {"pound", 0x00A3},  {"ensp", 0x2002},   {"emsp", 0x2003},   {"thinsp", 0x2009},
        {"zwsp", 0x200B},   {"shy", 0x00AD},    {"larr", 0x2190},   {"rarr", 0x2192},
        {"uarr", 0x2191},   {"darr", 0x2193},   {"prime", 0x2032},  {"Prime", 0x2033},
    };
    return table;
}

// Numeric references to C1 controls mean Windows-1252 characters, as browsers read them.
char32_t windows_1252_c1(char32_t cp) {
    // The index is valid only for 0x80 to 0x9F, which the caller checks. &#147; is 0x93, entry 19,
    // a left double quotation mark. Positions without a Windows-1252 character map to themselves.
    static constexpr char16_t map[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    return map[cp - 0x80];
}

}  // namespace

QString html_unescape(const QString& text) {
    if (!text.contains(QLatin1Char('&'))) return text;
    // Numeric references may lack the semicolon, so "&#65B" becomes "AB"; named ones need it.
    static const QRegularExpression ref(
        QStringLiteral("&(?:#([0-9]+);?|#[xX]([0-9a-fA-F]+);?|([A-Za-z][A-Za-z0-9]*);)"),
        QRegularExpression::UseUnicodePropertiesOption);
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    // Matching runs over the original text, so replacements are not scanned again: "&amp;lt;"
    // becomes "&lt;" and stops there.
    auto it = ref.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString replacement;
        if (m.hasCaptured(3)) {
            const auto found = named_entities().constFind(m.captured(3));
            // Leaving `last` unmoved lets the unknown reference be copied with the next stretch of
            // plain text.
            if (found == named_entities().constEnd()) continue;
            replacement = QString::fromUcs4(&found.value(), 1);
        } else {
            const QString digits = m.hasCaptured(1) ? m.captured(1) : m.captured(2);
            // More than 8 digits counts as 0x110000, one past the last code point, and smaller
            // inputs are capped there before narrowing. The test below turns that value into
            // U+FFFD.
            qulonglong value = digits.size() > 8 ? 0x110000 : digits.toULongLong(nullptr, m.hasCaptured(1) ? 10 : 16);
            char32_t cp = char32_t(qMin<qulonglong>(value, 0x110000));
            if (cp >= 0x80 && cp <= 0x9F) cp = windows_1252_c1(cp);
            if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
            replacement = QString::fromUcs4(&cp, 1);
        }
        out.append(QStringView(text).mid(last, m.capturedStart() - last));
        out.append(replacement);
        last = m.capturedEnd();
    }
    out.append(QStringView(text).mid(last));
    return out;
}

}  // namespace kelvora
