// The organizer window (offscreen) over the index of the synthetic user tree (about 20,000
// folders, see the folder index benchmark): from selecting the next item to the painted
// recommendation list, for every item of a source folder whose names are taken from the
// tree. Target: median under 30 ms.
//
//   bench_organizer_window [TREE_FOLDER]
//
// The tree is generated into TREE_FOLDER (default: the folder index benchmark's one in the
// temp directory) unless an earlier run left it there.
#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "look/ui/window_util.h"
#include "organizer/destinations.h"
#include "organizer/folder_profile_index.h"
#include "organizer/ui/auto_organize_app.h"
#include "settings/config.h"
#include "bench_stats.h"
#include "user_tree_generator.h"
#include "private_home.h"

using namespace kelvora;

namespace {

// Measures the organizer window on a large index: main builds or reuses the tree, lets one
// FolderProfileIndex learn it, then fills a flat source folder with empty files named after files
// sampled from that tree. For each recommendation limit (10, then 20) it opens a new window on the
// same index, steps through the source items, and afterwards drives the tree's filter and opens
// its roots. Each step is timed through event processing, and the figures are collected in vectors
// that percentile summarizes. The index must be ready before the first window opens, or the
// rankings would be timed on unfinished learning.
constexpr int ITEMS = 60;

// File names found in the tree, an equal share from each root.
QStringList sample_names(const QStringList& roots, int n) {
    QStringList names;
    for (const QString& root : roots) {
        // The limit is counted from the names already collected, so a root that runs short does
        // not pass its unused share on. With 60 names and 6 roots each root may add 10; the
        // division drops any remainder.
        const qsizetype quota = names.size() + n / roots.size();
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        for (int seen = 0; it.hasNext() && names.size() < quota;) {
            it.next();
            // Taking the 97th, 194th, 291st file and so on spreads the sample over many folders. A
            // name met before is skipped, since all the names end up as files in one folder, where
            // a duplicate could not be a second item.
            if (++seen % 97 == 0 && !names.contains(it.fileName())) names << it.fileName();
        }
    }
    return names;
}

using bench::percentile;
using bench::thread_cpu_ms;

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    // Must come before QApplication, which reads QT_QPA_PLATFORM when it is constructed.
    if (!bench::use_private_home(home, true)) return 1;
    QApplication app(argc, argv);

    const QString root = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath() + "/kelvora-bench-tree")
                             .absolutePath();
    const bench::GeneratedTree tree = bench::generate_user_tree(root);
    FolderProfileIndex index;
    QElapsedTimer timer;
    timer.start();
    index.start(tree.roots);
    // Waits up to 30 minutes for learning; a timeout or an index that is not ready ends the run
    // without figures.
    if (!index.wait(30 * 60 * 1000) || !index.ready()) return 1;
    std::printf("index: %lld folders, %lld file placements, learned in %.1f s\n", qlonglong(index.count()),
                qlonglong(index.files()), double(timer.elapsed()) / 1000.0);

    QTemporaryDir source;
    // The files are empty: only their names matter here. Each temporary QFile closes its file at
    // the end of the statement.
    for (const QString& name : sample_names(tree.roots, ITEMS)) QFile(source.filePath(name)).open(QIODevice::WriteOnly);

    for (const int max_n : {10, 20}) {
        OrganizerConfig settings = default_config();
        settings.set_desktop_path(tree.roots.first());
        settings.set_source_folder(source.path());
        settings.set_max_results(max_n);
        QPointer<QWidget> window = new_tool_window(nullptr);
        QElapsedTimer open_timer;
        open_timer.start();
        AutoOrganizeApp organizer(window, settings, &index);
        // Handles the events posted while the window was being built, so that the opening time
        // includes them.
        QCoreApplication::processEvents();
        const double open_ms = double(open_timer.nsecsElapsed()) / 1e6;

        QTreeWidget* items = organizer.item_list();
        QTreeWidget* recs = organizer.rec_list();
        std::vector<double> wall, cpu, ranking;
        int rows = 0;
        // Row 0 is not measured; each pass moves on to the next row, so the current item changes
        // and the window has to react.
        for (int i = 1; i < items->topLevelItemCount(); ++i) {
            QElapsedTimer t;
            t.start();
            const double cpu0 = thread_cpu_ms();
            items->setCurrentItem(items->topLevelItem(i));
            QCoreApplication::processEvents();
            // repaint() paints at once, where update() would only post a request that could fall
            // outside the measured time.
            recs->viewport()->repaint();
            cpu.push_back(thread_cpu_ms() - cpu0);
            wall.push_back(double(t.nsecsElapsed()) / 1e6);
            rows += recs->topLevelItemCount();
            // The ranking alone, for comparison.
            const double rank0 = thread_cpu_ms();
            // Uses the list row as the index into items(), so both must be in the same order.
            const QString name = organizer.items()[i].name;
            // The result is dropped, only the time counts. Keyword extraction is included in it,
            // and the empty braces stand for no chip switched on.
            rank_destinations(name, extract_keywords(name), {}, index, tree.roots.first(), source.path(), max_n);
            ranking.push_back(thread_cpu_ms() - rank0);
        }
        std::printf("max %2d: opening %.1f ms; %zu selections, %.1f rows each\n", max_n, open_ms, wall.size(),
                    wall.empty() ? 0.0 : double(rows) / double(wall.size()));
        std::printf("  select -> painted: wall median %.2f ms (p90 %.2f, max %.2f), cpu median %.2f ms (p90 %.2f)"
                    "  (target: median < 30)\n",
                    percentile(wall, 0.5), percentile(wall, 0.9), percentile(wall, 1.0), percentile(cpu, 0.5),
                    percentile(cpu, 0.9));
        std::printf("  of which rank_destinations: cpu median %.2f ms\n", percentile(ranking, 0.5));

        // The tree's filter, one keystroke at a time, and opening each root of the tree.
        std::vector<double> typing;
        // Growing prefixes imitate typing, while the steps to "보" and "a" replace the whole text.
        // The filter method is called directly, without going through the line edit.
        for (const char* typed : {"2", "20", "202", "2024", "보", "보고", "보고서", "a", "ab"}) {
            const double cpu0 = thread_cpu_ms();
            organizer._filter_tree(QString::fromUtf8(typed));
            QCoreApplication::processEvents();
            organizer.folder_tree()->viewport()->repaint();
            typing.push_back(thread_cpu_ms() - cpu0);
        }
        // Clears the filter first, so that the roots are opened in the full tree and not in what
        // matched "ab".
        organizer._filter_tree({});
        std::vector<double> opening;
        for (int r = 1; r < organizer.folder_tree()->topLevelItemCount(); ++r) {
            const double cpu0 = thread_cpu_ms();
            organizer.folder_tree()->topLevelItem(r)->setExpanded(true);
            QCoreApplication::processEvents();
            opening.push_back(thread_cpu_ms() - cpu0);
        }
        std::printf("  tree filter per keystroke: cpu median %.2f ms (max %.2f); opening a root: cpu median %.2f ms"
                    " (max %.2f)\n",
                    percentile(typing, 0.5), percentile(typing, 1.0), opening.empty() ? 0.0 : percentile(opening, 0.5),
                    opening.empty() ? 0.0 : percentile(opening, 1.0));
        // The window goes before organizer, which lives until the end of this pass of the loop.
        delete window;
    }
    return 0;
}
