#include "organizer/ui/organizer_history_window.h"

#include <QBrush>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/look.h"
#include "app/ui/style.h"
#include "app/ui/window_util.h"
#include "i18n/ui/text_hooks.h"
#include "organizer/ui/auto_organize_app.h"
#include "organizer/ui/organizer_widgets.h"
#include "rename/ui/rename_widgets.h"
#include "settings/config.h"

namespace kelvora {

namespace {
constexpr int MAX_ERROR_LINES = 8;
enum Column { Name, Before, After, Status };
}  // namespace

OrganizerHistoryWindow::OrganizerHistoryWindow(AutoOrganizeApp* owner)
    : QWidget(owner->window(), Qt::Window), owner_(owner) {
    setAttribute(Qt::WA_DeleteOnClose);
    set_title(this, "처리 내역 (이동 전/후)");
    // The shared style sheet resets a child window's palette; its own sheet keeps the page.
    setObjectName(QStringLiteral("MoveHistory"));
    setStyleSheet(QStringLiteral("QWidget#MoveHistory { background: %1; }").arg(QLatin1String(PAGE_BG)));
    apply_window_icon(this);
    resize(880, 520);
    setMinimumSize(640, 360);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header_band("  처리 내역  ·  이동 전 → 이동 후", 12, 8));

    table_ = make_list_view(10, 4);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setHeaderLabels({tr_heading("파일/폴더"), tr_heading("이동 전(원위치)"), tr_heading("이동 후"), tr_heading("상태")});
    table_->headerItem()->setTextAlignment(Status, Qt::AlignCenter);
    table_->setColumnWidth(Name, 230);
    table_->setColumnWidth(Before, 250);
    table_->setColumnWidth(After, 250);
    table_->setColumnWidth(Status, 70);
    table_->header()->setStretchLastSection(false);
    table_->header()->setSectionResizeMode(After, QHeaderView::Stretch);  // spare width to the longest paths
    auto* list_box = new QVBoxLayout;
    list_box->setContentsMargins(12, 8, 12, 8);
    list_box->addWidget(table_);
    column->addLayout(list_box, 1);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    bar->setSpacing(0);
    summary_ = styled_label({}, ui_font(9));
    bar->addWidget(summary_);
    bar->addStretch(1);
    undo_ = tr_button("↩ 선택 항목 되돌리기");
    undo_->setObjectName(QStringLiteral("HistU"));
    undo_->setFont(ui_font(10, true));
    undo_->setAutoDefault(true);
    undo_->setStyleSheet(QStringLiteral("QPushButton#HistU { padding: 6px 12px; }"));
    bar->addWidget(undo_);
    bar->addSpacing(8);
    close_ = tr_button("닫기");
    close_->setAutoDefault(true);
    bar->addWidget(close_);
    column->addLayout(bar);

    connect(undo_, &QPushButton::clicked, this, &OrganizerHistoryWindow::_undo_selected);
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
    setTabOrder(table_, undo_);
    setTabOrder(undo_, close_);

    _fill();
    show_over_owner(this, owner->window());
    table_->setFocus();
}

void OrganizerHistoryWindow::_fill() {
    if (!owner_) return;
    table_->clear();
    const QList<MoveRecord>& records = owner_->history().records();
    for (const MoveRecord& record : records) {
        auto* row = new QTreeWidgetItem(
            table_, {record.fn, to_win_path(record.src), record.wdst,
                     record.undone ? QStringLiteral("되돌림") : QStringLiteral("이동됨")});
        row->setTextAlignment(Status, Qt::AlignCenter);
        for (int c = Name; c < Status; ++c) row->setToolTip(c, row->text(c));  // whole paths of elided cells
        if (record.undone)
            for (int c = Name; c <= Status; ++c) row->setForeground(c, QColor(QStringLiteral("#999999")));
    }
    set_caption(summary_, QStringLiteral("전체 %1개 · 되돌리기 가능 %2개")
                              .arg(records.size())
                              .arg(owner_->history().active_count()));
}

void OrganizerHistoryWindow::_undo_selected() {
    if (!owner_) return;
    QList<int> chosen;
    const QList<MoveRecord>& records = owner_->history().records();
    for (int row = 0; row < table_->topLevelItemCount() && row < records.size(); ++row)
        if (table_->topLevelItem(row)->isSelected() && !records[row].undone) chosen.append(row);
    if (chosen.isEmpty()) {
        show_info(this, "처리 내역", "되돌릴 항목(아직 '이동됨')을 선택하세요.");
        return;
    }
    if (!ask_yes_no(this, "되돌리기", QStringLiteral("선택한 %1개를 원위치로 되돌리시겠습니까?").arg(chosen.size())))
        return;
    const RevertTally tally = owner_->_revert_hist(chosen);
    owner_->_refresh_list();
    owner_->_update_undo_btn();
    _fill();
    QString text = QStringLiteral("되돌리기 완료: %1개 · 오류 %2개").arg(tally.done).arg(tally.errors);
    if (!tally.error_lines.isEmpty()) text += QStringLiteral("\n\n") + tally.error_lines.mid(0, MAX_ERROR_LINES).join('\n');
    show_info(this, "되돌리기 결과", text);
}

}  // namespace kelvora
