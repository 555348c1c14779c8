#pragma once
// The organizer window's history of moves, for moving items back.

#include <QList>
#include <QString>

#include "fileops/journal.h"
#include "fileops/revert_tally.h"
#include "fileops/safe_move.h"

namespace kelvora {

// One move of the organizer; full paths.
struct MoveRecord {
    QString fn;    // the item's name in the source folder
    QString src;   // the source folder at the time of the move
    QString dest;  // the path the item received, collision suffix included
    QString wdst;  // the destination folder in Windows display form
    bool undone = false;
    qint64 step = 0;  // the journal's step of the move, 0 when not journaled
};

// The organizer window's moves, oldest first; lives as long as the window.
class MoveHistory {
public:
    const QList<MoveRecord>& records() const { return records_; }
    bool empty() const { return records_.isEmpty(); }
    // Records not moved back yet (the undo button's number).
    int active_count() const;
    // Index of the most recent record not moved back, or -1.
    int last_active() const;

    // Moves item (an entry of source_folder) into dest_folder and records the move when
    // the item arrived (Moved or MovedLeavingRemains); a failed move records nothing.
    MoveResult move(const QString& item, const QString& source_folder, const QString& dest_folder,
                    const MoveHooks& hooks = {});

    // Moves the given records' items back into their source folders, in the given order,
    // under their original name (fn), or the next free one when an entry of the source
    // folder has that name now, which adds the note "· {fn}: 원래 이름이 이미 있어
    // '{new name}'(으)로 되돌림"; records already undone are skipped. Error lines:
    // "· {fn}: 파일을 찾을 수 없음" when nothing is at dest, "· {fn}: {reason}" when the
    // move fails (the record stays active). An item moved back leaving remains counts as
    // moved back and also as an error, with its line. Out-of-range indices are ignored.
    RevertTally _revert_hist(const QList<int>& indices, const MoveHooks& hooks = {});

    // For tests and the window's own bookkeeping.
    void append(const MoveRecord& record) { records_.append(record); }

    // Moves are journaled from now on, and journaled records are moved back through the
    // journal (see undo_steps: back under the name the item had before the move, and an
    // item changed since is reported and left alone). nullptr: in memory only.
    void attach_journal(Journal* journal) { journal_ = journal; }
    Journal* journal() const { return journal_; }
    // Marks the records of the given journal steps undone (moved back elsewhere).
    void mark_restored(const QList<qint64>& steps);

private:
    QList<MoveRecord> records_;
    Journal* journal_ = nullptr;
};

}  // namespace kelvora
