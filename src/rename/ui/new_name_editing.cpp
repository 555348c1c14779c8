/*
 * Lets one column of a table be edited in place and, where a row has several candidate names, be
 * filled from a menu. An event filter owned by the table answers F2, Alt+Down and context-menu
 * requests; a delegate on the column makes the line editor, draws the arrow and opens the same
 * menu when the arrow is pressed. The delegate reaches the filter by object name among the table's
 * direct children. A typed name goes to the model through setData, while a picked one goes only to
 * the callback, so the callback has to store it.
 */
#include "rename/ui/new_name_editing.h"

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTableView>

#include <optional>

#include "i18n/translate.h"
#include "naming/ui/name_input.h"
#include "rename/ui/batch_preview_model.h"

namespace kelvora {

namespace {

constexpr int ARROW_WIDTH = 18;
// The key by which NameEditing::of finds the filter. The match is cast without a check, so no
// other direct child of the table may carry this name.
const QString EDITING_NAME = QStringLiteral("NewNameEditing");

// A list of one name counts as no choice. An invalid index gives an empty list and so false as
// well.
bool has_choices(const QModelIndex& index) {
    return index.data(BatchPreviewModel::ChoicesRole).toStringList().size() > 1;
}

// Where a cell's drop-down arrow sits.
QRect arrow_rect(const QRect& cell) { return {cell.right() - ARROW_WIDTH + 1, cell.top(), ARROW_WIDTH, cell.height()}; }

// What one table's new-name column does besides painting: F2 edits the current row's cell
// of the column, whichever cell of the row is current; Alt+Down opens its choices; the
// context menu (mouse or keyboard) offers both.
class NameEditing final : public QObject {
public:
    // Being a child of the table gives the filter the table's lifetime and lets of() find it.
    NameEditing(QTableView* table, int column, NameChosen chosen)
        : QObject(table), table_(table), column_(column), chosen_(std::move(chosen)) {
        setObjectName(EDITING_NAME);
    }

    // The class declares no Q_OBJECT, so the search is for a plain QObject by name, followed by a
    // cast. Null when editing was not enabled on the table.
    static NameEditing* of(const QTableView* table) {
        return static_cast<NameEditing*>(table->findChild<QObject*>(EDITING_NAME, Qt::FindDirectChildrenOnly));
    }

    int column() const { return column_; }

    // The menu of a row under its cell (or at `at`): its choices, the one shown checked and
    // active, and for the context menu typing a name. Nothing when it would be empty.
    QMenu* open(int row, bool with_typing, std::optional<QPoint> at = std::nullopt) {
        const QModelIndex cell = table_->model()->index(row, column_);
        const QStringList choices =
            has_choices(cell) ? cell.data(BatchPreviewModel::ChoicesRole).toStringList() : QStringList();
        if (choices.isEmpty() && !with_typing) return nullptr;
        auto* menu = new QMenu(table_);
        // The menu frees itself on closing, so callers must not keep the returned pointer beyond
        // that.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setObjectName(QStringLiteral("NameChoices"));
        const QString shown = cell.data(BatchPreviewModel::RawRole).toString();
        // The group is exclusive by default, which keeps a single name checked; as the menu's
        // child it goes away with it.
        auto* group = new QActionGroup(menu);
        QAction* active = nullptr;
        for (const QString& name : choices) {
            // A single & in an action's text marks a shortcut letter and is not shown, so "R&D" is
            // added as "R&&D". The untouched name travels in the action's data.
            QAction* action = menu->addAction(QString(name).replace(u'&', QStringLiteral("&&")));
            action->setData(name);
            action->setCheckable(true);
            action->setChecked(name == shown);
            group->addAction(action);
            // The first name is the fallback and the shown one replaces it: with A, B, C and B
            // shown, active goes A, B and stays B. If none matches, it stays A.
            if (!active || name == shown) active = action;
        }
        if (with_typing) {
            if (!choices.isEmpty()) menu->addSeparator();
            // This action gets no data, which is how the handler below tells it from a name.
            menu->addAction(T(QStringLiteral("이름 직접 입력 (F2)")));
        }
        // popup() returns at once, so rows may move or vanish while the menu is open. A persistent
        // index follows its row and turns invalid if the row is removed.
        const QPersistentModelIndex target(cell);
        connect(menu, &QMenu::triggered, this, [this, target](QAction* action) {
            if (!target.isValid()) return;
            // No data means the typing entry. A picked name is dropped when no callback was given,
            // since calling an empty std::function would throw.
            if (!action->data().isValid())
                table_->edit(target);
            else if (chosen_)
                chosen_(target.row(), action->data().toString());
        });
        // visualRect is in viewport coordinates, hence the mapping through the viewport and not
        // the table.
        menu->popup(at.value_or(table_->viewport()->mapToGlobal(table_->visualRect(cell).bottomLeft())));
        if (active) menu->setActiveAction(active);
        return menu;
    }

    // Installed on both the table and its viewport: context-menu requests are taken from either,
    // keys from the table alone.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ContextMenu) {
            const auto* request = static_cast<QContextMenuEvent*>(event);
            const bool by_mouse = request->reason() == QContextMenuEvent::Mouse;
            // The position can be looked up with indexAt only when the viewport received the
            // event, as it is relative to the receiver. A keyboard request uses the current row.
            // Off any row, indexAt gives row -1 and no menu opens, but the event is still
            // consumed.
            const int row = by_mouse && watched == table_->viewport() ? table_->indexAt(request->pos()).row()
                                                                      : table_->currentIndex().row();
            if (row >= 0) open(row, true, by_mouse ? std::optional<QPoint>(request->globalPos()) : std::nullopt);
            return true;
        }
        if (watched != table_ || event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F2) {
            QModelIndex current = table_->currentIndex();
            // With no current cell F2 falls back to the first row; in an empty table it does
            // nothing.
            if (!current.isValid() && table_->model()->rowCount() > 0) current = table_->model()->index(0, column_);
            // An explicit edit() call works even when the view's edit triggers are all off, as
            // set_up_list_view leaves them.
            if (current.isValid()) table_->edit(current.siblingAtColumn(column_));
            return true;
        }
        // The modifiers must be Alt alone, so Shift+Alt+Down goes on to the table. Alt+Down itself
        // is consumed even if the row has no choices.
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier) {
            if (table_->currentIndex().isValid()) open(table_->currentIndex().row(), false);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The table is also the parent, so it outlives this pointer.
    QTableView* table_;
    int column_;
    NameChosen chosen_;
};

// Must be created with the table as its parent: editorEvent casts parent() to QTableView to find
// the menu, and without it a press on the arrow gets the default handling.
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
            // Keeps typed text from running under the label: its width, the 4 px right margin of
            // the row and 2 px of gap. A label 30 px wide reserves 36.
            edit->setTextMargins(0, 0, label->sizeHint().width() + 6, 0);
        }
        return edit;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* edit = static_cast<QLineEdit*>(editor);
        edit->setText(index.data(Qt::EditRole).toString());
        // With everything selected, the first key typed replaces the old name.
        edit->selectAll();
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        // The extension is only a label over the field, so the model receives the base name
        // without it.
        model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
    }

    // A cell with choices keeps its right end for the drop-down arrow.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!has_choices(index)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem text = option;
        // Copies the index's text, colours and other display data into the option; the style calls
        // below draw from it, not from the model.
        initStyleOption(&text, index);
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        // The panel is drawn over the full cell before the rectangle shrinks, so the selection
        // colour also lies behind the arrow. In a cell spanning 0 to 199 the text then ends at 181
        // and the arrow area starts at 182.
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &text, painter, option.widget);
        text.rect.setRight(text.rect.right() - ARROW_WIDTH);
        style->drawControl(QStyle::CE_ItemViewItem, &text, painter, option.widget);
        QStyleOption arrow;
        if (option.widget) arrow.initFrom(option.widget);
        arrow.rect = arrow_rect(option.rect).adjusted(4, 4, -4, -4);
        arrow.palette = option.palette;
        if (option.state & QStyle::State_Selected) {
            // Styles draw the arrow in one of these: light on the selection's colour in all.
            const QColor light = option.palette.color(QPalette::HighlightedText);
            for (const QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
                arrow.palette.setColor(role, light);
        }
        style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, option.widget);
    }

    // A press on the arrow opens the choices under the cell.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (event->type() == QEvent::MouseButtonPress && has_choices(index)) {
            const auto* press = static_cast<QMouseEvent*>(event);
            auto* table = qobject_cast<QTableView*>(parent());
            if (table && press->button() == Qt::LeftButton && arrow_rect(option.rect).contains(press->position().toPoint())) {
                // Makes the pressed row current before its menu opens, so the keyboard and the
                // menu act on the same row.
                table->setCurrentIndex(index);
                // of() finds the filter here because enable_new_name_editing creates it before it
                // sets this delegate.
                NameEditing::of(table)->open(index.row(), false);
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
};

}  // namespace

// Call it once per table: a second call would add another filter under the same name and a second
// double-click connection.
void enable_new_name_editing(QTableView* table, int column, NameChosen chosen) {
    auto* editing = new NameEditing(table, column, std::move(chosen));
    // The view does not take ownership of a column delegate; the table as parent frees it.
    table->setItemDelegateForColumn(column, new BaseNameDelegate(table));
    table->installEventFilter(editing);
    // Mouse context-menu requests reach the viewport first, while key presses go to the table, so
    // both are watched.
    table->viewport()->installEventFilter(editing);
    QObject::connect(table, &QAbstractItemView::doubleClicked, table,
                     [table, column](const QModelIndex& index) { table->edit(index.siblingAtColumn(column)); });
}

// Null when the table has no name editing or the row has fewer than two choices.
QMenu* open_name_choices(QTableView* table, int row) {
    NameEditing* editing = NameEditing::of(table);
    return editing ? editing->open(row, false) : nullptr;
}

}  // namespace kelvora
