/*
 * Shows two tool cards, the user line and the state of the folder index. A card's button hides the
 * window and runs a flow through the functions in tools_, and a scope guard brings the window back
 * however the flow ends. Those functions return only when the tool's window is gone, so each flow
 * reads as plain sequential code. _tick_idx writes the status, called by a one-second timer until
 * the index is ready and by the index's own change signal. Closing the window leads to the
 * deletion of both it and the hidden root.
 */
#include "app/ui/home_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

#include "app/startup.h"
#include "i18n/ui/text_hooks.h"
#include "look/look.h"
#include "look/ui/style.h"
#include "look/ui/window_util.h"
#include "organizer/folder_profile_index.h"
#include "rename/ui/settings_dialog.h"
#include "update/update_check.h"

namespace kelvora {

namespace {

constexpr int kWidth = 680;
constexpr int kHeight = 502;

// Changes a card's border colour while the pointer is over it.
class CardHover : public QObject {
public:
    using QObject::QObject;
    // The cast holds because _make_card installs this filter on QFrame cards only. Returning false
    // lets the card go on to handle the event itself.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* card = static_cast<QFrame*>(watched);
        if (event->type() == QEvent::Enter) card->setStyleSheet(card_style(ACCENT));
        if (event->type() == QEvent::Leave) card->setStyleSheet(card_style(BORDER));
        return false;
    }
    // The selector matches the object name that _make_card sets, so the border does not spread to
    // the labels inside the card, which are QFrames too.
    static QString card_style(const char* border) {
        return QStringLiteral("QFrame#card { background: %1; border: 1px solid %2; }").arg(CARD_BG, border);
    }
};

QString user_line() {
    const auto name = load_rename_config();
    return QStringLiteral("사용자: ") + (name ? name->korean_name : QStringLiteral("미등록"));
}

}  // namespace

HomeWindow::HomeWindow(QWidget* root, FolderProfileIndex* index, ToolWindows tools)
    : QWidget(root, Qt::Window), root_(root), index_(index), tools_(std::move(tools)) {
    set_title(this, HOME_TITLE);
    setFixedSize(kWidth, kHeight);
    move(centred_on_screen(size()));
    paint_page(this);
    apply_window_icon(this);
    _build();
    poll_ = new QTimer(this);
    poll_->setInterval(1000);
    connect(poll_, &QTimer::timeout, this, &HomeWindow::_tick_idx);
    // Changes learned later, and the walks after lost changes, show without polling.
    if (index_) connect(index_->notifier(), &IndexNotifier::changed, this, &HomeWindow::_tick_idx);
    // Needs status_ from _build and the timer made above. This first call writes the initial text
    // and starts the timer unless the index is ready already; a null index counts as not ready.
    _tick_idx();
    raise_briefly(this, 500);
}

void HomeWindow::_build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Header band.
    auto* header = new QFrame(this);
    header->setStyleSheet(QStringLiteral("background: %1;").arg(ACCENT));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(18, 12, 16, 12);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(style_label(tr_label(APP_TITLE), ui_font(17, true), "#ffffff", ACCENT));
    titles->addWidget(style_label(tr_label(APP_TAGLINE), ui_font(9, false), BAND_SUBTITLE, ACCENT));
    headerRow->addLayout(titles);
    headerRow->addStretch(1);
    status_ = style_label(new QLabel, ui_font(8, false), "#cfe0ff", ACCENT);
    headerRow->addWidget(status_, 0, Qt::AlignRight | Qt::AlignVCenter);
    outer->addWidget(header);

    // Body: the two cards.
    auto* body = new QGridLayout;
    body->setContentsMargins(22, 20, 22, 8);
    body->setHorizontalSpacing(24);
    body->addWidget(_make_card(QStringLiteral("✏️"), QStringLiteral("파일명 자동 변경"),
                               QStringLiteral("폴더 안 파일들의 이름을 한 번에 정리합니다.\n"
                                              "이니셜·날짜·버전 규칙에 더해, 문서·이미지의\n"
                                              "내용을 분석한 파일명 추천을 제공합니다."),
                               &HomeWindow::_run_rename),
                    0, 0);
    body->addWidget(_make_card(QStringLiteral("🗂️"), QStringLiteral("파일·폴더 자동정리"),
                               QStringLiteral("파일마다 가장 알맞은 보관 폴더를 추천하고\n"
                                              "클릭 한 번으로 이동합니다. 내 PC의 폴더·파일\n"
                                              "배치를 학습해 추천 정확도를 높입니다."),
                               &HomeWindow::_run_organize),
                    0, 1);
    body->setColumnStretch(0, 1);
    body->setColumnStretch(1, 1);
    body->setRowStretch(0, 1);
    outer->addLayout(body, 1);

    // Footer: user line, version, language link.
    auto* footer = new QVBoxLayout;
    footer->setContentsMargins(24, 0, 24, 12);
    footer->setSpacing(7);
    auto* row1 = new QHBoxLayout;
    row1->setSpacing(6);
    // Created without text; _refresh_user fills it at the end of _build and again whenever the
    // name may have changed.
    user_ = style_label(new QLabel, ui_font(9, false), INK, PAGE_BG);
    row1->addWidget(user_);
    auto* change = make_link(QStringLiteral("[변경]"), this);
    connect(change, &ClickableLabel::clicked, this, &HomeWindow::_change_user);
    row1->addWidget(change);
    row1->addStretch(1);
    row1->addWidget(style_label(new QLabel("v" + APP_VERSION), ui_font(8, false), "#98a3b3", PAGE_BG));
    footer->addLayout(row1);
    auto* row2 = new QHBoxLayout;
    row2->addStretch(1);
    auto* language = make_link(QStringLiteral("[언어(Language)]"), this);
    connect(language, &ClickableLabel::clicked, this, [this] {
        // A member of tools_ may be left empty, and calling an empty std::function throws, so it
        // is tested before the call, as in the tool flows.
        if (tools_.language) tools_.language(this);
    });
    row2->addWidget(language);
    footer->addLayout(row2);
    outer->addLayout(footer);

    _refresh_user();
}

// Both cards share this code: command is a pointer to a member function, which the start button
// calls on this window. The card is returned without a place in any layout; _build puts it in the
// grid.
QFrame* HomeWindow::_make_card(const QString& icon, const QString& title, const QString& description,
                               void (HomeWindow::*command)()) {
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("card"));
    card->setStyleSheet(CardHover::card_style(BORDER));
    // The filter is a child of the card and is deleted with it.
    card->installEventFilter(new CardHover(card));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(18, 16, 18, 16);
    col->setSpacing(0);
    // Each label fills in its own colour. arg returns a new string, so the %1 here stays available
    // for the next label.
    const QString plain = QStringLiteral("background: transparent; color: %1;");
    auto* iconLabel = new QLabel(icon);
    iconLabel->setFont(ui_font(30));
    iconLabel->setStyleSheet(plain.arg(INK));
    iconLabel->setAlignment(Qt::AlignCenter);
    col->addSpacing(6);
    col->addWidget(iconLabel);
    col->addSpacing(4);
    auto* titleLabel = tr_label(title);
    titleLabel->setFont(ui_font(13, true));
    titleLabel->setStyleSheet(plain.arg(INK));
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setWordWrap(true);  // a long translated title takes a second line instead of being cut
    col->addWidget(titleLabel);
    col->addSpacing(8);
    auto* text = tr_label(description);
    text->setFont(ui_font(9));
    text->setStyleSheet(plain.arg(MUTED));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);  // a translated line longer than the card continues below
    col->addWidget(text);
    col->addStretch(1);
    col->addSpacing(14);
    auto* start = tr_button(QStringLiteral("시  작"));
    start->setFont(ui_font(12, true));
    start->setCursor(Qt::PointingHandCursor);
    start->setFlat(true);
    start->setAutoDefault(true);  // Enter presses the focused button, as Space does
    set_accent_button(start);     // white focus mark on the blue button
    start->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; padding: 9px 0; }"
                                        "QPushButton:pressed { background: %2; }")
                             .arg(ACCENT, ACCENT_PRESSED));
    connect(start, &QPushButton::clicked, this, command);
    col->addWidget(start);
    col->addSpacing(2);
    return card;
}

bool HomeWindow::polling() const { return poll_ && poll_->isActive(); }

void HomeWindow::_tick_idx() {
    // A null index makes ready false, so the && below never reaches through it. There are three
    // texts: learning while not ready, indexing when ready but still busy, and the learned counts
    // otherwise.
    const bool ready = index_ && index_->ready();
    set_caption(status_, ready && index_->indexing()
                             ? QStringLiteral("⏳ 폴더 인덱싱 중...")
                             : learning_status_text(ready, index_ ? index_->count() : 0, index_ ? index_->files() : 0));
    // Once the index is ready, its change signal keeps the text current and the timer can rest.
    // Should a later call find it not ready, polling starts again. The isActive test matters
    // because start() on a running timer would begin its interval anew.
    if (ready) {
        poll_->stop();
    } else if (!poll_->isActive()) {
        poll_->start();
    }
}

void HomeWindow::_refresh_user() {
    if (user_) set_caption(user_, user_line());
}

void HomeWindow::show_again() {
    show();
    raise();
}

void HomeWindow::_run_rename() {
    hide();
    // Events are processed while the tool runs, so this window can be deleted before the flow
    // returns. The QPointer then reads null and the guard leaves the window alone.
    QPointer<HomeWindow> self(this);
    const auto comeBack = qScopeGuard([self] {
        if (!self) return;
        self->show_again();
        // Reads the stored name again, since it may have been changed while the settings dialog
        // was open.
        self->_refresh_user();
    });
    _rename_flow();
}

// Goes from the settings dialog to the folder scan and then to the batch window. Each early return
// drops back to _run_rename, whose guard shows the home window.
void HomeWindow::_rename_flow() {
    const QString programDir = program_folder();
    const QString start = rename_start_folder(load_options_config().last_folder(), programDir);
    std::optional<NameConfig> name = load_rename_config();
    SettingsOutcome outcome;
    // An empty result ends the flow. REOPEN_MARKER opens the dialog again with the name read
    // afresh, but with the same start folder, or ends the flow if no name is stored. Any other
    // result, such as START, leaves the loop with the chosen folder in outcome.
    for (;;) {
        if (!tools_.settings) return;
        outcome = tools_.settings(root_, start, name);
        if (outcome.result.isEmpty()) return;
        if (outcome.result != REOPEN_MARKER) break;
        name = load_rename_config();
        if (!name) return;
    }
    const QString target = outcome.source_dir;
    QString error;
    const QString ownExe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const auto entries = list_rename_entries(target, ownExe, &error);
    // No value means the scan failed and error holds the reason; an empty list means the folder
    // was read but has nothing to process. The two get different messages, so this test must come
    // before the list is used.
    if (!entries) {
        show_error(this, QStringLiteral("오류"), QStringLiteral("폴더 스캔 실패:\n") + error);
        return;
    }
    if (entries->isEmpty()) {
        show_info(this, QStringLiteral("알림"), QStringLiteral("처리할 파일/폴더가 없습니다."));
        return;
    }
    if (tools_.batch) tools_.batch(root_, target, *entries, name);
}

void HomeWindow::_run_organize() {
    hide();
    // Guards against deletion during the tool's run, as in _run_rename; the user line is left as
    // it is here.
    QPointer<HomeWindow> self(this);
    const auto comeBack = qScopeGuard([self] {
        if (self) self->show_again();
    });
    _organize_flow();
}

void HomeWindow::_organize_flow() {
    // The desktop is looked up on each run and written over the stored one, so saved settings
    // follow a desktop that has moved.
    const QString desktop = _scan_roots().desktop;
    auto stored = load_config();
    // Missing and empty settings both give way to the defaults.
    OrganizerConfig settings = stored && !stored->empty() ? *stored : default_config();
    settings.set_desktop_path(desktop);
    // Keeps the stored source folder only while it is an existing directory other than the program
    // folder; otherwise the desktop takes its place.
    settings.set_source_folder(organizer_source_folder(settings.source_folder(), desktop, program_folder()));
    QString error;
    // The settings are saved before the organizer opens, and a failed save ends the flow, so the
    // organizer does not run with settings that were not stored.
    if (!save_config(settings, &error)) {
        show_error(this, QStringLiteral("오류"), QStringLiteral("설정 저장 실패:\n") + error);
        return;
    }
    if (tools_.organizer) tools_.organizer(root_, settings, index_);
}

void HomeWindow::_change_user() {
    if (tools_.name_register) tools_.name_register(this);
    // Reads the name from the stored settings instead of taking it from the registration window,
    // so the line is right whether or not the user changed anything.
    _refresh_user();
}

void HomeWindow::closeEvent(QCloseEvent* event) {
    // The close is refused and _quit is queued, so the window is taken down from the event loop
    // and not from inside its own close handler.
    event->ignore();
    QTimer::singleShot(0, this, &HomeWindow::_quit);
}

// Both deletions wait for the event loop. In run_kelvora the root's destroyed signal is what quits
// the application, because closing the last window is set not to; without deleting the root, the
// program would keep running with no window.
void HomeWindow::_quit() {
    QPointer<QWidget> root = root_;
    deleteLater();
    if (root) root->deleteLater();
}

}  // namespace kelvora
