#pragma once
// The learned folder profile index: which folders exist under the scan roots and which
// kinds of file names live in each, learned once per run on a background thread.

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "organizer/folder_check.h"
#include "organizer/folder_listing.h"
#include "organizer/name_dates.h"
#include "organizer/name_tokens.h"

namespace kelvora {

inline constexpr double NAME_W = 3.0;  // per occurrence of a token in the folder's own name
inline constexpr double FILE_W = 1.0;  // per learned file occurrence, capped at 3
inline constexpr int FILE_COUNT_CAP = 3;
inline constexpr int MAX_FILES = 60;   // files sampled per folder
inline constexpr int MAX_CHILD = 800;  // a bigger folder listing is not sampled
inline constexpr int TOKENS_PER_FILE = 8;
inline constexpr int DEFAULT_MAX_DEPTH = 8;

// Lower-case folder names that are never walked (dot-folders are skipped as well).
const QSet<QString>& SKIP_DIRS();

struct FolderRecord {
    QString path;      // parent path joined with the entry name, not resolved
    QString name;      // the folder's own name, lower case
    int depth = 0;     // 1 directly under a root
    double mtime = 0;  // seconds since the epoch, not following links; 0 when unreadable
    NameDate date;     // the year and month its name or a parent folder's name gives
    QString kind;      // folder_kind: its name, or for a name of dates the path of the
                       // nearest folder above with a word in its name
    qint32 parent = -1;  // the record of its parent folder; -1 under a root
};

struct Posting {
    qint32 folder;  // position in IndexTables::folders
    float weight;   // NAME_W x name occurrences + FILE_W x min(file count, 3)
};

struct TermStats {
    double idf = 1.0;  // ln(1 + N / (1 + document frequency))
    quint32 first = 0;  // the token's posting list in IndexTables::postings
    quint32 size = 0;   // its length, the document frequency
    quint32 id = 0;     // its position in IndexTables::tokens
};

// A folder's learned file profile: a run of (token id, count) in IndexTables::counts.
struct ProfileRun {
    quint32 first = 0;
    quint32 size = 0;
};
struct ProfileCount {
    quint32 token = 0;
    quint32 count = 0;
};

// Published at the end of a walk and never changed afterwards: a change (a move
// learned) publishes new tables made from these.
struct IndexTables {
    std::vector<FolderRecord> folders;  // walk order; the position is the folder id
    QHash<QString, TermStats> terms;    // name tokens and extension tokens
    std::vector<Posting> postings;      // all posting lists back to back, each in folder order
    qint64 files = 0;                   // learned token occurrences, extension tokens included
    QHash<QString, std::vector<qint32>> kinds;  // folder kind -> its folders, in walk order
    // What the profiles were learned from, for changing one folder without a walk.
    std::vector<QString> tokens;         // token id -> text
    std::vector<ProfileRun> profiles;    // parallel to folders
    std::vector<ProfileCount> counts;    // the runs back to back

    std::span<const Posting> postings_of(const TermStats& term) const {
        return {postings.data() + term.first, term.size};
    }
    // Empty for an unknown token.
    std::span<const Posting> postings_of(const QString& token) const {
        const auto it = terms.constFind(token);
        return it == terms.cend() ? std::span<const Posting>{} : postings_of(*it);
    }
};

// One learned destination of a file name.
struct Recommendation {
    QString path;
    double score = 0;  // positive
    QString reason;    // the one or two strongest matching tokens joined by "·", or "파일종류"
    bool by_name = true;  // a name token matched, not only the file type (rank_learned)
};

// The learned ranking over published tables at the time now (seconds since the epoch):
// folders whose profiles share tokens with filename (its extension token included), best
// first, at most top_n, skipping folders that is_folder rejects (at most 2 x top_n are
// checked). Empty for a name without tokens and when nothing matches.
QList<Recommendation> recommend_in_tables(const IndexTables& tables, const QString& filename, int top_n,
                                          double now, const FolderCheck& is_folder = {});

// The organizer's learned ranking: the scores of recommend_in_tables for query as the
// base, mended so that folders are ranked by names the way a person files:
// - every folder that shares a name token comes before every folder that shares only
//   the extension (by_name);
// - a name token the tables don't know counts by its longest known beginning and end,
//   and a known one also by its longest ending that names folders (유지보수계약서 →
//   계약서), each at half weight;
// - a number with a counter (12주차, 03월, 24년) counts only where a folder's own name
//   holds it;
// - a folder gains, at half weight, a query token it lacks when the folders of its kind
//   (its name, or for folders named by dates the folder above them) commonly hold it: a
//   new client's 계약서 folder takes contracts as the other clients' do, this month's
//   payroll folder takes the papers the other months hold;
// - a folder is weighed by the square of the share of the query's name tokens that it
//   or the folders above it explain;
// - item_date (the year and month the item's name writes): among folders matched by the
//   same tokens, one of that year and month takes the best score among them, and every
//   dated folder is weighed up (same) or down (other) by its date.
QList<Recommendation> rank_learned(const IndexTables& tables, const QString& query, int top_n, double now,
                                   const FolderCheck& is_folder, const NameDate& item_date);

// The tables after the profile of one folder changed by delta (token -> added count,
// negative to take away; counts never go below 0): its posting weights, the document
// frequencies and inverse document frequencies of the tokens concerned, and files.
IndexTables change_profile(const IndexTables& tables, qint32 folder, const QHash<QString, int>& delta);

// The profile delta of one item placed in a folder: its first 8 name tokens and, for a
// file, its extension token, each counted once per occurrence.
QHash<QString, int> placement_tokens(const QString& item_name, bool is_dir);

std::optional<IndexTables> learn_folder_profiles(const QStringList& roots, int max_depth, const QString& cache_file,
                                                 FolderLister& lister, const std::atomic<bool>& stop);

// What listing some learned folders again found.
struct TreeUpdate {
    bool changed = false;          // tables differs from the tables given
    bool root_lost = false;        // a root can no longer be listed: learn everything again
    IndexTables tables;            // when changed
    std::vector<QString> added;    // folders learned now
    std::vector<QString> removed;  // folders no longer learned
};

// Lists the changed folders again as the walk lists them (roots and learned folders; any
// other path is ignored): their profiles and modification times are learned anew,
// subfolders that are gone are forgotten with everything below them, and new subfolders
// are walked as the walk walks (depth limit, skipped names). The tables are then made
// anew from the folders and profiles, exactly as at the end of a walk. Nothing is
// changed (changed stays false) when stop is raised.
TreeUpdate update_learned_folders(const IndexTables& tables, const QStringList& roots, int max_depth,
                                  const QStringList& changed, FolderLister& lister, const std::atomic<bool>& stop);

// Writes the profile cache of the given tables learned under roots; false on failure.
bool write_tables_cache(const QString& file, const QStringList& roots, const IndexTables& tables);

// Whether two tables hold the same learning whatever their folder order: the same folders
// (path, name, depth, modification time, date, kind, parent, profile), files, the same
// folders of each kind, and the same terms with the same inverse document frequencies and
// postings.
bool same_learning(const IndexTables& a, const IndexTables& b);

class ChangeSource;

// Tells the interface thread that the index changed (tables published, learning again
// started or ended). Emitted from the index's own thread; connect with the default
// connection type so that slots run on the receiver's thread.
class IndexNotifier : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void changed();
};

// How the index keeps fresh after its first walk.
struct WatchOptions {
    bool watch = true;         // follow the file system's change notifications
    int quiet_ms = 300;        // changes are taken in when none came for this long,
    int max_delay_ms = 1000;   // or at the latest this long after the first of them
    qint64 max_watches = -1;   // watched folders at most (Linux); -1: the system's limit
};

class FolderProfileIndex {
public:
    // lister: how folders are read; the platform's native one when null.
    explicit FolderProfileIndex(std::shared_ptr<FolderLister> lister = nullptr);
    // Abandons a running walk (nothing is published or written) and joins its thread.
    ~FolderProfileIndex();
    FolderProfileIndex(const FolderProfileIndex&) = delete;
    FolderProfileIndex& operator=(const FolderProfileIndex&) = delete;

    // Starts learning on a background thread and returns at once; only the first call
    // counts. The cache location is taken from the home folder at this call. After the
    // walk the same thread follows the roots' changes (see WatchOptions) and publishes
    // them as the walk publishes; it sleeps while nothing changes.
    void start(const QStringList& scan_roots, int max_depth = DEFAULT_MAX_DEPTH);
    // Before start.
    void set_watch_options(const WatchOptions& options) { watch_options_ = options; }
    // Abandons a running walk, stops following changes and joins the thread; the index
    // stays as it is.
    void stop();
    // Waits up to timeout_ms for the walk to end; true when no walk is running. Also lets a
    // cache rewrite after a learned move finish.
    bool wait(int timeout_ms) const;
    // The folders given to the first start(), in that order; empty before it.
    QStringList roots() const;

    // Safe to read from any thread at any time.
    bool ready() const { return ready_.load(std::memory_order_acquire); }
    qint64 count() const { return count_.load(std::memory_order_acquire); }
    qint64 files() const { return files_.load(std::memory_order_acquire); }
    // True while a walk runs: the first one, or one after changes were lost (the
    // published tables stay readable meanwhile).
    bool indexing() const { return indexing_.load(std::memory_order_acquire); }
    // Walks that followed the first one.
    int rewalks() const { return rewalks_.load(std::memory_order_acquire); }
    // Learns the roots again in the background, as after lost change notifications.
    void request_rewalk();
    // Emits changed() whenever tables are published or indexing() changes.
    IndexNotifier* notifier() { return &notifier_; }

    // Paths of folders whose lower-case name contains the keyword: exact name first, then
    // names beginning with it, then the rest, each group in walk order. Empty before the
    // tables are published and for a blank keyword.
    QStringList search(const QString& keyword, int max_results = 10) const;

    // Learned destinations of a file name (see recommend_in_tables) at the current time;
    // empty while not ready. Takes the lock only to fetch the tables, so it never waits
    // for the walk.
    QList<Recommendation> recommend(const QString& filename, int top_n = 10) const;
    // The same at a chosen time with a chosen folder check.
    QList<Recommendation> recommend(const QString& filename, int top_n, double now,
                                    const FolderCheck& is_folder) const;
    // The organizer's ranking (see rank_learned) on the published tables; empty while not ready.
    QList<Recommendation> rank_learned(const QString& query, int top_n, double now, const FolderCheck& is_folder,
                                       const NameDate& item_date) const;

    // The published tables, taken under the lock; null while not ready.
    std::shared_ptr<const IndexTables> tables() const;

    // Learns at once that an item named item_name now lives in folder (it was moved
    // there): the item's name tokens (the first 8) and, for a file, its extension token
    // join the folder's profile; the tables are published anew and the folder's entry in
    // the profile cache is rewritten with its present modification time. forget_placement
    // takes them out again (the item was moved back). Both do nothing before the tables
    // are published or for a folder that was not learned; they never throw.
    void learn_placement(const QString& folder, const QString& item_name, bool is_dir);
    void forget_placement(const QString& folder, const QString& item_name, bool is_dir);

private:
    void publish(IndexTables&& tables);
    void set_indexing(bool on);
    // The thread's life after the first walk: follow changes until stopped.
    void keep_fresh(const QStringList& roots, int max_depth);
    // Watches the learned folders; the folders that changed since they were learned.
    QStringList arm_watches(ChangeSource& source, const QStringList& roots, bool* complete);
    void rewalk(ChangeSource& source, const QStringList& roots, int max_depth, QStringList* again);
    void change_placement(const QString& folder, const QString& item_name, bool is_dir, int sign);

    std::shared_ptr<FolderLister> lister_;
    QString cache_file_;
    mutable std::mutex update_mutex_;  // one change at a time (readers never take it)
    mutable std::mutex mutex_;
    mutable std::condition_variable finished_cv_;
    std::shared_ptr<const IndexTables> tables_;
    QStringList roots_;
    std::shared_ptr<const IndexTables> retired_;  // the tables published before, see publish
    bool running_ = false;
    std::atomic<bool> ready_{false};
    std::atomic<qint64> count_{0};
    std::atomic<qint64> files_{0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> indexing_{false};
    std::atomic<int> rewalks_{0};
    std::atomic<bool> rewalk_requested_{false};
    WatchOptions watch_options_;
    std::shared_ptr<ChangeSource> changes_;  // set before the thread starts
    IndexNotifier notifier_;
    std::thread worker_;
    mutable std::thread cache_writer_;  // rewrites the cache after a learned move
};

}  // namespace kelvora
