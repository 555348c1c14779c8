/*
 * Undoes journaled renames and moves, and settles batches that a crash cut short. Undoing loads
 * the requested steps, plans them as a new batch with old and new paths swapped, then takes them
 * one at a time, marking each in the journal right after its disk operation. Recovery compares the
 * disk with the steps still marked planned, writes the result to the journal and closes the batch.
 * The steps it finds done can then be passed to undo_steps, which relies on the paths and
 * identities recovery stored.
 */
#include "fileops/journal_ops.h"

#include <QDir>
#include <QFileInfo>

#include "fileops/entry_identity.h"
#include "fileops/safe_rename.h"
#include "platform/fs_path.h"

namespace kelvora {

namespace {

QString not_found() { return QStringLiteral("파일을 찾을 수 없음"); }

// The last component of a path, as shown.
QString name_of(const QString& path) {
    const QString p = QDir::fromNativeSeparators(path);
    return display_name(p.mid(p.lastIndexOf(u'/') + 1));
}

QString folder_of(const QString& path) {
    const QString p = QDir::fromNativeSeparators(path);
    const qsizetype cut = p.lastIndexOf(u'/');
    // A cut at 0 keeps the slash, so "/a" gives "/"; a bare "a" has cut -1 and gives an empty
    // string.
    return cut <= 0 ? p.left(cut + 1) : p.left(cut);
}

StepOutcome look_at_disk(const JournalStep& step) {
    const QString at_old = entry_identity(step.old_path), at_new = entry_identity(step.new_path);
    const bool known = !step.ident.isEmpty();
    // The old path is judged first. Without a recorded identity, anything found there counts as
    // the item still waiting; with one, a stranger at the old path does not stop the check of the
    // new path.
    if (!at_old.isEmpty() && (!known || at_old == step.ident)) return StepOutcome::NotHappened;
    // A move across volumes gives the item a new identity: nothing left at the old path
    // and something at the new one is the moved item.
    if (!at_new.isEmpty() && (!known || at_new == step.ident || at_old.isEmpty())) return StepOutcome::Happened;
    return StepOutcome::Missing;
}

}  // namespace

std::optional<std::pair<QString, QString>> rename_back(const QString& current, const QString& old) {
    const QString taken = QStringLiteral("같은 이름이 이미 존재");
    QString error;
    if (!entry_exists(current, &error)) return std::pair{name_of(current), error.isEmpty() ? not_found() : error};
    // If both paths name the same entry, what exists at old is the item itself and not a rival, so
    // the rename goes ahead.
    if (entry_exists(old, &error) && !same_entry_path(old, current)) return std::pair{name_of(old), taken};
    if (!error.isEmpty()) return std::pair{name_of(old), error};
    const RenameResult result = rename_no_replace(current, old);
    switch (result.status) {
    case RenameStatus::Renamed: return std::nullopt;
    // An entry can appear at old after the check above; the rename itself refuses it, and the
    // reason reads the same.
    case RenameStatus::TargetExists: return std::pair{name_of(old), taken};
    case RenameStatus::SourceMissing: return std::pair{name_of(current), not_found()};
    case RenameStatus::Failed: break;
    }
    return std::pair{name_of(current), result.error};
}

RevertTally undo_steps(Journal& journal, const QList<qint64>& steps, const MoveHooks& hooks) {
    RevertTally tally;
    QList<JournalStep> todo;
    // Steps already undone, failed or still planned drop out here, so asking again for the same
    // undo returns an empty tally and writes no batch.
    for (JournalStep& step : journal.steps_by_id(steps))
        if (step.state == StepState::Done) todo.append(std::move(step));
    if (todo.isEmpty()) return tally;

    // The batch takes its kind and folder from the first step, while the loop below decides by
    // each step's own kind.
    JournalRun run(&journal, todo.first().kind, folder_of(todo.first().old_path), true);
    QList<PlannedStep> plan;
    for (const JournalStep& s : todo) plan.append({s.new_path, s.old_path, s.ident, s.id});
    run.plan(plan);

    for (int k = 0; k < todo.size(); ++k) {
        const JournalStep& s = todo[k];
        const bool is_move = s.kind == StepKind::Move;
        const auto fail = [&](const QString& name, const QString& reason) {
            ++tally.errors;
            tally.error_lines.append(QStringLiteral("· %1: %2").arg(name, reason));
        };
        const QString name = is_move ? name_of(s.old_path) : name_of(s.new_path);
        QString error;
        if (!entry_exists(s.new_path, &error)) {
            fail(name, error.isEmpty() ? not_found() : error);
            run.failed(k);
            continue;
        }
        if (!s.ident.isEmpty() && entry_identity(s.new_path) != s.ident) {
            fail(name, CHANGED_SINCE);
            run.failed(k);
            continue;
        }
        if (!is_move) {
            if (const auto refused = rename_back(s.new_path, s.old_path)) {
                fail(refused->first, refused->second);
                run.failed(k);
                continue;
            }
            // No identity is passed because a rename leaves it unchanged; the move below reads it
            // again, since a copy across volumes creates a new entry.
            run.done(k, s.old_path);
        } else {
            const QString old_name = QDir::fromNativeSeparators(s.old_path).section(u'/', -1);
            const MoveResult moved = move_item(s.new_path, folder_of(s.old_path), old_name, run.hooks(k, hooks));
            if (!moved.arrived()) {
                fail(name, moved.error);
                run.failed(k);
                continue;
            }
            run.done(k, moved.target, entry_identity(moved.target));
            const QString now_called = QFileInfo(moved.target).fileName();
            if (now_called != old_name) tally.notes.append(put_back_note(old_name, now_called));
            // The item is back in its folder although parts stayed behind, so this step adds to
            // both errors and done and is listed as restored.
            if (moved.status == MoveStatus::MovedLeavingRemains) fail(name, moved.error);
        }
        ++tally.done;
        tally.restored.append(s.id);
    }
    return tally;
}

QList<qint64> RecoveredBatch::happened() const {
    QList<qint64> ids;
    for (const RecoveredStep& s : steps)
        if (s.step.state == StepState::Done) ids.append(s.step.id);
    return ids;
}

QList<RecoveredBatch> recover_unfinished(Journal& journal) {
    QList<RecoveredBatch> out;
    for (const JournalBatch& batch : journal.unfinished()) {
        RecoveredBatch recovered;
        for (JournalStep step : journal.steps(batch.id)) {
            StepOutcome outcome = step.happened() ? StepOutcome::Happened : StepOutcome::NotHappened;
            if (step.state == StepState::Planned) {
                outcome = look_at_disk(step);
                if (outcome == StepOutcome::Happened) {
                    // An undo later compares this identity with the disk, so it must be that of
                    // the entry now at the new path, which differs from the planned one after a
                    // move across volumes.
                    step.ident = entry_identity(step.new_path);
                    // Passing reverts on means that recovering an interrupted undo also marks the
                    // step it undid.
                    journal.mark_done(step.id, step.new_path, step.ident, step.reverts);
                    step.state = StepState::Done;
                } else {
                    journal.mark_failed(step.id);
                    step.state = StepState::Failed;
                }
            }
            recovered.steps.append({step, outcome});
        }
        journal.close(batch.id);
        // Read again after close(), because the batch from unfinished() predates the closed flag
        // and the counts.
        recovered.batch = journal.batch(batch.id);
        out.append(std::move(recovered));
    }
    return out;
}

}  // namespace kelvora
