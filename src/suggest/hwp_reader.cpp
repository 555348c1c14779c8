// Legacy HWP: the title from the document's structure when it names one (hwp_structure.h);
// otherwise the preview text stream, then the body sections (deflated or stored), then a
// scan of the file's first bytes with the compound file's own structures blanked out. Every
// scan takes readable UTF-16 runs only from stretches that look like text, and only runs
// that end and read the way text in a document does.

#include <QRegularExpression>

#include <algorithm>

#include <zlib.h>

#include "suggest/hwp_structure.h"
#include "suggest/line_tools.h"
#include "suggest/reader_api.h"
#include "suggest/reader_common.h"
#include "suggest/reader_streams.h"
#include "suggest/text_decode.h"

namespace kelvora {

namespace {

constexpr int MAX_SECTIONS = 5;
constexpr qint64 RAW_SCAN_BYTES = 32768;
constexpr int MIN_PREVIEW_CHARS = 12;
constexpr int MAX_SEGMENTS = 15;
// Body text expands to a few times its size; anything far beyond is not a document.
constexpr qint64 MAX_INFLATED_BYTES = 64 * 1024 * 1024;

bool is_readable_unit(char16_t u) {
    return (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0x1100 && u <= 0x11FF) || (u >= 0x20 && u <= 0x7E);
}

// Inflates raw deflate data (window_bits -15) or zlib data (15). Nothing when the data is
// not a complete stream; output beyond the bound is dropped.
std::optional<QByteArray> inflate_all(const QByteArray& data, int window_bits) {
    z_stream z{};
    if (inflateInit2(&z, window_bits) != Z_OK) return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    QByteArray out;
    char buffer[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        if (out.size() >= MAX_INFLATED_BYTES) {
            rc = Z_STREAM_END;  // enough to find the first text
            break;
        }
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
            rc = Z_BUF_ERROR;  // the data ended before the stream did
            break;
        }
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

// Directory entries of the compound file scanned as raw bytes: a stream name alone, or with
// a stray readable unit or two stuck to it in a damaged file ("붿Root Entry", "DocInfo2").
// A run that merely mentions a name among other text ("보고서Section1") is text.
bool names_container_stream(const QString& segment) {
    constexpr qsizetype MAX_STRAY = 2;
    static const QRegularExpression names(
        QStringLiteral("^(.{0,2}?)(?:Root\\s?_?Entry|HwpSummaryInformation|SummaryInformation|FileHeader|DocInfo|"
                       "BodyText|BinData|PrvText|PrvImage|ViewText|DocOptions|JScriptVersion|DefaultJScript|"
                       "_LinkDoc|Scripts|Section\\d+|HWP\\s?Document\\s?File)(.{0,2})$"),
        QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = names.match(segment);
    return m.hasMatch() && m.capturedLength(1) + m.capturedLength(2) <= MAX_STRAY;
}

// The characters of KS X 1001, the legacy Korean character set, among those of `rows`
// (lead bytes of EUC-KR) decoded into the range [first, last].
std::vector<bool> ks_x_1001_set(int first_row, int last_row, char16_t first, char16_t last, qsizetype expected) {
    QByteArray codes;
    for (int row = first_row; row <= last_row; ++row)
        for (int cell = 0xA1; cell <= 0xFE; ++cell) codes.append(char(row)).append(char(cell));
    std::vector<bool> in(size_t(last - first + 1), false);
    const std::optional<QString> text = decode_strict(codes, "euc-kr", true);
    if (!text || text->size() != expected) return std::vector<bool>(in.size(), true);  // no way to tell: allow all
    for (QChar c : *text)
        if (c.unicode() >= first && c.unicode() <= last) in[c.unicode() - first] = true;
    return in;
}

// The 2,350 Hangul syllables of KS X 1001. Real text almost never needs the other 8,822;
// random bytes almost only give those.
bool is_ks_syllable(char16_t u) {
    static const std::vector<bool> set = ks_x_1001_set(0xB0, 0xC8, 0xAC00, 0xD7A3, 2350);
    return u >= 0xAC00 && u <= 0xD7A3 && set[u - 0xAC00];
}

// The 4,888 Hanja of KS X 1001, the ones Korean documents use.
bool is_ks_hanja(char16_t u) {
    static const std::vector<bool> set = ks_x_1001_set(0xCA, 0xFD, 0x4E00, 0x9FFF, 4888);
    return u >= 0x4E00 && u <= 0x9FFF && set[u - 0x4E00];
}

bool is_syllable(char16_t u) { return u >= 0xAC00 && u <= 0xD7A3; }

// Units that end a run of text the way text in a document ends: a control character
// (paragraph end, inline control, NUL), punctuation and symbols, the marks of Korean
// documents ("ㆍ", "㈜", "○", "□", circled numbers), and a Hanja after real Korean words
// ("사업계획서(案)"). A run of random bytes almost always ends at some other unit.
bool is_textual_end(char16_t u, int syllables) {
    constexpr int MIN_SYLLABLES_BEFORE_HANJA = 3;
    return u < 0x20 || (u >= 0xA0 && u <= 0xFF) || (u >= 0x2000 && u <= 0x206F) || (u >= 0x3000 && u <= 0x303F) ||
           (u >= 0xFF00 && u <= 0xFFEF) || u == 0x318D || u == 0x321C || u == 0x25CB || u == 0x25A1 ||
           (u >= 0x2460 && u <= 0x2473) || (u >= 0x3251 && u <= 0x325F) ||
           (syllables >= MIN_SYLLABLES_BEFORE_HANJA && is_ks_hanja(u));
}

// A run of Latin letters alone is text when it has a word of 4 letters or more that is no
// part of a name of the container's own streams or properties ("leHeader" is).
bool has_own_latin_word(const QString& segment) {
    static const QString kContainerNames = QStringLiteral(
        "rootentry fileheader docinfo bodytext bindata prvtext prvimage viewtext docoptions jscriptversion "
        "defaultjscript linkdoc scripts section hwpsummaryinformation documentsummaryinformation hwp document file");
    static const QRegularExpression words = make_regex(u"[A-Za-z]{4,}");
    for (auto it = words.globalMatch(segment); it.hasNext();) {
        const QString word = it.next().captured().toLower();
        bool part_of_name = false;
        for (const QStringView name : QStringView(kContainerNames).split(u' '))
            part_of_name = part_of_name || name.contains(word);
        if (!part_of_name) return true;
    }
    return false;
}

// A run found in bytes looks like text when it holds a Hangul syllable or a word of its
// own (has_own_latin_word), when it ends the way text ends (is_textual_end), and when its
// syllables are not mostly outside KS X 1001 (one rare syllable in "똠얌꿍" passes, the
// 컍뫾쐜 of binary data does not).
bool looks_like_text(const QString& segment, std::optional<char16_t> end) {
    int syllables = 0, outside = 0;
    for (QChar c : segment) {
        if (!is_syllable(c.unicode())) continue;
        ++syllables;
        if (!is_ks_syllable(c.unicode())) ++outside;
    }
    if (end && !is_textual_end(*end, syllables)) return false;
    if (syllables == 0) return has_own_latin_word(segment);
    return outside * 2 <= syllables;
}

// Units that text in a document is made of: the readable ones, control characters,
// punctuation, symbols and the Korean marks. Random bytes give about one in five.
bool is_text_like_unit(char16_t u) {
    return is_readable_unit(u) || u < 0x20 || (u >= 0x2000 && u <= 0x27BF) || (u >= 0x3000 && u <= 0x33FF) ||
           (u >= 0xFF00 && u <= 0xFFEF);
}

// Text is read only from blocks of 64 units where at least half the units are text-like:
// compressed or random data, where a run of readable units is chance, is skipped whole.
constexpr qsizetype BLOCK_UNITS = 64;

std::vector<bool> text_like_blocks(const QByteArray& data) {
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype units = data.size() / 2;
    std::vector<bool> blocks(size_t((units + BLOCK_UNITS - 1) / BLOCK_UNITS), false);
    for (qsizetype b = 0; b < qsizetype(blocks.size()); ++b) {
        const qsizetype from = b * BLOCK_UNITS, to = std::min(units, from + BLOCK_UNITS);
        qsizetype like = 0;
        for (qsizetype i = from; i < to; ++i) like += is_text_like_unit(char16_t(p[2 * i] | (p[2 * i + 1] << 8)));
        blocks[size_t(b)] = like * 2 >= to - from;
    }
    return blocks;
}

// ---- The raw scan's view of a compound file: its own structures blanked out

quint32 le32_at(const QByteArray& data, qsizetype at) {
    if (at < 0 || at + 4 > data.size()) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 le16_at(const QByteArray& data, qsizetype at) {
    if (at < 0 || at + 2 > data.size()) return 0;
    return quint16(quint8(data[at]) | quint8(data[at + 1]) << 8);
}

void blank(QByteArray& data, qsizetype from, qsizetype length) {
    from = std::clamp<qsizetype>(from, 0, data.size());
    std::fill(data.begin() + from, data.begin() + std::min(data.size(), from + length), '\0');
}

// A directory entry: a NUL-terminated UTF-16 name of 1 to 31 characters, its length in
// bytes, an entry type (storage, stream, root) and a red-black colour.
bool is_directory_entry(const QByteArray& data, qsizetype at) {
    const quint16 name_bytes = le16_at(data, at + 64);
    if (at + 128 > data.size() || name_bytes < 4 || name_bytes > 64 || name_bytes % 2) return false;
    const quint8 type = quint8(data[at + 66]), colour = quint8(data[at + 67]);
    if ((type != 1 && type != 2 && type != 5) || colour > 1 || le16_at(data, at + name_bytes - 2) != 0) return false;
    for (qsizetype i = at; i < at + name_bytes - 2; i += 2)
        if (le16_at(data, i) == 0) return false;
    return true;
}

// A sector of allocation tables: 32-bit sector numbers of a small file or the special
// values (free, end of chain, table sectors).
bool is_table_sector(const QByteArray& data, qsizetype at, qsizetype size) {
    qsizetype numbers = 0;
    for (qsizetype i = at; i < at + size; i += 4) {
        const quint32 v = le32_at(data, i);
        numbers += v < 0x10000 || v >= 0xFFFFFFFA;
    }
    return numbers * 10 >= size / 4 * 9;
}

// Length of the property set (summary information) that starts at `at`, or 0: known by its
// byte-order mark and format, or by the identifier of the summary-information section (one
// of them intact is enough), and as long as its first section says, else a generous bound.
qsizetype property_set_length(const QByteArray& data, qsizetype at) {
    static const QByteArray kSummary("\xe0\x85\x9f\xf2\xf9\x4f\x68\x10\xab\x91\x08\x00\x2b\x27\xb3\xd9", 16);
    static const QByteArray kHwpSummary("\x60\xb6\xa2\x9f\x61\x10\xd4\x11\xb4\xc6\x00\x60\x97\xc0\x9d\x8c", 16);
    constexpr quint32 MAX_LENGTH = 64 * 1024;
    constexpr qsizetype UNSURE_LENGTH = 512;
    const QByteArray id = data.mid(at + 28, 16);
    if (le32_at(data, at) != 0x0000FFFE && id != kSummary && id != kHwpSummary) return 0;
    const quint32 offset = le32_at(data, at + 44);
    const quint32 size = offset < MAX_LENGTH ? le32_at(data, at + offset) : MAX_LENGTH;
    return (offset >= 48 && size < MAX_LENGTH) ? qsizetype(offset + size) : UNSURE_LENGTH;
}

// A string property (VT_LPWSTR) standing alone, as damaged summary information leaves it:
// its type and its length in characters with the closing NUL, then the characters.
qsizetype string_property_length(const QByteArray& data, qsizetype at) {
    constexpr quint32 VT_LPWSTR = 0x1F, MAX_CHARS = 1024;
    if (le32_at(data, at) != VT_LPWSTR) return 0;
    const quint32 chars = le32_at(data, at + 4);
    return (chars >= 2 && chars <= MAX_CHARS) ? 8 + 2 * qsizetype(chars) : 0;
}

// The head of a file with the compound file's own structures blanked out, so that only the
// streams' contents are left to scan: the header, directory sectors, allocation tables, the
// word processor's file header with its signature, and summary-information property sets
// and their strings. Looked for by their form wherever they lie, as a damaged file's
// tables cannot be trusted to say where they are, nor its header to say that it is one.
QByteArray without_container_structures(QByteArray data) {
    static const QByteArray kCompoundSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // HWP 5's file header stream: the signature padded with NULs (the older format's own
    // header, "HWP Document File V3.00", is followed by the document's summary).
    static const QByteArray kFileHeaderSignature("HWP Document File\0", 18);
    constexpr qsizetype FILE_HEADER_BYTES = 256, MINI_SECTOR = 64;
    const bool compound = data.startsWith(kCompoundSignature);
    const quint16 shift = le16_at(data, 30);
    const qsizetype sector = (compound && (shift == 9 || shift == 12)) ? qsizetype(1) << shift : 512;
    const QByteArray original = data;
    if (compound) blank(data, 0, sector);
    for (qsizetype at = 0; at < original.size(); at += sector) {
        bool directory = false;
        for (qsizetype entry = at; entry < at + sector && !directory; entry += 128)
            directory = is_directory_entry(original, entry);
        if (directory || is_table_sector(original, at, std::min(sector, original.size() - at))) blank(data, at, sector);
    }
    for (qsizetype at = 0; at < original.size(); at += MINI_SECTOR) {
        if (original.mid(at, kFileHeaderSignature.size()) == kFileHeaderSignature) blank(data, at, FILE_HEADER_BYTES);
        if (const qsizetype length = property_set_length(original, at)) blank(data, at, length);
    }
    for (qsizetype at = 0; at + 8 <= original.size(); at += 4)
        if (const qsizetype length = string_property_length(original, at)) blank(data, at, length);
    return data;
}

// A run cut at a mark after an opening bracket ("사업계획서(" before "案)") ends at the text
// before the bracket.
QString without_open_bracket(QString text) {
    while (!text.isEmpty() && QStringView(u"([{<").contains(text.back())) text = py_strip(text.chopped(1));
    return text;
}

enum class SectionResult { name, empty_name, nothing };

// Scans `bytes` and builds a name from the first segment found.
SectionResult name_from_scan(const QByteArray& bytes, const QString& path, std::optional<QString>& name) {
    const std::optional<QString> segment = _extract_text_from_hwp_raw(bytes);
    if (!segment) return SectionResult::nothing;
    name = build_name(*segment, QString(), path);
    return name ? SectionResult::name : SectionResult::empty_name;
}

std::optional<QString> name_from_preview(const StreamContainer& ole, const QString& path) {
    const std::optional<QByteArray> raw = ole.read(QStringLiteral("PrvText"));
    if (!raw) return std::nullopt;
    QString text = decode_utf16le_dropping(*raw);
    // Trim NULs, blanks, carriage returns and line feeds from both ends.
    auto is_trimmed = [](QChar c) { return c == u'\0' || c == u' ' || c == u'\r' || c == u'\n'; };
    qsizetype start = 0, end = text.size();
    while (start < end && is_trimmed(text[start])) ++start;
    while (end > start && is_trimmed(text[end - 1])) --end;
    text = text.mid(start, end - start);
    if (char_count(text) < MIN_PREVIEW_CHARS) return std::nullopt;
    return build_name(text, QString(), path);
}

// The file header's properties say whether the document is locked with a password; its
// streams are then ciphertext, and any "text" found in them or in the file is noise.
bool password_protected(const StreamContainer& ole) {
    constexpr qsizetype PROPERTIES_AT = 36;
    constexpr quint32 PASSWORD_BIT = 1u << 1;
    const std::optional<QByteArray> header = ole.read(QStringLiteral("FileHeader"), 256, true);
    if (!header || header->size() < PROPERTIES_AT + 4 || !header->startsWith("HWP Document File")) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(header->constData() + PROPERTIES_AT);
    const quint32 properties = quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
    return properties & PASSWORD_BIT;
}

// Steps inside the compound file. Returns true when the reader is finished (with or
// without a name); false sends it on to the raw scan.
bool read_compound(const StreamContainer& ole, const QString& path, std::optional<QString>& name) {
    if (password_protected(ole)) return true;  // nothing, as for an encrypted PDF
    if (ole.contains(QStringLiteral("PrvText"))) {
        if ((name = name_from_preview(ole, path))) return true;
    }
    for (int n = 0; n < MAX_SECTIONS; ++n) {
        const QString stream = QStringLiteral("BodyText/Section%1").arg(n);
        if (!ole.contains(stream)) break;
        ReadFailure why = ReadFailure::none;
        const std::optional<QByteArray> data = ole.read(stream, MAX_STREAM_BYTES * 4, false, &why);
        if (!data) return false;  // unreadable or oversized: fall back to the raw scan
        for (int window_bits : {-15, 15}) {
            if (const std::optional<QByteArray> inflated = inflate_all(*data, window_bits)) {
                if (name_from_scan(*inflated, path, name) != SectionResult::nothing) return true;
                break;
            }
        }
        if (name_from_scan(*data, path, name) != SectionResult::nothing) return true;
    }
    return false;
}

}  // namespace

std::optional<QString> _extract_text_from_hwp_raw(const QByteArray& data) {
    struct Segment {
        QString text;
        std::optional<char16_t> end;  // the unit that ended the run; none at the end of the data
    };
    std::vector<Segment> segments;
    QString run;
    auto close_run = [&](std::optional<char16_t> end) {
        const QString segment = py_strip(run);
        if (segment.size() >= 3) segments.push_back({segment, end});  // readable units are single code units
        run.clear();
    };
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
    const std::vector<bool> text_like = text_like_blocks(data);
    for (qsizetype i = 0; i + 1 < data.size() && segments.size() < MAX_SEGMENTS; i += 2) {
        const char16_t u = char16_t(p[i] | (p[i + 1] << 8));
        if (is_readable_unit(u) && text_like[size_t(i / 2 / BLOCK_UNITS)]) run.append(QChar(u));
        else close_run(u);
    }
    if (segments.size() < MAX_SEGMENTS) close_run(std::nullopt);
    for (const Segment& s : segments) {
        if (!_is_noise_line(s.text) && !names_container_stream(s.text) && looks_like_text(s.text, s.end))
            return without_open_bracket(s.text);
    }
    return std::nullopt;
}

namespace {

// The text steps, after the structure step: preview text, body sections, raw scan.
std::optional<QString> hwp_text_steps(const QString& filepath) {
    try {
        std::optional<QString> name;
        if (std::unique_ptr<StreamContainer> ole = open_ole_container(filepath)) {
            if (read_compound(*ole, filepath, name)) return name;
        }
        const std::optional<QByteArray> head = read_file_head(filepath, RAW_SCAN_BYTES);
        if (!head) return std::nullopt;
        // A word-processor package saved under ".hwp": its compressed bytes would only give
        // random syllables, its section text gives the title.
        if (head->startsWith("PK\x03\x04")) return extract_from_hwpx(filepath);
        std::optional<QString> raw_name;
        name_from_scan(without_container_structures(*head), filepath, raw_name);
        return raw_name;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

std::vector<QString> hwp_name_candidates(const QString& filepath) {
    std::vector<QString> names;
    try {
        const StructTitle structure = hwp_structure_title(filepath);
        if (structure.kind == StructTitle::Kind::encrypted) return names;
        add_structure_names(names, structure, filepath);
        add_candidate(names, hwp_text_steps(filepath));
    } catch (...) {
    }
    return names;
}

std::optional<QString> extract_from_hwp(const QString& filepath) { return first_candidate(hwp_name_candidates(filepath)); }

}  // namespace kelvora
