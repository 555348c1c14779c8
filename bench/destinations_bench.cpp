// Ranking destinations for Desktop items over the synthetic user tree of the folder index
// benchmark (about 20,000 folders, 200,000 files): rank_destinations with 20 results per
// item, with and without two chips switched on, and the keyword chips alone.
//
//   bench_destinations [TREE_FOLDER [ROUNDS]]
//
// The tree is generated into TREE_FOLDER (default: the folder index benchmark's folder in the
// temp directory) unless an earlier run left it there. The ten rule folders live in a
// private Desktop beside it, so the shared tree stays as generated.
// Target: median under 5 ms per item with 20 results.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "organizer/destination_rules.h"
#include "organizer/destinations.h"
#include "organizer/folder_profile_index.h"
#include "bench_stats.h"
#include "user_tree_generator.h"

using namespace kelvora;

namespace {

constexpr int MAX_N = 20;
constexpr int DEFAULT_ROUNDS = 3;
constexpr size_t ITEM_STRIDE = 40;  // one item from every 40th learned folder

using bench::percentile;
using bench::thread_cpu_ms;

struct Samples {
    std::vector<double> wall, cpu;
    double results = 0;

    template <typename Run>
    void time(Run&& run) {
        QElapsedTimer timer;
        timer.start();
        const double cpu_before = thread_cpu_ms();
        results += double(run());
        cpu.push_back(thread_cpu_ms() - cpu_before);
        wall.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
};

void report(const char* what, const Samples& s) {
    std::printf("  %-24s cpu median %6.3f ms  p90 %6.3f ms | wall median %6.3f ms  p90 %6.3f ms  max %7.3f ms"
                "  (%.1f results)\n",
                what, percentile(s.cpu, 0.5), percentile(s.cpu, 0.9), percentile(s.wall, 0.5),
                percentile(s.wall, 0.9), percentile(s.wall, 1.0), s.results / double(s.cpu.size()));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString root = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1])
                                        : QDir::tempPath() + "/kelvora-bench-tree").absolutePath();
    const int rounds = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : DEFAULT_ROUNDS;
    const bench::GeneratedTree tree = bench::generate_user_tree(root);
    std::printf("tree: %s\n", qPrintable(root));

    QTemporaryDir home, desktop;
    qputenv("HOME", home.path().toLocal8Bit());
    for (const QString& rule : TAV_ORDER()) QDir(desktop.path()).mkdir(rule);

    FolderProfileIndex index;
    QElapsedTimer timer;
    timer.start();
    index.start(tree.roots);
    index.wait(30 * 60 * 1000);
    const std::shared_ptr<const IndexTables> tables = index.tables();
    if (!tables) return 1;
    std::printf("learned %lld folders in %.1f s\n", qlonglong(index.count()), double(timer.elapsed()) / 1000.0);

    // Items: the first file of every 40th folder, and every 40th folder's own name.
    QStringList items;
    for (size_t i = 0; i < tables->folders.size(); i += ITEM_STRIDE) {
        const QString& folder = tables->folders[i].path;
        const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Unsorted);
        if (!files.isEmpty()) items << files.first();
        items << folder.section('/', -1);
    }
    const QString source = tree.roots.first();
    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;

    Samples plain, chips, keywords_only, learned, organizer_learned, search;
    for (int round = 0; round < rounds; ++round) {
        for (const QString& item : items) {
            QStringList keywords;
            keywords_only.time([&] {
                keywords = extract_keywords(item);
                return keywords.size();
            });
            plain.time([&] {
                return rank_destinations(item, keywords, {}, index, desktop.path(), source, MAX_N).destinations.size();
            });
            chips.time([&] {
                return rank_destinations(item, keywords, keywords.mid(0, 2), index, desktop.path(), source, MAX_N)
                    .destinations.size();
            });
            // The two index steps inside the ranking, alone.
            learned.time([&] { return index.recommend(item, 2 * MAX_N).size(); });
            organizer_learned.time([&] {
                return index.rank_learned(item, 2 * MAX_N, now, {}, name_date(item)).size();
            });
            search.time([&] {
                qsizetype found = 0;
                for (const QString& k : keywords.mid(0, 3)) found += index.search(k, MAX_N).size();
                return found;
            });
        }
    }
    std::printf("%lld items x %d rounds, %d results asked (target: median < 5 ms per item):\n",
                qlonglong(items.size()), rounds, MAX_N);
    report("rank_destinations", plain);
    report("  with two chips on", chips);
    report("  its learned step", organizer_learned);
    report("  (plain recommend)", learned);
    report("  its search step", search);
    report("extract_keywords", keywords_only);

    // Moves learned and forgotten at once: new tables published and the cache rewritten.
    Samples moves;
    for (size_t i = 0; i < tables->folders.size() && moves.cpu.size() < 20; i += tables->folders.size() / 10) {
        const QString folder = tables->folders[i].path;
        moves.time([&] {
            index.learn_placement(folder, "연간계획서_2026_최종.hwp", false);
            return 1;
        });
        moves.time([&] {
            index.forget_placement(folder, "연간계획서_2026_최종.hwp", false);
            return 1;
        });
    }
    report("learn or forget a move", moves);
    return 0;
}
