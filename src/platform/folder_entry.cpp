/*
 * Walks one folder with std::filesystem and returns its entries as name, full path and folder
 * flag, filtered and in code-point order. list_rename_entries only supplies the fixed exclusion
 * list; list_folder_entries does the walk and passes the result to sort_entries, which compares
 * with code_point_less. An error during the walk discards the entries gathered so far, so a caller
 * gets a complete listing or none.
 */
#include "platform/folder_entry.h"

#include <QDir>
#include <algorithm>
#include <filesystem>

#include "platform/fs_path.h"

namespace kelvora {

QStringView name_extension(QStringView name) {
    qsizetype dot = name.size() - 1;
    while (dot >= 0 && name[dot] != u'.') --dot;
    // No dot (-1) and a sole leading dot (0) both end here. The loop below wants some other
    // character before the last dot: "..a" gives nothing, "..a.b" gives ".b".
    if (dot <= 0) return {};
    for (qsizetype i = 0; i < dot; ++i) {
        if (name[i] != u'.') return name.sliced(dot);
    }
    return {};
}

const QStringList& EXCLUDE_ITEMS() {
    static const QStringList items = {
        "바탕화면_자동정리.bat",
        "바탕화면_자동정리_TAV_v1.exe",
        "auto_rename_TAV_v1.exe",
        "auto_rename_TAV_v2.exe",
        "auto_rename_TAV_v3.exe",
        "auto_rename_TAV_v4.exe",
        "auto_rename_TAV_v5.exe",
        "auto_rename_TAV_v1.py",
        "auto_rename_TAV_v2.py",
        "auto_rename_TAV_v3.py",
        "auto_rename_TAV_v4.py",
        "auto_rename_TAV_v5.py",
        "바탕화면_자동정리.py",
        "바탕화면_자동정리_v2.py",
        "바탕화면_자동정리_v3.py",
        "바탕화면_자동정리_v4.py",
        "codes",
        "__pycache__",
    };
    return items;
}

std::optional<FolderEntries> list_rename_entries(const QString& folder, const QString& ownExecutable,
                                                 QString* error) {
    return list_folder_entries(folder, EXCLUDE_ITEMS(), ownExecutable, error);
}

std::optional<FolderEntries> list_folder_entries(const QString& folder, const QStringList& excluded,
                                                 const QString& ownExecutable, QString* error) {
    std::error_code ec;
    std::filesystem::directory_iterator it(to_fs_path(folder), ec);
    FolderEntries entries;
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const QString name = from_fs_path(it->path().filename());
        if (name.startsWith('.') || excluded.contains(name) ||
            (!ownExecutable.isEmpty() && name == ownExecutable))
            continue;
        // A separate error code, so that an entry whose type cannot be read does not end the walk.
        std::error_code typeError;
        const bool isDir = it->is_directory(typeError);
        entries.append({name, QDir(folder).filePath(name), isDir && !typeError});
    }
    if (ec) {
        if (error) *error = QString::fromLocal8Bit(ec.message().c_str()) + QStringLiteral(": '%1'").arg(folder);
        return std::nullopt;
    }
    sort_entries(entries);
    return entries;
}

bool code_point_less(const QString& a, const QString& b) {
    // Moving surrogates above U+E000..U+FFFF makes UTF-16 order equal code-point order.
    auto key = [](char16_t c) { return c >= 0xE000 ? c - 0x800 : c >= 0xD800 ? c + 0x2000 : int(c); };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a.at(i).unicode(), y = b.at(i).unicode();
        // The first differing unit decides. U+FF21 maps to 0xF721 and a high surrogate 0xD83D to
        // 0xF83D, so the character beyond U+FFFF sorts last.
        if (x != y) return key(x) < key(y);
    }
    return a.size() < b.size();
}

void sort_entries(FolderEntries& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const FolderEntry& a, const FolderEntry& b) { return code_point_less(a.name, b.name); });
}

}  // namespace kelvora
