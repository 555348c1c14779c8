/*
 * Builds the shared look from the palette and font constants and applies it in layers: the Fusion
 * style, an application font, then one application-wide style sheet. Single widgets depart from it
 * with their own font or a short sheet of their own, and the dynamic properties "page" and
 * "accent" tie a widget to rules in the shared sheet. The window icon is read separately: PNG
 * images are cut straight out of the ICO data, and Qt's ICO reader takes over when that yields
 * nothing.
 */
#include "look/ui/style.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QBuffer>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QtEndian>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStyleFactory>
#include <QWidget>

#include "i18n/ui/text_hooks.h"
#include "look/look.h"
#include "platform/desktop.h"

namespace kelvora {

QFont ui_font(int pointSize, bool bold) {
    QFont f(FONT, pointSize);
    f.setBold(bold);
    return f;
}

// The first arg() call fills %1 to %9 in one pass; the second takes the lowest markers left, %10
// and %11. A further colour needs the next free number and the last place in the second call. The
// transparent border of ClickableLabel reserves the pixel that the focus border uses, so a link
// does not shift when it gets the focus.
QString modern_style_sheet() {
    // Fonts are not set here: a style-sheet font would override every widget's own
    // setFont(); the application font carries FONT 10 instead.
    return QStringLiteral(R"(
QWidget { color: %4; }
QWidget[page="true"] { background: %2; }
QDialog, QMainWindow, QFrame, QLabel, QCheckBox, QRadioButton { background: %2; }
QGroupBox { background: %2; border: 1px solid %5; margin-top: 10px; padding-top: 6px; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; color: %3; font-weight: bold; background: %2; }
QTreeView, QTableView, QListView { background: %6; alternate-background-color: %6; border: none; color: %4;
    selection-background-color: %3; selection-color: #ffffff; }
QTreeView::item, QTableView::item, QListView::item { height: 27px; }
QTreeView::item:selected, QTableView::item:selected, QListView::item:selected { background: %3; color: #ffffff; }
QHeaderView::section { font-family: "%1"; font-size: 9pt; font-weight: bold; background: %7; color: %8; border: none;
    border-right: 1px solid %5; padding: 4px; }
QHeaderView::section:hover { background: %9; }
QPushButton { padding: 6px; }
QComboBox { padding: 2px; }
QLineEdit { padding: 3px; }
QFrame[frameShape="4"], QFrame[frameShape="5"] { background: %5; color: %5; }
QWidget:disabled { color: %10; }
QPushButton:focus { outline: 1px dotted %4; }
QPushButton[accent="true"]:focus { outline: 1px dotted #ffffff; }
kelvora--ClickableLabel { border: 1px solid transparent; }
kelvora--ClickableLabel:focus { border: 1px dotted %11; }
)")
        .arg(FONT, PAGE_BG, ACCENT, INK, BORDER, CARD_BG, HEAD_BG, HEADING_INK, HEADING_HOVER)
        .arg(DISABLED_INK, LINK);
}

void apply_modern_style(QWidget* window) {
    // create() returns null for a style it does not know, and the current style then stays.
    // setStyle() takes ownership of the object.
    if (auto* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
    QApplication::setFont(ui_font(10));
    qApp->setStyleSheet(modern_style_sheet());
    if (window) paint_page(window);
}

// The sheet's [accent="true"] selector is evaluated when the button is polished, so mark the
// button before it is first shown; a later change needs a repolish.
void set_accent_button(QPushButton* button) { button->setProperty("accent", true); }

void paint_page(QWidget* window) {
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, QColor(PAGE_BG));
    window->setPalette(pal);
    window->setAutoFillBackground(true);
    // Under the shared style sheet the palette alone does not last: a window polished while
    // the event loop runs gets its first palette back at the next restyling. The sheet's
    // rule for marked windows paints the page colour at every polish.
    window->setProperty("page", true);
}

// Measures a single '0' and multiplies: at 7 pixels per digit, 10 characters give 70. Text with
// wider letters needs more room.
int char_width(const QFont& font, int chars) { return QFontMetrics(font).horizontalAdvance(QLatin1Char('0')) * chars; }

// Replaces any sheet the label already had. A widget's own sheet outranks the application's, so
// these colours win over the shared ink and background. The text is left untouched, unlike in
// styled_label(), which translates it.
QLabel* style_label(QLabel* label, const QFont& font, const QString& colour, const QString& background) {
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: %2;").arg(colour, background));
    return label;
}

QLabel* styled_label(const QString& text, const QFont& font, const char* colour) {
    QLabel* label = tr_label(text);
    label->setFont(font);
    if (colour) label->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(colour)));
    return label;
}

QList<QByteArray> ico_png_images(const QByteArray& ico) {
    // ICONDIR: reserved, type 1, count; then 16 bytes per image, its size at 8 and its
    // offset at 12 (little-endian).
    QList<QByteArray> images;
    // Data shorter than the 6-byte header, or of another type, gives an empty list.
    if (ico.size() < 6 || qFromLittleEndian<quint16>(ico.constData() + 2) != 1) return images;
    const int count = qFromLittleEndian<quint16>(ico.constData() + 4);
    // The count in the header is not enough on its own: an entry must also lie wholly inside the
    // data. With a count of 3 in 40 bytes, two entries are read, since they end at 38 and the
    // third would end at 54.
    for (int i = 0; i < count && 6 + 16 * (i + 1) <= ico.size(); ++i) {
        const char* entry = ico.constData() + 6 + 16 * i;
        const quint32 size = qFromLittleEndian<quint32>(entry + 8), offset = qFromLittleEndian<quint32>(entry + 12);
        // Subtracting avoids a 32-bit sum that could wrap: offset 100 plus size 4294967280 would
        // come out as 84 and seem to fit. A bad entry is skipped and the rest are still read.
        if (offset > quint32(ico.size()) || size > quint32(ico.size()) - offset) continue;
        const QByteArray image = ico.mid(offset, size);
        if (image.startsWith("\x89PNG")) images.append(image);
    }
    return images;
}

void apply_window_icon(QWidget* window) {
    const QString file = _resource_path(QStringLiteral("Kelvora_official.ico"));
    if (!QFileInfo::exists(file)) return;
    QIcon icon;
    QFile ico(file);
    if (ico.open(QIODevice::ReadOnly)) {
        // A copy, because QBuffer works on a modifiable array, which must outlive the buffer and
        // the reader.
        for (QByteArray png : ico_png_images(ico.readAll())) {
            QBuffer buffer(&png);
            QImageReader reader(&buffer, "png");
            reader.setAutoDetectImageFormat(false);  // a guess would try every plugin first
            // An image that cannot be decoded becomes a null pixmap, which addPixmap() ignores. If
            // none decodes, the icon stays null and the fallback below runs.
            icon.addPixmap(QPixmap::fromImage(reader.read()));
        }
    }
    if (icon.isNull()) icon = QIcon(file);  // sizes stored as bitmaps: Qt's ICO reader
    if (icon.isNull()) return;
    QApplication::setWindowIcon(icon);
    if (window) window->setWindowIcon(icon);
}

}  // namespace kelvora
