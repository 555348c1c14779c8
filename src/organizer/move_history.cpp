/*
 * Moves items between folders and remembers each arrival so that the item can be moved back. A
 * move is planned in the journal first, then carried out, then marked done or failed; only an
 * arrival appends a record. Moving back hands journaled records to undo_steps and otherwise moves
 * the items here. Records are flagged undone and not removed, so indices held by a caller keep
 * their meaning.
 */
#include "organizer/move_history.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "fileops/entry_identity.h"
#include "fileops/journal_ops.h"
#include "fileops/safe_rename.h"
#include "settings/config.h"

namespace kelvora {

namespace {

QString not_found() { return QStringLiteral("파일을 찾을 수 없음"); }

}  // namespace

int MoveHistory::active_count() const {
    return int(std::count_if(records_.begin(), records_.end(), [](const MoveRecord& r) { return !r.undone; }));
}

int MoveHistory::last_active() const {
    // Records are appended oldest first, so the scan runs from the back: with undone flags false,
    // true, true it returns 0.
    for (qsizetype i = records_.size() - 1; i >= 0; --i)
        if (!records_[i].undone) return int(i);
    return -1;
}

MoveResult MoveHistory::move(const QString& item, const QString& source_folder, const QString& dest_folder,
                             const MoveHooks& hooks) {
    const QString name = QFileInfo(item).fileName();
    JournalRun run(journal_, StepKind::Move, source_folder);
    // The identity is read before the move, while the item is still at its old path.
    if (run.recording()) run.plan({{item, QDir(dest_folder).filePath(name), entry_identity(item)}});
    const MoveResult result = move_item(item, dest_folder, name, run.hooks(0, hooks));
    if (!result.arrived()) {
        run.failed(0);
        return result;
    }
    run.done(0, result.target, entry_identity(result.target));
    records_.append({name, source_folder, result.target, to_win_path(dest_folder), false, run.step(0)});
    return result;
}

void MoveHistory::mark_restored(const QList<qint64>& steps) {
    for (MoveRecord& record : records_)
        if (record.step && steps.contains(record.step)) record.undone = true;
}

RevertTally MoveHistory::_revert_hist(const QList<int>& indices, const MoveHooks& hooks) {
    if (journal_) {
        QList<qint64> steps;
        for (const int i : indices)
            if (i >= 0 && i < records_.size() && !records_[i].undone && records_[i].step) steps.append(records_[i].step);
        if (!steps.isEmpty()) {
            const RevertTally tally = undo_steps(*journal_, steps, hooks);
            mark_restored(tally.restored);
            return tally;
        }
    }
    RevertTally tally;
    const auto fail = [&tally](const QString& name, const QString& reason) {
        ++tally.errors;
        tally.error_lines.append(QStringLiteral("· %1: %2").arg(name, reason));
    };
    for (const int i : indices) {
        // An index given twice is harmless: the first pass sets undone and the second skips it.
        if (i < 0 || i >= records_.size() || records_[i].undone) continue;
        MoveRecord& record = records_[i];
        QString error;
        // An empty error means that nothing is there; otherwise the lookup itself failed and its
        // reason is reported.
        if (!entry_exists(record.dest, &error)) {
            fail(record.fn, error.isEmpty() ? not_found() : error);
            continue;
        }
        const MoveResult result = move_item(record.dest, record.src, record.fn, hooks);
        if (!result.arrived()) {
            fail(record.fn, result.error);
            continue;
        }
        record.undone = true;
        ++tally.done;
        const QString now_called = QFileInfo(result.target).fileName();
        if (now_called != record.fn)
            tally.notes.append(put_back_note(record.fn, now_called));
        if (result.status == MoveStatus::MovedLeavingRemains) fail(record.fn, result.error);
    }
    return tally;
}

}  // namespace kelvora
