/*
 * Creates one folder after checking the parent, the trimmed name and whether the path is taken;
 * the first check that fails returns its reason with an empty path.
 */
#include "organizer/new_folder.h"

#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "fileops/safe_rename.h"
#include "naming/name_rules.h"
#include "platform/fs_path.h"

namespace kelvora {

NewFolderResult make_new_folder(const QString& parent, const QString& name) {
    const QString wanted = name.trimmed();
    if (!QFileInfo(parent).isDir()) return {{}, QStringLiteral("대상 폴더를 찾을 수 없음")};
    const QString problem = name_problem(wanted, parent, {true, NameRules::native().fold_case});
    if (!problem.isEmpty()) return {{}, problem};
    const QString path = QDir(parent).filePath(wanted);
    if (entry_exists(path)) return {{}, QStringLiteral("같은 이름이 이미 존재")};
    std::error_code ec;
    // create_directory makes nothing over an existing entry: it says "exists" instead.
    if (!std::filesystem::create_directory(to_fs_path(path), ec)) {
        // A false return without an error code means a directory is already there, as when one
        // appears after the check above; both cases are reported as a taken name.
        if (!ec || ec == std::errc::file_exists) return {{}, QStringLiteral("같은 이름이 이미 존재")};
        return {{}, error_text(ec)};
    }
    return {path, {}};
}

}  // namespace kelvora
