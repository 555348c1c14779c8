// Ranking destinations for Desktop items over the synthetic user tree of the folder index
// benchmark (about 20,000 folders, 200,000 files): rank_destinations with 20 results per
// item, with and without two chips switched on, and the keyword chips alone.
//
//   bench_destinations [TREE_FOLDER]
//
// The tree is generated into TREE_FOLDER (default: the folder index benchmark's folder in the
// temp directory) unless an earlier run left it there. The ten rule folders live in a
// private Desktop beside it, so the shared tree stays as generated.
// Target: median under 5 ms per item with 20 results.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "organizer/destination_rules.h"
#include "organizer/destinations.h"
#include "organizer/folder_profile_index.h"
#include "user_tree_generator.h"

using namespace kelvora;

namespace {

constexpr int MAX_N = 20;
constexpr int ROUNDS = 5;
constexpr size_t ITEM_STRIDE = 40;  // one item from every 40th learned folder

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(double(v.size()) * p))];
}

void report(const char* what, const std::vector<double>& ms, double results) {
    std::printf("  %-26s median %6.3f ms  p90 %6.3f ms  max %6.3f ms  (%zu rankings, %.1f results each)\n", what,
                percentile(ms, 0.5), percentile(ms, 0.9), percentile(ms, 1.0), ms.size(), results);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString root = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1])
                                        : QDir::tempPath() + "/kelvora-bench-tree").absolutePath();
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

    std::vector<double> plain, chips, keywords_only;
    double plain_results = 0, chip_results = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        for (const QString& item : items) {
            timer.restart();
            const QStringList keywords = extract_keywords(item);
            keywords_only.push_back(double(timer.nsecsElapsed()) / 1e6);

            timer.restart();
            const DestinationRanking r = rank_destinations(item, keywords, {}, index, desktop.path(), source, MAX_N);
            plain.push_back(double(timer.nsecsElapsed()) / 1e6);
            plain_results += double(r.destinations.size());

            const QStringList on = keywords.mid(0, 2);
            timer.restart();
            const DestinationRanking c = rank_destinations(item, keywords, on, index, desktop.path(), source, MAX_N);
            chips.push_back(double(timer.nsecsElapsed()) / 1e6);
            chip_results += double(c.destinations.size());
        }
    }
    std::printf("%lld items x %d rounds, %d results asked (target: median < 5 ms per item):\n",
                qlonglong(items.size()), ROUNDS, MAX_N);
    report("rank_destinations", plain, plain_results / double(plain.size()));
    report("  with two chips on", chips, chip_results / double(chips.size()));
    report("extract_keywords", keywords_only, 0);
    return 0;
}
