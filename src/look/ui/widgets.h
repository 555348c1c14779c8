#pragma once
// Small building blocks shared by the windows of several areas (the batch and organizer
// windows and their history windows).

#include <QList>
#include <QString>

class QFont;
class QFrame;
class QLabel;
class QPushButton;
class QSize;
class QTableView;
class QVBoxLayout;
class QWidget;

namespace kelvora {

// A full-width band in ACCENT with a white bold caption.
QFrame* header_band(const QString& caption, int point_size, int vertical_margin);

// The frame shared by the history windows: title, page background, icon, size, the
// header band, a box for the list, and a bottom bar with the summary label (9 pt),
// "↩ 선택 항목 되돌리기" and "닫기" (which closes the window).
struct HistoryFrame {
    QVBoxLayout* list_box;
    QLabel* summary;
    QPushButton* undo;
    QPushButton* close;
};
HistoryFrame build_history_frame(QWidget* window, const QString& title, const QString& caption, const QSize& size,
                                 const QSize& minimum);

// Two widgets on one line when both fit the width, else the second under the first, so that
// a long translation takes a second line instead of being cut. The second stands at the
// right end (of its line), or right after the first (at the start of the second line).
enum class SecondPlace { RightEnd, AfterFirst };
QWidget* wrapping_pair(QWidget* first, QWidget* second, SecondPlace place, int spacing = 6);

// A headings-only table: whole rows, Ctrl/Shift multiple selection, fixed row height, a
// vertical scroll bar at all times; Tab moves on to the next control.
void set_up_list_view(QTableView* view);
// The selected rows of such a table, in list order.
QList<int> selected_rows(const QTableView* view);

}  // namespace kelvora
