/*
 * Builds the identity text from the numbers the file system itself keeps for an entry, so the
 * path's spelling plays no part in it.
 */
#include "fileops/entry_identity.h"

#include <QDir>

#include "platform/fs_path.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace kelvora {

QString entry_identity(const QString& path) {
#ifdef Q_OS_WIN
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    // Access 0 asks only for metadata, and full sharing leaves other users of the file
    // undisturbed. Backup semantics are needed to open a folder, and the reparse flag opens a link
    // itself.
    const HANDLE handle = CreateFileW(native.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {};
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!ok) return {};
    const quint64 index = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return QStringLiteral("%1:%2").arg(info.dwVolumeSerialNumber).arg(index);
#else
    struct stat st;
    if (::lstat(encode_native_path(path).constData(), &st) != 0) return {};
    return QString::number(quint64(st.st_dev)) + u':' + QString::number(quint64(st.st_ino));
#endif
}

}  // namespace kelvora
