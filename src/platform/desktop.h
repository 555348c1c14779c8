#pragma once
// The desktop around the program: where its files and the user's Desktop are, and opening
// a folder in the system file manager.

#include <QString>

namespace kelvora {

// Full path of a file that ships with the program: beside the executable, then in its
// "_internal" folder; otherwise the path in the source tree, whether or not it exists.
QString _resource_path(const QString& name);

// Opens an existing folder in the system file manager; anything else is silently ignored.
void open_in_explorer(const QString& path);
// The same, telling why when the folder is missing or the file manager cannot be started.
bool open_folder(const QString& path, QString* error);

// The user's home folder. On Windows that is %USERPROFILE% when it is set, as the shell's
// own "%USERPROFILE%\..." folders resolve, and the profile folder of the signed-in user
// otherwise; elsewhere $HOME, else the account's home.
QString home_folder();

// The user's desktop folder: the shell folder on Windows when it is an existing
// directory, otherwise "Desktop" under the home folder (whether or not it exists).
QString detect_desktop();
// The step after reading the registry: the shell folder value (backslashes, %NAME%
// references) expanded, if that gives an existing folder by its full path; otherwise
// "Desktop" under the home folder.
QString desktop_from_shell_value(const QString& value);

// The user's Pictures, Videos and Music folders that exist: the shell's known folders on
// Windows, the XDG user folders (user-dirs.dirs) elsewhere. A folder that is the home
// folder itself (where XDG points unused ones) is left out.
QStringList media_folders();

// Expands %NAME% references with the process environment (unknown names stay as written).
QString expand_env_refs(const QString& text);

}  // namespace kelvora
