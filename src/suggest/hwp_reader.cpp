// Legacy HWP: the title from the document's structure when it names one (hwp_structure.h);
// otherwise the preview text stream, then the body sections (deflated or stored), then a
// scan of the file's first bytes, where readable UTF-16 runs are taken as they come.

#include <QRegularExpression>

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
                       "_LinkDoc|Scripts|Section\\d+)(.{0,2})$"),
        QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = names.match(segment);
    return m.hasMatch() && m.capturedLength(1) + m.capturedLength(2) <= MAX_STRAY;
}

// The 2,350 Hangul syllables of KS X 1001, the ones the legacy Korean character set has.
// Real text almost never needs the other 8,822; random bytes almost only give those.
const std::vector<bool>& ks_x_1001_syllables() {
    static const std::vector<bool> set = [] {
        QByteArray codes;
        for (int row = 0xB0; row <= 0xC8; ++row)
            for (int cell = 0xA1; cell <= 0xFE; ++cell) codes.append(char(row)).append(char(cell));
        std::vector<bool> in(0xD7A4 - 0xAC00, false);
        const std::optional<QString> text = decode_strict(codes, "euc-kr", true);
        if (!text || text->size() != 2350) return std::vector<bool>(in.size(), true);  // no way to tell: allow all
        for (QChar c : *text)
            if (c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3) in[c.unicode() - 0xAC00] = true;
        return in;
    }();
    return set;
}

// A run found in bytes looks like text when at most a quarter of its Hangul syllables lie
// outside KS X 1001 (one rare syllable in a name such as "똠방각하" passes), and when it ends
// the way text in a document ends: at a control character (paragraph end, inline control,
// NUL), at a punctuation or symbol unit, or with the data. A run of random bytes almost
// always ends at some other unit.
bool looks_like_text(const QString& segment, std::optional<char16_t> end) {
    if (end) {
        const char16_t u = *end;
        const bool textual_end = u < 0x20 || (u >= 0xA0 && u <= 0xFF) || (u >= 0x2000 && u <= 0x206F) ||
                                 (u >= 0x3000 && u <= 0x303F) || (u >= 0xFF00 && u <= 0xFFEF);
        if (!textual_end) return false;
    }
    const std::vector<bool>& ks = ks_x_1001_syllables();
    int syllables = 0, outside = 0;
    for (QChar c : segment) {
        const char16_t u = c.unicode();
        if (u < 0xAC00 || u > 0xD7A3) continue;
        ++syllables;
        if (!ks[u - 0xAC00]) ++outside;
    }
    return outside * 4 <= syllables;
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
    for (qsizetype i = 0; i + 1 < data.size() && segments.size() < MAX_SEGMENTS; i += 2) {
        const char16_t u = char16_t(p[i] | (p[i + 1] << 8));
        if (is_readable_unit(u)) run.append(QChar(u));
        else close_run(u);
    }
    if (segments.size() < MAX_SEGMENTS) close_run(std::nullopt);
    for (const Segment& s : segments) {
        if (!_is_noise_line(s.text) && !names_container_stream(s.text) && looks_like_text(s.text, s.end))
            return s.text;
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
        name_from_scan(*head, filepath, raw_name);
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
