// Learning a synthetic user tree (about 20,000 folders and 200,000 files) against a plain
// `find` walk over the same tree, first without and then with the profile cache.
//
//   bench_folder_index [TREE_FOLDER]
//
// The tree is generated into TREE_FOLDER (default: a folder in the temp directory) unless
// an earlier run left it there; it is kept afterwards, since removing it takes long.
// Targets: first learn <= 1.5 x find, learn with cache <= 1.2 x find, max RSS <= 150 MB.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif

#include "organizer/folder_profile_index.h"
#include "organizer/profile_cache.h"
#include "user_tree_generator.h"

using namespace kelvora;

namespace {

constexpr int ROUNDS = 5;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double time_find(const QString& root) {
    QElapsedTimer timer;
    timer.start();
    QProcess::execute("find", {root, "-mindepth", "1", "-maxdepth", "10", "-printf", ""});
    return double(timer.nsecsElapsed()) / 1e6;
}

struct Learned {
    double ms = 0;
    qint64 folders = 0;
    qint64 files = 0;
};

Learned time_learn(const QStringList& roots, bool with_cache) {
    if (!with_cache) QFile::remove(profile_cache_path());
    QElapsedTimer timer;
    timer.start();
    FolderProfileIndex index;
    index.start(roots, DEFAULT_MAX_DEPTH);
    index.wait(30 * 60 * 1000);
    return {double(timer.nsecsElapsed()) / 1e6, index.count(), index.files()};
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

    std::vector<double> find_ms, first_ms, cached_ms;
    Learned last;
    for (int round = 0; round < ROUNDS; ++round) {
        find_ms.push_back(time_find(root));
        first_ms.push_back(time_learn(tree.roots, false).ms);
        last = time_learn(tree.roots, true);
        cached_ms.push_back(last.ms);
    }
    const double find = median(find_ms), first = median(first_ms), cached = median(cached_ms);
    std::printf("learned %lld folders, %lld file placements; cache %.1f MB\n", qlonglong(last.folders),
                qlonglong(last.files), double(QFileInfo(profile_cache_path()).size()) / 1e6);
    std::printf("medians of %d rounds:\n", ROUNDS);
    std::printf("  find -maxdepth 10     %8.1f ms\n", find);
    std::printf("  first learn           %8.1f ms  ratio %.2f (target <= 1.5)\n", first, first / find);
    std::printf("  learn with cache      %8.1f ms  ratio %.2f (target <= 1.2)\n", cached, cached / find);
    std::printf("max RSS: %.1f MB (target <= 150)\n", double(max_rss_kb()) / 1024.0);
    return 0;
}
