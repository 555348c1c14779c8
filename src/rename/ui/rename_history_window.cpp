/*
 * Turns the general journal history window into one for renames. rename_look() gathers the texts,
 * sizes and the functions that format a step, a folder and an undo's result; the constructor hands
 * them to the base class with the owner's journal and sets the hook that passes an undo's tally to
 * the batch window.
 */
#include "rename/ui/rename_history_window.h"

#include <QDir>

#include "i18n/ui/text_hooks.h"
#include "platform/fs_path.h"
#include "rename/rename_history.h"
#include "rename/ui/batch_rename_dialog.h"

namespace kelvora {

namespace {

// Expects forward slashes: "a/b.txt" gives "b.txt". Without a slash lastIndexOf is -1, so mid(0)
// keeps the whole text.
QString name_of(const QString& path) { return display_name(path.mid(path.lastIndexOf(u'/') + 1)); }

HistoryLook rename_look() {
    HistoryLook look;
    look.title = tr_shown_later(QStringLiteral("처리 내역 (처리 전/후)"));
    look.caption = tr_shown_later(QStringLiteral("  처리 내역  ·  처리 전 → 처리 후"));
    look.size = {820, 520};
    look.minimum = {600, 360};
    look.headings = {tr_shown_later(QStringLiteral("처리 전")), tr_shown_later(QStringLiteral("처리 후")),
                     tr_shown_later(QStringLiteral("상태"))};
    look.widths = {330, 330, 80};
    look.active_status = tr_shown_later(QStringLiteral("적용"));
    look.active_colour = QStringLiteral("#0a7d00");
    look.none_chosen = tr_shown_later(QStringLiteral("되돌릴 항목(아직 '적용' 상태)을 선택하세요."));
    look.confirm = tr_shown_later(QStringLiteral("선택한 %1개를 원래 이름으로 되돌리시겠습니까?"));
    // Two cells for three headings: the status is not supplied here.
    look.cells = [](const JournalStep& step) { return QStringList{name_of(step.old_path), name_of(step.new_path)}; };
    look.show_folder = [](const QString& folder) { return display_name(QDir::toNativeSeparators(folder)); };
    look.result = [](const RevertTally& tally) { return undo_selected_summary(tally); };
    return look;
}

}  // namespace

// The owner must not be null here, as the base is built from its window and journal.
RenameHistoryWindow::RenameHistoryWindow(BatchRenameDialog* owner)
    : JournalHistoryWindow(owner->window(), owner->journal(), StepKind::Rename, rename_look()), owner_(owner) {
    after_undo = [this](const RevertTally& tally) {
        // The owner may be destroyed before this runs; the QPointer is null then and the tally is
        // dropped.
        if (owner_) owner_->_after_history_undo(tally);
    };
}

}  // namespace kelvora
