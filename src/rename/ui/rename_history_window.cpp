#include "rename/ui/rename_history_window.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "i18n/translate.h"
#include "i18n/ui/text_hooks.h"
#include "look/look.h"
#include "look/ui/style.h"
#include "look/ui/widgets.h"
#include "look/ui/window_util.h"
#include "platform/fs_path.h"
#include "rename/rename_history.h"
#include "rename/ui/batch_rename_dialog.h"

namespace kelvora {

// A copy of the history as it was at the last fill; row i is record i.
class HistoryTableModel : public QAbstractTableModel {
public:
    enum Column { Before, After, Status, ColumnCount };
    static constexpr int RawRole = Qt::UserRole;  // Status: the undone flag

    using QAbstractTableModel::QAbstractTableModel;

    void set_records(const QList<RenameRecord>& records) {
        beginResetModel();
        records_ = records;
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(records_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= records_.size()) return {};
        const RenameRecord& record = records_[index.row()];
        switch (role) {
        case Qt::DisplayRole:
            if (index.column() == Before) return display_name(record.before);
            if (index.column() == After) return display_name(record.after);
            if (record.undone) return T(QStringLiteral("되돌림"));
            // As a state "적용" reads "applied": its own key, since the bare word is a button.
            return LOCALE() == QLatin1String("ko") ? QStringLiteral("적용") : T(QStringLiteral("적용됨"));
        case RawRole:
            if (index.column() == Before) return record.before;
            if (index.column() == After) return record.after;
            return record.undone;
        case Qt::ForegroundRole:
            return QBrush(QColor(record.undone ? QStringLiteral("#999999") : QStringLiteral("#0a7d00")));
        case Qt::TextAlignmentRole:
            return int((index.column() == Status ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal) return {};
        if (role == Qt::TextAlignmentRole)
            return int((section == Status ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
        if (role != Qt::DisplayRole) return {};
        switch (section) {
        case Before: return tr_heading("처리 전");
        case After: return tr_heading("처리 후");
        case Status: return tr_heading("상태");
        default: return {};
        }
    }

private:
    QList<RenameRecord> records_;
};

RenameHistoryWindow::RenameHistoryWindow(BatchRenameDialog* owner)
    : QWidget(owner->window(), Qt::Window), owner_(owner) {
    apply_modern_style(this);
    const HistoryFrame frame =
        build_history_frame(this, "처리 내역 (처리 전/후)", "  처리 내역  ·  처리 전 → 처리 후", {820, 520}, {600, 360});

    model_ = new HistoryTableModel(this);
    table_ = new QTableView;
    table_->setModel(model_);
    set_up_list_view(table_);
    table_->setColumnWidth(HistoryTableModel::Before, 330);
    table_->setColumnWidth(HistoryTableModel::After, 330);
    table_->setColumnWidth(HistoryTableModel::Status, 80);
    frame.list_box->addWidget(table_);
    info_ = frame.summary;
    info_->setStyleSheet(QStringLiteral("color: #555555;"));
    undo_ = frame.undo;
    close_ = frame.close;

    connect(undo_, &QPushButton::clicked, this, &RenameHistoryWindow::_undo_selected);
    set_dialog_keys(this, undo_, close_);

    _fill();
    centre_over(this, owner->window());
    show();
    raise();
    activateWindow();
}

void RenameHistoryWindow::_fill() {
    if (!owner_) return;
    const RenameHistory& history = owner_->history();
    model_->set_records(history.records());
    set_caption(info_, QStringLiteral("전체 %1개 · 되돌리기 가능 %2개")
                           .arg(history.records().size())
                           .arg(history.undoable_count()));
}

void RenameHistoryWindow::_undo_selected() {
    if (!owner_) return;
    const QList<int> records = owner_->history().not_undone(selected_rows(table_));
    if (records.isEmpty()) {
        show_info(this, "처리 내역", "되돌릴 항목(아직 '적용' 상태)을 선택하세요.");
        return;
    }
    if (!ask_yes_no(this, "되돌리기", QStringLiteral("선택한 %1개를 원래 이름으로 되돌리시겠습니까?").arg(records.size())))
        return;
    RevertTally tally = owner_->_revert_entries(records);
    tally.error_lines = T_each(tally.error_lines);
    owner_->_reload_entries();
    owner_->_update_undo_btn();
    _fill();
    show_info(this, "되돌리기 결과", undo_selected_summary(tally));
}

}  // namespace kelvora
