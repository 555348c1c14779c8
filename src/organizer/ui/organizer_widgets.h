#pragma once
// Building blocks of the organizer window and its history window.

#include <QString>
#include <QStringList>
#include <QTreeWidget>

class QGroupBox;
class QMimeData;
class QPushButton;
class QTreeWidgetItem;

namespace kelvora {

// A white card with a thin border and an ACCENT caption on the page colour (4 by 2 px
// inside); the caption goes through T().
QGroupBox* make_card(const QString& caption);

// A list of `columns` columns that asks for `rows` visible rows of 27 px: whole-row single
// selection, a vertical scroll bar at all times, Tab leaving the list, a visible focus mark.
QTreeWidget* make_list_view(int rows, int columns);

// The blue action button (white on ACCENT, darker while pressed) and the grey secondary
// buttons; both show a dotted focus frame and react to Enter while focused.
void style_primary_button(QPushButton* button, int point_size);
void style_secondary_button(QPushButton* button, int point_size, const char* text_colour);

// The look of the first recommendation and of rule folders in the tree.
void style_first_row(QTreeWidgetItem* row);
void style_rule_node(QTreeWidgetItem* node);

// Where a row keeps the full path of its item or folder.
inline constexpr int PATH_ROLE = Qt::UserRole;

// Items dragged out of the organizer's item list: their full paths under a type of this
// program's own, and back.
QMimeData* dragged_items_data(const QStringList& paths);
QStringList dragged_items(const QMimeData* data);

// A tree widget whose preferred height is a number of rows. Rows dragged out of it carry
// their PATH_ROLE paths (dragged_items_data).
class RowsTreeWidget : public QTreeWidget {
public:
    RowsTreeWidget(int rows, QWidget* parent = nullptr) : QTreeWidget(parent), rows_(rows) {}
    QSize sizeHint() const override;

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    // The dragged rows stay: whoever takes the drop decides what becomes of their items.
    void startDrag(Qt::DropActions actions) override;

private:
    int rows_;
};

}  // namespace kelvora
