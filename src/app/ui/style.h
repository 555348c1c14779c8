#pragma once
// The shared widget look and the window icon.

#include <QFont>
#include <QString>

class QWidget;

namespace kelvora {

// Fusion style plus the program's style sheet, applied application-wide, and the window's
// background set to PAGE_BG. Later widgets get the same look.
void apply_modern_style(QWidget* window);

// Sets "Kelvora_official.ico" as the default icon of every window (and of this one).
// Does nothing when the file is missing.
void apply_window_icon(QWidget* window);

// The platform font at a point size, optionally bold.
QFont ui_font(int pointSize, bool bold = false);

// The style sheet behind apply_modern_style (exposed for tests and windows that extend it).
QString modern_style_sheet();

}  // namespace kelvora
