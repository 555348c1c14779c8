/*
 * Keeps the window's renames as one growing list, grouped by batch number, and takes them back
 * either through an attached journal or by renaming directly. Records are appended and flagged but
 * never removed, so the indices from latest_batch() and not_undone() stay valid for
 * _revert_entries().
 */
#include "rename/rename_history.h"

#include <QDir>
#include <algorithm>

#include "fileops/journal_ops.h"
#include "fileops/safe_rename.h"
#include "platform/fs_path.h"

namespace kelvora {

int RenameHistory::undoable_count() const {
    return int(std::count_if(records_.begin(), records_.end(), [](const RenameRecord& r) { return !r.undone; }));
}

void RenameHistory::add_batch(const QList<RenameOutcome>& renamed) {
    if (renamed.isEmpty()) return;
    ++batch_seq_;
    for (const RenameOutcome& outcome : renamed)
        records_.append({outcome.old_name, outcome.new_name, false, batch_seq_, outcome.step});
}

void RenameHistory::add_earlier_batch(QList<RenameRecord> records) {
    if (records.isEmpty()) return;
    ++batch_seq_;
    for (RenameRecord& record : records) {
        // Replaces the 0 that rename_records() puts there. The batch gets the highest number so
        // far, so it is the next to be undone if it has records left.
        record.batch = batch_seq_;
        records_.append(std::move(record));
    }
}

void RenameHistory::mark_restored(const QList<qint64>& steps) {
    for (RenameRecord& record : records_)
        if (record.step && steps.contains(record.step)) record.undone = true;
}

QList<RenameRecord> rename_records(const QList<JournalStep>& steps) {
    QList<RenameRecord> out;
    const auto name = [](const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); };
    // Steps already undone are kept too, flagged as undone, so they show in the history but are
    // not offered again.
    for (const JournalStep& s : steps)
        if (s.happened()) out.append({name(s.old_path), name(s.new_path), s.state == StepState::Undone, 0, s.id});
    return out;
}

QList<int> RenameHistory::latest_batch() const {
    // With batches 1 to 3 and all of 3 undone, this ends at 2. With nothing left it stays 0 and
    // the result is empty.
    int latest = 0;
    for (const RenameRecord& r : records_)
        if (!r.undone) latest = std::max(latest, r.batch);
    QList<int> out;
    for (int i = 0; i < records_.size(); ++i)
        if (!records_[i].undone && records_[i].batch == latest) out.append(i);
    return out;
}

QList<int> RenameHistory::not_undone(const QList<int>& indices) const {
    QList<int> out;
    for (const int i : indices)
        if (i >= 0 && i < records_.size() && !records_[i].undone) out.append(i);
    return out;
}

RevertTally RenameHistory::_revert_entries(const QString& source_dir, const QList<int>& indices) {
    const QList<int> todo = not_undone(indices);
    // The journal is used only if every remaining record has a step; a single 0 sends the whole
    // selection through the direct renames below.
    const bool journaled =
        journal_ && std::all_of(todo.begin(), todo.end(), [this](int i) { return records_[i].step != 0; });
    if (journaled) {
        QList<qint64> steps;
        for (const int i : todo) steps.append(records_[i].step);
        const RevertTally tally = undo_steps(*journal_, steps);
        // Only the steps the journal reports as restored are flagged; the others remain undoable.
        mark_restored(tally.restored);
        return tally;
    }
    RevertTally tally;
    const QDir dir(source_dir);
    for (const int i : todo) {
        RenameRecord& record = records_[i];
        // A value here means refusal, with the two texts for the error line. The loop then goes on
        // with the next record.
        if (const auto refused = rename_back(dir.filePath(record.after), dir.filePath(record.before))) {
            ++tally.errors;
            tally.error_lines.append(QStringLiteral("· %1: %2").arg(refused->first, refused->second));
            continue;
        }
        record.undone = true;
        ++tally.done;
    }
    return tally;
}

QString undo_last_summary(const RevertTally& tally) {
    return QStringLiteral("되돌리기 완료: %1개 복구 · 오류 %2개").arg(tally.done).arg(tally.errors) +
           error_block(tally.error_lines);
}

QString undo_selected_summary(const RevertTally& tally) {
    return QStringLiteral("되돌리기 완료: %1개 · 오류 %2개").arg(tally.done).arg(tally.errors) +
           error_block(tally.error_lines);
}

}  // namespace kelvora
