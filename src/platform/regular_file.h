#pragma once
// Reading a file the program finds by a fixed path (settings, caches, the language choice).
// Whatever sits at such a path is read only when it is an ordinary file of bounded size: a
// FIFO, a device or a folder put there must not block or flood the program.

#include <QByteArray>
#include <QString>

#include <optional>

namespace kelvora {

// The whole content of the regular file at `path` when it holds at most `max_bytes` bytes;
// nothing when it is missing, unreadable, larger, or anything but a regular file (a link to
// a regular file is followed). Never blocks on a special file.
std::optional<QByteArray> read_regular_file(const QString& path, qint64 max_bytes);

}  // namespace kelvora
