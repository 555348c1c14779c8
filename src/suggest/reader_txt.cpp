// Plain text: the first 4096 characters in the first encoding that decodes them strictly.

#include <QFile>

#include "suggest/line_tools.h"
#include "suggest/reader_api.h"
#include "suggest/reader_common.h"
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
        QFile file(filepath);
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        QByteArray head = file.read(MAX_BYTES + 1);
        if (file.error() != QFileDevice::NoError) return std::nullopt;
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
