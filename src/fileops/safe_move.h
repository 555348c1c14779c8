#pragma once
// Moving items between folders, never replacing an existing entry and never losing data
// across volumes.

#include <QList>
#include <QString>
#include <functional>
#include <system_error>


namespace kelvora {

// The first name that no entry of folder has: name itself, else for a file its stem with
// "_1", "_2", ... before the extension (보고서.hwp -> 보고서_1.hwp, archive.tar.gz ->
// archive.tar_1.gz), for a folder the whole name with the suffix (v1.2 -> v1.2_1).
QString free_name(const QString& folder, const QString& name, bool is_folder);

enum class MoveStatus {
    Moved,
    // Copied across volumes and put in place, but part of the original could not be
    // removed: the complete copy is at target and error says what remains where.
    MovedLeavingRemains,
    Failed,  // nothing changed at the destination; the item is where it was
};

struct MoveResult {
    MoveStatus status = MoveStatus::Failed;
    QString target;  // the full path the item received (empty when Failed)
    QString error;   // the reason (Failed) or what remains where (MovedLeavingRemains)
    // Besides the move: temporary copies of earlier unfinished moves into the folder that
    // were kept, told once (see move_leftovers.h); empty when there is nothing to tell.
    QString notice = {};
    bool arrived() const { return status != MoveStatus::Failed; }
};

// Seams for tests; all empty in the program.
struct MoveHooks {
    bool force_copy = false;  // copy and remove even where a rename would do
    // Called before the item is put under its chosen target name.
    std::function<void(const QString& target)> before_place;
    // Called before each file is copied; false makes that copy fail.
    std::function<bool(const QString& file)> copy_file;
    // Called before each file is copied; an error it gives fails that copy as if the file
    // system had reported it (a full disk, say).
    std::function<std::error_code(const QString& file)> copy_error;
    // Called before each entry of the original is removed after a copy, and of a copy
    // removed after a failure; false keeps it.
    std::function<bool(const QString& path)> remove_entry;
};

// Moves the entry item into folder under wanted_name, or under the next free name (see
// free_name) when that is taken, also when the name is taken only between the check and
// the move. A rename where the file system allows it; across volumes a copy (timestamps
// kept) to a hidden temporary name in folder, checked, put in place, and only then the
// original removed. Fails, with nothing changed, for a missing item, a folder moved into
// itself or one of its subfolders, an item that is already in folder, an original that
// changed while it was copied ("원본이 이동 중에 변경됨"), and any failure before the copy
// is in place (a partial copy is removed, or the error says where it remains). A move first
// sweeps folder of leftovers of earlier unfinished moves (move_leftovers.h).
MoveResult move_item(const QString& item, const QString& folder, const QString& wanted_name,
                     const MoveHooks& hooks = {});

}  // namespace kelvora
