// Keeping the published index fresh after the first walk: the file system's change
// notifications name the folders whose entries changed; they are listed again and the
// tables made anew, a batch at a time. Lost notifications mean learning everything again.
#include <algorithm>
#include <chrono>

#include "organizer/change_source.h"
#include "organizer/folder_profile_index.h"

namespace kelvora {

namespace {

using Clock = std::chrono::steady_clock;

// The learned folders shallowest first, so that a watch limit leaves the deep ones out.
QStringList folders_to_watch(const QStringList& roots, const IndexTables& tables) {
    std::vector<const FolderRecord*> records;
    records.reserve(tables.folders.size());
    for (const FolderRecord& f : tables.folders) records.push_back(&f);
    std::stable_sort(records.begin(), records.end(),
                     [](const FolderRecord* a, const FolderRecord* b) { return a->depth < b->depth; });
    QStringList out = roots;
    out.reserve(roots.size() + qsizetype(records.size()));
    for (const FolderRecord* f : records) out << f->path;
    return out;
}

QStringList to_list(const std::vector<QString>& paths) { return {paths.begin(), paths.end()}; }

}  // namespace

void FolderProfileIndex::request_rewalk() {
    rewalk_requested_.store(true);
    if (changes_) changes_->wake();
}

QStringList FolderProfileIndex::arm_watches(ChangeSource& source, const QStringList& roots, bool* complete) {
    const std::shared_ptr<const IndexTables> current = tables();
    if (!current) return {};
    *complete = source.watch(folders_to_watch(roots, *current));
    // What changed while the walk ran was not watched yet: the folders whose modification
    // time moved since are listed again.
    QStringList changed;
    for (const FolderRecord& f : current->folders) {
        if (stop_.load(std::memory_order_relaxed)) break;
        FolderStat st;
        const std::unique_ptr<FolderHandle> handle = lister_->open(f.path, &st);
        if (!handle || st.mtime != f.mtime) changed << f.path;
    }
    // A root's own entries have no recorded time, so every root is listed again. One that
    // went away before its watch was set is found gone there and learned again, as it would
    // be had it gone a moment later; a root that was already missing at the walk stays out.
    for (const QString& root : roots) {
        FolderStat st;
        const QString inside = root.endsWith(u'/') ? root : root + u'/';
        const bool learned = std::any_of(current->folders.begin(), current->folders.end(),
                                         [&](const FolderRecord& f) { return f.path.startsWith(inside); });
        if (learned || lister_->open(root, &st)) changed << root;
    }
    return changed;
}

void FolderProfileIndex::rewalk(ChangeSource& source, const QStringList& roots, int max_depth, QStringList* again) {
    set_indexing(true);
    // Every change already queued, and every request for a walk already made, came before
    // this walk, which sees it all: left queued, it would bring a second walk (a root found
    // gone by a listing is also reported gone by its own watch). The bound keeps a stream
    // of changes from holding the walk back.
    rewalk_requested_.store(false);
    ChangeBatch seen_by_the_walk;
    for (int i = 0; i < 64 && source.wait(0, seen_by_the_walk); ++i) {
    }
    try {
        std::lock_guard one_change(update_mutex_);
        const std::shared_ptr<const IndexTables> before = tables();
        std::optional<IndexTables> walked = learn_folder_profiles(roots, max_depth, cache_file_, *lister_, stop_);
        if (walked) {
            // Folders no longer learned are no longer watched.
            QSet<QString> now;
            for (const FolderRecord& f : walked->folders) now.insert(f.path);
            QStringList gone;
            if (before)
                for (const FolderRecord& f : before->folders)
                    if (!now.contains(f.path)) gone << f.path;
            source.forget(gone);
            publish(std::move(*walked));
        }
    } catch (...) {
        // Keep the tables as they were; the next change tries again.
    }
    ++rewalks_;
    if (!stop_.load()) {
        bool complete = true;
        *again = arm_watches(source, roots, &complete);
    }
    set_indexing(false);
}

void FolderProfileIndex::keep_fresh(const QStringList& roots, int max_depth) {
    ChangeSource& source = *changes_;
    bool complete = true;
    ChangeBatch pending;
    for (const QString& path : arm_watches(source, roots, &complete)) pending.folders.insert(path);
    // A limit reached now leaves the deepest folders unwatched: they are learned again
    // at the next start. A limit reached later, by new folders, means one more walk.
    bool limit_walked = !complete;
    Clock::time_point first = Clock::now(), due = first;
    const auto quiet = std::chrono::milliseconds(watch_options_.quiet_ms);
    const auto max_delay = std::chrono::milliseconds(watch_options_.max_delay_ms);

    while (!stop_.load()) {
        const bool was_pending = !pending.empty();
        const int timeout =
            was_pending ? int(std::max<qint64>(0, std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count())) : -1;
        const bool woken = source.wait(timeout, pending);
        if (stop_.load()) return;
        if (rewalk_requested_.exchange(false)) pending.lost = true;
        const Clock::time_point now = Clock::now();
        if (!was_pending && !pending.empty()) first = now;
        if (woken && !pending.empty()) due = std::min(now + quiet, first + max_delay);
        if (pending.empty() || (now < due && !pending.lost)) continue;

        const ChangeBatch batch = std::exchange(pending, {});
        QStringList again;
        if (batch.lost) {
            rewalk(source, roots, max_depth, &again);
        } else {
            try {
                std::unique_lock one_change(update_mutex_);
                const std::shared_ptr<const IndexTables> current = tables();
                QStringList changed(batch.folders.begin(), batch.folders.end());
                changed.sort();  // parents before their subfolders
                TreeUpdate update = update_learned_folders(*current, roots, max_depth, changed, *lister_, stop_);
                if (update.root_lost) {
                    one_change.unlock();
                    rewalk(source, roots, max_depth, &again);
                } else {
                    source.forget(to_list(update.removed));
                    const QStringList added = to_list(update.added);
                    const bool watched = source.watch(added);
                    if (update.changed) {
                        publish(std::move(update.tables));
                        write_tables_cache(cache_file_, roots, *tables());
                    }
                    // What was created in a new folder before its watch came is found by
                    // listing it once more.
                    again = added;
                    if (!watched && !limit_walked) {
                        limit_walked = true;
                        one_change.unlock();
                        rewalk(source, roots, max_depth, &again);
                    }
                }
            } catch (...) {
                // A batch that fails leaves the tables as they were.
            }
        }
        for (const QString& path : again) pending.folders.insert(path);
        if (!again.isEmpty()) first = due = Clock::now();
    }
}

}  // namespace kelvora
