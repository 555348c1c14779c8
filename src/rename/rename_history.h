#pragma once
// The batch window's memory of what it renamed, and undoing it. Lives as long as the window.

#include <QList>
#include <QString>
#include <QStringList>

#include "fileops/journal.h"
#include "fileops/revert_tally.h"
#include "rename/batch_plan.h"

namespace kelvora {

// One successful rename; names inside the target folder.
struct RenameRecord {
    QString before;
    QString after;
    bool undone = false;  // set once, never cleared
    int batch = 0;        // the apply run, from 1
    qint64 step = 0;      // the journal's step, 0 when not journaled
};

class RenameHistory {
public:
    const QList<RenameRecord>& records() const { return records_; }
    int batch_seq() const { return batch_seq_; }
    bool empty() const { return records_.isEmpty(); }
    int undoable_count() const;

    // One more batch for the renames of one apply run, in order; a run that renamed
    // nothing adds no batch.
    void add_batch(const QList<RenameOutcome>& renamed);

    // Indices of the records of the highest batch that still has records not undone.
    QList<int> latest_batch() const;
    // Of the given indices, those whose record is not undone, in the given order.
    QList<int> not_undone(const QList<int>& indices) const;

    // Renames each given record back, in the given order, never over another entry. A
    // record that fails stays not undone and can be tried again. With a journal attached,
    // journaled records are undone through it (see undo_steps: an item changed since is
    // reported and left alone).
    RevertTally _revert_entries(const QString& source_dir, const QList<int>& indices);

    // Undo goes through this journal from now on (nullptr: in memory only).
    void attach_journal(Journal* journal) { journal_ = journal; }
    // One more batch made of records from the journal (an earlier window's renames).
    void add_earlier_batch(QList<RenameRecord> records);
    // Marks the records of the given journal steps undone (undone elsewhere).
    void mark_restored(const QList<qint64>& steps);

private:
    QList<RenameRecord> records_;
    int batch_seq_ = 0;
    Journal* journal_ = nullptr;
};

// The records of a journal's rename batch: its steps that happened, names inside the folder.
QList<RenameRecord> rename_records(const QList<JournalStep>& steps);

// "되돌리기 완료: {done}개 복구 · 오류 {errors}개" plus the first error lines (the latest batch).
QString undo_last_summary(const RevertTally& tally);
// "되돌리기 완료: {done}개 · 오류 {errors}개" plus the first error lines (the history window).
QString undo_selected_summary(const RevertTally& tally);

}  // namespace kelvora
