#pragma once
// Reading folders for the folder index walk: one listing per folder, entry types from the
// listing itself, and children reached through their open parent.

#include <QByteArray>
#include <QString>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora {

enum class EntryKind : quint8 { Folder, File, Other, Unknown };  // links are Other

// The entries of one folder, names kept as NUL-terminated UTF-8 in one buffer (no
// allocation per entry; a lister may read the system's records straight into it).
class Listing {
public:
    void clear() {
        used_ = 0;
        items_.clear();
    }
    void add(std::string_view name, EntryKind kind);
    // Room for n more bytes at the end of the buffer; commit(k) keeps the first k of them.
    char* reserve(size_t n);
    void commit(size_t n) { used_ += n; }
    // Adds a name that already sits NUL-terminated in the buffer.
    void add_in_place(const char* name, size_t size, EntryKind kind) {
        items_.push_back({quint32(name - buffer_.get()), quint32(size), kind});
    }

    size_t size() const { return items_.size(); }
    EntryKind kind(size_t i) const { return items_[i].kind; }
    // NUL-terminated.
    std::string_view name_utf8(size_t i) const { return {buffer_.get() + items_[i].offset, items_[i].size}; }
    QString name(size_t i) const;

private:
    struct Item {
        quint32 offset;
        quint32 size;
        EntryKind kind;
    };
    std::unique_ptr<char[]> buffer_;
    size_t capacity_ = 0;
    size_t used_ = 0;
    std::vector<Item> items_;
};

struct FolderStat {
    double mtime = 0;  // seconds since the epoch (fractional); 0 when unreadable
    // The real location: device and inode where the system gives them (has_node), else
    // the canonical path; neither when unknown.
    bool has_node = false;
    quint64 device = 0;
    quint64 inode = 0;
    QString canonical;
};

// An open folder.
class FolderHandle {
public:
    virtual ~FolderHandle() = default;
    // Its entries except "." and "..", in the file system's order, types read without
    // following links. Returns false (and leaves out empty) when listing fails.
    virtual bool list(Listing& out) = 0;
    // Status of one of its entries, not following links.
    virtual FolderStat stat_entry(std::string_view name) = 0;
    // Opens one of its entries as a folder, not following links; null on failure.
    virtual std::unique_ptr<FolderHandle> open_entry(std::string_view name, FolderStat* status) = 0;
};

class FolderLister {
public:
    virtual ~FolderLister() = default;
    // Opens a folder by path, following links; null when it is no folder or unreadable.
    virtual std::unique_ptr<FolderHandle> open(const QString& path, FolderStat* status) = 0;
};

// The fastest lister of this platform (directory descriptors, d_type, device and inode
// on Unix).
std::unique_ptr<FolderLister> make_native_lister();
// Qt's directory iterator and canonical paths; the native lister on Windows.
std::unique_ptr<FolderLister> make_portable_lister();

}  // namespace kelvora
