// Plain text: the first 4096 characters in the first encoding that decodes them strictly.

#include "suggest/line_tools.h"
#include "suggest/reader_api.h"
#include "suggest/reader_common.h"
#include "suggest/reader_streams.h"
#include "suggest/text_decode.h"

namespace kelvora {

namespace {

constexpr qsizetype MAX_CHARS = 4096;
constexpr qint64 CHUNK = 8192;
constexpr qint64 MAX_BYTES = 4 * CHUNK;  // 4096 characters take at most 16 KB in any of the encodings

// The file's first 4096 characters in `encoding`, decoded chunk by chunk as far as needed;
// nothing on an invalid sequence.
std::optional<QString> read_start(const QByteArray& head, bool whole_file, const char* encoding) {
    for (qint64 take = CHUNK;; take += CHUNK) {
        const bool complete = whole_file && take >= head.size();
        std::optional<QString> text = decode_strict(head.left(take), encoding, complete);
        if (!text) return std::nullopt;
        if (char_count(*text) >= MAX_CHARS || take >= head.size()) return char_left(*text, MAX_CHARS);
    }
}

}  // namespace

std::optional<QString> extract_from_txt(const QString& filepath) {
    try {
        std::optional<QByteArray> read = read_file_head(filepath, MAX_BYTES + 1);
        if (!read) return std::nullopt;
        QByteArray head = std::move(*read);
        const bool whole_file = head.size() <= MAX_BYTES;
        head.truncate(MAX_BYTES);
        for (const char* encoding : {"utf-8", "cp949", "euc-kr", "utf-16"}) {
            std::optional<QString> text = read_start(head, whole_file, encoding);
            if (!text) continue;
            text->replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            text->replace(QLatin1Char('\r'), QLatin1Char('\n'));
            // Text that decodes and is blank is a blank file: other encodings would only
            // turn its blanks into letters.
            if (py_strip(*text).isEmpty()) return std::nullopt;
            return build_name(*text, QString(), filepath);
        }
    } catch (...) {
    }
    return std::nullopt;
}

}  // namespace kelvora
