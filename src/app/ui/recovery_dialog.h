#pragma once
// At start-up: batches of renames or moves that a crash cut short. The dialog shows which
// of their steps happened (found by looking at the disk) and which did not, and lets the
// user undo those that happened or leave everything as it is.

#include <QList>
#include <QObject>
#include <QPointer>

#include "fileops/journal.h"
#include "fileops/journal_ops.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class QWidget;

namespace kelvora {

class RecoveryDialog : public QObject {
    Q_OBJECT
public:
    // Fills window (a dialog the caller created over the home window) and shows it.
    RecoveryDialog(QWidget* window, Journal* journal, QList<RecoveredBatch> batches);

    // "↩ 처리된 항목 되돌리기": undoes every step that happened, reports, closes.
    void _undo();
    // The steps that happened, in order.
    QList<qint64> happened() const;

    QWidget* window() const { return window_; }
    QTreeWidget* table() const { return table_; }
    QLabel* summary_label() const { return summary_; }
    QPushButton* undo_button() const { return undo_; }
    QPushButton* keep_button() const { return keep_; }

private:
    QPointer<QWidget> window_;
    Journal* journal_;
    QList<RecoveredBatch> batches_;
    QTreeWidget* table_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* undo_ = nullptr;
    QPushButton* keep_ = nullptr;
};

// Looks for batches cut short; when there are any, opens the dialog over home (owned by
// it) and returns it, else returns nullptr.
RecoveryDialog* offer_recovery(QWidget* home, Journal& journal);

// Tells once, over home, that the journal was damaged and moved aside or could not be
// used at all; nothing when it opened normally.
void tell_journal_problem(QWidget* home, const QString& moved_aside, const QString& problem);

}  // namespace kelvora
