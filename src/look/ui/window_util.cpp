/*
 * Covers the life of a window around its contents: creating it under an owner, placing and raising
 * it, waiting for it to go, and handling its keys. The creating functions return an empty window
 * not yet shown; the caller fills it, and show_over_owner() places it before showing it. Key
 * presses reach the focused control first, such as a ClickableLabel, and what it leaves goes up to
 * the window, where the filter from set_dialog_keys() picks it up. Pointers that may outlive their
 * widget are held as QPointer.
 */
#include "look/ui/window_util.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "i18n/translate.h"
#include "look/look.h"
#include "look/ui/style.h"

namespace kelvora {

// Closing is not enough to end the wait: the window must be deleted, by WA_DeleteOnClose or by its
// owner. One that is merely hidden keeps the loop running.
void wait_until_destroyed(QWidget* window) {
    if (!window) return;
    QPointer<QWidget> guard(window);
    QEventLoop loop;
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    if (guard) loop.exec();
}

QWidget* new_tool_window(QWidget* root) {
    auto* window = new QWidget(root, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}

QWidget* new_owned_dialog(QWidget* owner) {
    auto* window = new QWidget(owner, Qt::Dialog);
    // Modality takes effect when a window is shown, so it is set before that.
    window->setWindowModality(Qt::ApplicationModal);
    return window;
}

void set_stays_on_top(QWidget* window, bool on) {
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    // setWindowFlags() on a visible window hides it (and ends a modal exec()); a window
    // that already has its native handle takes the flag directly.
    if (QWindow* handle = window->windowHandle()) {
        // Updates the widget's own record of the flags, while the next line changes the native
        // window. Without it windowFlags() would go on returning the old value, and the next
        // change would start from that.
        window->overrideWindowFlags(flags);
        handle->setFlags(flags);
    } else {
        window->setWindowFlags(flags);
    }
}

void raise_briefly(QWidget* window, int ms) {
    if (!window) return;
    // Set before show(), so that a new window is on top from the start.
    set_stays_on_top(window, true);
    window->show();
    window->raise();
    window->activateWindow();
    QPointer<QWidget> guard(window);
    // With the window as context, the timer's callback is dropped if the window is destroyed
    // first.
    QTimer::singleShot(ms, window, [guard] {
        if (guard) set_stays_on_top(guard, false);
    });
}

void show_over_owner(QWidget* window, QWidget* owner) {
    if (!window) return;
    // Placed before it is shown, so it does not jump. Without an owner the position stays as it
    // was.
    if (owner) centre_over(window, owner);
    window->show();
    window->raise();
    window->activateWindow();
}

// Uses the primary screen, or 1280x800 when there is none. There a 640x500 window goes to (320,
// 100). The lower limit of 0 keeps the top left corner of an oversized window on the screen.
QPoint centred_on_screen(const QSize& size) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1280, 800);
    return {area.x() + std::max((area.width() - size.width()) / 2, 0),
            area.y() + std::max((area.height() - size.height()) / 3, 0)};
}

void centre_over(QWidget* window, const QWidget* owner) {
    if (!window) return;
    // The frame counts once the window has one; before that its size is all there is.
    const QSize size = window->isVisible() ? window->frameGeometry().size() : window->size();
    if (!owner || !owner->isVisible()) {
        window->move(centred_on_screen(size));
        return;
    }
    const QRect over = owner->frameGeometry();
    QPoint origin(over.x() + (over.width() - size.width()) / 2, over.y() + (over.height() - size.height()) / 2);
    if (const QScreen* screen = owner->screen()) {
        const QRect area = screen->availableGeometry();
        // std::clamp() needs a lower bound no greater than the upper one, which the inner max()
        // ensures. For a window 1400 wide in an area from 0 to 1279, the upper bound would be
        // -120; raised to 0, it leaves the left edge visible.
        origin.setX(std::clamp(origin.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
        origin.setY(std::clamp(origin.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
    }
    window->move(origin);
}

namespace {

// Return/Enter and Escape that no control of the window has taken.
class DialogKeys : public QObject {
public:
    // The window is the filter's parent, so the filter is destroyed with it.
    DialogKeys(QWidget* window, QPushButton* accept, QPushButton* cancel)
        : QObject(window), window_(window), accept_(accept), cancel_(cancel) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter is installed on the window alone. Qt passes a key press from the focused
        // widget up through its parents until one accepts it, so a key a control has used does not
        // arrive here.
        if (watched != window_ || event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keypad Enter carries KeypadModifier, so that one must pass. Combinations with Ctrl, Alt
        // or Meta are left to others.
        if (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) return false;
        if (key->key() == Qt::Key_Escape) {
            // A cancel button deleted in the meantime reads as null, and Escape then closes the
            // window. A disabled or hidden one still uses up the key, with no effect.
            if (cancel_)
                press(cancel_);
            else
                window_->close();
            return true;
        }
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        // A push button that has the focus is the one Enter means; anywhere else it is
        // the window's default button.
        auto* focused = qobject_cast<QPushButton*>(window_->focusWidget());
        press(focused ? focused : accept_.data());
        return true;
    }

private:
    static void press(QPushButton* button) {
        if (button && button->isEnabled() && button->isVisible()) button->click();
    }

    QWidget* window_;
    QPointer<QPushButton> accept_;
    QPointer<QPushButton> cancel_;
};

}  // namespace

// A second call adds a filter and does not replace the first. Qt asks the newest first, so that
// one decides on the keys it handles.
void set_dialog_keys(QWidget* window, QPushButton* accept, QPushButton* cancel) {
    if (!window) return;
    window->installEventFilter(new DialogKeys(window, accept, cancel));
}

// The text is shown as given; make_link() translates it beforehand. TabFocus means that a mouse
// click does not move the focus here.
ClickableLabel::ClickableLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // Tested on release, so dragging off the label before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
}

void ClickableLabel::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // With Shift, Ctrl or Alt held the key goes to QLabel and on to the parents. A plain Enter
        // is accepted here, so it does not also press the window's default button.
        if (event->modifiers() & ~Qt::KeypadModifier) break;
        event->accept();
        Q_EMIT clicked();
        return;
    default:
        break;
    }
    QLabel::keyPressEvent(event);
}

ClickableLabel* make_link(const QString& text, QWidget* parent, int pointSize) {
    auto* link = new ClickableLabel(T(text), parent);
    QFont f = ui_font(pointSize);
    f.setUnderline(true);
    link->setFont(f);
    // Sets no border, so the shared sheet's focus border for links still applies.
    link->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(LINK));
    return link;
}

}  // namespace kelvora
