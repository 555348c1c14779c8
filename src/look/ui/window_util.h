#pragma once
// Small window helpers shared by every window of the program.

#include <QLabel>

class QPushButton;
class QWidget;

namespace kelvora {

// Runs the event loop until the window is destroyed (the interface stays responsive).
// Returns at once when the window is null.
void wait_until_destroyed(QWidget* window);

// A new top-level window under the hidden root, deleted when closed.
QWidget* new_tool_window(QWidget* root);

// A dialog window owned by `owner`: modal for the application, kept in front of its owner
// and destroyed with it (or when closed, if its filler asks for that).
QWidget* new_owned_dialog(QWidget* owner);

// Turns the stay-on-top flag on or off without hiding the window.
void set_stays_on_top(QWidget* window, bool on);

// Shows, raises and activates the window and keeps it above others for `ms` milliseconds.
void raise_briefly(QWidget* window, int ms);

// Shows a secondary window centred over its owner (kept on the owner's screen), raised
// and active. The window should be a child window of the owner (QWidget(owner, Qt::Window)),
// which keeps it in front of the owner and closes it with the owner.
void show_over_owner(QWidget* window, QWidget* owner);

// Horizontal centre, at one third of the free height: the placement of main windows.
QPoint centred_on_screen(const QSize& size);

// Moves a window (not shown yet, or shown) so that it stands centred over its owner, kept
// inside the owner's screen; over the screen as a main window when the owner is missing
// or hidden.
void centre_over(QWidget* window, const QWidget* owner);

// Dialog keys for a window that is not a QDialog. Return and Enter press the focused push
// button, or else `accept` (when it is enabled); Escape presses `cancel`, or closes the
// window when there is none. Keys that a control uses itself (a link, an open list, a cell
// being edited) stay with that control.
void set_dialog_keys(QWidget* window, QPushButton* accept, QPushButton* cancel);

// A label that acts like a link: underlined, hand cursor, clicked() on a left click. It is
// a Tab stop, and Return, Enter or Space activates it.
class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickableLabel(const QString& text = {}, QWidget* parent = nullptr);
Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// "[변경]"-style link: 9 pt underlined #0066cc, hand cursor; the text goes through T().
ClickableLabel* make_link(const QString& text, QWidget* parent = nullptr, int pointSize = 9);

}  // namespace kelvora
