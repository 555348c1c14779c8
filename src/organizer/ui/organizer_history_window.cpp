#include "organizer/ui/organizer_history_window.h"

#include <QBrush>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QKeyEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "i18n/translate.h"
#include "i18n/ui/text_hooks.h"
#include "look/look.h"
#include "look/ui/style.h"
#include "look/ui/widgets.h"
#include "look/ui/window_util.h"
#include "organizer/ui/auto_organize_app.h"
#include "organizer/ui/organizer_widgets.h"
#include "settings/config.h"

namespace kelvora {

namespace {
constexpr int MAX_ERROR_LINES = 8;
enum Column { Name, Before, After, Status };
}  // namespace

OrganizerHistoryWindow::OrganizerHistoryWindow(AutoOrganizeApp* owner)
    : QWidget(owner->window(), Qt::Window), owner_(owner) {
    const HistoryFrame frame =
        build_history_frame(this, "처리 내역 (이동 전/후)", "  처리 내역  ·  이동 전 → 이동 후", {880, 520}, {640, 360});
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
    frame.list_box->addWidget(table_);
    summary_ = frame.summary;
    undo_ = frame.undo;
    undo_->setAutoDefault(true);
    close_ = frame.close;
    close_->setAutoDefault(true);

    connect(undo_, &QPushButton::clicked, this, &OrganizerHistoryWindow::_undo_selected);
    setTabOrder(table_, undo_);
    setTabOrder(undo_, close_);

    _fill();
    show_over_owner(this, owner->window());
    table_->setFocus();
}

void OrganizerHistoryWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

void OrganizerHistoryWindow::_fill() {
    if (!owner_) return;
    table_->clear();
    const QList<MoveRecord>& records = owner_->history().records();
    for (const MoveRecord& record : records) {
        auto* row = new QTreeWidgetItem(
            table_, {record.fn, to_win_path(record.src), record.wdst,
                     T(record.undone ? QStringLiteral("되돌림") : QStringLiteral("이동됨"))});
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
    if (!tally.error_lines.isEmpty()) text += QStringLiteral("\n\n") + T_each(tally.error_lines.mid(0, MAX_ERROR_LINES)).join('\n');
    show_info(this, "되돌리기 결과", text);
}

}  // namespace kelvora
