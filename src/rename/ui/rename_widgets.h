#pragma once
// Small building blocks shared by the batch window and its history window.

#include <QList>
#include <QString>

class QFont;
class QFrame;
class QLabel;
class QTableView;
class QWidget;

namespace kelvora {

// A full-width band in ACCENT with a white bold caption.
QFrame* header_band(const QString& caption, int point_size, int vertical_margin);

// A headings-only table: whole rows, Ctrl/Shift multiple selection, fixed row height, a
// vertical scroll bar at all times; Tab moves on to the next control.
void set_up_list_view(QTableView* view);
// The selected rows of such a table, in list order.
QList<int> selected_rows(const QTableView* view);

}  // namespace kelvora
