#pragma once
// The shared look: the palette, the platform font and the number format every window uses.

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

// "1234567" -> "1,234,567".
QString with_thousands(qint64 n);

}  // namespace kelvora
