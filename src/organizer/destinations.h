#pragma once
// The organizer's ranked destinations for one item: learned placements, built-in rules and
// folder-name search merged into one list with a reason per folder, and the keyword chips
// taken from the item's name.

#include <QList>
#include <QString>
#include <QStringList>

#include "organizer/folder_check.h"

namespace kelvora {

class FolderProfileIndex;

// Up to max_kw keywords of an item name, as written in it, longest first (equal lengths in
// name order), without case-insensitive repeats, dates, version marks and stop words.
// Empty when the name has none.
QStringList extract_keywords(const QString& filename, int max_kw = 4);

// One proposal before merging.
struct DestinationCandidate {
    QString path;
    double score = 0;  // may be negative
    QString reason;
};

// One row of the ranked list.
struct Destination {
    QString path;
    QString reason;  // "학습 · {tokens}", "규칙매칭" or the keyword that found it
    double score = 0;  // what it was ranked by
};

struct DestinationRanking {
    QList<Destination> destinations;  // best first, at most max_n
    bool index_learning = false;      // the index was not ready when the ranking started
};

// Merges candidates by path (a path keeps its first position; a later candidate replaces
// score and reason only with a strictly higher score), sorts them by score (stable), drops
// the source folder itself (compared after normalising the paths; its subfolders stay) and
// paths that are not existing folders, and keeps the first max_n. Empty when nothing is left.
QList<Destination> merge_destinations(const QList<DestinationCandidate>& candidates, const QString& source,
                                      int max_n, const FolderCheck& is_folder = {});

// The destinations for the item filename: learned ranking (only once the index is ready;
// the query is the active keywords joined by blanks when any is on, else the name), scores
// normalised to the best; rules on the name at 0.85 x their score; folder-name search for
// the first three search keywords (active ones, else all) at 0.45 - 0.06 k - 0.02 r.
// Never throws and never waits for the learning walk; a failing source only adds nothing.
DestinationRanking rank_destinations(const QString& filename, const QStringList& keywords,
                                     const QStringList& active_keywords, const FolderProfileIndex& index,
                                     const QString& desktop, const QString& source, int max_n,
                                     const FolderCheck& is_folder = {});

// How the organizer ranks one item beyond the plain ranking above.
struct RankOptions {
    // The item's full path when it is a folder: it can't go into itself, so it and its
    // subfolders are no destinations, and a ranking twice as long fills their places.
    QString folder_item;
    // The time for the recency factor, in seconds since the epoch; 0 for the clock.
    double now = 0;
    // How folders are checked; the file system when empty.
    FolderCheck is_folder;
};

// The ranking that the organizer window, the benchmarks and diagnostics share. Learned
// folders that share only the file type with the item rank below every other candidate
// (each tier normalised to its own best), so a folder matched by name, rule or keyword
// always comes first; the learned step prefers folders of the year and month that the
// item's name writes (see recommend_in_tables).
DestinationRanking rank_destinations(const QString& filename, const QStringList& keywords,
                                     const QStringList& active_keywords, const FolderProfileIndex& index,
                                     const QString& desktop, const QString& source, int max_n,
                                     const RankOptions& options);

}  // namespace kelvora
