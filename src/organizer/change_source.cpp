/*
 * Turns the operating system's folder notifications into ChangeBatch entries, through inotify on
 * Linux and overlapped directory reads on Windows. A caller registers folders with watch, then
 * calls wait, which sleeps until a notification or a wake arrives and translates raw records into
 * folder paths. When records are missing or a root disappears, the batch is marked lost. On Linux
 * two maps tie paths to watch descriptors; on Windows a list of open roots owns the pending reads.
 * Neither has a lock, so watch, forget and wait belong on one thread, and wake is the call meant
 * for others.
 */
#include "organizer/change_source.h"

#include <QFile>
#include <QHash>

#if defined(Q_OS_LINUX)
#include <cerrno>
#include <climits>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <QDir>
#include <algorithm>
#include <vector>
#include <windows.h>
#endif

namespace kelvora {

qint64 system_watch_limit(qint64 fallback) {
    QFile file(QStringLiteral("/proc/sys/fs/inotify/max_user_watches"));
    if (!file.open(QIODevice::ReadOnly)) return fallback;
    bool ok = false;
    const qint64 limit = file.readAll().trimmed().toLongLong(&ok);
    // Unparsable text, zero and negative values all end in the fallback, so with a positive
    // fallback the result is positive.
    return ok && limit > 0 ? limit : fallback;
}

namespace {

#if defined(Q_OS_LINUX)

// One inotify watch per folder; a wake-up descriptor ends a blocking poll.
class InotifySource final : public ChangeSource {
public:
    // Only a negative max_watches asks for the system limit. Zero is kept as it is, and then watch
    // refuses the first new folder.
    InotifySource(const QStringList& roots, qint64 max_watches)
        : roots_(roots.begin(), roots.end()), max_watches_(max_watches < 0 ? system_watch_limit() : max_watches) {
        // Non-blocking mode is what lets read_events read until the queue is empty without hanging
        // on the last read.
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }
    ~InotifySource() override {
        if (fd_ >= 0) close(fd_);
        if (wake_fd_ >= 0) close(wake_fd_);
    }
    // Either descriptor may have failed to open. make_change_source asks this before handing the
    // source out, and the destructor closes whichever one did open.
    bool usable() const { return fd_ >= 0 && wake_fd_ >= 0; }

    bool wait(int timeout_ms, ChangeBatch& out) override {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        // Zero is a timeout and a negative value an error or an interrupting signal; the caller
        // sees false for each.
        if (poll(fds, 2, timeout_ms) <= 0) return false;
        if (fds[1].revents & POLLIN) {
            quint64 count = 0;
            // Reading resets the eventfd counter to zero. Without it the descriptor would stay
            // readable and each later wait would return at once. Several wakes before this read
            // collapse into one.
            [[maybe_unused]] const ssize_t n = read(wake_fd_, &count, sizeof count);
        }
        if (fds[0].revents & POLLIN) read_events(out);
        return true;
    }

    void wake() override {
        const quint64 one = 1;
        // The counter keeps the wake until it is read, so a wake sent while nobody is waiting ends
        // the next wait.
        [[maybe_unused]] const ssize_t n = write(wake_fd_, &one, sizeof one);
    }

    bool watch(const QStringList& folders) override {
        // Only changes to a folder's entries and to the folder itself are asked for, not writes to
        // file contents. IN_ONLYDIR makes the call fail for a path that is not a directory.
        constexpr uint32_t mask =
            IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;
        for (const QString& folder : folders) {
            // Known folders are skipped before the limit is tested, so repeating a full list at
            // the limit still succeeds.
            if (wds_.contains(folder)) continue;
            if (qint64(wds_.size()) >= max_watches_) return false;
            const int wd = inotify_add_watch(fd_, QFile::encodeName(folder).constData(), mask);
            if (wd < 0) {
                // ENOSPC means the user's inotify watches are used up, perhaps partly by other
                // programs, so it can come before max_watches_ is reached. Further folders would
                // fail the same way.
                if (errno == ENOSPC) return false;
                continue;  // gone again, or unreadable: its parent's listing tells
            }
            wds_.insert(folder, wd);
            QStringList& paths = paths_[wd];  // a folder reached under two paths has one watch
            if (!paths.contains(folder)) paths << folder;
        }
        return true;
    }

    void forget(const QStringList& folders) override {
        for (const QString& folder : folders) {
            const auto found = wds_.constFind(folder);
            if (found == wds_.cend()) continue;
            // The descriptor is copied out first because erase invalidates the iterator.
            const int wd = *found;
            wds_.erase(found);
            QStringList& paths = paths_[wd];
            paths.removeAll(folder);
            // The kernel watch is removed only with its last path. If two paths share descriptor
            // 5, forgetting one leaves the other reporting.
            if (paths.isEmpty()) {
                paths_.remove(wd);
                inotify_rm_watch(fd_, wd);
            }
        }
    }

private:
    // Forgets every path of a descriptor in both maps. A second call for the same descriptor finds
    // no paths and does nothing, which matters because inotify_rm_watch itself queues an
    // IN_IGNORED event that leads here again.
    void drop(int wd) {
        for (const QString& path : paths_.take(wd)) wds_.remove(path);
    }

    void read_events(ChangeBatch& out) {
        // The records are read in place through a cast, so the buffer needs the alignment of
        // inotify_event.
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0) return;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Records vary in length: len counts the name with its padding. A 16-byte header
                // with a len of 16 moves the position by 32.
                at += ssize_t(sizeof(inotify_event) + event->len);
                take(*event, out);
            }
        }
    }

    void take(const inotify_event& event, ChangeBatch& out) {
        // An overflow event carries no valid watch descriptor, so it is handled before any path
        // lookup.
        if (event.mask & IN_Q_OVERFLOW) {
            out.lost = true;
            return;
        }
        // The kernel sends this once a watch is gone, whether by removal, deletion or unmount.
        // That is why the branch below calls drop only for a move, which leaves the watch alive.
        if (event.mask & IN_IGNORED) {
            drop(event.wd);
            return;
        }
        const QStringList paths = paths_.value(event.wd);
        if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
            for (const QString& path : paths)
                if (roots_.contains(path)) out.lost = true;
            // A moved folder's watch would go on reporting its old path; its new place is
            // watched when its new parent is listed.
            if (event.mask & IN_MOVE_SELF) {
                drop(event.wd);
                inotify_rm_watch(fd_, event.wd);
            }
            return;
        }
        // The folder is reported, not the entry's name, so many changes in one folder become one
        // item of the set. A folder known under two paths is reported under both.
        if (event.mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO))
            for (const QString& path : paths) out.folders.insert(path);
    }

    const QSet<QString> roots_;
    const qint64 max_watches_;
    int fd_ = -1;
    int wake_fd_ = -1;
    // wds_ and paths_ mirror each other: each path in wds_ is listed in paths_ under its
    // descriptor. Change them together.
    QHash<QString, int> wds_;
    QHash<int, QStringList> paths_;
};

#elif defined(Q_OS_WIN)

QString join_child(const QString& parent, const QString& relative) {
    return relative.isEmpty() ? parent : parent.endsWith(u'/') ? parent + relative : parent + u'/' + relative;
}

// One directory handle per root, read asynchronously with its whole subtree.
class DirectoryChangesSource final : public ChangeSource {
public:
    explicit DirectoryChangesSource(const QStringList& roots) : roots_(roots) {
        // The wake event is auto-reset: the wait that it ends also clears it, and a wake sent
        // between waits is kept for the next one.
        wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    }
    ~DirectoryChangesSource() override {
        for (const std::unique_ptr<Root>& root : open_) close_root(*root);
        if (wake_) CloseHandle(wake_);
    }

    bool wait(int timeout_ms, ChangeBatch& out) override {
        // The deadline is fixed once, so the slices below add up to the caller's timeout. With a
        // negative timeout it is not used.
        const ULONGLONG end = GetTickCount64() + ULONGLONG(std::max(timeout_ms, 0));
        for (;;) {
            DWORD slice = ROOT_CHECK_MS;
            if (timeout_ms >= 0) {
                const ULONGLONG now = GetTickCount64();
                // A timeout of 5000 is waited in slices of 2000, 2000 and 1000, with the roots
                // checked after each slice that passes quietly.
                slice = DWORD(std::min<ULONGLONG>(end > now ? end - now : 0, ROOT_CHECK_MS));
            }
            // Position 0 is the wake event and position i + 1 belongs to open_[i]; the index
            // arithmetic below relies on this. The list is rebuilt on each turn because roots can
            // be dropped.
            std::vector<HANDLE> handles{wake_};
            for (const std::unique_ptr<Root>& root : open_) handles.push_back(root->overlapped.hEvent);
            const DWORD r = WaitForMultipleObjects(DWORD(handles.size()), handles.data(), FALSE, slice);
            if (r == WAIT_FAILED) return false;
            if (r == WAIT_TIMEOUT) {
                if (drop_vanished_roots()) {
                    out.lost = true;
                    return true;
                }
                if (timeout_ms >= 0 && GetTickCount64() >= end) return false;
                continue;
            }
            const size_t index = size_t(r - WAIT_OBJECT_0);
            if (index == 0 || index >= handles.size()) return true;
            // If several events are signalled, the lowest index is served. The others are
            // manual-reset and stay signalled for the next wait.
            Root& root = *open_[index - 1];
            DWORD bytes = 0;
            if (!GetOverlappedResult(root.dir, &root.overlapped, &bytes, FALSE) || bytes == 0) {
                out.lost = true;  // the root went away, or the buffer overflowed
            } else {
                take(root, bytes, out);
            }
            // The next read reuses the same buffer, so it may start only after take has consumed
            // the records. Changes made between the two reads are held by the system for this
            // handle.
            if (!read_next(root)) {
                out.lost = true;
                close_root(root);
                open_.erase(open_.begin() + ptrdiff_t(index - 1));
            }
            return true;
        }
    }

    void wake() override { SetEvent(wake_); }

    bool watch(const QStringList& folders) override {
        for (const QString& folder : folders) {
            // Folders below a root need no handle of their own. A root dropped earlier is no
            // longer open, so passing it again reopens it.
            if (!roots_.contains(folder) || is_open(folder)) continue;
            auto owned = std::make_unique<Root>();  // pending reads keep its address
            Root& root = *owned;
            root.path = folder;
            // Backup semantics are required to open a directory at all, and sharing delete access
            // lets other programs rename or remove it while it is watched.
            root.dir = CreateFileW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(folder).utf16()),
                                   FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
            if (root.dir == INVALID_HANDLE_VALUE) continue;
            root.overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
            // 16 * 1024 DWORDs are 65536 bytes.
            root.buffer.resize(16 * 1024);
            if (!root.overlapped.hEvent || !read_next(root)) {
                close_root(root);
                continue;
            }
            open_.push_back(std::move(owned));
        }
        return true;
    }

    void forget(const QStringList&) override {}  // subtrees are followed whole

private:
    struct Root {
        QString path;
        HANDLE dir = INVALID_HANDLE_VALUE;
        OVERLAPPED overlapped{};
        std::vector<DWORD> buffer;  // DWORD-aligned, as the records must be
    };

    // A watched folder that is renamed or moved away keeps its handle, and Windows reports
    // nothing of it (the change is in its parent): its path is looked at every few seconds.
    static constexpr DWORD ROOT_CHECK_MS = 2000;

    bool drop_vanished_roots() {
        bool dropped = false;
        for (auto it = open_.begin(); it != open_.end();) {
            const DWORD attributes =
                GetFileAttributesW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators((*it)->path).utf16()));
            // A path that now names a plain file counts as vanished too, since it is no longer the
            // watched directory.
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                ++it;
                continue;
            }
            close_root(**it);
            it = open_.erase(it);
            dropped = true;
        }
        return dropped;
    }

    bool is_open(const QString& path) const {
        for (const std::unique_ptr<Root>& root : open_)
            if (root->path == path) return true;
        return false;
    }

    static bool read_next(Root& root) {
        // The event is manual-reset, so it must be cleared here or the finished read would look
        // like a new one.
        ResetEvent(root.overlapped.hEvent);
        return ReadDirectoryChangesW(root.dir, root.buffer.data(), DWORD(root.buffer.size() * sizeof(DWORD)), TRUE,
                                     FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME, nullptr,
                                     &root.overlapped, nullptr);
    }

    static void close_root(Root& root) {
        if (root.dir != INVALID_HANDLE_VALUE) {
            // Cancelling is only a request. The blocking GetOverlappedResult waits for the read to
            // end, because until then the system may still write to the buffer and the OVERLAPPED
            // that the caller is about to free.
            CancelIoEx(root.dir, &root.overlapped);
            DWORD ignored = 0;
            GetOverlappedResult(root.dir, &root.overlapped, &ignored, TRUE);
            CloseHandle(root.dir);
            root.dir = INVALID_HANDLE_VALUE;
        }
        if (root.overlapped.hEvent) CloseHandle(root.overlapped.hEvent);
        root.overlapped.hEvent = nullptr;
    }

    // Every record names an entry relative to the root; its folder is what changed.
    static void take(const Root& root, DWORD bytes, ChangeBatch& out) {
        const auto* base = reinterpret_cast<const char*>(root.buffer.data());
        for (DWORD at = 0; at < bytes;) {
            const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(base + at);
            // FileNameLength is in bytes and the name has no terminating zero, hence the division
            // by the character size.
            const QString relative =
                QString::fromWCharArray(info->FileName, qsizetype(info->FileNameLength / sizeof(WCHAR)))
                    .replace(u'\\', u'/');
            // "docs\a.txt" becomes "docs/a.txt" and yields the root's "docs". For "a.txt"
            // lastIndexOf gives -1, which is raised to 0, so the root itself is reported.
            out.folders.insert(join_child(root.path, relative.left(std::max<qsizetype>(0, relative.lastIndexOf(u'/')))));
            if (info->NextEntryOffset == 0) break;
            at += info->NextEntryOffset;
        }
    }

    const QStringList roots_;
    HANDLE wake_ = nullptr;
    std::vector<std::unique_ptr<Root>> open_;
};

#endif

}  // namespace

std::unique_ptr<ChangeSource> make_change_source(const QStringList& roots, qint64 max_watches) {
#if defined(Q_OS_LINUX)
    auto source = std::make_unique<InotifySource>(roots, max_watches);
    if (!source->usable()) return nullptr;
    return source;
#elif defined(Q_OS_WIN)
    Q_UNUSED(max_watches);
    return std::make_unique<DirectoryChangesSource>(roots);
#else
    Q_UNUSED(roots);
    Q_UNUSED(max_watches);
    return nullptr;
#endif
}

}  // namespace kelvora
