#pragma once
// Which entry of the file system a path names right now, links not followed.

#include <QString>

namespace kelvora {

// A text that stays the same while an entry is renamed or moved within its volume and
// differs between two entries that exist at the same time (device and inode; on Windows
// volume serial number and file index). Empty when nothing is at path or it cannot be read.
QString entry_identity(const QString& path);

}  // namespace kelvora
