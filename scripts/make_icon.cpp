// Draws the program icon "Kelvora_official.ico" (a blue tile with a white folder and a pen).
// Build and run once when the artwork changes:
//   g++ -std=c++20 -fPIC scripts/make_icon.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make_icon
//   QT_QPA_PLATFORM=offscreen /tmp/make_icon resources/Kelvora_official.ico
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>

static QImage draw(int size) {
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#1565C0"));
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 48, 48);
    // Folder.
    QPainterPath folder;
    folder.moveTo(48, 84);
    folder.lineTo(104, 84);
    folder.lineTo(120, 100);
    folder.lineTo(208, 100);
    folder.lineTo(208, 196);
    folder.lineTo(48, 196);
    folder.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(folder);
    p.setBrush(QColor("#dce8ff"));
    p.drawRect(QRectF(48, 116, 160, 6));
    // Pen across the folder.
    p.translate(150, 160);
    p.rotate(-45);
    p.setBrush(QColor("#0D47A1"));
    p.drawRoundedRect(QRectF(-10, -70, 20, 100), 4, 4);
    QPainterPath tip;
    tip.moveTo(-10, 30);
    tip.lineTo(10, 30);
    tip.lineTo(0, 52);
    tip.closeSubpath();
    p.setBrush(QColor("#ffb300"));
    p.drawPath(tip);
    return img;
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) return 2;
    QImageWriter writer(QString::fromLocal8Bit(argv[1]), "ico");
    return writer.write(draw(256)) ? 0 : 1;
}
