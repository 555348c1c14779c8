#include "rename/ui/new_name_editing.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableView>

#include "naming/ui/name_input.h"
#include "rename/ui/batch_preview_model.h"

namespace kelvora {

namespace {

class BaseNameDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        refuse_forbidden_name_chars(edit);
        const QString ext = index.data(BatchPreviewModel::ExtensionRole).toString();
        if (!ext.isEmpty()) {
            // The extension sits inside the field, at its right end, out of the text's way.
            auto* label = new QLabel(ext, edit);
            label->setObjectName(QStringLiteral("ExtensionLabel"));
            label->setStyleSheet(QStringLiteral("color: #666666; background: transparent;"));
            auto* row = new QHBoxLayout(edit);
            row->setContentsMargins(0, 0, 4, 0);
            row->addStretch(1);
            row->addWidget(label);
            edit->setTextMargins(0, 0, label->sizeHint().width() + 6, 0);
        }
        return edit;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* edit = static_cast<QLineEdit*>(editor);
        edit->setText(index.data(Qt::EditRole).toString());
        edit->selectAll();
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
    }
};

// F2 edits the current row's cell of the column, whichever cell of the row is current.
class EditKey final : public QObject {
public:
    EditKey(QTableView* table, int column) : QObject(table), table_(table), column_(column) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == table_ && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2) {
            QModelIndex current = table_->currentIndex();
            if (!current.isValid() && table_->model()->rowCount() > 0) current = table_->model()->index(0, column_);
            if (current.isValid()) table_->edit(current.siblingAtColumn(column_));
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTableView* table_;
    int column_;
};

}  // namespace

void enable_new_name_editing(QTableView* table, int column) {
    table->setItemDelegateForColumn(column, new BaseNameDelegate(table));
    table->installEventFilter(new EditKey(table, column));
    QObject::connect(table, &QAbstractItemView::doubleClicked, table,
                     [table, column](const QModelIndex& index) { table->edit(index.siblingAtColumn(column)); });
}

}  // namespace kelvora
