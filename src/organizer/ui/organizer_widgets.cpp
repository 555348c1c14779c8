/*
 * Builds and styles the lists, cards and buttons of the organizer, and carries dragged rows as
 * paths. A drag starts in RowsTreeWidget, which collects the PATH_ROLE text of the selected rows
 * and packs it under a private MIME type; a drop target reads it back with dragged_items. The
 * style functions work on widgets and rows the caller already made, and they set object names that
 * their style sheets select by.
 */
#include "organizer/ui/organizer_widgets.h"

#include <QDrag>
#include <QGroupBox>
#include <QHeaderView>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

#include "i18n/ui/text_hooks.h"
#include "look/look.h"
#include "look/ui/style.h"

namespace kelvora {

namespace {
// Used for height arithmetic only; it does not set the height of the rows themselves.
constexpr int ROW_HEIGHT = 27;
constexpr int MIN_ROWS = 2;  // what a small window leaves of a list
const QString ITEMS_MIME = QStringLiteral("application/x-kelvora-organizer-items");
}  // namespace

// The caller owns the result until it passes it on; startDrag gives it to the QDrag, which then
// owns it.
QMimeData* dragged_items_data(const QStringList& paths) {
    auto* data = new QMimeData;
    data->setData(ITEMS_MIME, paths.join(QLatin1Char('\n')).toUtf8());
    return data;
}

// Null data and drags of another type give an empty list, so a caller can use emptiness to turn a
// drag away. Skipping empty parts makes an empty payload read back as no paths instead of one
// empty path.
QStringList dragged_items(const QMimeData* data) {
    if (!data || !data->hasFormat(ITEMS_MIME)) return {};
    return QString::fromUtf8(data->data(ITEMS_MIME)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList RowsTreeWidget::mimeTypes() const { return {ITEMS_MIME}; }

QMimeData* RowsTreeWidget::mimeData(const QList<QTreeWidgetItem*>& items) const {
    QStringList paths;
    for (const QTreeWidgetItem* item : items) paths << item->data(0, PATH_ROLE).toString();
    return dragged_items_data(paths);
}

// Replaces the base version because that one removes the selected rows after a completed move.
// Here the outcome of exec() is ignored and no row is touched. exec() returns only when the drag
// has ended.
void RowsTreeWidget::startDrag(Qt::DropActions actions) {
    const QList<QTreeWidgetItem*> rows = selectedItems();
    if (rows.isEmpty()) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(mimeData(rows));
    // When moving is allowed it is the sole action offered, so a target cannot pick copy;
    // otherwise the given actions pass unchanged.
    drag->exec(actions & Qt::MoveAction ? Qt::MoveAction : actions);
}

// Ten rows under a 30 px header with a 1 px frame ask for 30 + 10 * 27 + 2 = 302 px. The width
// stays the base class's.
QSize RowsTreeWidget::sizeHint() const {
    const int head = isHeaderHidden() ? 0 : header()->sizeHint().height();
    return {QTreeWidget::sizeHint().width(), head + rows_ * ROW_HEIGHT + 2 * frameWidth()};
}

QGroupBox* make_card(const QString& caption) {
    QGroupBox* card = tr_group(caption);
    card->setObjectName(QStringLiteral("Card"));
    card->setFont(ui_font(10, true));
    // The #Card selector keeps the rules off group boxes placed inside. The title sits in the 12
    // px top margin, so that margin must stay tall enough for the caption.
    card->setStyleSheet(QStringLiteral("QGroupBox#Card { background: %1; border: 1px solid %2; margin-top: 12px; }"
                                       "QGroupBox#Card::title { subcontrol-origin: margin; left: 8px; padding: 0 2px;"
                                       " background: %3; color: %4; }")
                            .arg(QLatin1String(CARD_BG), QLatin1String(BORDER), QLatin1String(PAGE_BG),
                                 QLatin1String(ACCENT)));
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(4, 2, 4, 2);
    return card;
}

QTreeWidget* make_list_view(int rows, int columns) {
    auto* view = new RowsTreeWidget(rows);
    view->setColumnCount(columns);
    view->setFont(ui_font(10));
    view->setRootIsDecorated(false);
    // Lets Qt measure one row and use its height for all, so rows of differing heights must not be
    // added.
    view->setUniformRowHeights(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setTabKeyNavigation(false);
    view->setAllColumnsShowFocus(true);
    // A new view still shows its header, so this comes to 30 + 2 * 27 = 84 px.
    view->setMinimumHeight((view->isHeaderHidden() ? 0 : 30) + MIN_ROWS * ROW_HEIGHT);
    view->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view->header()->setSectionsMovable(false);
    // No border of its own; a focused list shows an ACCENT frame.
    view->setStyleSheet(QStringLiteral("QTreeWidget { border: 1px solid transparent; }"
                                       "QTreeWidget:focus { border: 1px solid %1; }")
                            .arg(QLatin1String(ACCENT)));
    return view;
}

void style_primary_button(QPushButton* button, int point_size) {
    button->setObjectName(QStringLiteral("Primary"));
    button->setFont(ui_font(point_size, true));
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    // A QPushButton reacts to Enter only when it is auto-default or default, and outside a dialog
    // auto-default starts off.
    button->setAutoDefault(true);
    button->setStyleSheet(
        QStringLiteral("QPushButton#Primary { color: #ffffff; background: %1; border: 2px solid %1; padding: 5px 12px; }"
                       "QPushButton#Primary:pressed { background: %2; border-color: %2; }")
            .arg(QLatin1String(ACCENT), QLatin1String(ACCENT_PRESSED)));
    set_accent_button(button);  // the shared sheet's focus mark for blue buttons
}

void style_secondary_button(QPushButton* button, int point_size, const char* text_colour) {
    button->setObjectName(QStringLiteral("Secondary"));
    button->setFont(ui_font(point_size));
    button->setAutoDefault(true);
    // Each state keeps a border 2 px thick, so the button does not change size. The focus rule
    // comes last and wins over the pressed one: a focused button keeps its dotted frame while
    // pressed and only its background darkens.
    button->setStyleSheet(
        QStringLiteral("QPushButton#Secondary { color: %1; background: #eef1f6; border: 2px solid #eef1f6;"
                       " padding: 5px 10px; }"
                       "QPushButton#Secondary:pressed { background: #e0e5ee; border-color: #e0e5ee; }"
                       "QPushButton#Secondary:disabled { color: #a4acb8; }"
                       "QPushButton#Secondary:focus { border: 2px dotted %2; }")
            .arg(QLatin1String(text_colour), QLatin1String(ACCENT)));
}

// columnCount() of an item counts the columns it already holds data for, so set the row's texts
// before calling this.
void style_first_row(QTreeWidgetItem* row) {
    for (int column = 0; column < row->columnCount(); ++column) {
        row->setBackground(column, QColor(QStringLiteral("#e6f0ff")));
        row->setForeground(column, QColor(QStringLiteral("#003366")));
        row->setFont(column, ui_font(10, true));
    }
}

void style_rule_node(QTreeWidgetItem* node) {
    node->setForeground(0, QColor(QStringLiteral("#0a4fd6")));
    node->setFont(0, ui_font(10, true));
}

}  // namespace kelvora
