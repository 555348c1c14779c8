// Process start to home window on screen, without the update check; then, after the given
// delay (default 0 ms), closing the home window and the time until the program has ended
// (the learning thread stopped and joined).
//
//   HOME=/some/home bench_startup [CLOSE_AFTER_MS]
//
// With a large Desktop under HOME, a delay of a second or two measures quitting while the
// folder index is still learning. Run under Xvfb (QT_QPA_PLATFORM=xcb) or offscreen.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>
#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "app/ui/app_main.h"

#ifdef Q_OS_WIN
// Milliseconds since this process was created.
static double ms_since_process_start() {
    FILETIME created, exited, kernel, user, now;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1;
    GetSystemTimePreciseAsFileTime(&now);
    auto ticks = [](const FILETIME& t) { return (quint64(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return double(ticks(now) - ticks(created)) / 1e4;  // 100 ns units
}
#else
// Milliseconds since this process started, from /proc (Linux).
static double ms_since_process_start() {
    QFile stat("/proc/self/stat");
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble();  // field 22 overall
    timespec up{};
    clock_gettime(CLOCK_BOOTTIME, &up);
    const double uptime = double(up.tv_sec) + double(up.tv_nsec) / 1e9;
    return (uptime - startTicks / double(sysconf(_SC_CLK_TCK))) * 1000.0;
}
#endif

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int closeAfter = argc > 1 ? QByteArray(argv[1]).toInt() : 0;
    QElapsedTimer sinceClose;
    kelvora::StartupOptions options;
    options.check_updates = false;
    options.on_home_shown = [&](QWidget* home) {
        std::printf("start-up to home window shown: %.0f ms (target < 300 ms)\n", ms_since_process_start());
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
