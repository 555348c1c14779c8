/*
 * Sets up the generic journal history window for the organizer's moves. The constructor hands the
 * base class the owner's window, journal and move hooks, with the look built here: texts, column
 * widths and the callbacks that turn steps and tallies into text. After a move-back, the result
 * goes to the owner, which brings its own list and buttons up to date.
 */
#include "organizer/ui/organizer_history_window.h"

#include "i18n/translate.h"
#include "i18n/ui/text_hooks.h"
#include "organizer/ui/auto_organize_app.h"
#include "settings/config.h"

namespace kelvora {

namespace {

constexpr int MAX_ERROR_LINES = 8;

// "D:/work/a.txt" gives "D:/work"; a path without a slash gives an empty string, since the index
// -1 is raised to 0.
QString folder_of(const QString& path) { return path.left(std::max<qsizetype>(path.lastIndexOf(u'/'), 0)); }

HistoryLook move_look() {
    HistoryLook look;
    look.title = tr_shown_later(QStringLiteral("처리 내역 (이동 전/후)"));
    look.caption = tr_shown_later(QStringLiteral("  처리 내역  ·  이동 전 → 이동 후"));
    look.size = {880, 520};
    look.minimum = {640, 360};
    look.headings = {tr_shown_later(QStringLiteral("파일/폴더")), tr_shown_later(QStringLiteral("이동 전(원위치)")),
                     tr_shown_later(QStringLiteral("이동 후")),
                     tr_shown_later(QStringLiteral("상태"))};
    look.widths = {230, 250, 250, 70};
    look.active_status = tr_shown_later(QStringLiteral("이동됨"));
    look.none_chosen = tr_shown_later(QStringLiteral("되돌릴 항목(아직 '이동됨')을 선택하세요."));
    look.confirm = tr_shown_later(QStringLiteral("선택한 %1개를 원위치로 되돌리시겠습니까?"));
    look.cells = [](const JournalStep& step) {
        return QStringList{step.old_path.mid(step.old_path.lastIndexOf(u'/') + 1), to_win_path(folder_of(step.old_path)),
                           to_win_path(folder_of(step.new_path))};
    };
    look.show_folder = [](const QString& folder) { return to_win_path(folder); };
    look.result = [](const RevertTally& tally) {
        QString text = QStringLiteral("되돌리기 완료: %1개 · 오류 %2개").arg(tally.done).arg(tally.errors);
        // With 12 error lines the headline still gives the full count, but only the first 8 lines
        // follow.
        if (!tally.error_lines.isEmpty()) text += QStringLiteral("\n\n") + tally.error_lines.mid(0, MAX_ERROR_LINES).join('\n');
        return text;
    };
    return look;
}

}  // namespace

OrganizerHistoryWindow::OrganizerHistoryWindow(AutoOrganizeApp* owner)
    : JournalHistoryWindow(owner->window(), owner->journal(), StepKind::Move, move_look(), owner->move_hooks()),
      owner_(owner) {
    // owner_ is a QPointer, so the call is skipped once the organizer object is gone.
    after_undo = [this](const RevertTally& tally) {
        if (owner_) owner_->_after_history_undo(tally);
    };
}

}  // namespace kelvora
