#include "look/ui/widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "i18n/ui/text_hooks.h"
#include "look/look.h"
#include "look/ui/style.h"

namespace kelvora {

namespace {
constexpr int ROW_HEIGHT = 27;
}

QFrame* header_band(const QString& caption, int point_size, int vertical_margin) {
    auto* band = new QFrame;
    band->setObjectName(QStringLiteral("HeaderBand"));
    band->setStyleSheet(QStringLiteral("QFrame#HeaderBand { background: %1; }").arg(QLatin1String(ACCENT)));
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(14, vertical_margin, 14, vertical_margin);
    QLabel* label = styled_label(caption, ui_font(point_size, true), "#ffffff");
    label->setStyleSheet(label->styleSheet() + QStringLiteral(" background: transparent;"));
    row->addWidget(label);
    row->addStretch(1);
    return band;
}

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
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(ROW_HEIGHT);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setStretchLastSection(true);
}

QList<int> selected_rows(const QTableView* view) {
    QList<int> rows;
    for (const QModelIndex& index : view->selectionModel()->selectedRows()) rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace kelvora
