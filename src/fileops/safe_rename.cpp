/*
 * Renames an entry without overwriting another, and offers the existence test and path comparison
 * key that go with it. Outside Windows the kernel's exclusive rename is tried first where there is
 * one; only an error meaning "not supported" leads on to hard linking, and from there, for folders
 * or where links are refused, to a checked plain rename. On Windows one system call does the whole
 * job. System error codes end up as a RenameResult, so callers branch on its status and not on
 * errno.
 */
#include "fileops/safe_rename.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include "platform/fs_path.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/syscall.h>
#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif
#endif

namespace kelvora {

#ifndef Q_OS_WIN
namespace {

// ENOTEMPTY counts as a taken name because a rename onto a folder with content may report that
// instead of EEXIST. The third value is cross_volume, set only for EXDEV.
RenameResult from_errno(int error) {
    if (error == EEXIST || error == ENOTEMPTY) return {RenameStatus::TargetExists, {}};
    if (error == ENOENT) return {RenameStatus::SourceMissing, {}};
    return {RenameStatus::Failed, qt_error_string(error), error == EXDEV};
}

// lstat does not follow links, so a dangling link still counts as occupying the name.
bool lexists(const QByteArray& path) {
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

RenameResult check_then_rename(const QByteArray& from, const QByteArray& to) {
    // POSIX rename silently replaces an existing file, so this check has to come first.
    if (lexists(to)) return {RenameStatus::TargetExists, {}};
    if (::rename(from.constData(), to.constData()) == 0) return {RenameStatus::Renamed, {}};
    return from_errno(errno);
}

// The file system does not know the atomic no-replace rename.
bool unsupported(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP; }

}  // namespace

RenameResult rename_no_replace_fallback(const QString& from, const QString& to) {
    const QByteArray f = encode_native_path(from), t = encode_native_path(to);
    struct stat st;
    if (::lstat(f.constData(), &st) != 0) return from_errno(errno);
    // Folders cannot be hard linked. Since lstat described the link itself, a link to a folder is
    // not taken for a folder here.
    if (S_ISDIR(st.st_mode)) return check_then_rename(f, t);
    if (::link(f.constData(), t.constData()) != 0) {
        // Saved at once, since later calls may overwrite errno.
        const int error = errno;
        // No hard links here (FAT, some network shares): the checked rename is all there is.
        if (error == EPERM || error == EXDEV || error == EMLINK || unsupported(error)) return check_then_rename(f, t);
        return from_errno(error);
    }
    // The new link exists before the old name goes, so the file has at least one name at every
    // moment.
    if (::unlink(f.constData()) != 0) {
        const int error = errno;
        ::unlink(t.constData());  // our own new link: the file keeps its old name
        return {RenameStatus::Failed, qt_error_string(error)};
    }
    return {RenameStatus::Renamed, {}};
}

RenameResult rename_no_replace(const QString& from, const QString& to) {
    const QByteArray f = encode_native_path(from), t = encode_native_path(to);
#if defined(Q_OS_LINUX) && defined(SYS_renameat2)
    if (::syscall(SYS_renameat2, AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return {RenameStatus::Renamed, {}};
    const int error = errno;
    // A taken target or a missing source is a final answer; only an unsupported operation goes on
    // to the fallback.
    if (!unsupported(error)) return from_errno(error);
#elif defined(Q_OS_MACOS)
    if (::renamex_np(f.constData(), t.constData(), RENAME_EXCL) == 0) return {RenameStatus::Renamed, {}};
    const int error = errno;
    if (!unsupported(error)) return from_errno(error);
#endif
    return rename_no_replace_fallback(from, to);
}

bool entry_exists(const QString& path, QString* error) {
    struct stat st;
    if (::lstat(encode_native_path(path).constData(), &st) == 0) return true;
    // *error is written only for an unclear answer and otherwise left as it was, so a caller
    // should pass an empty string and read false with a text as "unknown".
    if (errno != ENOENT && errno != ENOTDIR && error) *error = qt_error_string(errno);
    return false;
}

#else  // Q_OS_WIN

namespace {
std::wstring native(const QString& path) { return QDir::toNativeSeparators(path).toStdWString(); }
}  // namespace

RenameResult rename_no_replace(const QString& from, const QString& to) {
    // Without MOVEFILE_REPLACE_EXISTING the call fails when the target exists; the same
    // entry under another letter case does not count as existing.
    if (MoveFileExW(native(from).c_str(), native(to).c_str(), 0)) return {RenameStatus::Renamed, {}};
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return {RenameStatus::TargetExists, {}};
    if (error == ERROR_FILE_NOT_FOUND) return {RenameStatus::SourceMissing, {}};
    return {RenameStatus::Failed, qt_error_string(int(error)), error == ERROR_NOT_SAME_DEVICE};
}

RenameResult rename_no_replace_fallback(const QString& from, const QString& to) { return rename_no_replace(from, to); }

bool entry_exists(const QString& path, QString* error) {
    if (GetFileAttributesW(native(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND && error) *error = qt_error_string(int(code));
    return false;
}

#endif

// Works on the text alone: links are not resolved and relative paths stay relative. Under Windows
// rules C:\Docs\.\A.TXT becomes c:/docs/a.txt; under Posix rules a backslash is left as an
// ordinary character of the name.
QString entry_path_key(const QString& path, PathRules rules) {
    if (rules == PathRules::Posix) return QDir::cleanPath(path);
    return QDir::cleanPath(QString(path).replace(u'\\', u'/')).toCaseFolded();
}

}  // namespace kelvora
