/*
 * Runs a window that moves the entries of a source folder into other folders. Selecting an item
 * makes keyword chips and ranks destinations; the first ranked row is then selected, which sets
 * dest_, and the tree, a new folder or a drop can set dest_ as well. move_entries carries out the
 * moves through history_, teaches them to the index and goes on with a neighbouring row. Selection
 * signals drive this flow, so code that changes a view without meaning a choice blocks that view's
 * signals. While the folder index is still learning, one timer repeats the ranking and another
 * keeps the status text current.
 */
#include "organizer/ui/auto_organize_app.h"

#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "i18n/translate.h"
#include "i18n/ui/text_hooks.h"
#include "look/look.h"
#include "look/ui/style.h"
#include "look/ui/widgets.h"
#include "look/ui/window_util.h"
#include "organizer/destination_rules.h"
#include "organizer/destinations.h"
#include "organizer/folder_profile_index.h"
#include "organizer/new_folder.h"
#include "organizer/shortcut_target.h"
#include "organizer/ui/organizer_history_window.h"
#include "organizer/ui/organizer_widgets.h"
#include "platform/desktop.h"
#include "fileops/safe_move.h"
#include "fileops/safe_rename.h"

namespace kelvora {

namespace {

constexpr int ON_TOP_MS = 800;
constexpr int POLL_MS = 1000;
constexpr int RETRY_MS = 1200;
constexpr int MIN_WIDTH = 900;
constexpr int MIN_HEIGHT = 480;
// The left side's part of the splitter, applied once in place_divider.
constexpr double DIVIDER_SHARE = 0.56;
// Bounds the lines that one error message lists after a move or an undo, so that many failures do
// not make a dialog taller than the screen.
constexpr int MAX_ERROR_LINES = 8;
const int COUNT_CHOICES[] = {5, 10, 20};

// Rows in the item list, the recommendations and the tree keep their full path under this role.
// The visible text may be shortened, translated or marked, so code that needs the path reads it
// from here and not from the caption.
constexpr int PathRole = PATH_ROLE;
constexpr int LoadedRole = PATH_ROLE + 1;  // a tree node whose children are made
constexpr int ResultRole = PATH_ROLE + 2;  // a folder the tree's filter found (and the "none" row)
constexpr int FILTER_RESULTS = 50;          // folders the tree's filter shows at most
constexpr int MAX_NAMES_ASKED = 8;          // item names the question for several items lists

// Destination label colours, and the states that pick them.
constexpr const char* DEST_NONE = "#cc0000";
constexpr const char* DEST_COMPUTING = "#888888";
constexpr const char* DEST_LEARNING = "#cc6600";
constexpr const char* DEST_CHOSEN = "#0a7d33";
constexpr const char* LINK_BLUE = "#0b66d0";

// Set once on the chip area; a chip's "on" property picks its colours. The pressed look is
// the "on" look.
QString chip_sheet() {
    // The border is 2 pixels wide in each state and changes only in colour or style, so a chip
    // keeps its size when it is switched on or gets the focus. The last rule is needed because the
    // accent-coloured dots would vanish on the accent background of an "on" chip.
    return QStringLiteral(
               "QPushButton { font-family: \"%1\"; font-size: 9pt; padding: 3px 6px; border: 2px solid #dce8ff;"
               " background: #dce8ff; color: #003399; }"
               "QPushButton[on=\"true\"], QPushButton:pressed { background: %2; color: #ffffff; border-color: %2; }"
               "QPushButton:focus { border: 2px dotted %2; }"
               "QPushButton[on=\"true\"]:focus { border: 2px dotted #ffffff; }")
        .arg(FONT, QLatin1String(ACCENT));
}

// The destination label's colour by its "state" property.
QString dest_sheet() {
    // The plain QLabel rule gives the colour for "none" and for a state that no other rule names.
    return QStringLiteral("QLabel { background: transparent; color: %1; }"
                          "QLabel[state=\"computing\"] { color: %2; }"
                          "QLabel[state=\"learning\"] { color: %3; }"
                          "QLabel[state=\"chosen\"] { color: %4; }")
        .arg(QLatin1String(DEST_NONE), QLatin1String(DEST_COMPUTING), QLatin1String(DEST_LEARNING),
             QLatin1String(DEST_CHOSEN));
}

// The Windows display form with a break opportunity after each separator, so that a long
// path wraps instead of running out of the label.
QString wrappable_path(const QString& folder) {
    // The zero-width space makes this text fit for display only. set_destination therefore keeps
    // the plain path in dest_ and passes this form to the label.
    return to_win_path(folder).replace(QLatin1Char('\\'), QStringLiteral("\\\u200B"));
}

// Sets a property that the widget's style sheet looks at, and restyles it.
void set_style_state(QWidget* widget, const char* name, const QVariant& value) {
    // Qt does not re-evaluate property selectors when a dynamic property changes, so the widget
    // has to be unpolished and polished again. An equal value returns first and saves that work,
    // which counts for the chips, as they are reset on each selection.
    if (widget->property(name) == value) return;
    widget->setProperty(name, value);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

// The transparent border holds the place of the dotted focus border, so the button does not shift
// when it gets the focus.
QString link_button_style() {
    return QStringLiteral(
               "QPushButton { color: %1; background: transparent; border: 1px solid transparent; padding: 2px 4px; }"
               "QPushButton:focus { border: 1px dotted %1; }")
        .arg(QLatin1String(LINK_BLUE));
}

// The name of a new folder, asked over the window; prefilled with a free "새 폴더".
QString ask_new_folder_name(QWidget* parent, const QString& folder) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(T(QStringLiteral("새 폴더")));
    dialog.setLabelText(T(QStringLiteral("새 폴더를 만들 위치:\n%1\n\n폴더 이름:").arg(to_win_path(folder))));
    dialog.setTextValue(free_name(folder, QStringLiteral("새 폴더"), true));
    dialog.resize(420, dialog.sizeHint().height());
    centre_over(&dialog, parent);
    // Cancelling gives an empty string, which _new_folder treats like a blank name: nothing is
    // made and no warning is shown.
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

// Whether a node belongs to the browsed tree, not to the folders the filter found (which come
// and go with the filter's text).
bool in_browsed_tree(const QTreeWidgetItem* node) {
    while (node->parent()) node = node->parent();
    // The mark is set on top-level rows only, hence the climb to the root: a folder opened below a
    // find counts as part of the find.
    return !node->data(0, ResultRole).toBool();
}

QString kind_of(const FolderEntry& item) { return item.is_dir ? QStringLiteral("폴더") : QStringLiteral("파일"); }

// The ranking's own reasons in the user's language; a keyword that found a folder is shown
// as it is.
QString destination_reason_caption(const QString& reason) {
    if (reason == QStringLiteral("규칙매칭")) return T(QStringLiteral("규칙매칭"));
    const QString learned = QStringLiteral("학습 · ");
    if (reason.startsWith(learned)) return T(QStringLiteral("학습 · ") + reason.mid(learned.size()));
    return reason;
}

}  // namespace

// Fills in the hooks, reads the settings, places the window and scans the source folder, in that
// order, as the scan needs both the source and a hook. With nothing to organize it deletes the
// window it was given and returns before the timers and the widgets are made, so a caller must not
// use its window pointer afterwards without checking that the window still exists.
AutoOrganizeApp::AutoOrganizeApp(QWidget* window, const OrganizerConfig& settings, FolderProfileIndex* index,
                                 OrganizerHooks hooks)
    : window_(window), settings_(settings), index_(index), hooks_(std::move(hooks)) {
    // The hooks filled here can be called later without a test. index_ gets no such default and
    // may be null, so each use of it is guarded.
    if (!hooks_.shortcut_target) hooks_.shortcut_target = resolve_lnk;
    if (!hooks_.open_folder) hooks_.open_folder = open_in_explorer;
    if (!hooks_.choose_folder)
        hooks_.choose_folder = [](QWidget* parent, const QString& start) {
            return QFileDialog::getExistingDirectory(parent, T(QStringLiteral("소스 폴더 선택")), start);
        };
    if (!hooks_.own_executable) hooks_.own_executable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (!hooks_.ask_folder_name) hooks_.ask_folder_name = ask_new_folder_name;
    if (!hooks_.journal) own_journal_ = Journal::in_memory();
    // history_ gets a plain pointer, either to the caller's journal or to the one that
    // own_journal_ holds.
    history_.attach_journal(hooks_.journal ? hooks_.journal : own_journal_.get());

    desktop_ = settings_.desktop_path();
    source_ = settings_.source_folder();
    max_n_ = settings_.max_results();

    // Closing the window destroys it together with its children, which include both timers made
    // below.
    window->setAttribute(Qt::WA_DeleteOnClose);
    set_title(window, "[Kelvora] 파일 및 폴더 자동정리");
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // Only the screen's size goes in, so the result is relative to the screen's own corner. The
    // translation below puts it on the right monitor: for a screen that starts at (1920, 0), x
    // grows by 1920.
    QRect place = organizer_geometry(screen ? std::optional<QSize>(screen->geometry().size()) : std::nullopt);
    if (screen) place.translate(screen->geometry().topLeft());
    window->resize(place.size());
    window->move(place.topLeft());  // the frame's corner, as the window manager places it
    apply_window_icon(window);
    apply_modern_style(window);

    // Nothing to organize: the window goes before it was ever shown.
    items_ = _scan_source(source_, *hooks_.own_executable);
    if (items_.isEmpty()) {
        show_info(window, "알림", QStringLiteral("정리할 파일/폴더가 없습니다.\n") + source_);
        delete window;
        return;
    }

    poll_ = new QTimer(window);
    poll_->setInterval(POLL_MS);
    connect(poll_, &QTimer::timeout, this, &AutoOrganizeApp::_update_idx_label);
    // Changes learned later, and the walks after lost changes, show without polling.
    if (index_) connect(index_->notifier(), &IndexNotifier::changed, this, &AutoOrganizeApp::_update_idx_label);
    retry_ = new QTimer(window);
    retry_->setSingleShot(true);
    retry_->setInterval(RETRY_MS);
    connect(retry_, &QTimer::timeout, this, [this] {
        // Another item may have been selected while the timer ran; its ranking must not be
        // replaced by one for the earlier name.
        if (current_name() == retry_name_) _refresh_recs(retry_name_, retry_keywords_);
    });

    // The order matters. _build makes the views that the others fill. _build_tree sets roots_ and
    // tree_nodes_, which the ranking needs for its labels and for showing the destination in the
    // tree. _populate_file_list comes after both, because selecting its first row starts a ranking
    // at once.
    _build();
    _build_tree();
    _populate_file_list();
    _update_idx_label();
    _update_undo_btn();  // earlier moves are in the history too
    raise_briefly(window, ON_TOP_MS);
}

AutoOrganizeApp::~AutoOrganizeApp() = default;

// ---- layout

void AutoOrganizeApp::_build() {
    window_->setMinimumSize(MIN_WIDTH, MIN_HEIGHT);
    auto* outer = new QVBoxLayout(window_);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* menus = new QMenuBar(window_);
    QMenu* menu = menus->addMenu(T(QStringLiteral("설정")));
    connect(menu->addAction(T(QStringLiteral("소스 폴더 변경..."))), &QAction::triggered, this, &AutoOrganizeApp::_change_src);
    menu->addSeparator();
    connect(menu->addAction(T(QStringLiteral("종료"))), &QAction::triggered, window_.data(), &QWidget::close);
    outer->setMenuBar(menus);

    QFrame* band = header_band("  Kelvora  ·  파일/폴더 자동정리", 13, 9);
    status_ = style_label(new QLabel, ui_font(8), "#cfe0ff");
    static_cast<QHBoxLayout*>(band->layout())->addWidget(status_, 0, Qt::AlignRight | Qt::AlignVCenter);
    outer->addWidget(band);
    outer->addWidget(build_source_row());

    // The action bar is made before the middle area, so that a small window squeezes the
    // lists and never the buttons.
    QWidget* actions = build_action_bar();
    outer->addWidget(build_middle(), 1);
    outer->addWidget(actions);

    // Pointer and drag events reach a view's viewport, while key presses reach the view itself, so
    // the item list is watched in both places. The filters go in only after all the views exist,
    // because eventFilter looks at each of them whichever object the event is for.
    for (QTreeWidget* view : {items_view_, recs_view_, tree_view_}) view->viewport()->installEventFilter(this);
    items_view_->installEventFilter(this);
    filter_->installEventFilter(this);
    splitter_->installEventFilter(this);
    update_tab_order();
}

QWidget* AutoOrganizeApp::build_source_row() {
    auto* row_widget = new QWidget;
    auto* row = new QHBoxLayout(row_widget);
    row->setContentsMargins(14, 10, 14, 4);
    row->setSpacing(0);
    row->addWidget(styled_label("대상 폴더:", ui_font(10, true)));
    row->addSpacing(6);
    source_link_ = new ClickableLabel(to_win_path(source_));
    QFont link_font = ui_font(10);
    link_font.setUnderline(true);
    source_link_->setFont(link_font);
    source_link_->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(LINK_BLUE)));
    connect(source_link_, &ClickableLabel::clicked, this, &AutoOrganizeApp::_open_src);
    row->addWidget(source_link_, 0);
    row->addSpacing(10);
    open_btn_ = tr_button("📂 폴더 열기");
    rescan_btn_ = tr_button("🔄 새로고침");
    for (QPushButton* button : {open_btn_, rescan_btn_}) {
        button->setFlat(true);
        button->setFont(ui_font(9));
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(link_button_style());
        button->setAutoDefault(true);  // Enter presses the focused button
    }
    row->addWidget(open_btn_);
    row->addSpacing(6);
    row->addWidget(rescan_btn_);
    row->addStretch(1);
    connect(open_btn_, &QPushButton::clicked, this, &AutoOrganizeApp::_open_src);
    connect(rescan_btn_, &QPushButton::clicked, this, &AutoOrganizeApp::_refresh_list);
    return row_widget;
}

QWidget* AutoOrganizeApp::build_action_bar() {
    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("ActionBar"));
    bar->setStyleSheet(QStringLiteral("QFrame#ActionBar { background: %1; border: 1px solid %2; }"
                                      "QFrame#ActionBar QLabel { background: transparent; }")
                           .arg(QLatin1String(CARD_BG), QLatin1String(BORDER)));
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(8);

    auto* dest_row = new QHBoxLayout;
    dest_row->setSpacing(10);
    dest_row->addWidget(styled_label("이동할 폴더:", ui_font(10)), 0, Qt::AlignTop);
    dest_label_ = new QLabel;
    dest_label_->setFont(ui_font(10, true));
    dest_label_->setWordWrap(true);
    dest_label_->setMaximumWidth(860);
    dest_label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    dest_label_->setStyleSheet(dest_sheet());
    dest_row->addWidget(dest_label_, 100);
    dest_row->addStretch(1);  // takes what the label's 860 px leave
    column->addLayout(dest_row);
    set_dest_label("(선택 안 됨)", "none", true);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    move_btn_ = tr_button("  ✔  이동 실행  ");
    undo_btn_ = tr_button("↩  되돌리기");
    history_btn_ = tr_button("📋  처리 내역");
    exit_btn_ = tr_button("종료");
    style_primary_button(move_btn_, 11);
    style_secondary_button(undo_btn_, 11, "#333333");
    style_secondary_button(history_btn_, 11, "#333333");
    style_secondary_button(exit_btn_, 10, "#555555");
    // Both buttons start disabled; _update_undo_btn enables them at the end of the constructor if
    // the history has something to offer.
    undo_btn_->setEnabled(false);
    history_btn_->setEnabled(false);
    exit_btn_->setMinimumHeight(move_btn_->sizeHint().height());  // one row of equal buttons
    for (QPushButton* button : {move_btn_, undo_btn_, history_btn_, exit_btn_}) buttons->addWidget(button);
    buttons->addStretch(1);
    column->addLayout(buttons);

    connect(move_btn_, &QPushButton::clicked, this, &AutoOrganizeApp::_move);
    connect(undo_btn_, &QPushButton::clicked, this, &AutoOrganizeApp::_undo);
    connect(history_btn_, &QPushButton::clicked, this, [this] { _show_history(); });
    connect(exit_btn_, &QPushButton::clicked, window_.data(), &QWidget::close);

    auto* holder = new QWidget;
    auto* margin = new QVBoxLayout(holder);
    margin->setContentsMargins(0, 0, 0, 0);
    margin->addWidget(bar);
    return holder;
}

QWidget* AutoOrganizeApp::build_middle() {
    auto* area = new QWidget;
    auto* area_box = new QVBoxLayout(area);
    area_box->setContentsMargins(14, 4, 14, 6);
    splitter_ = new QSplitter(Qt::Horizontal);
    splitter_->setChildrenCollapsible(false);
    area_box->addWidget(splitter_);

    // Left: items, keyword row, recommendations.
    auto* left = new QWidget;
    auto* left_box = new QVBoxLayout(left);
    left_box->setContentsMargins(0, 0, 0, 0);
    left_box->setSpacing(0);

    item_card_ = make_card({});
    items_view_ = make_list_view(8, 1);
    items_view_->setHeaderHidden(true);
    items_view_->setColumnWidth(0, 360);
    items_view_->header()->setStretchLastSection(true);
    items_view_->setSelectionMode(QAbstractItemView::ExtendedSelection);  // several move together
    items_view_->setDragEnabled(true);
    items_view_->setDragDropMode(QAbstractItemView::DragOnly);
    items_view_->setDefaultDropAction(Qt::MoveAction);
    item_card_->layout()->addWidget(items_view_);
    left_box->addWidget(item_card_, 1);
    connect(items_view_, &QTreeWidget::itemSelectionChanged, this, &AutoOrganizeApp::_on_file_select);

    auto* keyword_row = new QHBoxLayout;
    keyword_row->setContentsMargins(0, 8, 0, 2);
    keyword_row->setSpacing(0);
    keyword_row->addSpacing(2);
    keyword_row->addWidget(styled_label("추천 키워드:", ui_font(9, true)));
    keyword_row->addSpacing(6);
    chip_area_ = new QWidget;
    chip_area_->setStyleSheet(chip_sheet());
    chip_row_ = new QHBoxLayout(chip_area_);
    chip_row_->setContentsMargins(0, 0, 0, 0);
    chip_row_->setSpacing(3);
    no_keywords_ = styled_label("(추출된 키워드 없음)", ui_font(9), "#999999");
    no_keywords_->hide();
    chip_row_->addWidget(no_keywords_);
    // The label stays first and the stretch last. _build_chips counts on this when it inserts
    // button i at position i + 1: button 0 goes to 1, right after the label, and the stretch moves
    // on.
    chip_row_->addStretch(1);
    keyword_row->addWidget(chip_area_, 1);
    keyword_row->addSpacing(6);
    keyword_row->addWidget(styled_label("추천 개수:", ui_font(9)));
    keyword_row->addSpacing(2);
    count_box_ = new QComboBox;
    count_box_->setFont(ui_font(9));
    for (const int n : COUNT_CHOICES) count_box_->addItem(QString::number(n), n);
    const int choice = count_box_->findData(max_n_);
    // A stored count that is not among the choices, such as 7, is not found, so the choice is -1.
    // The box then has no current entry and shows 7 as its placeholder, instead of pretending that
    // another count is in use.
    count_box_->setPlaceholderText(choice < 0 ? QString::number(max_n_) : QString());
    count_box_->setCurrentIndex(choice);
    count_box_->setMinimumContentsLength(4);
    count_box_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // activated is sent for the user's choice only, not for setCurrentIndex, so filling the box
    // above neither saves the settings nor starts a ranking.
    connect(count_box_, &QComboBox::activated, this,
            [this](int index) { _on_max(count_box_->itemData(index).toInt()); });
    keyword_row->addWidget(count_box_);
    left_box->addLayout(keyword_row);

    QGroupBox* rec_card = make_card("  추천 폴더 (순위순)  ");
    recs_view_ = make_list_view(5, 3);
    recs_view_->setHeaderLabels({tr_heading("순위"), tr_heading("추천 폴더"), tr_heading("근거")});
    recs_view_->headerItem()->setTextAlignment(0, Qt::AlignCenter);
    QHeaderView* header = recs_view_->header();
    header->setStretchLastSection(false);
    // The rank and the reason keep the widths set below, and the folder column between them takes
    // up each change of the card's width.
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::Fixed);
    recs_view_->setColumnWidth(0, 48);
    recs_view_->setColumnWidth(1, 230);
    recs_view_->setColumnWidth(2, 120);
    recs_view_->setTextElideMode(Qt::ElideMiddle);  // a long place keeps its last folders
    rec_card->layout()->addWidget(recs_view_);
    left_box->addSpacing(6);
    left_box->addWidget(rec_card);
    connect(recs_view_, &QTreeWidget::itemSelectionChanged, this, &AutoOrganizeApp::_on_rec_sel);
    connect(recs_view_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { hooks_.open_folder(item->data(0, PathRole).toString()); });

    // Right: the tree of the learned folders, with its filter and "새 폴더" above it.
    QGroupBox* tree_card = make_card("  폴더 직접 선택  ");
    auto* tools = new QHBoxLayout;
    tools->setContentsMargins(0, 2, 0, 4);
    tools->setSpacing(6);
    filter_ = new QLineEdit;
    filter_->setFont(ui_font(9));
    filter_->setPlaceholderText(T(QStringLiteral("🔍 폴더 이름으로 찾기")));
    filter_->setClearButtonEnabled(true);
    new_folder_btn_ = tr_button("새 폴더");
    style_secondary_button(new_folder_btn_, 9, "#333333");
    tools->addWidget(filter_, 1);
    tools->addWidget(new_folder_btn_);
    static_cast<QVBoxLayout*>(tree_card->layout())->addLayout(tools);
    tree_view_ = make_list_view(8, 1);
    tree_view_->setHeaderHidden(true);
    tree_view_->setRootIsDecorated(true);
    tree_card->layout()->addWidget(tree_view_);
    connect(filter_, &QLineEdit::textChanged, this, &AutoOrganizeApp::_filter_tree);
    connect(new_folder_btn_, &QPushButton::clicked, this, &AutoOrganizeApp::_new_folder);
    connect(tree_view_, &QTreeWidget::itemExpanded, this, &AutoOrganizeApp::load_children);
    connect(tree_view_, &QTreeWidget::itemSelectionChanged, this, &AutoOrganizeApp::_on_tree_sel);
    // Items of the list can be dropped on a folder of the tree or on a recommendation.
    for (QTreeWidget* target : {recs_view_, tree_view_}) {
        // This only lets the drags in. drag_event, reached through the viewport's event filter,
        // decides what is accepted and what a drop does.
        target->setAcceptDrops(true);
        target->viewport()->setAcceptDrops(true);
    }
    connect(tree_view_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { hooks_.open_folder(item->data(0, PathRole).toString()); });

    splitter_->addWidget(left);
    splitter_->addWidget(tree_card);
    splitter_->setStretchFactor(0, 3);
    splitter_->setStretchFactor(1, 2);
    return area;
}

// Called on each resize of the splitter, but it acts once, at the first width above 100 pixels,
// since the widths before the layout is done mean nothing. Later resizes leave the divider where
// the user dragged it. With a width of 1000 and a handle of 5 the sides get 560 and 435.
void AutoOrganizeApp::place_divider() {
    const int width = splitter_->width();
    if (divider_placed_ || width <= 100) return;
    divider_placed_ = true;
    const int left = int(width * DIVIDER_SHARE);
    splitter_->setSizes({left, width - left - splitter_->handleWidth()});
}

// Links each widget to the next one, with the chips between the item list and the count box.
// _build_chips calls it again because the set of chips in use changes with the item.
void AutoOrganizeApp::update_tab_order() {
    QList<QWidget*> order = {open_btn_, rescan_btn_, items_view_};
    for (const Chip& chip : chips_) order.append(chip.button);
    order << count_box_ << recs_view_ << filter_ << new_folder_btn_ << tree_view_ << move_btn_ << undo_btn_ << history_btn_ << exit_btn_;
    for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

// Returning true keeps the event from the watched widget. Drags over the two target views are
// offered to drag_event first, and what it declines goes on to the tests below. Enter or Return in
// the item list starts a move just as the button does.
bool AutoOrganizeApp::eventFilter(QObject* watched, QEvent* event) {
    for (QTreeWidget* target : {recs_view_, tree_view_})
        if (watched == target->viewport() && drag_event(target, event)) return true;
    if (watched == splitter_ && event->type() == QEvent::Resize) {
        place_divider();
    } else if (watched == filter_ && event->type() == QEvent::KeyPress) {
        if (filter_key(static_cast<QKeyEvent*>(event))) return true;
    } else if (event->type() == QEvent::Enter) {
        // The list under the pointer takes the wheel and the arrow keys.
        for (QTreeWidget* view : {items_view_, recs_view_, tree_view_})
            if (watched == view->viewport()) view->setFocus(Qt::MouseFocusReason);
    } else if (watched == items_view_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            _move();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- items

void AutoOrganizeApp::_refresh_list() {
    items_ = _scan_source(source_, hooks_.own_executable.value_or(QString()));
    _populate_file_list();
}

// Rebuilds the rows from items_ and selects the first one, which starts _on_file_select through
// the selection signal. The old rows are removed with signals blocked, so that handler does not
// run for a list that is being taken down.
void AutoOrganizeApp::_populate_file_list() {
    {
        const QSignalBlocker quiet(items_view_);
        items_view_->clear();
    }
    // After a refresh the first row often has the same path as before. If current_ were kept,
    // _on_file_select would take it for the item already shown and leave the old chips and ranking
    // in place.
    current_.reset();
    for (const FolderEntry& item : items_) {
        auto* row = new QTreeWidgetItem(items_view_, {item_row_text(item)});
        row->setData(0, PathRole, item.path);
    }
    update_caption();
    if (QTreeWidgetItem* first = items_view_->topLevelItem(0)) {
        items_view_->setCurrentItem(first);
        items_view_->setFocus();
        items_view_->scrollToItem(first);
        return;
    }
    // An empty list sends no selection that would replace the last item's chips, ranking and
    // destination, so they are cleared by hand.
    clear_recommendations();
    _build_chips({});
    set_destination({});
}

void AutoOrganizeApp::update_caption() {
    set_caption(item_card_, QStringLiteral("  정리할 파일/폴더  (%1개)  ").arg(items_view_->topLevelItemCount()));
}

QString AutoOrganizeApp::current_name() const { return current_ ? current_->name : QString(); }

// Finds the row to show, looks its path up in items_ and copies that entry into current_, so later
// changes to items_ do not touch it. An empty selection leaves current_ as it is, and
// selected_items falls back on that.
void AutoOrganizeApp::_on_file_select() {
    // With several rows selected, the current one shows its chips and recommendations.
    QTreeWidgetItem* row = items_view_->currentItem();
    const QList<QTreeWidgetItem*> selected = items_view_->selectedItems();
    // Ctrl+click can leave the current row unselected; the first selected row then stands in for
    // it.
    if (!row || !row->isSelected()) row = selected.isEmpty() ? nullptr : selected.first();
    if (!row) return;
    const QString path = row->data(0, PathRole).toString();
    if (current_ && current_->path == path) return;  // the selection grew or shrank around it
    const auto found = std::find_if(items_.cbegin(), items_.cend(), [&](const FolderEntry& e) { return e.path == path; });
    if (found == items_.cend()) return;
    current_ = *found;
    dest_.clear();
    set_dest_label("(추천 계산 중...)", "computing", true);
    const QStringList keywords = extract_keywords(current_->name);
    // The chips come before the ranking, because _refresh_recs asks active_keywords() and would
    // otherwise count chips that were on for the previous item.
    _build_chips(keywords);
    _refresh_recs(current_->name, keywords);
}

// ---- chips

void AutoOrganizeApp::_build_chips(const QStringList& keywords) {
    // Chip buttons are kept and relabelled: making new ones on every selection costs more
    // than the ranking.
    chips_.clear();
    no_keywords_->setVisible(keywords.isEmpty());
    for (qsizetype i = 0; i < keywords.size(); ++i) {
        // i is at most the pool's size here, since each earlier round added the button it lacked;
        // one new button per round is enough.
        if (i == chip_pool_.size()) {
            auto* button = new QPushButton;
            button->setFlat(true);
            button->setCursor(Qt::PointingHandCursor);
            button->setAutoDefault(true);
            // The button remembers its position and not its keyword, as the keyword under it
            // changes with each item. The range test covers a button whose position has no chip
            // now.
            connect(button, &QPushButton::clicked, this, [this, i] {
                if (i < chips_.size()) _toggle_chip(chips_[i].keyword);
            });
            chip_row_->insertWidget(int(i) + 1, button);  // after the "no keywords" label
            chip_pool_.append(button);
        }
        QPushButton* button = chip_pool_[i];
        button->setText(QStringLiteral("  ") + keywords[i] + QStringLiteral("  "));
        // A reused button may still look switched on from the previous item.
        set_style_state(button, "on", false);
        button->show();
        chips_.append({keywords[i], false, button});
    }
    // With five buttons in the pool and three keywords, the buttons at 3 and 4 are hidden and wait
    // for an item with more keywords.
    for (qsizetype i = keywords.size(); i < chip_pool_.size(); ++i) chip_pool_[i]->hide();
    update_tab_order();
}

// Switches the first chip with this keyword and ranks again. The ranking gets all the chips'
// keywords, on or off, and the ones that are on a second time through active_keywords(), so
// switching a chip off does not take its keyword out of the ranking.
void AutoOrganizeApp::_toggle_chip(const QString& keyword) {
    for (Chip& chip : chips_) {
        if (chip.keyword != keyword) continue;
        chip.on = !chip.on;
        set_style_state(chip.button, "on", chip.on);
        break;
    }
    _refresh_recs(current_name(), chip_keywords());
}

QStringList AutoOrganizeApp::chip_keywords() const {
    QStringList out;
    for (const Chip& chip : chips_) out.append(chip.keyword);
    return out;
}

QStringList AutoOrganizeApp::active_keywords() const {
    QStringList out;
    for (const Chip& chip : chips_)
        if (chip.on) out.append(chip.keyword);
    return out;
}

QList<QPushButton*> AutoOrganizeApp::chips() const {
    QList<QPushButton*> out;
    for (const Chip& chip : chips_) out.append(chip.button);
    return out;
}

// ---- recommendations

void AutoOrganizeApp::clear_recommendations() {
    // Blocked signals keep _on_rec_sel from running while the rows go. dest_ is not touched here,
    // so each caller has to set or clear it.
    const QSignalBlocker quiet(recs_view_);
    recs_view_->clear();
}

// Ranks the destinations for a name and rebuilds the list from the result. Selecting the first row
// chooses it by way of _on_rec_sel, _select and set_destination. With no result dest_ is emptied,
// so that a move cannot use the folder of an earlier ranking, and the label tells whether the
// index is still learning. Without an index the ranking is simply empty.
void AutoOrganizeApp::_refresh_recs(const QString& name, const QStringList& keywords) {
    clear_recommendations();
    // A waiting retry belongs to an earlier ranking; it is started again below only if this one
    // needs it.
    retry_->stop();
    RankOptions options;
    // The path is passed on only when the name is still that of the current item and the item is a
    // folder; otherwise a path would go with a name it does not belong to.
    if (current_ && current_->is_dir && current_->name == name) options.folder_item = current_->path;
    const DestinationRanking ranking =
        index_ ? rank_destinations(name, keywords, active_keywords(), *index_, desktop_, source_, max_n_, options)
               : DestinationRanking{};
    // Same-named folders are told apart by their place; the tooltip has the whole path and reason.
    QStringList paths;
    for (const Destination& found : ranking.destinations) paths << found.path;
    // The labels run parallel to the destinations, so rank serves as the index into them as well
    // as the number shown, less one.
    const QStringList labels = destination_labels(paths, roots_);
    int rank = 0;
    for (const Destination& found : ranking.destinations) {
        auto* row = new QTreeWidgetItem(recs_view_, {QString::number(rank + 1), labels[rank],
                                                     destination_reason_caption(found.reason)});
        row->setData(0, PathRole, found.path);
        row->setTextAlignment(0, Qt::AlignCenter);
        const QString tip = to_win_path(found.path) + QLatin1Char('\n') + destination_reason_caption(found.reason);
        for (int c = 0; c < 3; ++c) row->setToolTip(c, tip);
        if (++rank == 1) style_first_row(row);
    }
    if (QTreeWidgetItem* first = recs_view_->topLevelItem(0)) {
        recs_view_->setCurrentItem(first);  // chooses it through _on_rec_sel
    } else {
        dest_.clear();
        if (ranking.index_learning)
            set_dest_label("⏳ 폴더 인덱싱 중...", "learning", true);
        else
            set_dest_label("(추천 없음 — 우측에서 직접 선택)", "none", true);
    }
    // Destinations found while the index is learning may be incomplete, so the ranking is repeated
    // even when the list is not empty. The single-shot timer calls this method again, and the
    // rounds go on until the index has learned enough or another item is current.
    if (ranking.index_learning && name == current_name()) {
        retry_name_ = name;
        retry_keywords_ = keywords;
        retry_->start();
    }
}

bool AutoOrganizeApp::retry_pending() const { return retry_ && retry_->isActive(); }

void AutoOrganizeApp::_on_rec_sel() {
    const QList<QTreeWidgetItem*> selected = recs_view_->selectedItems();
    if (selected.isEmpty()) return;
    _select(selected.first()->data(0, PathRole).toString());
}

// Sets the destination and then only shows it in the tree. The tree's signals are blocked
// meanwhile, as _on_tree_sel would otherwise treat the highlight as a choice of its own.
void AutoOrganizeApp::_select(const QString& folder) {
    set_destination(folder);
    // Reveal the folder in the tree when it is there (and not hidden behind the filter's finds).
    QTreeWidgetItem* node = tree_nodes_.value(folder);
    // While a filter text is there the browsed tree is hidden; _filter_tree highlights the
    // destination once the text is gone.
    if (!filter_->text().trimmed().isEmpty()) return;
    const QSignalBlocker quiet(tree_view_);
    if (!node) {
        tree_view_->setCurrentItem(nullptr);  // no other folder highlighted as if it were the one
        tree_view_->clearSelection();
        return;
    }
    // The blocker holds back itemExpanded too, so load_children does not run here. The ancestors
    // need no loading, because this node could be made only after its parents had their children.
    for (QTreeWidgetItem* up = node->parent(); up; up = up->parent()) up->setExpanded(true);
    tree_view_->setCurrentItem(node);
    tree_view_->scrollToItem(node);
}

void AutoOrganizeApp::_on_tree_sel() {
    const QList<QTreeWidgetItem*> selected = tree_view_->selectedItems();
    // Losing the highlight is not a choice: the destination stays, for instance when the selected
    // find is deleted by a new filter text.
    if (selected.isEmpty()) return;
    set_destination(selected.first()->data(0, PathRole).toString());
}

void AutoOrganizeApp::set_destination(const QString& folder) {
    dest_ = folder;
    if (folder.isEmpty())
        set_dest_label("(선택 안 됨)", "none", true);
    else
        set_dest_label(wrappable_path(folder), "chosen", false);
}

// Program captions go through set_caption; a path is set as it is, so that no part of it is taken
// for text to translate. The state picks the colour in dest_sheet.
void AutoOrganizeApp::set_dest_label(const QString& text, const char* state, bool translate) {
    if (translate)
        set_caption(dest_label_, text);
    else
        dest_label_->setText(text);
    set_style_state(dest_label_, "state", QString::fromLatin1(state));
}

void AutoOrganizeApp::_on_max(int count) {
    max_n_ = count;
    settings_.set_max_results(count);
    if (!save_config(settings_)) return;
    // The chips are not rebuilt, so those switched on still count through active_keywords().
    if (current_) _refresh_recs(current_->name, extract_keywords(current_->name));
}

// ---- the tree

void AutoOrganizeApp::_build_tree() {
    // roots_ is kept after the tree is built, because the labels of recommendations and finds are
    // told apart by their place below these folders.
    roots_ = kelvora::tree_roots(desktop_, index_ ? index_->roots() : QStringList{});
    for (const QString& folder : roots_) add_tree_node(nullptr, root_node(folder), true);
    // The Desktop opened, and its folders' folders made, so that the first look is as full
    // as ever; everything else is made when opened.
    if (QTreeWidgetItem* top = tree_view_->topLevelItem(0)) {
        // Loading comes before the expansion. The itemExpanded signal then calls load_children
        // once more, which returns at once because the node is marked as loaded.
        load_children(top);
        for (int i = 0; i < top->childCount(); ++i) load_children(top->child(i));
        top->setExpanded(true);
    }
}

// Makes one node, owned by its parent or by the tree. With browse set it is also entered in
// tree_nodes_, where _select looks folders up by path. Finds of the filter must pass false:
// _filter_tree deletes them at the next change of the text, and an entry would be left pointing to
// a deleted node.
QTreeWidgetItem* AutoOrganizeApp::add_tree_node(QTreeWidgetItem* parent, const TreeNode& node, bool browse) {
    // A rule folder's mark is the program's word; other captions are names only.
    auto* item = new QTreeWidgetItem({node.rule ? T(node.text) : node.text});
    item->setData(0, PathRole, node.path);
    item->setToolTip(0, to_win_path(node.path));
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);  // until its children are made
    if (node.rule) style_rule_node(item);
    if (parent)
        parent->addChild(item);
    else
        tree_view_->addTopLevelItem(item);
    if (browse && !tree_nodes_.contains(node.path)) tree_nodes_.insert(node.path, item);  // the first node wins
    return item;
}

// Makes one level of children the first time a node is opened. The mark is set before the folder
// is read, so a second call does not add the children twice, and a later change on disk does not
// show in a loaded node. The row that says nothing was found has no path and is passed over.
void AutoOrganizeApp::load_children(QTreeWidgetItem* node) {
    if (!node || node->data(0, LoadedRole).toBool() || node->data(0, PathRole).toString().isEmpty()) return;
    node->setData(0, LoadedRole, true);
    // Children of a find are deleted with it, so they stay out of tree_nodes_ as well.
    const bool browse = in_browsed_tree(node);
    for (const TreeNode& child : tree_children(node->data(0, PathRole).toString(), source_, TAV_STAR(),
                                               hooks_.shortcut_target))
        add_tree_node(node, child, browse);
    // From here on a folder without children loses its arrow.
    node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// Tries the current node before walking the tree, because a folder can stand in more than one
// place and the user means the one at hand. A hidden node is not returned.
QTreeWidgetItem* AutoOrganizeApp::find_tree_node(const QString& folder) const {
    QTreeWidgetItem* current = tree_view_->currentItem();
    if (current && current->data(0, PathRole).toString() == folder && !current->isHidden()) return current;
    for (QTreeWidgetItemIterator it(tree_view_); *it; ++it)
        if ((*it)->data(0, PathRole).toString() == folder && !(*it)->isHidden()) return *it;
    return nullptr;
}

void AutoOrganizeApp::_filter_tree(const QString& text) {
    const QString key = text.trimmed();
    {
        // The found folders of the last text go; the browsed tree stays as it was, hidden
        // while a text is there.
        const QSignalBlocker quiet(tree_view_);
        // Backwards, since deleting a row moves the later ones up and a forward loop would pass
        // over the next one.
        for (int i = tree_view_->topLevelItemCount() - 1; i >= 0; --i)
            if (tree_view_->topLevelItem(i)->data(0, ResultRole).toBool()) delete tree_view_->topLevelItem(i);
        for (int i = 0; i < tree_view_->topLevelItemCount(); ++i) tree_view_->topLevelItem(i)->setHidden(!key.isEmpty());
    }
    if (key.isEmpty()) {
        // Back in the browsed tree, the destination is highlighted if it has a node there. Signals
        // are blocked because dest_ already has this value.
        if (QTreeWidgetItem* node = tree_nodes_.value(dest_)) {
            const QSignalBlocker quiet(tree_view_);
            tree_view_->setCurrentItem(node);
            tree_view_->scrollToItem(node);
        }
        return;
    }
    QStringList found;
    // The index may still know folders that are gone, and the source folder is no place to move
    // its own items to, so both are left out. The limit applies before this test: of 50 hits with
    // 2 gone, 48 are shown.
    for (const QString& folder : index_ ? index_->search(key, FILTER_RESULTS) : QStringList{})
        if (QFileInfo(folder).isDir() && !same_entry_path(folder, source_)) found << folder;
    if (found.isEmpty()) {
        const bool learning = index_ && !index_->ready();
        auto* none = new QTreeWidgetItem(tree_view_, {T(learning ? QStringLiteral("⏳ 폴더 인덱싱 중...")
                                                                 : QStringLiteral("(찾은 폴더 없음)"))});
        none->setData(0, ResultRole, true);
        // A row without flags cannot be selected, which filter_key tests before it makes a row
        // current. It has no path either, so a drop on it is refused.
        none->setFlags(Qt::NoItemFlags);
        none->setForeground(0, QColor(QStringLiteral("#999999")));
        return;
    }
    const QSignalBlocker quiet(tree_view_);
    for (const QString& folder : found) {
        const QString name = QFileInfo(folder).fileName();
        const TreeNode node{QStringLiteral("📁 ") + name + QStringLiteral("  —  ") + folder_place(folder, roots_), folder,
                            TAV_STAR().contains(name), {}};
        add_tree_node(nullptr, node, false)->setData(0, ResultRole, true);
    }
}

// Returns true for a key it has used up. Without a filter text it declines, and the key keeps its
// usual meaning in the line edit. Escape only clears the text; textChanged then brings the browsed
// tree back through _filter_tree.
bool AutoOrganizeApp::filter_key(QKeyEvent* key) {
    const bool filtering = !filter_->text().trimmed().isEmpty();
    switch (key->key()) {
    case Qt::Key_Escape:
        if (!filtering) return false;
        filter_->clear();
        return true;
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // On to the first folder found, chosen as the destination.
        if (!filtering) return false;
        // The hidden browsed roots come first and the finds after them. With three roots the loop
        // goes through rows 0, 1 and 2 and stops at 3; past the last row topLevelItem gives null,
        // which ends it too.
        QTreeWidgetItem* first = tree_view_->topLevelItem(0);
        for (int i = 0; first && first->isHidden(); ++i) first = tree_view_->topLevelItem(i + 1);
        if (first && (first->flags() & Qt::ItemIsSelectable)) tree_view_->setCurrentItem(first);
        tree_view_->setFocus(Qt::TabFocusReason);
        return true;
    }
    default: return false;
    }
}

// Makes a folder inside the current destination and chooses it as the new destination. When the
// parent has a visible node, the new folder is also put into the tree, without rebuilding the rest
// of it; otherwise only the destination changes.
void AutoOrganizeApp::_new_folder() {
    if (dest_.isEmpty()) {
        show_warning(window_, "선택 필요", "새 폴더를 만들 위치를 먼저 선택해주세요.");
        return;
    }
    // The name dialog runs an event loop, in which a repeated ranking can change dest_. The copy
    // keeps to the folder that the dialog shows.
    const QString parent = dest_;
    const QString name = hooks_.ask_folder_name(window_, parent);
    if (name.trimmed().isEmpty()) return;
    const NewFolderResult made = make_new_folder(parent, name);
    if (!made.ok()) {
        show_warning(window_, "입력 확인", QStringLiteral("폴더를 만들지 못했습니다:\n") + T(made.error));
        return;
    }
    QTreeWidgetItem* node = find_tree_node(parent);
    if (!node) {
        set_destination(made.path);
        return;
    }
    // Into the tree beside its siblings, in name order, then chosen.
    if (node->data(0, LoadedRole).toBool()) {
        const QString new_name = QFileInfo(made.path).fileName();
        // Counts the siblings that the new name does not sort before. With A and C present, a new
        // B stops at 1.
        int at = 0;
        while (at < node->childCount() &&
               !code_point_less(new_name, QFileInfo(node->child(at)->data(0, PathRole).toString()).fileName()))
            ++at;
        QTreeWidgetItem* item = add_tree_node(node, {QStringLiteral("📁 ") + new_name, made.path, false, {}},
                                              in_browsed_tree(node));
        // add_tree_node appends, so the node is taken from the end and put in at its place. The
        // index stays valid, since taking out the last child moves none of the others.
        node->insertChild(at, node->takeChild(node->indexOfChild(item)));
        // A new folder is normally empty, so loading it now removes the arrow that add_tree_node
        // gave it.
        load_children(item);
    } else {
        // This node was never opened, so reading its folder now finds the new one along with the
        // rest.
        load_children(node);
    }
    node->setExpanded(true);
    for (int i = 0; i < node->childCount(); ++i) {
        if (node->child(i)->data(0, PathRole).toString() != made.path) continue;
        tree_view_->setCurrentItem(node->child(i));  // chooses it (_on_tree_sel)
        tree_view_->scrollToItem(node->child(i));
    }
    // Needed besides the selection above: the children may not include the new folder, and then no
    // signal has set the destination.
    set_destination(made.path);
}

// ---- source folder and learning status

void AutoOrganizeApp::_open_src() { hooks_.open_folder(source_); }

void AutoOrganizeApp::_change_src() {
    const QString picked = hooks_.choose_folder(window_, source_);
    if (picked.isEmpty()) return;
    settings_.set_source_folder(picked);
    // If saving fails, the window goes on with the old source: source_, the link and the list are
    // left alone.
    if (!save_config(settings_)) return;
    source_ = picked;
    source_link_->setText(to_win_path(source_));
    _refresh_list();
}

// Called by the poll timer, by the index when it reports a change, and once at the start. An index
// that is ready can be at work again, and then the caption says so instead of giving the counts.
void AutoOrganizeApp::_update_idx_label() {
    const bool ready = index_ && index_->ready();
    set_caption(status_, ready && index_->indexing()
                             ? QStringLiteral("⏳ 폴더 인덱싱 중...")
                             : organizer_status_text(ready, index_ ? index_->count() : 0, index_ ? index_->files() : 0));
    // Polling is for the time before the index is ready; later changes arrive through its
    // notifier. Should the index stop being ready, the timer is started again, and a running timer
    // is not restarted, which would put off its next tick.
    if (ready)
        poll_->stop();
    else if (!poll_->isActive())
        poll_->start();
}

bool AutoOrganizeApp::polling() const { return poll_ && poll_->isActive(); }

// ---- move, undo, history

FolderEntries AutoOrganizeApp::selected_items() const {
    // Goes through the rows from the top, so the items come in list order whatever order they were
    // selected in.
    FolderEntries out;
    for (int i = 0; i < items_view_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = items_view_->topLevelItem(i);
        if (!row->isSelected()) continue;
        const QString path = row->data(0, PathRole).toString();
        for (const FolderEntry& item : items_)
            if (item.path == path) out.append(item);
    }
    // With all rows deselected, the item whose chips and ranking are still shown is the one meant.
    if (out.isEmpty() && current_) out.append(*current_);
    return out;
}

void AutoOrganizeApp::_move() {
    const FolderEntries chosen = selected_items();
    if (chosen.isEmpty()) {
        show_warning(window_, "경고", "이동할 파일/폴더를 목록에서 선택해주세요.");
        return;
    }
    if (dest_.isEmpty()) {
        show_warning(window_, "경고", "이동할 대상 폴더를 선택해주세요.");
        return;
    }
    move_entries(chosen, dest_);
}

// Asks once for the whole move, settles the name clashes, and only then moves the items one after
// the other. The user can therefore leave at the first question with nothing changed, and skipping
// one item does not affect the others. A failed item keeps its row, and the loop goes on with the
// next.
void AutoOrganizeApp::move_entries(const FolderEntries& entries, const QString& folder) {
    const QString where = to_win_path(folder);
    QString question;
    if (entries.size() == 1) {
        question = QStringLiteral("[%1] %2\n\n→ %3\\\n\n이동하시겠습니까?").arg(kind_of(entries[0]), entries[0].name, where);
    } else {
        QStringList names;
        // Ten items give eight names and a line with the ellipsis; the count in the question is
        // still ten.
        for (const FolderEntry& item : entries.mid(0, MAX_NAMES_ASKED)) names << QStringLiteral("· ") + item.name;
        if (entries.size() > MAX_NAMES_ASKED) names << QStringLiteral("…");
        // The names and the folder go in with one arg call, which fills both places at once. With
        // separate calls, a "%3" in a file name would be taken for the folder's place.
        question = QStringLiteral("%1개 항목:\n%2\n\n→ %3\\\n\n이동하시겠습니까?").arg(entries.size()).arg(names.join('\n'), where);
    }
    if (!ask_yes_no(window_, "이동 확인", question)) return;

    // A name the folder already has: keep both (the new name shown) or skip; never replace.
    FolderEntries to_move;
    std::optional<bool> keep_all;
    // Counted beforehand, so that the option to use the same answer for the rest appears only
    // while clashes remain. With three clashes it is offered at the first and the second but not
    // at the third.
    int clashes_left = int(std::count_if(entries.begin(), entries.end(), [&](const FolderEntry& item) {
        return entry_exists(QDir(folder).filePath(item.name));
    }));
    for (const FolderEntry& item : entries) {
        if (!entry_exists(QDir(folder).filePath(item.name))) {
            to_move.append(item);
            continue;
        }
        --clashes_left;
        // An empty keep_all means that the user has not yet answered for the rest, so the question
        // is asked; once it is set, the later clashes follow it without a dialog.
        bool keep = keep_all.value_or(false);
        if (!keep_all) {
            // The name shown is a forecast from the folder's present contents; history_.move gets
            // the folder and not this name.
            const QString text = QStringLiteral("같은 이름의 항목이 이미 있습니다:\n%1\n\n둘 다 보관하면 옮기는 항목은 '%2'(으)로 저장됩니다.")
                                     .arg(to_win_path(QDir(folder).filePath(item.name)), free_name(folder, item.name, item.is_dir));
            bool same_for_rest = false;
            const ChoiceCaptions captions{QStringLiteral("둘 다 보관"), QStringLiteral("건너뛰기"),
                                          clashes_left > 0 ? QStringLiteral("남은 중복에도 같은 선택 적용") : QString()};
            // Any answer other than Yes counts as skipping, so an item is moved beside its
            // namesake only when the user has agreed to it.
            keep = ask_choice(window_, "중복", text, captions, &same_for_rest) == QMessageBox::Yes;
            if (same_for_rest) keep_all = keep;
        }
        if (keep) to_move.append(item);
    }

    QStringList moved, failures;
    for (const FolderEntry& item : to_move) {
        const MoveResult result = history_.move(item.path, source_, folder, hooks_.moves);
        if (!result.notice.isEmpty()) show_info(window_, "알림", result.notice);
        if (!result.arrived()) {
            failures << QStringLiteral("· %1: %2").arg(item.name, result.error);
            // A single item's failure is shown here; those of several are gathered and shown
            // together after the loop, instead of a dialog for each.
            if (entries.size() == 1)  // the reason translated on its own
                show_error(window_, "오류", kind_of(item) + QStringLiteral(" 이동 실패:\n") + T(result.error));
            continue;
        }
        moved << item.path;
        // The next item's ranking already knows where this one went.
        if (index_) index_->learn_placement(folder, QFileInfo(result.target).fileName(), item.is_dir);
        // Moved, but part of the original could not be removed: the complete copy counts as
        // the move, and the user learns what is left where.
        if (result.status == MoveStatus::MovedLeavingRemains) show_warning(window_, "경고", result.error);
    }
    // The heading counts all the failures even when there are more than the message lists: with
    // twelve it says 12 and shows eight lines.
    if (entries.size() > 1 && !failures.isEmpty())
        show_error(window_, "오류", QStringLiteral("%1개 항목을 옮기지 못했습니다:\n").arg(failures.size()) +
                                       T_each(failures.mid(0, MAX_ERROR_LINES)).join('\n'));
    // Only now do the rows change, so the selection and its ranking are worked out once, with all
    // the placements learned.
    if (!moved.isEmpty()) remove_moved_rows(moved);
}

// Takes the moved rows out without scanning the source again, so the list keeps its place. The
// rows, items_ and current_ have to change together, since _on_file_select looks a row's path up
// in items_.
void AutoOrganizeApp::remove_moved_rows(const QStringList& moved) {
    // Go on with the row below the last one moved, else the nearest one above.
    QList<QTreeWidgetItem*> rows;
    int last = -1;
    for (int i = 0; i < items_view_->topLevelItemCount(); ++i)
        if (moved.contains(items_view_->topLevelItem(i)->data(0, PathRole).toString())) {
            rows << items_view_->topLevelItem(i);
            last = i;
        }
    // Chosen before the rows are deleted, while their positions still hold. With rows 0 to 4,
    // moving 1 and 3 goes on with 4. Moving 2 and 4 leaves nothing below, so the search goes up
    // and takes 3. Going up, rows that are about to leave must be passed over; below the last
    // moved row there are none.
    QTreeWidgetItem* next = nullptr;
    for (int i = last + 1; !next && i < items_view_->topLevelItemCount(); ++i) next = items_view_->topLevelItem(i);
    for (int i = last - 1; !next && i >= 0; --i)
        if (!rows.contains(items_view_->topLevelItem(i))) next = items_view_->topLevelItem(i);
    {
        const QSignalBlocker quiet(items_view_);
        qDeleteAll(rows);
        items_view_->clearSelection();  // so that choosing the neighbour is a change
    }
    items_.removeIf([&](const FolderEntry& e) { return moved.contains(e.path); });
    // The neighbour can be the very item shown before, when another row was dragged away. Without
    // the reset _on_file_select would return early, and the ranking would not reflect the move
    // just learned.
    current_.reset();
    update_caption();
    _update_undo_btn();

    if (next) {
        items_view_->setCurrentItem(next);
        items_view_->setFocus();
        items_view_->scrollToItem(next);
        return;
    }
    // No row is left to select, so nothing else would clear the last item's ranking, chips and
    // destination.
    clear_recommendations();
    _build_chips({});
    set_destination({});
    if (items_view_->topLevelItemCount() == 0)
        show_info(window_, "완료",
                  QStringLiteral("모든 항목 정리 완료!  (%1개 이동)").arg(history_.records().size()));
}

// Runs from the event loop after the drop, so the list may have changed since the drag began. The
// paths are matched against items_ again, and those no longer listed are ignored.
void AutoOrganizeApp::_drop_on(QTreeWidget* view, const QString& folder, const QStringList& paths) {
    FolderEntries dropped;
    for (const FolderEntry& item : items_)
        if (paths.contains(item.path)) dropped.append(item);
    if (dropped.isEmpty() || folder.isEmpty()) return;
    // The folder dropped on is chosen, as a click on it would.
    for (QTreeWidgetItemIterator it(view); *it; ++it)
        if ((*it)->data(0, PathRole).toString() == folder && !(*it)->isHidden()) {
            view->setCurrentItem(*it);
            break;
        }
    // Said outright because the selection above sends no signal when the row was already the
    // current one.
    set_destination(folder);
    move_entries(dropped, folder);
}

// Handles drags over the recommendations and the tree. The highlight follows the pointer with
// signals blocked, and drag_restore_ holds the row that was current before, to be put back when
// the drag leaves or drops. dest_ thus stays the same while the user only passes over folders.
// Returning true keeps the view's own drag handling out; a drag without items of the list is left
// to the view.
bool AutoOrganizeApp::drag_event(QTreeWidget* view, QEvent* event) {
    const auto restore = [&] {
        const QSignalBlocker quiet(view);
        view->setCurrentItem(drag_restore_);
        drag_restore_ = nullptr;
    };
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (dragged_items(drag->mimeData()).isEmpty()) return false;
        if (event->type() == QEvent::DragEnter) {
            drag_restore_ = view->currentItem();
            drag->acceptProposedAction();  // the moves over the view decide
            return true;
        }
        QTreeWidgetItem* node = view->itemAt(drag->position().toPoint());
        if (!node || node->data(0, PathRole).toString().isEmpty()) {
            // Refused for this position only; the next move over a row with a path is accepted
            // again.
            drag->ignore();
            return true;
        }
        {
            const QSignalBlocker quiet(view);  // shown under the pointer, chosen only on the drop
            view->setCurrentItem(node);
        }
        drag->setDropAction(Qt::MoveAction);
        drag->accept();
        return true;
    }
    case QEvent::DragLeave:
        restore();
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList paths = dragged_items(drop->mimeData());
        QTreeWidgetItem* node = view->itemAt(drop->position().toPoint());
        const QString folder = node ? node->data(0, PathRole).toString() : QString();
        // The earlier row is put back before _drop_on runs, so that making the target row current
        // there is a change that sends the selection signal. The target's path was read above and
        // does not depend on the highlight.
        restore();
        if (paths.isEmpty() || folder.isEmpty()) return false;
        drop->setDropAction(Qt::MoveAction);
        drop->accept();
        // The questions come after the drag has ended.
        QMetaObject::invokeMethod(this, [this, view, folder, paths] { _drop_on(view, folder, paths); }, Qt::QueuedConnection);
        return true;
    }
    default: return false;
    }
}

// Reverts the given records and has the index unlearn those that went back. Whether an item is a
// folder must be found out before the revert, while it still lies at its destination. Indexes
// outside the history and records already undone are not noted, so the index does not forget the
// same move twice.
RevertTally AutoOrganizeApp::_revert_hist(const QList<int>& records) {
    // The index forgets what it learned from each move that goes back.
    QList<std::pair<int, bool>> active;  // record, item is a folder
    for (const int i : records)
        if (i >= 0 && i < history_.records().size() && !history_.records()[i].undone)
            active.append({i, QFileInfo(history_.records()[i].dest).isDir()});
    const RevertTally tally = history_._revert_hist(records, hooks_.moves);
    // A record whose revert failed is not marked as undone, and what was learned from it stays.
    // Otherwise the pair given to move_entries' learn_placement is taken back: the parent folder
    // and the name that the item had there.
    for (const auto& [i, is_dir] : active) {
        const QFileInfo was(history_.records()[i].dest);
        if (index_ && history_.records()[i].undone) index_->forget_placement(was.path(), was.fileName(), is_dir);
    }
    return tally;
}

// Takes back the latest move that is not yet undone, after a question. A negative index means that
// there is none.
void AutoOrganizeApp::_undo() {
    const int last = history_.last_active();
    if (last < 0) return;
    const MoveRecord& record = history_.records()[last];
    if (!ask_yes_no(window_, "되돌리기",
                    QStringLiteral("'%1'\n\n→ %2\n\n원래 위치로 되돌리시겠습니까?").arg(record.fn, to_win_path(record.src))))
        return;
    const RevertTally tally = _revert_hist({last});
    // The source is scanned again because the item is back in it, possibly under another name, and
    // a rescan gives it a row with its real path.
    _refresh_list();
    _update_undo_btn();
    if (tally.errors > 0)
        show_error(window_, "오류", QStringLiteral("되돌리기 실패:\n") + T_each(tally.error_lines.mid(0, MAX_ERROR_LINES)).join('\n'));
    if (!tally.notes.isEmpty())
        show_info(window_, "되돌리기", QStringLiteral("원래 이름이 이미 있어 다른 이름으로 되돌렸습니다:\n") + T_each(tally.notes).join('\n'));
}

void AutoOrganizeApp::_update_undo_btn() {
    const int active = history_.active_count();
    undo_btn_->setEnabled(active > 0);
    set_caption(undo_btn_, active > 0 ? QStringLiteral("↩  되돌리기 (%1)").arg(active) : QStringLiteral("↩  되돌리기"));
    // This does not follow the count of active moves: moves from the journal or the history can be
    // looked at even when none is left to undo.
    history_btn_->setEnabled(!history_.empty() || journal()->has_history(StepKind::Move));
}

void AutoOrganizeApp::_after_history_undo(const RevertTally& tally) {
    // Marked before the button is updated, because its caption counts the moves that are still
    // active.
    history_.mark_restored(tally.restored);
    _refresh_list();
    _update_undo_btn();
}

OrganizerHistoryWindow* AutoOrganizeApp::_show_history() {
    // The same test that enables the history button. Callers have to expect null, which is
    // returned after the user has been told that there is nothing to show.
    if (history_.empty() && !journal()->has_history(StepKind::Move)) {
        show_info(window_, "처리 내역", "아직 이동한 항목이 없습니다.");
        return nullptr;
    }
    return new OrganizerHistoryWindow(this);
}

}  // namespace kelvora
