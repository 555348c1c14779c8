#pragma once
// The shared widget look and the window icon.

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace kelvora {

// Fusion style plus the program's style sheet, applied application-wide, and the window's
// background set to PAGE_BG. Later widgets get the same look.
void apply_modern_style(QWidget* window);

// Sets "Kelvora_official.ico" as the default icon of every window (and of this one).
// Does nothing when the file is missing. The sizes the file stores as PNG are read with
// Qt's own PNG reader, named: left to the ICO plugin or to a guess, they would load every
// image-format plugin at start-up.
void apply_window_icon(QWidget* window);
// The PNG images inside an ICO file's bytes, in the file's order; none for other data.
QList<QByteArray> ico_png_images(const QByteArray& ico);

// The platform font at a point size, optionally bold.
QFont ui_font(int pointSize, bool bold = false);

// PAGE_BG as the window's background, also under the shared style sheet.
void paint_page(QWidget* window);

// The width of `chars` digit-wide characters in the font.
int char_width(const QFont& font, int chars);

// Gives a label its font, text colour and background (transparent by default).
QLabel* style_label(QLabel* label, const QFont& font, const QString& colour,
                    const QString& background = QStringLiteral("transparent"));
// A translated caption in the given font and colour (none: the shared ink).
QLabel* styled_label(const QString& text, const QFont& font, const char* colour = nullptr);

// Marks a push button drawn in white on ACCENT, so that its focus mark is drawn in white.
void set_accent_button(QPushButton* button);

// The style sheet behind apply_modern_style (exposed for tests and windows that extend it).
// Besides the palette it gives disabled controls grey text and draws a dotted focus mark
// on buttons and links.
QString modern_style_sheet();

}  // namespace kelvora
