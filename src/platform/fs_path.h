#pragma once
// Conversions between Qt paths and the file system's own names that keep every character,
// and every byte of a Unix name that is no valid UTF-8.

#include <QByteArray>
#include <QString>
#include <filesystem>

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

inline QString from_fs_path(const std::filesystem::path& path) {
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.wstring());
#else
    const std::string& bytes = path.native();
    return decode_native_name(QByteArray(bytes.data(), qsizetype(bytes.size())));
#endif
}

}  // namespace kelvora
