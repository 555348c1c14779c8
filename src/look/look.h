#pragma once
// The shared look (platform font, palette) and the small platform helpers every window uses.

#include <QString>

namespace kelvora {

// Palette.
inline constexpr const char* PAGE_BG = "#f4f6fa";
inline constexpr const char* CARD_BG = "#ffffff";
inline constexpr const char* ACCENT = "#1565C0";
inline constexpr const char* INK = "#233043";
inline constexpr const char* BORDER = "#d6dce6";
inline constexpr const char* HEAD_BG = "#eef2f8";
// Secondary colours that recur across windows.
inline constexpr const char* ACCENT_PRESSED = "#0D47A1";
inline constexpr const char* LINK = "#0066cc";
inline constexpr const char* MUTED = "#5a6779";
inline constexpr const char* BAND_SUBTITLE = "#dce8ff";
inline constexpr const char* NEUTRAL_BUTTON = "#e8ecf3";
inline constexpr const char* HEADING_INK = "#42526e";
inline constexpr const char* HEADING_HOVER = "#dfe7f3";
inline constexpr const char* DISABLED_INK = "#a3acb9";  // text of disabled controls

// The platform font family, chosen once.
QString get_default_font();
inline QString get_font() { return get_default_font(); }
extern const QString FONT;

// Full path of a file that ships with the program: beside the executable, then in its
// "_internal" folder; otherwise the path in the source tree, whether or not it exists.
QString _resource_path(const QString& name);

// Opens an existing folder in the system file manager; anything else is silently ignored.
void open_in_explorer(const QString& path);
// The same, telling why when the folder is missing or the file manager cannot be started.
bool open_folder(const QString& path, QString* error);

// The user's desktop folder: the shell folder on Windows when it is an existing
// directory, otherwise "Desktop" under the home folder (whether or not it exists).
QString detect_desktop();
// The step after reading the registry: the shell folder value (backslashes, %NAME%
// references) expanded, if that gives an existing folder by its full path; otherwise
// "Desktop" under the home folder.
QString desktop_from_shell_value(const QString& value);

// Expands %NAME% references with the process environment (unknown names stay as written).
QString expand_env_refs(const QString& text);

}  // namespace kelvora
