#pragma once
// The batch window's memory of what it renamed, and undoing it. Lives as long as the window.

#include <QList>
#include <QString>
#include <QStringList>

#include "fileops/revert_tally.h"
#include "rename/batch_plan.h"

namespace kelvora {

// One successful rename; names inside the target folder.
struct RenameRecord {
    QString before;
    QString after;
    bool undone = false;  // set once, never cleared
    int batch = 0;        // the apply run, from 1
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
    // record that fails stays not undone and can be tried again.
    RevertTally _revert_entries(const QString& source_dir, const QList<int>& indices);

private:
    QList<RenameRecord> records_;
    int batch_seq_ = 0;
};

// "되돌리기 완료: {done}개 복구 · 오류 {errors}개" plus the first error lines (the latest batch).
QString undo_last_summary(const RevertTally& tally);
// "되돌리기 완료: {done}개 · 오류 {errors}개" plus the first error lines (the history window).
QString undo_selected_summary(const RevertTally& tally);

}  // namespace kelvora
