// Small measuring helpers shared by the benchmarks.
#pragma once

#include <QElapsedTimer>
#include <algorithm>
#include <ctime>
#include <vector>

namespace kelvora::bench {

// The value below which a share p (0..1) of the samples lie.
inline double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(double(v.size()) * p))];
}

// Processor time of this thread in milliseconds (wall time where the system has no such
// clock), so that other work on a shared machine counts less.
inline double thread_cpu_ms() {
#ifdef CLOCK_THREAD_CPUTIME_ID
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
#else
    static QElapsedTimer wall;
    if (!wall.isValid()) wall.start();
    return double(wall.nsecsElapsed()) / 1e6;
#endif
}

}  // namespace kelvora::bench
