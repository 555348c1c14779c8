/*
 * Reads one folder at a time into a reusable listing and hands out open folders through which
 * entries can be checked or opened. One implementation works with paths through Qt, the other with
 * Unix directory descriptors. A lister opens a starting path and follows links there; below it,
 * entries are reached by name through the handle of their parent, and links are refused. On Linux
 * the system's records are read straight into the listing's buffer, so items keep offsets, which
 * stay right when the buffer moves.
 */
#include "organizer/folder_listing.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvora {

// Grows to at least double, so many small additions stay cheap: with 100 bytes used of 128, asking
// for 40 gives 256. Pointers from an earlier call are stale once the buffer has moved.
char* Listing::reserve(size_t n) {
    if (used_ + n > capacity_) {
        const size_t capacity = std::max(used_ + n, capacity_ * 2);
        std::unique_ptr<char[]> grown(new char[capacity]);
        if (used_) std::memcpy(grown.get(), buffer_.get(), used_);
        buffer_ = std::move(grown);
        capacity_ = capacity;
    }
    return buffer_.get() + used_;
}

void Listing::add(std::string_view name, EntryKind kind) {
    // name must not view this listing's own buffer, because growing frees the old buffer before
    // the copy below.
    char* at = reserve(name.size() + 1);
    std::memcpy(at, name.data(), name.size());
    at[name.size()] = '\0';  // so that a name can go to the system as it is
    commit(name.size() + 1);
    add_in_place(at, name.size(), kind);
}

QString Listing::name(size_t i) const {
    const std::string_view n = name_utf8(i);
    return QString::fromUtf8(n.data(), qsizetype(n.size()));
}

namespace {

QString join(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// Qt only: paths, QDirIterator and canonical paths as identities.
class QtFolder final : public FolderHandle {
public:
    explicit QtFolder(QString path) : path_(std::move(path)) {}

    // An invalid modification time leaves mtime at 0. has_node stays false, so the canonical path
    // is what identifies the folder.
    static FolderStat status_of(const QFileInfo& info) {
        FolderStat st;
        const QDateTime modified = info.lastModified();
        if (modified.isValid()) st.mtime = double(modified.toMSecsSinceEpoch()) / 1000.0;
        st.canonical = info.canonicalFilePath();
        return st;
    }

    bool list(Listing& out) override {
        out.clear();
        // An iterator over a missing folder just yields nothing, so this check is what tells a
        // vanished folder from an empty one.
        if (!QFileInfo(path_).isDir()) return false;
        QDirIterator it(path_, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            EntryKind kind = EntryKind::Other;
            // isDir and isFile follow links, so links have to be sorted out first; they stay
            // Other.
            if (!info.isSymbolicLink()) {
                if (info.isDir()) kind = EntryKind::Folder;
                else if (info.isFile()) kind = EntryKind::File;
            }
            out.add(it.fileName().toStdString(), kind);
        }
        return true;
    }

    FolderStat stat_entry(std::string_view name) override {
        const QFileInfo info(child(name));
        return info.isSymbolicLink() ? FolderStat{} : status_of(info);
    }

    std::unique_ptr<FolderHandle> open_entry(std::string_view name, FolderStat* status) override {
        const QString path = child(name);
        const QFileInfo info(path);
        if (info.isSymbolicLink() || !info.isDir()) return nullptr;
        *status = status_of(info);
        return std::make_unique<QtFolder>(path);
    }

private:
    QString child(std::string_view name) const {
        return join(path_, QString::fromUtf8(name.data(), qsizetype(name.size())));
    }

    QString path_;
};

class QtLister final : public FolderLister {
public:
    std::unique_ptr<FolderHandle> open(const QString& path, FolderStat* status) override {
        const QFileInfo info(path);
        if (!info.isDir()) return nullptr;
        *status = QtFolder::status_of(info);
        return std::make_unique<QtFolder>(path);
    }
};

#ifndef Q_OS_WIN
FolderStat status_of(const struct stat& sb) {
    FolderStat st;
#ifdef Q_OS_DARWIN
    const timespec& modified = sb.st_mtimespec;
#else
    const timespec& modified = sb.st_mtim;
#endif
    st.mtime = double(modified.tv_sec) + double(modified.tv_nsec) * 1e-9;
    st.has_node = true;
    st.device = quint64(sb.st_dev);
    st.inode = quint64(sb.st_ino);
    return st;
}

// Works relative to the folder's own descriptor, so no path is looked up twice.
class PosixFolder final : public FolderHandle {
public:
    explicit PosixFolder(int fd) : fd_(fd) {}
    ~PosixFolder() override {
        if (dir_) ::closedir(dir_);  // closes fd_ too
        else ::close(fd_);
    }
    PosixFolder(const PosixFolder&) = delete;
    PosixFolder& operator=(const PosixFolder&) = delete;

    // Opens and reads the status of a folder; -1 when it is not one or unreadable.
    static int open_at(int parent, const char* name, int extra_flags, FolderStat* status) {
        // O_DIRECTORY makes the open itself fail on anything but a folder, and O_CLOEXEC keeps the
        // descriptor out of started programs. extra_flags is O_NOFOLLOW for entries and 0 for
        // starting paths.
        const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | extra_flags);
        if (fd < 0) return -1;
        struct stat sb;
        if (::fstat(fd, &sb) != 0 || !S_ISDIR(sb.st_mode)) {
            ::close(fd);
            return -1;
        }
        *status = status_of(sb);
        return fd;
    }

    bool list(Listing& out) override {
        out.clear();
#ifdef Q_OS_LINUX
        const bool ok = list_getdents(out);
#else
        const bool ok = list_readdir(out);
#endif
        // A listing that failed halfway is dropped whole, so that part of the entries is not taken
        // for all of them.
        if (!ok) out.clear();
        return ok;
    }

    // The system reads name as a C string, so a NUL has to follow the view, as it does for names
    // from a Listing. The same holds for open_entry.
    FolderStat stat_entry(std::string_view name) override {
        struct stat sb;
        if (::fstatat(fd_, name.data(), &sb, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(sb.st_mode)) return {};
        return status_of(sb);
    }

    std::unique_ptr<FolderHandle> open_entry(std::string_view name, FolderStat* status) override {
        const int fd = open_at(fd_, name.data(), O_NOFOLLOW, status);
        return fd < 0 ? nullptr : std::make_unique<PosixFolder>(fd);
    }

private:
    // Linux: straight from the directory descriptor, without the checks fdopendir makes.
    bool list_getdents(Listing& out) {
#ifdef Q_OS_LINUX
        // After a listing the descriptor stands at the end of the folder, so a repeated call has
        // to go back to the start.
        if (listed_ && ::lseek(fd_, 0, SEEK_SET) != 0) return false;
        listed_ = true;
        // The records land in the listing's own buffer and their names stay there.
        constexpr size_t CHUNK = 32 * 1024;
        for (;;) {
            // Asks for a full chunk plus the bytes that may be skipped to align the first record:
            // with an alignment of 8, an address 3 past a multiple of 8 skips 5. The pointer is
            // fetched anew in each round because reserve may move the buffer.
            char* chunk = out.reserve(CHUNK + alignof(dirent64));
            char* records = chunk + (alignof(dirent64) - reinterpret_cast<quintptr>(chunk) % alignof(dirent64)) % alignof(dirent64);
            const ssize_t n = ::getdents64(fd_, records, CHUNK);
            // Zero marks the end of the folder, a negative result an error.
            if (n <= 0) return n == 0;
            // Commits the skipped bytes too, so that the next chunk starts behind the last record.
            // Nothing in the loop below reserves, so the records stay put while they are read.
            out.commit(size_t(records - chunk) + size_t(n));
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const dirent64*>(records + at);
                // Records differ in length, and the step has to come before the continue below, or
                // "." would be read forever.
                at += e->d_reclen;
                const char* name = e->d_name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
                out.add_in_place(name, std::strlen(name), kind_of(name, e->d_type));
            }
        }
#else
        Q_UNUSED(out);
        return false;
#endif
    }

    bool list_readdir(Listing& out) {
        if (dir_) ::rewinddir(dir_);
        else if (!(dir_ = ::fdopendir(fd_))) return false;
        errno = 0;
        while (const dirent* e = ::readdir(dir_)) add_entry(out, e->d_name, e->d_type);
        return errno == 0;
    }

    void add_entry(Listing& out, const char* name, unsigned char type) const {
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) return;
        out.add(name, kind_of(name, type));
    }

    EntryKind kind_of(const char* name, unsigned char type) const {
        switch (type) {
        case DT_DIR: return EntryKind::Folder;
        case DT_REG: return EntryKind::File;
        case DT_UNKNOWN: break;
        default: return EntryKind::Other;
        }
        // Some file systems leave the type out of the listing.
        struct stat sb;
        // An entry whose type cannot be found out stays Unknown, which the walk takes for neither
        // a folder nor a file.
        if (::fstatat(fd_, name, &sb, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::Unknown;
        if (S_ISDIR(sb.st_mode)) return EntryKind::Folder;
        if (S_ISREG(sb.st_mode)) return EntryKind::File;
        return EntryKind::Other;
    }

    int fd_;
    DIR* dir_ = nullptr;
    bool listed_ = false;
};

class PosixLister final : public FolderLister {
public:
    std::unique_ptr<FolderHandle> open(const QString& path, FolderStat* status) override {
        // The encoded name is a temporary that lives until the end of this statement, long enough
        // for the call.
        const int fd = PosixFolder::open_at(AT_FDCWD, QFile::encodeName(path).constData(), 0, status);
        return fd < 0 ? nullptr : std::make_unique<PosixFolder>(fd);
    }
};
#endif

}  // namespace

std::unique_ptr<FolderLister> make_portable_lister() { return std::make_unique<QtLister>(); }

std::unique_ptr<FolderLister> make_native_lister() {
#ifdef Q_OS_WIN
    return make_portable_lister();
#else
    return std::make_unique<PosixLister>();
#endif
}

}  // namespace kelvora
