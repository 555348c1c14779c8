#include <QApplication>
#include <QLabel>

#include "app/ui/style.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Kelvora 파일도우미"));
    kelvora::apply_modern_style(&label);
    kelvora::apply_window_icon(&label);
    label.show();
    return app.exec();
}
