#include "fileops/safe_move.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "fileops/move_leftovers.h"
#include "fileops/safe_rename.h"
#include "platform/folder_entry.h"
#include "platform/fs_path.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace kelvora {

namespace fs = std::filesystem;

namespace {

// Attempts at a name before giving up, for names taken again and again under a race.
constexpr int MAX_PLACE_ATTEMPTS = 1000;

QString not_found() { return QStringLiteral("파일을 찾을 수 없음"); }

// What an entry is, links not followed.
fs::file_type type_of(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type();
}

bool is_inside_or_same(const QString& path, const QString& folder) {
    const QString p = entry_path_key(path), f = entry_path_key(folder);
    return p == f || p.startsWith(f.endsWith(u'/') ? f : f + u'/');
}

// The real location of an existing path (links resolved), or the cleaned path itself.
QString real_path(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// Number of entries and bytes of regular files under (and including) an entry.
struct TreeTally {
    qint64 entries = 0;
    qint64 bytes = 0;
    bool operator==(const TreeTally&) const = default;
};

bool tally_tree(const fs::path& p, TreeTally& tally) {
    std::error_code ec;
    ++tally.entries;
    switch (type_of(p)) {
    case fs::file_type::regular: {
        const auto size = fs::file_size(p, ec);
        if (ec) return false;
        tally.bytes += qint64(size);
        return true;
    }
    case fs::file_type::directory: {
        for (fs::directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec))
            if (!tally_tree(it->path(), tally)) return false;
        return !ec;
    }
    default: return true;
    }
}

// What a file or folder of the original looked like before it was copied: its size and
// last-write time, its identity and its change time too (a file replaced by a new one under
// its name, or written with its time set back). A file written to while
// the copy runs may keep its size, but not all of these.
struct Stamp {
    fs::path path;
    std::uintmax_t size = 0;
    fs::file_time_type modified = {};
    qint64 identity[4] = {};
    bool operator==(const Stamp&) const = default;
};

std::optional<Stamp> stamp_of(const fs::path& p) {
    std::error_code ec;
    Stamp stamp{p};
    stamp.modified = fs::last_write_time(p, ec);
    if (ec) return std::nullopt;
    if (type_of(p) == fs::file_type::regular) stamp.size = fs::file_size(p, ec);
    if (ec) return std::nullopt;
#ifdef Q_OS_WIN
    // Volume and file index as the identity; the change time moves with every write and
    // attribute change, whatever the last-write time is set to.
    const HANDLE handle = CreateFileW(p.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    const bool ok = GetFileInformationByHandle(handle, &info) &&
                    GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic);
    CloseHandle(handle);
    if (!ok) return std::nullopt;
    stamp.identity[0] = qint64(info.dwVolumeSerialNumber);
    stamp.identity[1] = qint64((quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
    stamp.identity[2] = basic.ChangeTime.QuadPart;
#else
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return std::nullopt;
    stamp.identity[0] = qint64(st.st_dev);
    stamp.identity[1] = qint64(st.st_ino);
    stamp.identity[2] = qint64(st.st_ctim.tv_sec);
    stamp.identity[3] = qint64(st.st_ctim.tv_nsec);
#endif
    return stamp;
}

using Stamps = std::vector<Stamp>;

bool unchanged(const Stamps& stamps) {
    return std::all_of(stamps.begin(), stamps.end(), [](const Stamp& s) { return stamp_of(s.path) == s; });
}

QString changed_during_move() { return QStringLiteral("원본이 이동 중에 변경됨"); }

QString partial_copy_left(const QString& reason, const QString& copy) {
    return QStringLiteral("%1\n복사하다 만 임시 복사본이 남아 있습니다: %2").arg(reason, display_name(copy));
}

// The reason a copy failed. A full disk shows as "no space" or, where the library takes a
// short write for an input/output error, as that error with less room left than the file
// needs.
QString copy_failure(const std::error_code& ec, const fs::path& from, const fs::path& to) {
#ifdef EDQUOT
    const bool quota = ec == std::error_code(EDQUOT, std::generic_category());
#else
    const bool quota = false;
#endif
    const bool full = ec == std::errc::no_space_on_device || quota ||
                      (ec == std::errc::io_error && [&] {
                          std::error_code ignored;
                          const std::uintmax_t needed = fs::file_size(from, ignored);
                          const fs::space_info room = fs::space(to.parent_path(), ignored);
                          return !ignored && room.available < needed;
                      }());
    return full ? QStringLiteral("대상 디스크 공간이 부족함") : error_text(ec);
}

// Copies one entry (a folder with all its contents) to `to`, which must not exist. Files
// and folders keep their modification times; links are copied as links. Each file and
// folder of the original is stamped before it is copied.
bool copy_tree(const fs::path& from, const fs::path& to, const MoveHooks& hooks, Stamps& stamps, QString* error) {
    std::error_code ec;
    const fs::file_type type = type_of(from);
    if (type == fs::file_type::regular || type == fs::file_type::directory) {
        std::optional<Stamp> stamp = stamp_of(from);
        if (!stamp) {
            *error = not_found();
            return false;
        }
        stamps.push_back(std::move(*stamp));
    }
    switch (type) {
    case fs::file_type::regular:
        if (hooks.copy_file && !hooks.copy_file(from_fs_path(from))) {
            *error = QStringLiteral("복사 중단: %1").arg(from_fs_path(from));
            return false;
        }
        if (hooks.copy_error) ec = hooks.copy_error(from_fs_path(from));
        if (ec || (!fs::copy_file(from, to, fs::copy_options::none, ec) && ec)) {
            *error = copy_failure(ec, from, to);
            return false;
        }
        break;
    case fs::file_type::symlink: fs::copy_symlink(from, to, ec); break;
    case fs::file_type::directory: {
        if (!fs::create_directory(to, ec)) {
            if (!ec) ec = std::make_error_code(std::errc::file_exists);
            break;
        }
        for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec))
            if (!copy_tree(it->path(), to / it->path().filename(), hooks, stamps, error)) return false;
        break;
    }
    case fs::file_type::not_found: *error = not_found(); return false;
    default:
        // Sockets, pipes and devices have no contents to copy (and reading a pipe would hang).
        *error = QStringLiteral("복사할 수 없는 항목: %1").arg(from_fs_path(from));
        return false;
    }
    if (!ec && type != fs::file_type::symlink) {
        const fs::file_time_type modified = fs::last_write_time(from, ec);
        if (!ec) set_last_write_time(to, modified, ec);
    }
    if (ec) {
        *error = error_text(ec);
        return false;
    }
    return true;
}

// Removes an entry with everything inside, going on past failures; the first failure is
// reported in *failed_path and *error.
bool remove_tree(const fs::path& p, const MoveHooks& hooks, QString* failed_path, QString* error) {
    bool ok = true;
    std::error_code ec;
    if (type_of(p) == fs::file_type::directory) {
        std::vector<fs::path> children;
        for (fs::directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec)) children.push_back(it->path());
        for (const fs::path& child : children) ok = remove_tree(child, hooks, failed_path, error) && ok;
    }
    const auto fail = [&](const QString& reason) {
        if (failed_path->isEmpty()) {
            *failed_path = from_fs_path(p);
            *error = reason;
        }
        return false;
    };
    if (ec) return fail(error_text(ec));
    if (hooks.remove_entry && !hooks.remove_entry(from_fs_path(p))) return fail(QStringLiteral("삭제 거부"));
    if (!ok) return false;
    fs::remove(p, ec);
    return ec ? fail(error_text(ec)) : true;
}

// Removes a copy of ours; false when some of it stays.
bool discard(const fs::path& p, const MoveHooks& hooks) {
    QString ignored_path, ignored_error;
    return remove_tree(p, hooks, &ignored_path, &ignored_error) || type_of(p) == fs::file_type::not_found;
}

// Renames `from` into folder under wanted_name or the next free name, never over an entry.
MoveResult place(const QString& from, const QString& folder, const QString& wanted_name, bool is_folder,
                 const MoveHooks& hooks, RenameResult* last) {
    for (int attempt = 0; attempt < MAX_PLACE_ATTEMPTS; ++attempt) {
        const QString target = QDir(folder).filePath(free_name(folder, wanted_name, is_folder));
        if (hooks.before_place) hooks.before_place(target);
        *last = rename_no_replace(from, target);
        switch (last->status) {
        case RenameStatus::Renamed: return {MoveStatus::Moved, target, {}};
        case RenameStatus::TargetExists: continue;  // taken since the check: the next free name
        case RenameStatus::SourceMissing: return {MoveStatus::Failed, {}, not_found()};
        case RenameStatus::Failed: return {MoveStatus::Failed, {}, last->error};
        }
    }
    return {MoveStatus::Failed, {}, QStringLiteral("같은 이름이 이미 존재")};
}

// A hidden name in folder that nothing has yet (the copy itself refuses an existing one).
fs::path temporary_in(const QString& folder) {
    fs::path candidate;
    for (int attempt = 0; attempt < MAX_PLACE_ATTEMPTS; ++attempt) {
        const QString name = QStringLiteral(".kelvora-move-%1")
                                 .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        candidate = to_fs_path(QDir(folder).filePath(name));
        const fs::file_type type = type_of(candidate);
        if (type == fs::file_type::not_found || type == fs::file_type::none) break;
    }
    return candidate;
}

// The move across volumes: copy to a temporary name beside the target, check the copy, put
// it in place, and only then remove the original, unless the original changed meanwhile.
MoveResult copy_and_remove(const QString& item, const QString& folder, const QString& wanted_name, bool is_folder,
                           const MoveHooks& hooks) {
    const fs::path source = to_fs_path(item);
    const fs::path temporary = temporary_in(folder);
    CopyRecord record(from_fs_path(temporary), item);
    // A failure before the original goes: the copy goes too, or the user learns where it is.
    const auto fail = [&](const QString& reason, const fs::path& copy) {
        if (discard(copy, hooks)) return MoveResult{MoveStatus::Failed, {}, reason};
        record.keep();
        return MoveResult{MoveStatus::Failed, {}, partial_copy_left(reason, from_fs_path(copy))};
    };
    QString error;
    Stamps stamps;
    if (!copy_tree(source, temporary, hooks, stamps, &error)) return fail(error, temporary);
    TreeTally original, copy;
    if (!tally_tree(source, original) || !tally_tree(temporary, copy) || !(original == copy))
        return fail(QStringLiteral("복사본이 원본과 다릅니다"), temporary);
    if (!unchanged(stamps)) return fail(changed_during_move(), temporary);
    RenameResult last;
    MoveResult placed = place(from_fs_path(temporary), folder, wanted_name, is_folder, hooks, &last);
    if (!placed.arrived()) return fail(placed.error, temporary);
    // Looked at once more right before the original goes: a change since the first look
    // takes back the copy, which is ours under its new name.
    if (!unchanged(stamps)) return fail(changed_during_move(), to_fs_path(placed.target));
    QString failed_path;
    if (!remove_tree(source, hooks, &failed_path, &error)) {
        placed.status = MoveStatus::MovedLeavingRemains;
        placed.error = QStringLiteral("%1 에 복사했지만 원래 위치에서 지우지 못한 항목이 남아 있습니다:\n%2 (%3)")
                           .arg(placed.target, failed_path, error);
    }
    return placed;
}

}  // namespace

QString free_name(const QString& folder, const QString& name, bool is_folder) {
    const QDir dir(folder);
    if (!entry_exists(dir.filePath(name))) return name;
    const QString ext = is_folder ? QString() : name_extension(name).toString();
    const QString stem = name.left(name.size() - ext.size());
    for (int i = 1;; ++i) {
        const QString candidate = stem + u'_' + QString::number(i) + ext;
        if (!entry_exists(dir.filePath(candidate))) return candidate;
    }
}

MoveResult move_item(const QString& item, const QString& folder, const QString& wanted_name, const MoveHooks& hooks) {
    QString error;
    if (!entry_exists(item, &error)) return {MoveStatus::Failed, {}, error.isEmpty() ? not_found() : error};
    if (!QFileInfo(folder).isDir()) return {MoveStatus::Failed, {}, QStringLiteral("대상 폴더를 찾을 수 없음")};
    const bool is_folder = type_of(to_fs_path(item)) == fs::file_type::directory;
    // The item itself is not resolved: a link is moved as a link.
    const QFileInfo info(item);
    const QString real_parent = real_path(info.absolutePath());
    const QString real_item = QDir(real_parent).filePath(info.fileName()), real_folder = real_path(folder);
    if (is_folder && is_inside_or_same(real_folder, real_item))
        return {MoveStatus::Failed, {}, QStringLiteral("폴더를 자기 자신이나 그 하위 폴더로 옮길 수 없음")};
    if (same_entry_path(real_parent, real_folder))
        return {MoveStatus::Failed, {}, QStringLiteral("이미 그 폴더 안에 있음")};

    // Temporary copies that earlier moves into this folder left behind go first.
    const QString notice = leftover_notice(sweep_move_leftovers(folder).kept);
    MoveResult moved;
    RenameResult last;
    if (!hooks.force_copy) moved = place(item, folder, wanted_name, is_folder, hooks, &last);
    if (hooks.force_copy || (!moved.arrived() && last.cross_volume))
        moved = copy_and_remove(item, folder, wanted_name, is_folder, hooks);
    moved.notice = notice;
    return moved;
}

}  // namespace kelvora
