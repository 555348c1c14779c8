// Keeping the folder index fresh on the synthetic user tree (about 20,000 folders): after
// the first walk, 1,000 new folders with 10 files each, then an unpacked archive of 10,000
// files in one folder, then both removed again. For each: how long after the last change
// the tables showed it, the longest reader call (search and recommend, as the window
// makes them) meanwhile, and whether the tables equal those of a fresh walk. Then the
// processor time of the idle index over 3 s.
//
//   bench_index_watch [TREE_FOLDER]
//
// The tree is generated into TREE_FOLDER (default: the one bench_folder_index uses) unless
// an earlier run left it there; the folders this benchmark adds are removed at its end.
// Targets: changes shown <= 2 s after the last one, reader calls <= 50 ms, idle CPU 0.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <thread>

#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif

#include "bench_stats.h"
#include "organizer/change_source.h"
#include "organizer/folder_profile_index.h"
#include "user_tree_generator.h"

using namespace kelvora;

namespace {

constexpr int TIMEOUT_MS = 120000;

double process_cpu_ms() {
#ifndef Q_OS_WIN
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
#else
    return 0;
#endif
}

struct Result {
    double shown_ms = -1;     // after the last change
    double longest_read_ms = 0;
    bool same_as_walk = false;
};

void touch(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// Makes the changes while a reader keeps calling the index as the window would, then waits
// until shown() holds and compares with a fresh walk.
Result measure(FolderProfileIndex& index, const QStringList& roots, const std::function<void()>& change,
               const std::function<bool(const IndexTables&)>& shown, const QString& scratch) {
    Result result;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load()) {
            QElapsedTimer t;
            t.start();
            index.search(QStringLiteral("견적"));
            index.recommend(QStringLiteral("새한상사_견적서_3차.xlsx"));
            result.longest_read_ms = std::max(result.longest_read_ms, double(t.nsecsElapsed()) / 1e6);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    change();
    QElapsedTimer since_last;
    since_last.start();
    for (;;) {
        const std::shared_ptr<const IndexTables> tables = index.tables();
        if (tables && shown(*tables)) {
            result.shown_ms = double(since_last.nsecsElapsed()) / 1e6;
            break;
        }
        if (since_last.elapsed() > TIMEOUT_MS) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    done.store(true);
    reader.join();
    // Let the last batch settle (new folders are listed once more) before comparing.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::unique_ptr<FolderLister> lister = make_native_lister();
    const std::atomic<bool> stop{false};
    QFile::remove(scratch);
    const std::optional<IndexTables> fresh = learn_folder_profiles(roots, DEFAULT_MAX_DEPTH, scratch, *lister, stop);
    result.same_as_walk = fresh && same_learning(*index.tables(), *fresh);
    return result;
}

// Whether the tables hold the folder as it is now (its last change taken in).
bool holds(const IndexTables& t, const QString& path) {
    FolderStat st;
    if (!make_native_lister()->open(path, &st)) return false;
    for (const FolderRecord& f : t.folders)
        if (f.path == path) return f.mtime == st.mtime;
    return false;
}

void report(const char* what, const Result& r) {
    std::printf("| %-34s | %9.0f | %13.1f | %-13s |\n", what, r.shown_ms, r.longest_read_ms,
                r.same_as_walk ? "yes" : "NO");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString root = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1])
                                       : QDir::tempPath() + QStringLiteral("/kelvora-bench-tree"))
                             .absolutePath();
    const bench::GeneratedTree tree = bench::generate_user_tree(root);
    QTemporaryDir home;  // the profile cache goes into a private home
    qputenv("HOME", home.path().toLocal8Bit());
    const QString scratch = home.filePath(QStringLiteral("fresh.cache"));

    FolderProfileIndex index;
    QElapsedTimer walk;
    walk.start();
    index.start(tree.roots);
    if (!index.wait(TIMEOUT_MS)) return 1;
    std::printf("first walk: %lld folders, %lld file placements, %.0f ms; watch limit %lld\n\n",
                qlonglong(index.count()), qlonglong(index.files()), double(walk.elapsed()),
                qlonglong(system_watch_limit()));

    const QString base = tree.roots.first() + QStringLiteral("/거래처_신규");
    const QString archive = tree.roots.first() + QStringLiteral("/압축해제");
    const qint64 folders_before = index.count();
    std::printf("| %-34s | %9s | %13s | %-13s |\n", "change", "shown ms", "longest read", "same as walk");
    std::printf("|%s|%s|%s|%s|\n", QByteArray(36, '-').constData(), QByteArray(11, '-').constData(),
                QByteArray(15, '-').constData(), QByteArray(15, '-').constData());
    QString last;
    report("1,000 folders x 10 files created",
           measure(index, tree.roots,
                   [&] {
                       for (int i = 0; i < 1000; ++i) {
                           last = base + QStringLiteral("/%1/상사%2").arg(i / 100).arg(i, 4, 10, QLatin1Char('0'));
                           QDir().mkpath(last);
                           for (int j = 0; j < 10; ++j) touch(last + QStringLiteral("/견적서_%1_%2차.xlsx").arg(i).arg(j));
                       }
                   },
                   [&](const IndexTables& t) {
                       return qint64(t.folders.size()) == folders_before + 1011 && holds(t, last);
                   },
                   scratch));
    report("10,000 files in one folder",
           measure(index, tree.roots,
                   [&] {
                       QDir().mkpath(archive);
                       for (int j = 0; j < 10000; ++j) touch(archive + QStringLiteral("/사진_%1.jpg").arg(j));
                   },
                   [&](const IndexTables& t) { return holds(t, archive); }, scratch));
    report("both removed",
           measure(index, tree.roots,
                   [&] {
                       QDir(base).removeRecursively();
                       QDir(archive).removeRecursively();
                   },
                   [&](const IndexTables& t) { return qint64(t.folders.size()) == folders_before; }, scratch));

    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double cpu_before = process_cpu_ms();
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    std::printf("\nidle: %.1f ms processor time in 3 s; walks after the first: %d\n", process_cpu_ms() - cpu_before,
                index.rewalks());
    return 0;
}
