#pragma once
// One item of a listed folder, and listing a folder.

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace kelvora {

struct FolderEntry {
    QString name;
    QString path;        // full path
    bool is_dir = false; // false also when the test failed
};

using FolderEntries = QList<FolderEntry>;

// The extension of a file name with its dot ("a.b.c" -> ".c"); empty when the name has
// none, or when only dots precede its last dot (".bashrc", "...").
QStringView name_extension(QStringView name);

// Plain code-point order of two texts (QString's own operator< compares UTF-16 units,
// which puts characters beyond U+FFFF before U+E000..U+FFFF).
bool code_point_less(const QString& a, const QString& b);
// Sorts entries by name in code-point order.
void sort_entries(FolderEntries& entries);

// Names the rename tool never lists (compared with letter case).
const QStringList& EXCLUDE_ITEMS();

// Lists a folder sorted by code point, without dot-names, the excluded names and
// ownExecutable. On failure returns nothing and sets *error to the system's reason.
std::optional<FolderEntries> list_folder_entries(const QString& folder, const QStringList& excluded,
                                                 const QString& ownExecutable, QString* error = nullptr);
// The same for renaming: without EXCLUDE_ITEMS.
std::optional<FolderEntries> list_rename_entries(const QString& folder, const QString& ownExecutable,
                                                 QString* error = nullptr);

}  // namespace kelvora
