// Where the organizer puts things: a generated office worker's home (clients, payroll by
// year and month, reports, projects, photos by year and place, downloads) and a Desktop of
// new items with known right folders, each ranked as the organizer window ranks it (the
// learned roots of the program, the item's keyword chips, no chip switched on, ten
// results). Prints the share of items whose right folder comes first and among the first
// three, and every miss with the first three folders and their reasons.
//
//   bench_placement [WORK_FOLDER [SEED]]
//
// Target: top-1 at least 90 %, top-3 at least 98 %.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

#include "app/startup.h"
#include "organizer/destinations.h"
#include "platform/desktop.h"
#include "organizer/folder_profile_index.h"
#include "office_home.h"
#include "private_home.h"

using namespace kelvora;

namespace {

constexpr int MAX_N = 10;  // the window's default number of recommendations

// The ranking of one Desktop item, as the window asks for it, on the day the home is seen.
DestinationRanking rank_item(const bench::OfficeHome& home, const bench::PlacementItem& item, FolderProfileIndex& index) {
    RankOptions options;
    if (item.folder) options.folder_item = home.desktop + "/" + item.name;
    options.now = double(QDateTime(bench::office_home_today(), QTime(18, 0)).toSecsSinceEpoch());
    return rank_destinations(item.name, extract_keywords(item.name), {}, index, home.desktop, home.desktop, MAX_N,
                             options);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    const QString work = argc > 1 ? QDir(QString::fromLocal8Bit(argv[1])).absolutePath() : scratch.path();
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    const unsigned seed = argc > 2 ? QByteArray(argv[2]).toUInt() : 20261215;
    const bench::OfficeHome home = bench::generate_office_home(work + "/home", seed);
    // The program's own files (the profile cache) and the user folders live in this home.
    qputenv("HOME", home.home.toLocal8Bit());
    qputenv("USERPROFILE", home.home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.home + "/.config").toLocal8Bit());

    const QStringList roots = scan_roots_for(home.desktop, media_folders()).roots;
    FolderProfileIndex index;
    index.start(roots);
    if (!index.wait(10 * 60 * 1000) || !index.ready()) return 1;
    std::printf("home: %d files; learned roots:", home.files);
    for (const QString& r : roots) std::printf(" %s", qPrintable(QDir(home.home).relativeFilePath(r)));
    std::printf("\nlearned %lld folders, %lld file placements\n\n", qlonglong(index.count()), qlonglong(index.files()));

    int top1 = 0, top3 = 0;
    const auto relative = [&](const QString& p) { return QDir(home.home).relativeFilePath(p); };
    for (const bench::PlacementItem& item : home.items) {
        const DestinationRanking ranking = rank_item(home, item, index);
        int at = -1;
        for (int i = 0; i < ranking.destinations.size() && at < 0; ++i)
            if (item.right.contains(relative(ranking.destinations[i].path))) at = i;
        top1 += at == 0;
        top3 += at >= 0 && at < 3;
        if (at == 0) continue;
        std::printf("%s %s%s  (right: %s; found at %s)\n", at > 0 && at < 3 ? "top3" : "MISS", qPrintable(item.name),
                    item.folder ? "/" : "", qPrintable(item.right.first()),
                    at < 0 ? "none" : qPrintable(QString::number(at + 1)));
        const int shown = qEnvironmentVariableIsSet("PLACEMENT_ALL") ? 10 : 3;
        for (int i = 0; i < std::min<qsizetype>(shown, ranking.destinations.size()); ++i)
            std::printf("    %d. %-48s %6.3f  %s\n", i + 1, qPrintable(relative(ranking.destinations[i].path)),
                        ranking.destinations[i].score, qPrintable(ranking.destinations[i].reason));
    }
    const double n = double(home.items.size());
    std::printf("\n%zu items: top-1 %d (%.1f %%), top-3 %d (%.1f %%)   (target: 90 %% and 98 %%)\n", home.items.size(),
                top1, 100.0 * top1 / n, top3, 100.0 * top3 / n);
    return 0;
}
