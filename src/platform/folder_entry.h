#pragma once
// One item of a listed folder.

#include <QList>
#include <QString>

namespace kelvora {

struct FolderEntry {
    QString name;
    QString path;        // full path
    bool is_dir = false; // false also when the test failed
};

using FolderEntries = QList<FolderEntry>;

// Plain code-point order of two texts (QString's own operator< compares UTF-16 units,
// which puts characters beyond U+FFFF before U+E000..U+FFFF).
bool code_point_less(const QString& a, const QString& b);
// Sorts entries by name in code-point order.
void sort_entries(FolderEntries& entries);

}  // namespace kelvora
