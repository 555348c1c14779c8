/*
 * Converts names between the system's bytes and Qt text without loss, and wraps error texts and
 * setting a last-write time, which need their own handling on Windows. Decoding hands valid UTF-8
 * runs to Qt and turns each stray byte into a lone low surrogate; encoding finds those with
 * is_kept_byte and writes the bytes back. Both directions must agree on KEPT_BYTE_BASE, or a name
 * taken from a listing would no longer reach its file.
 */
#include "platform/fs_path.h"

#include <QFile>
#include <QUtf8StringView>
#include <chrono>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace kelvora {

namespace {

constexpr char16_t KEPT_BYTE_BASE = 0xDC00;  // kept bytes are 0x80..0xFF

// A low surrogate right after a high one is the second half of a character beyond U+FFFF, so it
// does not count.
bool is_kept_byte(const QString& text, qsizetype i) {
    const char16_t c = text.at(i).unicode();
    return c >= KEPT_BYTE_BASE + 0x80 && c <= KEPT_BYTE_BASE + 0xFF && (i == 0 || !text.at(i - 1).isHighSurrogate());
}

// Length of the valid UTF-8 sequence at `at`, or 0 when the byte there starts none.
qsizetype utf8_sequence(const QByteArray& bytes, qsizetype at) {
    // Reading past the end gives 0, which is no continuation byte, so a sequence cut off by the
    // end of the name counts as invalid.
    const auto byte = [&](qsizetype i) { return i < bytes.size() ? quint8(bytes.at(i)) : quint8(0); };
    const quint8 lead = byte(at);
    if (lead < 0x80) return 1;
    const auto cont = [&](qsizetype i) { return (byte(i) & 0xC0) == 0x80; };
    // The leads 0xC0 and 0xC1 could only start overlong forms, so the range begins at 0xC2.
    if (lead >= 0xC2 && lead <= 0xDF) return cont(at + 1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const quint8 second = byte(at + 1);
        if (lead == 0xE0 && second < 0xA0) return 0;   // overlong
        if (lead == 0xED && second >= 0xA0) return 0;  // surrogates
        return cont(at + 1) && cont(at + 2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const quint8 second = byte(at + 1);
        if (lead == 0xF0 && second < 0x90) return 0;
        // A second byte of 0x90 or more would go beyond U+10FFFF.
        if (lead == 0xF4 && second >= 0x90) return 0;
        return cont(at + 1) && cont(at + 2) && cont(at + 3) ? 4 : 0;
    }
    return 0;
}

}  // namespace

QString decode_native_name(const QByteArray& bytes) {
    if (QUtf8StringView(bytes.constData(), bytes.size()).isValidUtf8()) return QFile::decodeName(bytes);
    QString out;
    qsizetype run = 0;  // start of the current valid run
    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype n = utf8_sequence(bytes, i);
        if (n > 0) {
            i += n;
            continue;
        }
        out += QFile::decodeName(bytes.mid(run, i - run));
        // For "a\xff.txt" the run "a" is decoded first, 0xFF becomes U+DCFF, and the next run
        // starts at the dot.
        out += QChar(char16_t(KEPT_BYTE_BASE + quint8(bytes.at(i))));
        run = ++i;
    }
    return out + QFile::decodeName(bytes.mid(run));
}

bool has_undecodable_bytes(const QString& name) {
#ifdef Q_OS_WIN
    Q_UNUSED(name);
    return false;
#else
    for (qsizetype i = 0; i < name.size(); ++i)
        if (is_kept_byte(name, i)) return true;
    return false;
#endif
}

QByteArray encode_native_path(const QString& path) {
    if (!has_undecodable_bytes(path)) return QFile::encodeName(path);
    QByteArray out;
    qsizetype run = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (!is_kept_byte(path, i)) continue;
        out += QFile::encodeName(path.mid(run, i - run));
        // The reverse of decode_native_name: U+DCFF minus 0xDC00 is the byte 0xFF again.
        out += char(path.at(i).unicode() - KEPT_BYTE_BASE);
        run = i + 1;
    }
    return out + QFile::encodeName(path.mid(run));
}

QString display_name(const QString& name) {
    if (!has_undecodable_bytes(name)) return name;
    QString out = name;
    for (qsizetype i = 0; i < out.size(); ++i)
        if (is_kept_byte(name, i)) out[i] = QChar::ReplacementCharacter;
    return out;
}

QString error_text(const std::error_code& ec) {
#ifdef Q_OS_WIN
    if (ec.category() == std::generic_category()) return QString::fromLocal8Bit(ec.message());
#endif
    return qt_error_string(ec.value());
}

void set_last_write_time(const std::filesystem::path& path, std::filesystem::file_time_type when,
                         std::error_code& ec) {
#ifdef Q_OS_WIN
    // Success writes nothing to ec below, so an error left from an earlier call has to go first.
    ec.clear();
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder.
    const HANDLE handle = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        ec = std::error_code(int(GetLastError()), std::system_category());
        return;
    }
    // FILETIME counts 100 ns steps from 1601-01-01.
    using Ticks = std::chrono::duration<qint64, std::ratio<1, 10'000'000>>;
    const qint64 since_1970 =
        std::chrono::duration_cast<Ticks>(std::chrono::file_clock::to_sys(when).time_since_epoch()).count();
    // Moves the origin from 1970 to 1601: the start of 1970 becomes 116444736000000000, one second
    // later is 10000000 more. FILETIME takes the sum as two 32-bit halves.
    const quint64 ticks = quint64(since_1970 + 116'444'736'000'000'000LL);
    const FILETIME time{DWORD(ticks & 0xffffffffULL), DWORD(ticks >> 32)};
    // The error is read before CloseHandle, which could overwrite it.
    if (!SetFileTime(handle, nullptr, nullptr, &time)) ec = std::error_code(int(GetLastError()), std::system_category());
    CloseHandle(handle);
#else
    std::filesystem::last_write_time(path, when, ec);
#endif
}

}  // namespace kelvora
