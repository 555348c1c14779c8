// The yardstick of bench_startup: process start to an empty Qt window on screen, and the
// shared libraries loaded by then. Links Qt Widgets only.
//
//   bench_empty_window
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "process_clock.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(680, 502);
    window.show();
    QTimer::singleShot(0, &window, [&window] {
        std::printf("start-up to empty window shown: %.0f ms\n", ms_since_process_start());
        std::printf("shared libraries loaded: %d\n", loaded_library_count());
        window.close();
    });
    return QApplication::exec();
}
