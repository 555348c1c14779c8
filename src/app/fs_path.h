#pragma once
// Conversions between Qt paths and std::filesystem paths that keep every character.

#include <QString>
#include <filesystem>

namespace kelvora {

inline std::filesystem::path to_fs_path(const QString& path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(path.toStdString());
#endif
}

inline QString from_fs_path(const std::filesystem::path& path) {
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.wstring());
#else
    return QString::fromStdString(path.string());
#endif
}

}  // namespace kelvora
