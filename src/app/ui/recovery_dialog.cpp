/*
 * Shows the batches that were cut short and offers to undo the steps that took effect.
 * offer_recovery fetches the batches and, if there are any, builds a RecoveryDialog, which fills a
 * window with one table row per step. Undoing hands the steps from happened() to undo_steps and
 * then reports the tally, while keeping just closes the window. tell_journal_problem stands apart
 * from this and reports trouble with the journal file itself.
 */
#include "app/ui/recovery_dialog.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "i18n/translate.h"
#include "i18n/ui/text_hooks.h"
#include "look/look.h"
#include "look/ui/style.h"
#include "look/ui/widgets.h"
#include "look/ui/window_util.h"
#include "platform/fs_path.h"
#include "rename/batch_plan.h"

namespace kelvora {

namespace {

QString shown_path(const QString& path) { return display_name(QDir::toNativeSeparators(path)); }

// The constructor passes the result through T for display. With no default case, a compiler can
// warn when a new StepOutcome is not handled; such a value would show as empty text.
QString outcome_text(StepOutcome outcome) {
    switch (outcome) {
    case StepOutcome::Happened: return tr_shown_later(QStringLiteral("처리됨"));
    case StepOutcome::NotHappened: return tr_shown_later(QStringLiteral("처리 안 됨"));
    case StepOutcome::Missing: return tr_shown_later(QStringLiteral("찾을 수 없음"));
    }
    return {};
}

}  // namespace

RecoveryDialog::RecoveryDialog(QWidget* window, Journal* journal, QList<RecoveredBatch> batches)
    : QObject(window), window_(window), journal_(journal), batches_(std::move(batches)) {
    // Closing deletes the window and, with it, this object, which is its child. A pointer to the
    // dialog must not be used after that.
    window->setAttribute(Qt::WA_DeleteOnClose);
    set_title(window, "작업 복구");
    apply_modern_style(window);
    paint_page(window);
    apply_window_icon(window);
    window->resize(760, 420);
    window->setMinimumSize(560, 320);

    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header_band(QStringLiteral("  작업 복구  ·  끝나지 않은 일괄 작업"), 12, 8));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 8, 12, 8);
    QLabel* intro = tr_label(
        "지난번 일괄 작업이 끝나기 전에 프로그램이 멈췄습니다.\n"
        "디스크를 확인해 어떤 항목이 처리되었는지 찾았습니다. 처리된 항목을 되돌리거나 그대로 둘 수 있습니다.");
    intro->setWordWrap(true);
    body->addWidget(intro);
    body->addSpacing(6);

    table_ = new QTreeWidget;
    table_->setRootIsDecorated(false);
    table_->setUniformRowHeights(true);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setHeaderLabels({tr_heading("변경 전"), tr_heading("변경 후"), tr_heading("상태")});
    table_->setColumnWidth(0, 300);
    table_->setColumnWidth(1, 300);
    int happened = 0, not_happened = 0, missing = 0;
    // Reads the member, because the batches parameter has been moved from.
    for (const RecoveredBatch& batch : batches_)
        for (const RecoveredStep& s : batch.steps) {
            // Passing the table as parent appends the row and makes the table its owner.
            auto* row = new QTreeWidgetItem(table_, {shown_path(s.step.old_path), shown_path(s.step.new_path),
                                                     T(outcome_text(s.outcome))});
            // The tooltip repeats the full text, as a long path can be cut off in its column.
            for (int c = 0; c < 3; ++c) row->setToolTip(c, row->text(c));
            row->setTextAlignment(2, Qt::AlignCenter);
            if (s.outcome != StepOutcome::Happened) row->setForeground(2, QColor(QStringLiteral("#999999")));
            // Each comparison adds 0 or 1, so outcomes Happened, Happened and Missing end as 2, 0
            // and 1 in the summary.
            happened += s.outcome == StepOutcome::Happened;
            not_happened += s.outcome == StepOutcome::NotHappened;
            missing += s.outcome == StepOutcome::Missing;
        }
    body->addWidget(table_, 1);
    column->addLayout(body, 1);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    summary_ = new QLabel;
    set_caption(summary_, QStringLiteral("처리됨 %1개 · 처리 안 됨 %2개 · 찾을 수 없음 %3개")
                              .arg(happened)
                              .arg(not_happened)
                              .arg(missing));
    bar->addWidget(summary_);
    bar->addStretch(1);
    undo_ = tr_button("↩ 처리된 항목 되돌리기");
    // With nothing to undo, the button is disabled and the focus set below goes to the keep
    // button.
    undo_->setEnabled(happened > 0);
    keep_ = tr_button("그대로 두기");
    bar->addWidget(undo_);
    bar->addSpacing(8);
    bar->addWidget(keep_);
    column->addLayout(bar);

    connect(undo_, &QPushButton::clicked, this, &RecoveryDialog::_undo);
    connect(keep_, &QPushButton::clicked, window, &QWidget::close);
    set_dialog_keys(window, undo_, keep_);
    show_over_owner(window, window->parentWidget());
    (undo_->isEnabled() ? undo_ : keep_)->setFocus();
}

QList<qint64> RecoveryDialog::happened() const {
    QList<qint64> steps;
    for (const RecoveredBatch& batch : batches_) steps += batch.happened();
    return steps;
}

void RecoveryDialog::_undo() {
    RevertTally tally = undo_steps(*journal_, happened());
    tally.error_lines = T_each(tally.error_lines);
    // The owner is read before close(), which sets off the deletion of the window and this object.
    // From there on only the locals owner and tally are used, so the report does not depend on
    // either of them.
    QWidget* owner = window_ ? window_->parentWidget() : nullptr;
    if (window_) window_->close();
    show_info(owner, "되돌리기 결과",
              QStringLiteral("되돌리기 완료: %1개 · 오류 %2개").arg(tally.done).arg(tally.errors) +
                  error_block(tally.error_lines));
}

// The dialog keeps the journal's address for a later undo, so journal must outlive it.
RecoveryDialog* offer_recovery(QWidget* home, Journal& journal) {
    QList<RecoveredBatch> batches = recover_unfinished(journal);
    if (batches.isEmpty()) return nullptr;
    return new RecoveryDialog(new_owned_dialog(home), &journal, std::move(batches));
}

void tell_journal_problem(QWidget* home, const QString& moved_aside, const QString& problem) {
    // When both texts are set, only the problem is told: a journal that cannot be used matters
    // more than where the old one went.
    if (!problem.isEmpty())
        show_warning(home, "알림",
                     QStringLiteral("처리 내역 파일을 쓸 수 없어 이번 실행의 처리 내역은 저장되지 않습니다:\n") + problem);
    else if (!moved_aside.isEmpty())
        show_warning(home, "알림",
                     QStringLiteral("처리 내역 파일이 손상되어 새로 시작합니다. 이전 파일은 다음 이름으로 보관했습니다:\n") +
                         QDir::toNativeSeparators(moved_aside));
}

}  // namespace kelvora
