#pragma once
// The organizer's move history: every move of the window with its state, and moving chosen
// items back. Not modal; each opening is a window of its own over the organizer window,
// filled when it opens and after each of its own move-backs, closed with the organizer.

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace kelvora {

class AutoOrganizeApp;

class OrganizerHistoryWindow : public QWidget {
    Q_OBJECT
public:
    // Shown at once over the organizer's window; deleted when closed.
    explicit OrganizerHistoryWindow(AutoOrganizeApp* owner);

    void _fill();
    void _undo_selected();

    QTreeWidget* table() const { return table_; }
    QLabel* summary_label() const { return summary_; }
    QPushButton* undo_button() const { return undo_; }
    QPushButton* close_button() const { return close_; }

protected:
    // Esc closes the window.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<AutoOrganizeApp> owner_;
    QTreeWidget* table_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* undo_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace kelvora
