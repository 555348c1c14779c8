#pragma once
// Conversions between Qt paths and the file system's own names that keep every character,
// and every byte of a Unix name that is no valid UTF-8.

#include <QByteArray>
#include <QString>
#include <filesystem>
#include <system_error>

namespace kelvora {

// A Unix name may hold bytes that are no UTF-8 ("a\xff.txt"); Qt would read each as U+FFFD
// and so mix the name up with its real U+FFFD twin. Such a byte is kept in the text as a
// lone low surrogate U+DC80..U+DCFF (no UTF-8 text can hold one), and turned back into the
// byte on the way to the system. On Windows names are UTF-16 and pass unchanged.
QString decode_native_name(const QByteArray& bytes);
// A path or name as the system's bytes (QFile::encodeName plus the kept bytes).
QByteArray encode_native_path(const QString& path);
// Whether the text holds kept bytes.
bool has_undecodable_bytes(const QString& name);
// The text to show: each kept byte as U+FFFD.
QString display_name(const QString& name);

inline std::filesystem::path to_fs_path(const QString& path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    const QByteArray bytes = encode_native_path(path);
    return std::filesystem::path(std::string(bytes.constData(), size_t(bytes.size())));
#endif
}

// In Qt's form: '/' between the parts on every system (the library joins with '\\' on
// Windows).
inline QString from_fs_path(const std::filesystem::path& path) {
#ifdef Q_OS_WIN
    QString text = QString::fromStdWString(path.wstring());
    return text.replace(u'\\', u'/');
#else
    const std::string& bytes = path.native();
    return decode_native_name(QByteArray(bytes.data(), qsizetype(bytes.size())));
#endif
}

// The system's text for an error from the file system library. On Windows the library
// reports C library errors (errno values) in the generic category and Windows' own in the
// system category, and the two number ranges overlap: EIO is 5, and so is
// ERROR_ACCESS_DENIED.
QString error_text(const std::error_code& ec);

// Sets the last-write time of a file or folder (through a link, to what it names).
// On Windows the library goes through the C library's utime, which opens files only, so a
// folder's time is set through a handle of its own.
void set_last_write_time(const std::filesystem::path& path, std::filesystem::file_time_type when,
                         std::error_code& ec);

}  // namespace kelvora
