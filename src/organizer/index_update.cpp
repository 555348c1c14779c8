// Changing the published index without a walk: one folder's profile at a time, as the
// organizer moves items in and out.
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>

#include "organizer/folder_profile_index.h"
#include "organizer/profile_cache.h"
#include "fileops/safe_rename.h"

namespace kelvora {

namespace {

// NAME_W per occurrence in the folder's own name plus FILE_W per learned count, capped.
double posting_weight(int in_name, quint32 count) {
    return NAME_W * in_name + FILE_W * std::min<quint32>(count, FILE_COUNT_CAP);
}

// A folder's modification time as the walk reads it: not following links, 0 when unreadable.
double entry_mtime(FolderLister& lister, const QString& path) {
    const QFileInfo info(path);
    FolderStat st;
    const std::unique_ptr<FolderHandle> parent = lister.open(info.path(), &st);
    if (!parent) return 0;
    const QByteArray name = info.fileName().toUtf8();
    return parent->stat_entry(std::string_view(name.constData(), size_t(name.size()))).mtime;
}

double idf_of(size_t folders, quint32 df) {
    const double n = folders == 0 ? 1.0 : double(folders);
    return std::log(1.0 + n / (1.0 + double(df)));
}

}  // namespace

QHash<QString, int> placement_tokens(const QString& item_name, bool is_dir) {
    QHash<QString, int> delta;
    NameTokenizer tokenizer;
    tokenizer.tokens(item_name, !is_dir, TOKENS_PER_FILE, [&](QStringView t) { ++delta[t.toString()]; });
    if (!is_dir)
        if (const QString ext = extension_token(item_name); !ext.isEmpty()) ++delta[ext];
    return delta;
}

IndexTables change_profile(const IndexTables& old, qint32 folder, const QHash<QString, int>& delta) {
    IndexTables t = old;
    if (folder < 0 || size_t(folder) >= t.folders.size() || size_t(folder) >= t.profiles.size()) return t;

    // The folder's counts before and after, by token id.
    QHash<quint32, quint32> before, after;
    const ProfileRun run = t.profiles[size_t(folder)];
    for (quint32 k = 0; k < run.size; ++k) before.insert(t.counts[run.first + k].token, t.counts[run.first + k].count);
    after = before;
    for (auto it = delta.cbegin(); it != delta.cend(); ++it) {
        auto term = t.terms.find(it.key());
        if (term == t.terms.end()) {
            if (it.value() <= 0) continue;
            term = t.terms.insert(it.key(), TermStats{1.0, quint32(t.postings.size()), 0, quint32(t.tokens.size())});
            t.tokens.push_back(it.key());
        }
        const qint64 now = qint64(after.value(term->id)) + it.value();
        t.files += std::max<qint64>(now, 0) - qint64(after.value(term->id));
        if (now > 0)
            after.insert(term->id, quint32(now));
        else
            after.remove(term->id);
    }

    // The new profile goes at the end of the counts; the old run is left unused.
    t.profiles[size_t(folder)] = {quint32(t.counts.size()), quint32(after.size())};
    for (auto it = after.cbegin(); it != after.cend(); ++it) t.counts.push_back({it.key(), it.value()});

    // Posting lists of the tokens whose weight changed, each laid out anew at the end.
    const FolderRecord& record = t.folders[size_t(folder)];
    const QStringList name_tokens = tokenize_name(record.name, false);
    for (auto it = delta.cbegin(); it != delta.cend(); ++it) {
        const auto term = t.terms.find(it.key());
        if (term == t.terms.end()) continue;
        const int in_name = int(name_tokens.count(it.key()));
        const double weight = posting_weight(in_name, after.value(term->id));
        std::vector<Posting> list(t.postings.begin() + term->first, t.postings.begin() + term->first + term->size);
        const auto at = std::lower_bound(list.begin(), list.end(), folder,
                                         [](const Posting& p, qint32 f) { return p.folder < f; });
        const bool present = at != list.end() && at->folder == folder;
        if (weight > 0 && present)
            at->weight = float(weight);
        else if (weight > 0)
            list.insert(at, {folder, float(weight)});
        else if (present)
            list.erase(at);
        else
            continue;
        term->first = quint32(t.postings.size());
        term->size = quint32(list.size());
        term->idf = idf_of(t.folders.size(), term->size);
        t.postings.insert(t.postings.end(), list.begin(), list.end());
    }
    return t;
}

void FolderProfileIndex::learn_placement(const QString& folder, const QString& item_name, bool is_dir) {
    change_placement(folder, item_name, is_dir, 1);
}

void FolderProfileIndex::forget_placement(const QString& folder, const QString& item_name, bool is_dir) {
    change_placement(folder, item_name, is_dir, -1);
}

void FolderProfileIndex::change_placement(const QString& folder, const QString& item_name, bool is_dir, int sign) {
    try {
        std::lock_guard one_change(update_mutex_);
        const std::shared_ptr<const IndexTables> current = tables();
        if (!current || !ready()) return;
        const auto found = std::find_if(current->folders.cbegin(), current->folders.cend(),
                                        [&](const FolderRecord& r) { return same_entry_path(r.path, folder); });
        if (found == current->folders.cend()) return;
        const qint32 id = qint32(found - current->folders.cbegin());
        // The move changed the folder's modification time. When the record already has the
        // new time, the folder was read again after the move (a change notification, or the
        // check that follows a walk, came first) and its profile holds the change already.
        const double mtime = entry_mtime(*lister_, found->path);
        if (mtime > 0 && mtime == found->mtime) return;
        QHash<QString, int> delta = placement_tokens(item_name, is_dir);
        if (delta.isEmpty()) return;
        for (int& n : delta) n *= sign;
        IndexTables changed = change_profile(*current, id, delta);

        // The folder's modification time is what the next walk compares with the cache.
        changed.folders[size_t(id)].mtime = mtime;
        QHash<QString, quint32> profile;
        const ProfileRun run = changed.profiles[size_t(id)];
        for (quint32 k = 0; k < run.size; ++k)
            profile.insert(changed.tokens[changed.counts[run.first + k].token], changed.counts[run.first + k].count);
        publish(std::move(changed));
        // The cache is rewritten in the background, one change after the other.
        if (cache_file_.isEmpty()) return;
        if (cache_writer_.joinable()) cache_writer_.join();
        cache_writer_ = std::thread([file = cache_file_, path = found->path, mtime, profile] {
            try {
                update_cached_profile(file, path, mtime, profile);
            } catch (...) {
                // A cache that can't be written is only not updated.
            }
        });
    } catch (...) {
        // Learning is a help, never a failure of the move.
    }
}

}  // namespace kelvora
