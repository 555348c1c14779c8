#pragma once
// Whether a path names an existing folder: the question every ranking step asks the file
// system, passed in so that rankings can be computed over folders that exist only in a test.

#include <QString>
#include <functional>

namespace kelvora {

using FolderCheck = std::function<bool(const QString& path)>;

// True when path is an existing folder (links followed); false for anything else,
// including an empty path or an unreadable one.
bool is_existing_folder(const QString& path);

// check itself, or is_existing_folder when check is empty.
inline const FolderCheck& folder_check_or_default(const FolderCheck& check) {
    static const FolderCheck fallback = is_existing_folder;
    return check ? check : fallback;
}

}  // namespace kelvora
