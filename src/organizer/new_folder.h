#pragma once
// Making a folder by hand where the user wants to put things.

#include <QString>

namespace kelvora {

struct NewFolderResult {
    QString path;   // the folder made (empty when refused or failed)
    QString error;  // why not
    bool ok() const { return !path.isEmpty(); }
};

// Makes the folder `name` (blanks at either end dropped) inside parent. Refuses, with the
// reason, a name Windows would refuse (the user's files travel to Windows whatever the
// platform) and a name that an entry of parent already has: an existing entry is never
// replaced nor taken over, also when it appears only just before the folder is made.
NewFolderResult make_new_folder(const QString& parent, const QString& name);

}  // namespace kelvora
