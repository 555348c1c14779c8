#pragma once
// The organizer's move history: every move the journal keeps, of this window and of earlier
// ones, newest first and grouped by day, with moving chosen items back. Not modal; each
// opening is a window of its own over the organizer window, filled when it opens, after
// each of its own move-backs and while searching, closed with the organizer.

#include <QPointer>

#include "fileops/ui/journal_history.h"

namespace kelvora {

class AutoOrganizeApp;

class OrganizerHistoryWindow : public JournalHistoryWindow {
    Q_OBJECT
public:
    // Shown at once over the organizer's window; deleted when closed.
    explicit OrganizerHistoryWindow(AutoOrganizeApp* owner);

private:
    QPointer<AutoOrganizeApp> owner_;
};

}  // namespace kelvora
