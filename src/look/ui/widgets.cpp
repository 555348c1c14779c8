/*
 * Assembles the parts that several windows share: a coloured header band, the whole frame of a
 * history window, a table set up as a plain list, and a pair of widgets that wraps onto a second
 * line. The wrapping is done by a private layout whose height depends on its width; it applies the
 * same one-line test when it reports a height and when it places the items, so the two agree. The
 * builders return widgets or pointers for the caller to place, fill and connect.
 */
#include "look/ui/widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "i18n/ui/text_hooks.h"
#include "look/look.h"
#include "look/ui/style.h"

namespace kelvora {

namespace {
// Equals the item height in the shared style sheet; change the two together.
constexpr int ROW_HEIGHT = 27;

// Two items side by side, or the second under the first when the width is too small.
class WrappingPairLayout : public QLayout {
public:
    WrappingPairLayout(QWidget* parent, SecondPlace place, int spacing) : QLayout(parent), place_(place) {
        setContentsMargins(0, 0, 0, 0);
        setSpacing(spacing);
    }
    // The layout owns its items, but deleting a widget's item leaves the widget itself to its
    // parent.
    ~WrappingPairLayout() override { qDeleteAll(items_); }

    void addItem(QLayoutItem* item) override { items_.append(item); }
    int count() const override { return int(items_.size()); }
    // Qt walks a layout until itemAt() returns null, so an index past the end must give null, as
    // value() does. takeAt() hands the item over to the caller.
    QLayoutItem* itemAt(int i) const override { return items_.value(i); }
    QLayoutItem* takeAt(int i) override { return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr; }

    QSize sizeHint() const override { return {one_line_width(), heightForWidth(one_line_width())}; }
    // The widest single item, with the height needed at that width: items of 100x20 and 60x20 with
    // spacing 6 give 100x46, the stacked form. The window can therefore shrink until the pair
    // wraps, which sizeHint(), based on one line, would not show.
    QSize minimumSize() const override {
        int width = 0;
        for (const QLayoutItem* item : items_) width = std::max(width, item->sizeHint().width());
        return {width, heightForWidth(width)};
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const bool one_line = width >= one_line_width();
        int height = 0;
        for (const QLayoutItem* item : items_) {
            // A hidden widget's item is empty and adds neither height nor a gap.
            if (item->isEmpty()) continue;
            const int h = item->sizeHint().height();
            height = one_line ? std::max(height, h) : height + h + (height > 0 ? spacing() : 0);
        }
        return height;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

    void setGeometry(const QRect& rect) override {
        // The base class records the rectangle, which geometry() returns later.
        QLayout::setGeometry(rect);
        const bool one_line = rect.width() >= one_line_width();
        int x = rect.left(), y = rect.top();
        for (qsizetype i = 0; i < items_.size(); ++i) {
            const QSize hint = items_[i]->sizeHint();
            // An item wider than the layout is cut to its width instead of running past the edge.
            const int width = std::min(hint.width(), rect.width());
            const bool at_end = i > 0 && place_ == SecondPlace::RightEnd;
            // QRect::right() is the last pixel inside, hence the + 1: in a rectangle from 0 with
            // width 200, an item 60 wide starts at 140. On one line both items get the full
            // height, which keeps them level.
            items_[i]->setGeometry(QRect(at_end ? rect.right() + 1 - width : x, y, width,
                                         one_line ? rect.height() : hint.height()));
            if (one_line) {
                x += width + spacing();
            } else if (!items_[i]->isEmpty()) {
                // Empty items do not move y, to match heightForWidth().
                y += hint.height() + spacing();
            }
        }
    }

private:
    int one_line_width() const {
        int width = 0;
        for (const QLayoutItem* item : items_) width += item->sizeHint().width();
        // A right-end pair counts as fitting only with four spacings between the items: widths 100
        // and 60 at spacing 6 need 184, against 166 for AfterFirst.
        const int gap = place_ == SecondPlace::RightEnd ? 4 * spacing() : spacing();
        return width + (items_.size() > 1 ? gap : 0);
    }

    SecondPlace place_;
    QList<QLayoutItem*> items_;
};

}  // namespace

// Both widgets become children of the returned one, which has no parent yet: the caller puts it in
// a layout. The order of the two addWidget() calls decides which item counts as the second.
QWidget* wrapping_pair(QWidget* first, QWidget* second, SecondPlace place, int spacing) {
    auto* pair = new QWidget;
    auto* layout = new WrappingPairLayout(pair, place, spacing);
    layout->addWidget(first);
    layout->addWidget(second);
    return pair;
}

QFrame* header_band(const QString& caption, int point_size, int vertical_margin) {
    auto* band = new QFrame;
    band->setObjectName(QStringLiteral("HeaderBand"));
    // Selected by object name because a QLabel is a QFrame too, and a plain QFrame rule would also
    // reach the caption.
    band->setStyleSheet(QStringLiteral("QFrame#HeaderBand { background: %1; }").arg(QLatin1String(ACCENT)));
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(14, vertical_margin, 14, vertical_margin);
    QLabel* label = styled_label(caption, ui_font(point_size, true), "#ffffff");
    // The shared sheet paints labels in the page colour, which would show as a box on the band.
    // Appending keeps the white set by styled_label().
    label->setStyleSheet(label->styleSheet() + QStringLiteral(" background: transparent;"));
    row->addWidget(label);
    row->addStretch(1);
    return band;
}

// The window must be heap-allocated and have no layout yet. It deletes itself when closed, and the
// returned pointers die with it. The undo button gets no handler here.
HistoryFrame build_history_frame(QWidget* window, const QString& title, const QString& caption, const QSize& size,
                                 const QSize& minimum) {
    window->setAttribute(Qt::WA_DeleteOnClose);
    set_title(window, title);
    window->setObjectName(QStringLiteral("HistoryWindow"));
    paint_page(window);
    apply_window_icon(window);
    window->resize(size);
    window->setMinimumSize(minimum);

    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header_band(caption, 12, 8));
    HistoryFrame frame{};
    frame.list_box = new QVBoxLayout;
    frame.list_box->setContentsMargins(12, 8, 12, 8);
    // Stretch 1 gives the spare height to the list; the band and the bar keep theirs.
    column->addLayout(frame.list_box, 1);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    bar->setSpacing(0);
    frame.summary = styled_label({}, ui_font(9));
    bar->addWidget(frame.summary);
    bar->addStretch(1);
    frame.undo = tr_button("↩ 선택 항목 되돌리기");
    frame.undo->setObjectName(QStringLiteral("HistU"));
    frame.undo->setFont(ui_font(10, true));
    frame.undo->setStyleSheet(QStringLiteral("QPushButton#HistU { padding: 6px 12px; }"));
    bar->addWidget(frame.undo);
    bar->addSpacing(8);
    frame.close = tr_button("닫기");
    bar->addWidget(frame.close);
    column->addLayout(bar);
    QObject::connect(frame.close, &QPushButton::clicked, window, &QWidget::close);
    return frame;
}

void set_up_list_view(QTableView* view) {
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setTabKeyNavigation(false);  // Tab leaves the list; arrows, Space and Ctrl+A pick rows
    view->verticalHeader()->hide();
    // The hidden header still governs the row heights; Fixed keeps them at the default size
    // whatever the cells hold.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(ROW_HEIGHT);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setStretchLastSection(true);
}

// The view needs its model first, as the selection model comes with it. selectedRows() promises no
// order, hence the sort: rows picked as 5, 2, 3 return as 2, 3, 5.
QList<int> selected_rows(const QTableView* view) {
    QList<int> rows;
    for (const QModelIndex& index : view->selectionModel()->selectedRows()) rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace kelvora
