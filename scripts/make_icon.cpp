// Draws the program icon "Kelvora_official.ico" (a blue tile with a white folder and a pen),
// one PNG image per size Windows asks for: 16, 20, 24, 32, 40 and 48 px are the small and
// large icons at 100 %, 125 % and 150 % display scaling, 64 and 256 px Explorer's views.
// Build and run once when the artwork changes:
//   g++ -std=c++20 -fPIC scripts/make_icon.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make_icon
//   QT_QPA_PLATFORM=offscreen /tmp/make_icon resources/Kelvora_official.ico
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QtEndian>
#include <iterator>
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

static void put16(QByteArray& out, quint16 v) {
    v = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&v), 2);
}
static void put32(QByteArray& out, quint32 v) {
    v = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&v), 4);
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) return 2;
    const int sizes[] = {16, 20, 24, 32, 40, 48, 64, 256};
    const int count = int(std::size(sizes));
    QByteArray directory, images;
    put16(directory, 0);  // reserved
    put16(directory, 1);  // icon
    put16(directory, quint16(count));
    for (int size : sizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!draw(size).save(&buffer, "PNG")) return 1;
        directory.append(char(size == 256 ? 0 : size));  // 0 stands for 256
        directory.append(char(size == 256 ? 0 : size));
        directory.append(char(0));  // no palette
        directory.append(char(0));
        put16(directory, 1);   // planes
        put16(directory, 32);  // bits per pixel
        put32(directory, quint32(png.size()));
        put32(directory, quint32(6 + 16 * count + images.size()));
        images += png;
    }
    QFile out(QString::fromLocal8Bit(argv[1]));
    return out.open(QIODevice::WriteOnly) && out.write(directory + images) == directory.size() + images.size() ? 0 : 1;
}
