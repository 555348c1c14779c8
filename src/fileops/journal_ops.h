#pragma once
// Undoing journaled steps, and finding out after a crash which steps of a batch happened.

#include <QList>
#include <QString>
#include <optional>
#include <utility>

#include "fileops/journal.h"
#include "fileops/revert_tally.h"
#include "fileops/safe_move.h"

namespace kelvora {

// The reason given for an item that is no longer the one the step renamed or moved.
inline const QString CHANGED_SINCE = QStringLiteral("그 뒤에 바뀐 항목이라 그대로 둠");

// Renames the entry at current back to old, never over another entry. On failure returns
// the error line's name and reason: (current's name, "파일을 찾을 수 없음"), (old's name,
// "같은 이름이 이미 존재") or (current's name, the system's reason).
std::optional<std::pair<QString, QString>> rename_back(const QString& current, const QString& old);

// Undoes the given steps that happened and are not undone yet, in the given order, as a
// journaled batch of its own. Each item is checked first: an item no longer at the step's
// path, or another entry in its place (renamed, moved or deleted since), is reported and
// left alone. A rename goes back to its old name, never over another entry; a move goes
// back into its old folder under its old name, or the next free one. Error lines as the
// histories show them: "· {name}: {reason}", the name being the current one for renames
// and the original one for moves. tally.restored lists the steps undone.
RevertTally undo_steps(Journal& journal, const QList<qint64>& steps, const MoveHooks& hooks = {});

// How a step of a batch cut short turned out.
enum class StepOutcome {
    Happened,     // the item is at its new path
    NotHappened,  // the item is still at its old path
    Missing,      // the item is at neither
};

struct RecoveredStep {
    JournalStep step;
    StepOutcome outcome = StepOutcome::NotHappened;
};

struct RecoveredBatch {
    JournalBatch batch;
    QList<RecoveredStep> steps;
    QList<qint64> happened() const;  // the steps that can be undone
};

// Every batch that was planned but never closed: the steps not marked are looked up on
// the disk and marked as they turned out (done or failed), and the batch is closed. The
// files are not touched.
QList<RecoveredBatch> recover_unfinished(Journal& journal);

}  // namespace kelvora
