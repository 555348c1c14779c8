#pragma once
// The file system's change notifications for the learned folders: which folders had
// entries created, deleted or renamed in them, or that changes were lost.

#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

namespace kelvora {

struct ChangeBatch {
    QSet<QString> folders;  // folders whose entries changed (as watched: the learned paths)
    bool lost = false;      // notifications were lost or a root went away: learn again

    bool empty() const { return folders.isEmpty() && !lost; }
};

class ChangeSource {
public:
    virtual ~ChangeSource() = default;
    // Blocks until notifications come (added to out; true), timeout_ms passes (false; -1
    // waits without limit) or wake() is called (true).
    virtual bool wait(int timeout_ms, ChangeBatch& out) = 0;
    // Ends a wait at once; safe from any thread.
    virtual void wake() = 0;
    // Follows the given folders (a root's subtree is followed whole where the system
    // does that); false when the watch limit was reached, leaving the rest unwatched.
    virtual bool watch(const QStringList& folders) = 0;
    // Stops following folders that are no longer learned.
    virtual void forget(const QStringList& folders) = 0;
};

// The notifications of this system for the given roots (inotify, one watch per folder, at
// most max_watches of them or the system's limit when -1; ReadDirectoryChangesW on each
// root's subtree on Windows); null where there are none.
std::unique_ptr<ChangeSource> make_change_source(const QStringList& roots, qint64 max_watches);

// The system's limit of watched folders per user; fallback when it can't be read.
qint64 system_watch_limit(qint64 fallback = 8192);

}  // namespace kelvora
