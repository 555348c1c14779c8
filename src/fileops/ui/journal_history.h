#pragma once
// A history window over the journal: the batches of one kind (renames or moves) of every
// day the journal keeps, newest first, grouped by day, with a search box over the names.
// Any batch or item can be undone. The rename and the move history are this window with
// their own texts and columns.

#include <QAbstractItemModel>
#include <QDate>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "fileops/journal.h"
#include "fileops/revert_tally.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeView;

namespace kelvora {

// What differs between the histories.
struct HistoryLook {
    QString title;    // window title
    QString caption;  // header band
    QSize size;
    QSize minimum;
    QStringList headings;  // the last one is the status column
    QList<int> widths;
    QString active_status;  // the status of an item not undone ("적용", "이동됨")
    QString active_colour;  // its text colour; empty: the list's own
    QString none_chosen;    // told when the selection holds nothing to undo
    QString confirm;        // the question before undoing, with %1 for the count
    // The cells of one item before the status column.
    std::function<QStringList(const JournalStep&)> cells;
    // A folder as the batch rows show it.
    std::function<QString(const QString&)> show_folder;
    // The result box's text.
    std::function<QString(const RevertTally&)> result;
};

// Days, then batches, then items. A batch of one item is shown as that item. Items are
// read from the journal only when a batch is opened (or when searching).
class JournalHistoryModel : public QAbstractItemModel {
public:
    JournalHistoryModel(Journal* journal, StepKind kind, const HistoryLook* look, QObject* parent);

    // Reads the journal again; with text, only items whose name contains it.
    void load(const QString& search = {});
    int total() const { return total_; }
    int active() const { return active_; }
    // The items under a row (itself, or every item of a batch) that can still be undone.
    QList<qint64> undoable(const QModelIndex& index);
    // Whether a row is a day heading.
    bool is_day(const QModelIndex& index) const { return index.isValid() && index.internalId() == 0; }
    // Sort key of a row in table order.
    QList<int> order_key(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Batch {
        JournalBatch info;  // id and counts at once; the rest once its day is read
        std::optional<QList<JournalStep>> steps;  // the items that happened, once read
        int day = 0;
        int row = 0;  // within its day
    };
    struct Day {
        QDate date;
        QList<int> batches;
        bool read = false;  // its batches' folders and times
    };
    // Reads the folders and times of a day's batches.
    void read_day(int day) const;
    int count(int batch) const;
    const QList<JournalStep>& steps_of(int batch) const;
    // -1 for a day row; else the batch and, for an item row of an opened batch, the item.
    std::pair<int, int> locate(const QModelIndex& index) const;
    QVariant step_data(const JournalStep& step, int column, int role) const;

    Journal* journal_;
    StepKind kind_;
    const HistoryLook* look_;
    mutable QList<Batch> batches_;
    mutable QList<Day> days_;
    int total_ = 0;
    int active_ = 0;
};

class JournalHistoryWindow : public QWidget {
    Q_OBJECT
public:
    // A child window of owner, shown at once over it; deleted when closed.
    JournalHistoryWindow(QWidget* owner, Journal* journal, StepKind kind, HistoryLook look, MoveHooks hooks = {});

    // Reads the journal again (keeping the search).
    void _fill();
    void _undo_selected();
    // The selected rows' items that can still be undone, in table order.
    QList<qint64> chosen_steps();

    QTreeView* table() const { return table_; }
    JournalHistoryModel* model() const { return model_; }
    QLineEdit* search_box() const { return search_; }
    QLabel* info_label() const { return info_; }
    QPushButton* undo_button() const { return undo_; }
    QPushButton* close_button() const { return close_; }

    // Runs after each undo of this window (the owner lists its folder again).
    std::function<void(const RevertTally&)> after_undo;

protected:
    // Enter in the search box searches at once instead of undoing.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Journal* journal_;
    HistoryLook look_;
    MoveHooks hooks_;
    JournalHistoryModel* model_ = nullptr;
    QTreeView* table_ = nullptr;
    QLineEdit* search_ = nullptr;
    QTimer* search_delay_ = nullptr;
    QLabel* info_ = nullptr;
    QPushButton* undo_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace kelvora
