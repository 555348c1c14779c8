#pragma once
// ZIP packages (OOXML, HWPX) and OLE2 compound files (HWP) seen the same way: a tree of
// named byte streams. Reads are bounded, so a hostile file cannot exhaust memory.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace kelvora {

// Why a reading step gave nothing; readers keep it while they decide what to try next.
enum class ReadFailure {
    none,
    cannot_open,    // missing, unreadable
    not_container,  // not the format the reader expects
    missing,        // a required part or stream is absent
    too_large,      // above the reader's size bounds
    corrupt,        // damaged structure or undecodable data
    encrypted,      // needs a password
    no_pages,       // an empty document
    no_text,        // opened fine, but holds no usable text
    timed_out,      // the work ran past its deadline and was stopped
};

// The most a single ZIP member or compound-file stream is read to.
inline constexpr qint64 MAX_STREAM_BYTES = 8 * 1024 * 1024;

class StreamContainer {
public:
    virtual ~StreamContainer() = default;
    // Every stream, as '/'-separated paths ("word/document.xml", "BodyText/Section0").
    virtual QStringList names() const = 0;
    virtual bool contains(const QString& name) const = 0;
    // The whole stream when it has at most `max_bytes` bytes. A longer stream gives
    // nothing (failure too_large), or with `allow_prefix` its first `max_bytes` bytes.
    virtual std::optional<QByteArray> read(const QString& name, qint64 max_bytes = MAX_STREAM_BYTES,
                                           bool allow_prefix = false,
                                           ReadFailure* failure = nullptr) const = 0;
};

// A ZIP archive; nothing when the file is not one (failure set when given).
std::unique_ptr<StreamContainer> open_zip_container(const QString& path, ReadFailure* failure = nullptr);

// An OLE2 compound file; nothing when the file is not one.
std::unique_ptr<StreamContainer> open_ole_container(const QString& path, ReadFailure* failure = nullptr);

// The first `max_bytes` bytes of a file (fewer when it is shorter); nothing when it cannot
// be read or is not a regular file.
std::optional<QByteArray> read_file_head(const QString& path, qint64 max_bytes);

// The name under which a document library opens `path`: the system's own bytes, those of a
// name that is no valid UTF-8 included (UTF-8 on Windows, where these libraries take UTF-8
// names). Empty, which no library opens, when `path` is not a regular file: a FIFO or a
// device given a document's extension must not block its reader.
QByteArray document_file_name(const QString& path);

}  // namespace kelvora
