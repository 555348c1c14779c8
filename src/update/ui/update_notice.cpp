/*
 * Tells the user about a newer version, in a modal window where one can be shown and otherwise as
 * a line on standard output. check_for_update hands _notify_update to the update check as its
 * callback, and that function chooses between the two. The window ends either by opening the
 * download page and accepting, or by being rejected. It starts above all other windows and gives
 * that up after a delay.
 */
#include "update/ui/update_notice.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <cstdio>

#include "i18n/ui/text_hooks.h"
#include "update/update_check.h"

namespace kelvora {

namespace {

// The notice uses this family on every system; where it is missing Qt picks a fallback.
const char* const NOTICE_STYLE = R"(
QDialog#UpdateNoticeDialog { background: #ffffff; }
QLabel, QPushButton { font-family: "맑은 고딕"; background: transparent; }
QLabel#noticeHeading { font-size: 15pt; font-weight: bold; color: #1a1a2e; }
QLabel#noticeMessage { font-size: 10pt; color: #4a4a5a; }
QPushButton#noticeUpdate { font-size: 12pt; font-weight: bold; color: #ffffff; background: #2563eb;
                           border: none; padding: 12px 30px; }
QPushButton#noticeUpdate:pressed { background: #1d4ed8; color: #ffffff; }
QPushButton#noticeLater { font-size: 9pt; color: #8a92a6; background: #ffffff; border: none;
                          padding: 10px 12px; }
QPushButton#noticeLater:pressed { background: #f2f4f8; }
)";

// Widgets need a QApplication; a plain QCoreApplication fails the cast, so a console program gets
// the text line instead.
bool can_show_windows() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
           QGuiApplication::primaryScreen() != nullptr;
}

// Flushing at once makes the line appear even when standard output is a buffered pipe.
void print_line(const QString& line) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

}  // namespace

UpdateNoticeDialog::UpdateNoticeDialog(const QString& latest, const QString& download, UrlOpener opener,
                                       QWidget* parent)
    : QDialog(parent), download_(download), opener_(std::move(opener)) {
    // An empty opener would throw when called, so the system's default handler takes its place.
    if (!opener_) opener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    setObjectName(QStringLiteral("UpdateNoticeDialog"));
    set_title(this, QStringLiteral("업데이트 안내"));
    setModal(true);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setFixedSize(NOTICE_WIDTH, NOTICE_HEIGHT);
    setStyleSheet(QString::fromUtf8(NOTICE_STYLE));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // notice_origin gets only the screen's size, so the screen's own top left corner is added;
        // on a multi-screen desktop it need not be 0,0.
        move(area.topLeft() + notice_origin(area.width(), area.height()));
    }

    auto* heading = tr_label(QStringLiteral("새 버전 안내"), this);
    heading->setObjectName(QStringLiteral("noticeHeading"));
    heading->setAlignment(Qt::AlignCenter);
    auto* message = tr_label(notice_message(latest), this);
    message->setObjectName(QStringLiteral("noticeMessage"));
    message->setAlignment(Qt::AlignCenter);
    // The message is built from the version text passed in; plain text shows any markup characters
    // in it literally.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);  // a longer translation takes another line instead of being cut

    update_ = tr_button(QStringLiteral("지금 업데이트"), this);
    update_->setObjectName(QStringLiteral("noticeUpdate"));
    later_ = tr_button(QStringLiteral("나중에"), this);
    later_->setObjectName(QStringLiteral("noticeLater"));
    for (QPushButton* button : {update_, later_}) {
        button->setFlat(true);
        button->setAutoDefault(false);  // Return belongs to the window, whichever button has focus
        button->setCursor(Qt::PointingHandCursor);
    }
    connect(update_, &QPushButton::clicked, this, &UpdateNoticeDialog::_open_download);
    connect(later_, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(14);
    buttons->addStretch(1);
    buttons->addWidget(update_);
    buttons->addWidget(later_);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 24, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(heading);
    layout->addSpacing(8);
    layout->addWidget(message);
    layout->addSpacing(18);
    layout->addLayout(buttons);
    layout->addStretch(1);
}

// Closes the notice whether or not the opener succeeds; its return value is ignored and an
// exception is swallowed.
void UpdateNoticeDialog::_open_download() {
    try {
        opener_(download_url(download_));
    } catch (...) {
        // A browser that cannot be opened is no reason to keep the notice.
    }
    accept();
}

void UpdateNoticeDialog::_release_topmost() {
    // Through the window handle: re-setting the widget's flags would hide the modal notice.
    const Qt::WindowFlags flags = windowFlags() & ~Qt::WindowStaysOnTopHint;
    // This updates only the flags the widget has stored. The window on screen changes through its
    // handle below, which is null while no native window exists.
    overrideWindowFlags(flags);
    if (QWindow* window = windowHandle()) window->setFlags(flags);
}

// Return and Enter start the download even when the later button has the focus. These keys are
// handled before QDialog sees them; other keys keep its default behaviour.
void UpdateNoticeDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: _open_download(); return;
    case Qt::Key_Escape: reject(); return;
    default: QDialog::keyPressEvent(event);
    }
}

void UpdateNoticeDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Showing the window again must not take the focus back or start a second timer.
    if (shownOnce_) return;
    shownOnce_ = true;
    activateWindow();
    update_->setFocus(Qt::OtherFocusReason);
    // With this as the context object, the timer call is dropped if the dialog is destroyed first,
    // which happens when the user answers quickly, as _notify_update keeps the dialog on its
    // stack.
    QTimer::singleShot(TOPMOST_MS, this, &UpdateNoticeDialog::_release_topmost);
}

// exec blocks until the user answers, and the return after it prevents a second notice on the
// console. An exception while the window is created or run falls through to the printed line.
void _notify_update(const QString& latest, const QString& download, const UrlOpener& opener) {
    try {
        if (can_show_windows()) {
            UpdateNoticeDialog notice(latest, download, opener);
            notice.exec();
            return;
        }
    } catch (...) {
    }
    print_line(console_notice(latest, download));
}

// The callback leaves out the opener, so the dialog falls back to the system's default handler.
void check_for_update() {
    run_update_check([](const QString& latest, const QString& download) { _notify_update(latest, download); });
}

}  // namespace kelvora
