#pragma once
// Renaming in place without ever replacing an existing entry.

#include <QString>

namespace kelvora {

enum class RenameStatus {
    Renamed,
    TargetExists,   // something already has the new name; nothing was changed
    SourceMissing,  // the entry to rename is gone
    Failed,         // any other refusal of the file system (see error)
};

struct RenameResult {
    RenameStatus status = RenameStatus::Failed;
    QString error;  // the system's reason when Failed
    bool cross_volume = false;  // Failed because the two paths lie on different volumes
    bool ok() const { return status == RenameStatus::Renamed; }
};

// Renames `from` to `to` only if `to` does not exist, decided by the file system itself
// (renameat2 with RENAME_NOREPLACE on Linux, renamex_np with RENAME_EXCL on macOS,
// MoveFileExW without MOVEFILE_REPLACE_EXISTING on Windows), so an entry that appears after
// any earlier check is never replaced. Where the file system refuses that kind of rename,
// see rename_no_replace_fallback. On Windows a change of letter case alone renames the
// entry.
RenameResult rename_no_replace(const QString& from, const QString& to);

// The fallback for file systems without an atomic no-replace rename: files are linked under
// the new name (the link fails if the name exists) and then unlinked under the old one.
// Folders, and files on file systems without hard links, are renamed after an existence
// check: the one remaining window in which an entry created between the check and the
// rename could be replaced. Exposed for tests.
RenameResult rename_no_replace_fallback(const QString& from, const QString& to);

enum class PathRules {
    Posix,    // "/" separates, letter case counts
    Windows,  // "\\" and "/" separate, letter case does not count
};
#ifdef Q_OS_WIN
inline constexpr PathRules NATIVE_PATH_RULES = PathRules::Windows;
#else
inline constexpr PathRules NATIVE_PATH_RULES = PathRules::Posix;
#endif

// A path in the form in which paths of the same entry are equal: "/" separators, redundant
// separators and dot components removed, and under Windows rules the letter case folded
// (so that there a rename that changes only the case is not refused as a clash).
QString entry_path_key(const QString& path, PathRules rules = NATIVE_PATH_RULES);

// Whether two paths name the same entry: equal entry_path_key.
inline bool same_entry_path(const QString& a, const QString& b, PathRules rules = NATIVE_PATH_RULES) {
    return entry_path_key(a, rules) == entry_path_key(b, rules);
}

// Whether anything exists at `path`, a dangling link included. On a failure other than
// "not found" returns false and sets *error to the system's reason.
bool entry_exists(const QString& path, QString* error = nullptr);

}  // namespace kelvora
