#pragma once
// Small window helpers shared by every window of the program.

#include <QLabel>

class QWidget;

namespace kelvora {

// Runs the event loop until the window is destroyed (the interface stays responsive).
// Returns at once when the window is null.
void wait_until_destroyed(QWidget* window);

// A new top-level window under the hidden root, deleted when closed.
QWidget* new_tool_window(QWidget* root);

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

// A label that acts like a link: underlined, hand cursor, clicked() on a left click.
class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickableLabel(const QString& text = {}, QWidget* parent = nullptr);
Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// "[변경]"-style link: 9 pt underlined #0066cc, hand cursor; the text goes through T().
ClickableLabel* make_link(const QString& text, QWidget* parent = nullptr, int pointSize = 9);

}  // namespace kelvora
