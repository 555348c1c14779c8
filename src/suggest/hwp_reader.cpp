// Legacy HWP: the preview text stream, then the body sections (deflated or stored), then a
// scan of the file's first bytes. Record structures are not parsed; readable UTF-16 runs are.

#include <QRegularExpression>

#include <zlib.h>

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

// Directory entries of the compound file scanned as raw bytes: in a damaged file a stray
// readable unit can stick to a stream name ("붿Root Entry"), which the noise test, looking at
// whole lines, lets through.
bool names_container_stream(const QString& segment) {
    static const QRegularExpression names(
        QStringLiteral("Root\\s?_?Entry|HwpSummaryInformation|SummaryInformation|FileHeader|DocInfo|BodyText|"
                       "BinData|PrvText|PrvImage|ViewText|DocOptions|JScriptVersion|DefaultJScript|_LinkDoc|"
                       "Scripts|Section\\d+"),
        QRegularExpression::UseUnicodePropertiesOption);
    return names.match(segment).hasMatch();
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

// Steps inside the compound file. Returns true when the reader is finished (with or
// without a name); false sends it on to the raw scan.
bool read_compound(const StreamContainer& ole, const QString& path, std::optional<QString>& name) {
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
    QStringList segments;
    QString run;
    auto close_run = [&] {
        const QString segment = py_strip(run);
        if (segment.size() >= 3) segments.append(segment);  // all readable units are single code units
        run.clear();
    };
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
    for (qsizetype i = 0; i + 1 < data.size() && segments.size() < MAX_SEGMENTS; i += 2) {
        const char16_t u = char16_t(p[i] | (p[i + 1] << 8));
        if (is_readable_unit(u)) run.append(QChar(u));
        else close_run();
    }
    if (segments.size() < MAX_SEGMENTS) close_run();
    for (qsizetype k = 0; k < segments.size() && k < MAX_SEGMENTS; ++k) {
        if (!_is_noise_line(segments[k]) && !names_container_stream(segments[k])) return segments[k];
    }
    return std::nullopt;
}

std::optional<QString> extract_from_hwp(const QString& filepath) {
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

}  // namespace kelvora
