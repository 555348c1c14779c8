/*
 * Answers whether a path names a folder, rejecting an empty path outright.
 */
#include "organizer/folder_check.h"

#include <QFileInfo>

namespace kelvora {

bool is_existing_folder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

}  // namespace kelvora
