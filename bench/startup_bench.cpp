// Process start to home window on screen, without the update check, and the shared
// libraries loaded by then; then, after the given delay (default 0 ms), closing the home
// window and the time until the program has ended (the learning thread stopped and joined).
// bench_empty_window gives the same numbers for an empty Qt window, the yardstick.
//
//   HOME=/some/home bench_startup [CLOSE_AFTER_MS]
//
// With a large Desktop under HOME, a delay of a second or two measures quitting while the
// folder index is still learning. Run under Xvfb (QT_QPA_PLATFORM=xcb) or offscreen.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "app/ui/app_main.h"
#include "process_clock.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int closeAfter = argc > 1 ? QByteArray(argv[1]).toInt() : 0;
    QElapsedTimer sinceClose;
    kelvora::StartupOptions options;
    options.check_updates = false;
    options.on_home_shown = [&](QWidget* home) {
        const double ms = ms_since_process_start();
        std::printf("start-up to home window shown: %.0f ms (target < 300 ms, at most 2x bench_empty_window)\n", ms);
        std::printf("shared libraries loaded: %d\n", loaded_library_count());
        QTimer::singleShot(closeAfter, home, [&sinceClose, home] {
            sinceClose.start();
            home->close();
        });
    };
    const int code = kelvora::run_kelvora(options);
    std::printf("home window closed to program end: %lld ms (target < 500 ms)\n",
                static_cast<long long>(sinceClose.elapsed()));
    return code;
}
