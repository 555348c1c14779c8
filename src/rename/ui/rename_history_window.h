#pragma once
// The rename history: every batch of renames the journal keeps, of this window and of
// earlier ones, newest first and grouped by day, with undo of chosen batches or items. Not
// modal; each opening is a window of its own over the batch window, filled when it opens,
// after each of its own undos and while searching.

#include <QPointer>

#include "fileops/ui/journal_history.h"

namespace kelvora {

class BatchRenameDialog;

class RenameHistoryWindow : public JournalHistoryWindow {
    Q_OBJECT
public:
    // A child window of the batch window, shown at once; deleted when closed.
    explicit RenameHistoryWindow(BatchRenameDialog* owner);

private:
    QPointer<BatchRenameDialog> owner_;
};

}  // namespace kelvora
