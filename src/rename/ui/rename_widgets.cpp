/*
 * Builds the coloured caption band and gives table views a common look and selection behaviour,
 * with a helper that reads the selected rows back.
 */
#include "rename/ui/rename_widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <algorithm>

#include "app/look.h"
#include "app/ui/style.h"
#include "i18n/ui/text_hooks.h"

namespace kelvora {

namespace {
constexpr int ROW_HEIGHT = 27;
}

QFrame* header_band(const QString& caption, int point_size, int vertical_margin) {
    auto* band = new QFrame;
    band->setObjectName(QStringLiteral("HeaderBand"));
    // The #HeaderBand selector keeps the background to the band itself; a bare rule would pass to
    // its children.
    band->setStyleSheet(QStringLiteral("QFrame#HeaderBand { background: %1; }").arg(QLatin1String(ACCENT)));
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(14, vertical_margin, 14, vertical_margin);
    QLabel* label = styled_label(caption, ui_font(point_size, true), "#ffffff");
    // Appended to the sheet the label already has, since setting a new one alone would discard it.
    label->setStyleSheet(label->styleSheet() + QStringLiteral(" background: transparent;"));
    row->addWidget(label);
    row->addStretch(1);
    return band;
}

void set_up_list_view(QTableView* view) {
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The view starts no edit by itself; editing needs an explicit edit() call, as
    // new_name_editing.cpp makes.
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setTabKeyNavigation(false);  // Tab leaves the list; arrows, Space and Ctrl+A pick rows
    view->verticalHeader()->hide();
    // Fixed mode keeps rows at the default height, whatever their contents.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(ROW_HEIGHT);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setStretchLastSection(true);
}

QList<int> selected_rows(const QTableView* view) {
    QList<int> rows;
    // The view needs a model by now, or there is no selection model. selectedRows promises no
    // order, hence the sort: 5, 2, 9 becomes 2, 5, 9.
    for (const QModelIndex& index : view->selectionModel()->selectedRows()) rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace kelvora
