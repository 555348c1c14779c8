#pragma once
// The batch window's history: every rename of the window with its state, and undoing chosen
// items. Not modal; each opening is a window of its own, filled when it opens and after
// each of its own undos.

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableView;

namespace kelvora {

class BatchRenameDialog;
class HistoryTableModel;

class RenameHistoryWindow : public QWidget {
    Q_OBJECT
public:
    // A child window of the batch window, shown at once; deleted when closed.
    explicit RenameHistoryWindow(BatchRenameDialog* owner);

    void _fill();
    void _undo_selected();

    QTableView* table() const { return table_; }
    QLabel* info_label() const { return info_; }
    QPushButton* undo_button() const { return undo_; }
    QPushButton* close_button() const { return close_; }

private:
    QPointer<BatchRenameDialog> owner_;
    HistoryTableModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* info_ = nullptr;
    QPushButton* undo_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace kelvora
