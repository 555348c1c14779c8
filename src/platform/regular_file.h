#pragma once
// Opening files that must be ordinary files: settings, caches and the language choice found
// by a fixed path, and the documents the readers analyse. Whatever sits at such a path is
// opened only when it is a regular file: a FIFO, a device or a folder must not block or
// flood the program. Paths are opened by the system's own name (fs_path.h), so a name with
// bytes that are no UTF-8 opens that very file and not its U+FFFD twin.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <optional>

namespace kelvora {

// Whether `path` names a regular file (a link to one counts), judged without opening it.
bool is_regular_file(const QString& path);

// The regular file at `path`, open for reading; nothing when it is missing, unreadable or
// anything but a regular file. Never blocks on a special file.
std::unique_ptr<QFile> open_regular_file(const QString& path);

// The whole content of the regular file at `path` when it holds at most `max_bytes` bytes;
// nothing when it is missing, unreadable, larger, or anything but a regular file (a link to
// a regular file is followed). Never blocks on a special file.
std::optional<QByteArray> read_regular_file(const QString& path, qint64 max_bytes);

}  // namespace kelvora
