/*
 * Drives the update notice through its buttons, keys and close box, and checks what it shows, how
 * it ends and which address it asks to open. No browser starts, because the opener handed to the
 * notice records the address or throws. Most tests show the notice without blocking and send it
 * events directly. The last one makes the blocking call, so a timer has to answer from inside the
 * notice's event loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <functional>
#include <stdexcept>

#include "update/ui/update_notice.h"
#include "update/update_check.h"

using namespace kelvora;

namespace {

// Keeps events flowing while it polls, so timers inside the notice can fire. The condition is
// asked once more at the end, so one that came true just at the deadline still counts.
bool wait_for(const std::function<bool()>& done, int ms = 5000) {
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

// sendEvent delivers before it returns, so the effect of the key can be checked on the next line,
// and the window need not be active on the desktop.
void press(QWidget* target, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &down);
}

// Records what the notice asks the browser to open.
struct OpenedUrls {
    QList<QUrl> urls;
    // The returned function holds this, so the recorder must outlive the notice; the tests declare
    // it first for that reason.
    UrlOpener opener() {
        return [this](const QUrl& url) {
            urls.append(url);
            return true;
        };
    }
};

const QString DOWNLOAD = QStringLiteral("https://example.com/tools/files");

}  // namespace

TEST(UpdateNoticeDialog, OpensCentredOnTopWithTheUpdateButtonFocused) {
    OpenedUrls opened;
    UpdateNoticeDialog notice("2.5.0", DOWNLOAD, opened.opener());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Read before show(), while the position is still the one the constructor chose. notice_origin
    // works from a screen starting at 0,0, so the real top left corner is added.
    EXPECT_EQ(notice.pos(), screen.topLeft() + notice_origin(screen.width(), screen.height()));
    notice.show();

    EXPECT_EQ(notice.windowTitle(), QString::fromUtf8("업데이트 안내"));
    EXPECT_EQ(notice.size(), QSize(440, 240));
    // Equal limits mean the user cannot resize the notice.
    EXPECT_EQ(notice.minimumSize(), notice.maximumSize());
    EXPECT_TRUE(notice.isModal());
    const QLabel* heading = notice.findChild<QLabel*>("noticeHeading");
    const QLabel* message = notice.findChild<QLabel*>("noticeMessage");
    ASSERT_TRUE(heading && message);
    EXPECT_EQ(heading->text(), QString::fromUtf8("새 버전 안내"));
    EXPECT_EQ(message->text(), notice_message("2.5.0"));
    EXPECT_EQ(notice.update_button()->text(), QString::fromUtf8("지금 업데이트"));
    EXPECT_EQ(notice.later_button()->text(), QString::fromUtf8("나중에"));
    EXPECT_EQ(notice.focusWidget(), notice.update_button());

    EXPECT_TRUE(notice.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The flag is still set right after show() and goes only while events are processed, so it is
    // polled for up to 5 s.
    EXPECT_TRUE(wait_for([&] { return !notice.windowFlags().testFlag(Qt::WindowStaysOnTopHint); }));
    EXPECT_TRUE(notice.isVisible());  // releasing the flag must not close or hide the notice
    EXPECT_TRUE(opened.urls.isEmpty());
}

TEST(UpdateNoticeDialog, ReturnUpdatesAndEscapeDismissesWhicheverButtonHasFocus) {
    // In a QDialog a focused auto-default button normally takes Return, so "Return on later" is
    // the telling case: it must still update.
    const struct {
        const char* name;
        int key;
        bool focusLater;
        bool opens;
    } cases[] = {
        {"Return", Qt::Key_Return, false, true},
        {"Enter", Qt::Key_Enter, false, true},
        {"Return on later", Qt::Key_Return, true, true},
        {"Escape", Qt::Key_Escape, false, false},
        {"Escape on later", Qt::Key_Escape, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedUrls opened;
        UpdateNoticeDialog notice("2.5.0", DOWNLOAD, opened.opener());
        notice.show();
        if (c.focusLater) notice.later_button()->setFocus();
        // The key goes to the focused button, as real typing would; a key the button ignores
        // travels up to the dialog.
        press(notice.focusWidget(), c.key);
        EXPECT_FALSE(notice.isVisible());
        EXPECT_EQ(notice.result(), c.opens ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(opened.urls, c.opens ? QList<QUrl>{QUrl(DOWNLOAD)} : QList<QUrl>{});
    }
}

// One recorder serves all three notices, so the exact list at the end also shows that only the
// update button added an address.
TEST(UpdateNoticeDialog, ButtonsAndCloseBox) {
    OpenedUrls opened;
    UpdateNoticeDialog later("2.5.0", DOWNLOAD, opened.opener());
    later.show();
    later.later_button()->click();
    EXPECT_FALSE(later.isVisible());

    UpdateNoticeDialog closed("2.5.0", DOWNLOAD, opened.opener());
    closed.show();
    closed.close();
    EXPECT_EQ(closed.result(), QDialog::Rejected);
    EXPECT_TRUE(opened.urls.isEmpty());

    UpdateNoticeDialog update("2.5.0", DOWNLOAD, opened.opener());
    update.show();
    update.update_button()->click();
    EXPECT_FALSE(update.isVisible());
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl(DOWNLOAD)});
}

TEST(UpdateNoticeDialog, UnusableAddressOpensTheToolsPageAndBrowserFailuresAreIgnored) {
    OpenedUrls opened;
    // An address that is no web address does not disable the button: the tools page opens in its
    // place.
    UpdateNoticeDialog hostile("2.5.0", "javascript:alert(1)", opened.opener());
    hostile.show();
    hostile.update_button()->click();
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl(TOOLS_PAGE)});

    // The exception must stay inside the click handling, and the notice must close even though
    // nothing was opened.
    UpdateNoticeDialog broken("2.5.0", DOWNLOAD, [](const QUrl&) -> bool { throw std::runtime_error("no browser"); });
    broken.show();
    broken.update_button()->click();
    EXPECT_FALSE(broken.isVisible());
}

TEST(UpdateNotify, ShowsModallyAndReturnsWhenClosed) {
    for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        OpenedUrls opened;
        bool pressed = false;
        // Answers the modal notice from inside its own event loop.
        QTimer answer;
        // The first ticks may come before the notice is up and do nothing. Once it is found,
        // pressed limits the timer to a single key.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || pressed) return;
            pressed = true;
            press(modal->focusWidget() ? modal->focusWidget() : modal, key);
        });
        answer.start(10);
        // Never hang the suite if the notice does not react.
        QTimer::singleShot(10000, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        // Blocks until the notice is closed, so both timers have to be running by now and the
        // checks below see the final state.
        _notify_update("2.5.0", DOWNLOAD, opened.opener());
        EXPECT_TRUE(pressed);
        EXPECT_EQ(opened.urls, key == Qt::Key_Return ? QList<QUrl>{QUrl(DOWNLOAD)} : QList<QUrl>{});
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}
