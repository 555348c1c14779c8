// Learning a synthetic user tree (about 20,000 folders and 200,000 files) against a plain
// `find` walk over the same tree: without the profile cache, with it, and with it after
// 2 % of the folders changed. Learning is timed from start() until the tables are out.
//
//   bench_folder_index [TREE_FOLDER]
//
// The tree is generated into TREE_FOLDER (default: a folder in the temp directory) unless
// an earlier run left it there; it is kept afterwards, since removing it takes long.
// Needs a POSIX `find` on the path (the comparison means nothing with Windows' find.exe).
// Targets: first learn <= 1.5 x find, learn with cache <= 1.2 x find, max RSS <= 150 MB.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif

#include "organizer/folder_profile_index.h"
#include "organizer/profile_cache.h"
#include "user_tree_generator.h"

using namespace kelvora;

namespace {

constexpr int ROUNDS = 7;

// Wall-clock and processor time (user + system) of one run, in milliseconds.
struct Timing {
    double wall = 0;
    double cpu = 0;
};

#ifndef Q_OS_WIN
double cpu_ms(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}
#else
double cpu_ms(int) { return 0; }
#define RUSAGE_SELF 0
#define RUSAGE_CHILDREN 0
#endif

template <typename Run>
Timing measure(int who, Run&& run) {
    const double cpu_before = cpu_ms(who);
    QElapsedTimer timer;
    timer.start();
    run();
    return {double(timer.nsecsElapsed()) / 1e6, cpu_ms(who) - cpu_before};
}

Timing time_find(const QString& root) {
    return measure(RUSAGE_CHILDREN, [&] {
        QProcess::execute("find", {root, "-mindepth", "1", "-maxdepth", "10", "-printf", ""});
    });
}

struct Learned {
    qint64 folders = 0;
    qint64 files = 0;
    std::vector<QString> paths;
};

Timing time_learn(const QStringList& roots, bool with_cache, Learned* learned = nullptr) {
    if (!with_cache) QFile::remove(profile_cache_path());
    // From start until the tables are published; the index itself lives on in the program.
    FolderProfileIndex index;
    const Timing timing = measure(RUSAGE_SELF, [&] {
        index.start(roots, DEFAULT_MAX_DEPTH);
        index.wait(30 * 60 * 1000);
    });
    const std::shared_ptr<const IndexTables> tables = index.tables();
    if (learned && tables) {
        learned->folders = qint64(tables->folders.size());
        learned->files = tables->files;
        learned->paths.clear();
        for (const FolderRecord& f : tables->folders) learned->paths.push_back(f.path);
    }
    return timing;
}

// Gives every 50th learned folder (2 %) a new modification time, as a day of use would.
void touch_some_folders(const std::vector<QString>& paths, int round) {
    const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * (round + 1));
    for (size_t i = size_t(round) % 50; i < paths.size(); i += 50) {
        std::error_code ignored;
        std::filesystem::last_write_time(paths[i].toStdString(), when, ignored);
    }
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Series {
    std::vector<double> wall, cpu;
    void add(const Timing& t) {
        wall.push_back(t.wall);
        cpu.push_back(t.cpu);
    }
    double wall_median() const { return median(wall); }
    double wall_min() const { return *std::min_element(wall.begin(), wall.end()); }
    double cpu_median() const { return median(cpu); }
};

void report(const char* what, const Series& s, const Series& find, const char* target) {
    std::printf("  %-18s wall median %7.1f ms (ratio %.2f)  min %7.1f ms (ratio %.2f)  cpu %7.1f ms (ratio %.2f)  %s\n",
                what, s.wall_median(), s.wall_median() / find.wall_median(), s.wall_min(),
                s.wall_min() / find.wall_min(), s.cpu_median(), s.cpu_median() / find.cpu_median(), target);
}

long max_rss_kb() {
#ifdef Q_OS_WIN
    return 0;
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString root = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1])
                                        : QDir::tempPath() + "/kelvora-bench-tree").absolutePath();

    QElapsedTimer timer;
    timer.start();
    const bench::GeneratedTree tree = bench::generate_user_tree(root);
    if (tree.folders > 0)
        std::printf("generated %d folders (deepest %d) and %d files in %.1f s\n", tree.folders, tree.deepest,
                    tree.files, double(timer.elapsed()) / 1000.0);
    std::printf("tree: %s\n", qPrintable(root));
    std::printf("max RSS before learning: %.1f MB\n", double(max_rss_kb()) / 1024.0);

    // The cache goes into a private home.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());

    // Warm the file system caches for both sides.
    time_find(root);
    time_learn(tree.roots, false);

    Series find, first, cached, changed;
    Learned learned;
    for (int round = 0; round < ROUNDS; ++round) {
        find.add(time_find(root));
        first.add(time_learn(tree.roots, false));
        cached.add(time_learn(tree.roots, true, &learned));
        touch_some_folders(learned.paths, round);
        changed.add(time_learn(tree.roots, true));
    }
    std::printf("learned %lld folders, %lld file placements; cache %.1f MB\n", qlonglong(learned.folders),
                qlonglong(learned.files), double(QFileInfo(profile_cache_path()).size()) / 1e6);
    std::printf("%d rounds; ratios against find (wall: elapsed, cpu: user + system):\n", ROUNDS);
    report("find -maxdepth 10", find, find, "");
    report("first learn", first, find, "(target <= 1.5)");
    report("learn with cache", cached, find, "(target <= 1.2)");
    report("2 % folders changed", changed, find, "(cache rewritten)");
    std::printf("max RSS: %.1f MB (target <= 150)\n", double(max_rss_kb()) / 1024.0);
    return 0;
}
