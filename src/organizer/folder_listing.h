#pragma once
// One listing per folder, with entry types, for the folder index walk.

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

namespace kelvora {

enum class EntryKind : quint8 { Folder, File, Other, Unknown };  // links are Other

struct ListedEntry {
    QString name;
    EntryKind kind = EntryKind::Unknown;
};

struct FolderStat {
    bool is_folder = false;
    double mtime = 0;     // seconds since the epoch (fractional); 0 when unreadable
    QByteArray location;  // identity of the real location; empty when unknown
};

class FolderLister {
public:
    virtual ~FolderLister() = default;
    // The entries of a folder except "." and "..", in the file system's order, types read
    // without following links. Returns false (and clears out) when listing fails.
    virtual bool list(const QString& folder, std::vector<ListedEntry>& out) = 0;
    // The entry itself when follow_links is false, else what it points to.
    virtual FolderStat stat(const QString& path, bool follow_links) = 0;
};

// The fastest lister of this platform (readdir with d_type, device and inode on Unix).
std::unique_ptr<FolderLister> make_native_lister();
// Qt's directory iterator and canonical paths; the native lister on Windows.
std::unique_ptr<FolderLister> make_portable_lister();

}  // namespace kelvora
