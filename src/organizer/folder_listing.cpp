#include "organizer/folder_listing.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace kelvora {

namespace {

class PortableLister final : public FolderLister {
public:
    bool list(const QString& folder, std::vector<ListedEntry>& out) override {
        out.clear();
        if (!QFileInfo(folder).isDir()) return false;
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            EntryKind kind = EntryKind::Other;
            if (!info.isSymbolicLink()) {
                if (info.isDir()) kind = EntryKind::Folder;
                else if (info.isFile()) kind = EntryKind::File;
            }
            out.push_back({it.fileName(), kind});
        }
        return true;
    }

    FolderStat stat(const QString& path, bool follow_links) override {
        QFileInfo info(path);
        FolderStat st;
        if (!follow_links && info.isSymbolicLink()) return st;
        st.is_folder = info.isDir();
        const QDateTime modified = info.lastModified();
        if (modified.isValid()) st.mtime = double(modified.toMSecsSinceEpoch()) / 1000.0;
        st.location = info.canonicalFilePath().toUtf8();
        return st;
    }
};

#ifndef Q_OS_WIN
class PosixLister final : public FolderLister {
public:
    bool list(const QString& folder, std::vector<ListedEntry>& out) override {
        out.clear();
        DIR* dir = ::opendir(QFile::encodeName(folder).constData());
        if (!dir) return false;
        errno = 0;
        while (const dirent* e = ::readdir(dir)) {
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            out.push_back({QFile::decodeName(name), kind_of(dir, e)});
        }
        const bool ok = errno == 0;
        ::closedir(dir);
        if (!ok) out.clear();
        return ok;
    }

    FolderStat stat(const QString& path, bool follow_links) override {
        struct stat sb;
        const QByteArray native = QFile::encodeName(path);
        FolderStat st;
        if ((follow_links ? ::stat(native.constData(), &sb) : ::lstat(native.constData(), &sb)) != 0) return st;
        st.is_folder = S_ISDIR(sb.st_mode);
        st.mtime = double(sb.st_mtim.tv_sec) + double(sb.st_mtim.tv_nsec) * 1e-9;
        st.location.resize(sizeof(sb.st_dev) + sizeof(sb.st_ino));
        memcpy(st.location.data(), &sb.st_dev, sizeof(sb.st_dev));
        memcpy(st.location.data() + sizeof(sb.st_dev), &sb.st_ino, sizeof(sb.st_ino));
        return st;
    }

private:
    static EntryKind kind_of(DIR* dir, const dirent* e) {
        switch (e->d_type) {
        case DT_DIR: return EntryKind::Folder;
        case DT_REG: return EntryKind::File;
        case DT_UNKNOWN: break;
        default: return EntryKind::Other;
        }
        // Some file systems leave the type out of the listing.
        struct stat sb;
        if (::fstatat(::dirfd(dir), e->d_name, &sb, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::Unknown;
        if (S_ISDIR(sb.st_mode)) return EntryKind::Folder;
        if (S_ISREG(sb.st_mode)) return EntryKind::File;
        return EntryKind::Other;
    }
};
#endif

}  // namespace

std::unique_ptr<FolderLister> make_portable_lister() { return std::make_unique<PortableLister>(); }

std::unique_ptr<FolderLister> make_native_lister() {
#ifdef Q_OS_WIN
    return make_portable_lister();
#else
    return std::make_unique<PosixLister>();
#endif
}

}  // namespace kelvora
