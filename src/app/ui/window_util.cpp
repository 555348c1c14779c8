/*
 * Creates, places and raises the program's top-level windows, and supplies a label that behaves
 * like a link. A tool window deletes itself when closed, and that deletion is what ends
 * wait_until_destroyed().
 */
#include "app/ui/window_util.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "app/look.h"
#include "app/ui/style.h"
#include "i18n/translate.h"

namespace kelvora {

void wait_until_destroyed(QWidget* window) {
    if (!window) return;
    QPointer<QWidget> guard(window);
    QEventLoop loop;
    // Connected before exec(), because a quit() that arrives before the loop runs has no effect.
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    if (guard) loop.exec();
}

QWidget* new_tool_window(QWidget* root) {
    auto* window = new QWidget(root, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}

void set_stays_on_top(QWidget* window, bool on) {
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    // setWindowFlags() on a visible window hides it (and ends a modal exec()); a window
    // that already has its native handle takes the flag directly.
    if (QWindow* handle = window->windowHandle()) {
        // overrideWindowFlags() updates only the widget's own record of its flags; the call on the
        // handle changes the native window.
        window->overrideWindowFlags(flags);
        handle->setFlags(flags);
    } else {
        window->setWindowFlags(flags);
    }
}

void raise_briefly(QWidget* window, int ms) {
    if (!window) return;
    set_stays_on_top(window, true);
    window->show();
    window->raise();
    window->activateWindow();
    QPointer<QWidget> guard(window);
    // With the window as context object, the timer's callback is dropped if the window is
    // destroyed first.
    QTimer::singleShot(ms, window, [guard] {
        if (guard) set_stays_on_top(guard, false);
    });
}

void show_over_owner(QWidget* window, QWidget* owner) {
    if (!window) return;
    if (owner) {
        const QRect frame = owner->frameGeometry();
        QRect place(QPoint(0, 0), window->size());
        place.moveCenter(frame.center());
        if (const QScreen* screen = owner->screen()) {
            const QRect area = screen->availableGeometry();
            // Right and bottom are limited first, left and top last, so a window larger than the
            // screen keeps its top-left corner visible. A 1400 px wide window on an area from 0 to
            // 1279 is first moved to left -120, then back to 0.
            place.moveRight(std::min(place.right(), area.right()));
            place.moveBottom(std::min(place.bottom(), area.bottom()));
            place.moveLeft(std::max(place.left(), area.left()));
            place.moveTop(std::max(place.top(), area.top()));
        }
        window->move(place.topLeft());
    }
    window->show();
    window->raise();
    window->activateWindow();
}

QPoint centred_on_screen(const QSize& size) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1280, 800);
    // A 680x500 window on a 1280x800 screen at the origin lands at (300, 100); an oversized one
    // starts at the screen's corner.
    return {area.x() + std::max((area.width() - size.width()) / 2, 0),
            area.y() + std::max((area.height() - size.height()) / 3, 0)};
}

ClickableLabel::ClickableLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setCursor(Qt::PointingHandCursor);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // A press that is dragged off the label and released outside it does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
}

ClickableLabel* make_link(const QString& text, QWidget* parent, int pointSize) {
    auto* link = new ClickableLabel(T(text), parent);
    QFont f = ui_font(pointSize);
    f.setUnderline(true);
    link->setFont(f);
    link->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(LINK));
    return link;
}

}  // namespace kelvora
