#pragma once
// What the start-up benchmarks measure about their own process: the time since it was
// created and how many shared libraries it has loaded.
#include <QFile>
#include <QSet>
#include <ctime>
#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unistd.h>
#endif

#ifdef Q_OS_WIN
// Milliseconds since this process was created.
inline double ms_since_process_start() {
    FILETIME created, exited, kernel, user, now;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1;
    GetSystemTimePreciseAsFileTime(&now);
    auto ticks = [](const FILETIME& t) { return (quint64(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return double(ticks(now) - ticks(created)) / 1e4;  // 100 ns units
}
// Not counted on Windows.
inline int loaded_library_count() { return -1; }
#else
// Milliseconds since this process started, from /proc (Linux).
inline double ms_since_process_start() {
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
// The shared objects mapped into this process (Linux: /proc/self/maps).
inline int loaded_library_count() {
    QFile maps("/proc/self/maps");
    if (!maps.open(QIODevice::ReadOnly)) return -1;
    QSet<QByteArray> libraries;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash >= 0 && line.contains(".so")) libraries.insert(line.mid(slash));
    }
    return int(libraries.size());
}
#endif
