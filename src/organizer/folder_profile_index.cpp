/*
 * Learns which name tokens are typical of the folders under some roots and turns them into
 * weighted posting lists. A walk records parents before their children and reuses cached profiles
 * where the modification time still matches; the tables are then built and the cache written if it
 * would differ. Later changes are merged by listing the changed folders, walking new subfolders
 * and rebuilding the tables. The index learns in a worker thread and publishes finished tables
 * under a mutex, so readers keep a snapshot. Token ids hold within one dictionary, so ids from a
 * cache or another walk are translated through their text.
 */
#include "organizer/folder_profile_index.h"

#include <QUtf8StringView>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>

#include "organizer/change_source.h"
#include "organizer/profile_cache.h"
#include "organizer/walk_containers.h"

namespace kelvora {

const QSet<QString>& SKIP_DIRS() {
    // Entries have to be in lower case, because walked_folder looks up the lowered name.
    static const QSet<QString> names = {
        ".vs", ".git", "$recycle.bin", "program files", "program files (x86)",
        "system volume information", "tmp", "temp", "appdata", "windows", "programdata",
        "node_modules", "__pycache__",
    };
    return names;
}

namespace {

using walk::NameDecoder;
using walk::NO_TOKEN;
using walk::NodeSet;
using walk::Tally;
using walk::TokenDict;

// A root such as "/" already ends in a slash: "/" and "a" have to give "/a", not "//a".
QString join_path(const QString& parent, const QString& name) {
    return parent.endsWith(u'/') ? parent + name : parent + u'/' + name;
}

// Collects records in flat vectors, where folders[i], profiles[i] and links_[i] belong together.
// Repeated walk_below calls add to the same vectors and share the memory of visited folders. The
// lister, the cache and the stop flag are not owned and have to outlive the walker; the flag may
// be set from another thread.
class Walker {
public:
    Walker(FolderLister& lister, const QStringList& roots, int max_depth, const ProfileCacheData* cache,
           const std::atomic<bool>& stop)
        : lister_(lister), roots_(roots.begin(), roots.end()), max_depth_(max_depth), cache_(cache), stop_(stop) {
        if (cache_) {
            // Translates cached token ids to ids of this walk, filled in on first use. Tokens that
            // just vanished folders had therefore do not get into the new dictionary.
            cache_remap_.assign(cache_->tokens.size(), NO_TOKEN);
            cache_used_.assign(cache_->folders.size(), false);
        }
    }

    void walk() {
        for (size_t r = 0; r < roots_.size() && max_depth_ >= 0 && !stopped(); ++r) {
            const QString& root = roots_[r];
            FolderStat st;
            const std::unique_ptr<FolderHandle> folder = lister_.open(root, &st);
            // A root that was already entered through an earlier root, being the same folder or
            // one inside it, is skipped. Roots get no record of their own; their subfolders carry
            // the root's position in the key, which stays right when another root fails to open.
            if (!folder || !visit_once(st, root)) continue;
            Listing& entries = listing_at(0);
            const quint32 old_key = cache_ ? cache_->find_root(root) : NO_CACHE_ENTRY;
            if (folder->list(entries)) visit(*folder, root, 0, entries, ROOT_PARENT | quint32(r), old_key, {}, {});
        }
    }

    // Relaxed order is enough: the flag asks for an early end and does not announce other data.
    bool stopped() const { return stop_.load(std::memory_order_relaxed); }

    // Whether entry i of a listing is a folder the walk records; gives its name and
    // lower-case name when it is.
    bool walked_folder(const Listing& entries, size_t i, QString* name, QString* lower) {
        const std::string_view name_utf8 = entries.name_utf8(i);
        if (entries.kind(i) != EntryKind::Folder || name_utf8.front() == '.') return false;
        // A name that is no UTF-8 ("a\xff") would be recorded under its U+FFFD twin, a
        // path that does not exist or is another folder: such a folder is left out.
        if (!QUtf8StringView(name_utf8.data(), qsizetype(name_utf8.size())).isValidUtf8()) return false;
        *name = entries.name(i);
        const QStringView lowered = tokenizer_.lower(*name);
        *lower = lowered == *name ? *name : lowered.toString();
        return !SKIP_DIRS().contains(*lower);
    }

    // Records the given subfolders of an open folder at level (0 for a root) as the walk
    // records them, with everything below them.
    // date and dates_kind: what the folder passes on to its subfolders (see visit).
    void walk_below(FolderHandle& folder, const QString& path, int level, const Listing& subfolders,
                    const NameDate& date, const QString& dates_kind) {
        // The folder itself is neither recorded nor marked visited here. Its direct subfolders get
        // no parent, since that record lies outside this walk; update_learned_folders sets parents
        // from the paths afterwards.
        visit(folder, path, level, subfolders, ROOT_PARENT, NO_CACHE_ENTRY, date, dates_kind);
    }

    // The file profile of a folder's listing, in counts.
    ProfileSlice sample(const Listing& entries) { return build_profile(entries); }

    // True when the walk recorded exactly the cached folders under the same roots, each
    // with its cached profile: the cache file already says what a new one would.
    bool cache_unchanged() const {
        // Both counts are needed. Hits equal to the walked folders show that nothing is new or
        // changed; distinct hits equal to the cached folders show that nothing vanished. If one of
        // 10 cached folders is deleted and the rest kept, 9 records give 9 hits, but 9 distinct
        // hits are not 10, so the cache is written anew.
        return cache_ && cache_hits_ == folders.size() && distinct_hits_ == cache_->folders.size() &&
               cache_->roots == roots_;
    }

    // The new cache: every record by its parent and name.
    QByteArray encode_cache(const std::vector<QString>& token_names) const {
        std::vector<CacheRecord> records;
        records.reserve(folders.size());
        for (size_t i = 0; i < folders.size(); ++i) {
            const Link& link = links_[i];
            // The record views into names_, which must not change until encoding is done.
            records.push_back({link.parent, std::string_view(names_).substr(link.name_offset, link.name_size),
                               folders[i].mtime, profiles[i]});
        }
        return encode_profile_cache(roots_, token_names, counts, records);
    }

    std::vector<FolderRecord> folders;
    std::vector<ProfileSlice> profiles;  // parallel to folders
    std::vector<TokenCount> counts;
    TokenDict dict;

private:
    // How a record hangs in the tree: its parent (a record, or ROOT_PARENT | root) and name.
    struct Link {
        // The name is kept as an offset, since names_ may move as it grows.
        quint32 parent;
        quint32 name_offset;
        quint32 name_size;
    };

    // Remembers a folder's real location; false when it was visited before.
    bool visit_once(const FolderStat& st, const QString& path) {
        // Device and inode identify a folder by whatever path it is reached. Without them the
        // canonical path serves, and failing that the path as given, so that folders of unknown
        // location are not all taken for one.
        if (st.has_node) return visited_nodes_.insert(st.device, st.inode);
        const QString& location = st.canonical.isEmpty() ? path : st.canonical;
        if (visited_paths_.contains(location)) return false;
        visited_paths_.insert(location);
        return true;
    }

    // The listing buffer of a level, kept between folders so its memory is reused.
    Listing& listing_at(int level) {
        // Folders at the same level share one buffer, so the entries of one are gone once a
        // sibling is listed.
        if (size_t(level) >= listings_.size()) listings_.resize(size_t(level) + 1);
        return listings_[size_t(level)];
    }

    // entries: the folder's listing; the folder is already marked visited. key: the
    // folder as a parent in the new cache, old_key: in the loaded one (or none); date:
    // the folder's own; dates_kind: the kind of its subfolders named by dates only (see
    // FolderRecord).
    void visit(FolderHandle& folder, const QString& path, int level, const Listing& entries, quint32 key,
               quint32 old_key, const NameDate& date, const QString& dates_kind) {
        // Children are listed one level further down, because the loop still reads this level's
        // entries after returning from a child.
        Listing& child_entries = listing_at(level + 1);
        // With max_depth_ 2, folders at depth 1 and 2 are recorded and walked into, while those at
        // depth 3 are recorded and sampled but not entered.
        const bool below_limit = level + 1 <= max_depth_;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (stopped()) return;
            const std::string_view name_utf8 = entries.name_utf8(i);
            QString name, lower;
            if (!walked_folder(entries, i, &name, &lower)) continue;

            const QString child = join_path(path, name);
            const quint32 child_old_key = old_key == NO_CACHE_ENTRY ? NO_CACHE_ENTRY : cache_->find(old_key, name_utf8);
            const CachedFolder* entry = child_old_key == NO_CACHE_ENTRY ? nullptr : &cache_->folders[child_old_key];

            // Folders to walk into or to sample are opened, which also gives their status.
            FolderStat st;
            std::unique_ptr<FolderHandle> handle;
            // At the depth limit a cached folder is not opened yet: its status is enough to tell
            // whether the cached profile still holds.
            if (below_limit || !entry) handle = folder.open_entry(name_utf8, &st);
            if (!handle) st = folder.stat_entry(name_utf8);
            // Taken before the push, this is the index of the new record and later the parent key
            // of its subfolders.
            const quint32 record = quint32(folders.size());
            const NameDate child_date = folder_date(name, date);
            const bool named = names_a_kind(lower);
            // If /d/Invoices names a kind, its own record gets the kind "invoices", and a
            // subfolder that names none gets "/d/Invoices". Passing the path down rather than the
            // name keeps two folders called Invoices apart.
            QString child_kind = named ? lower : dates_kind;
            const qint32 parent = (key & ROOT_PARENT) ? -1 : qint32(key);
            // lower is moved away here, so named and child_kind have to be worked out before.
            folders.push_back({child, std::move(lower), level + 1, st.mtime, child_date, child_kind, parent});
            links_.push_back({key, quint32(names_.size()), quint32(name_utf8.size())});
            names_.append(name_utf8);

            // The order of the test matters: a folder at the limit is not marked visited, so a
            // shorter way to it can still enter it. A folder met by a second path gets a record
            // there too, but is not entered again.
            const bool descend = below_limit && visit_once(st, child);
            const bool cached = entry && entry->mtime == st.mtime;
            // At the depth limit nothing was opened for a cached folder; now that its profile
            // proves stale, it has to be opened for sampling.
            if (!cached && !handle && entry) handle = folder.open_entry(name_utf8, &st);
            // A folder with a valid cached profile that is not entered needs no listing at all,
            // which is what the cache saves.
            const bool listed = handle && (descend || !cached) && handle->list(child_entries);
            // The buffer can still hold a sibling's entries, which would otherwise be counted for
            // this folder.
            if (!listed) child_entries.clear();
            // One profile is pushed for the record before going deeper. Doing it after the
            // recursion would put the profiles of subfolders first and break the match with
            // folders.
            profiles.push_back(cached ? reuse_profile(child_old_key) : build_profile(child_entries));
            if (descend && listed)
                visit(*handle, child, level + 1, child_entries, record, child_old_key, child_date,
                      named ? child : child_kind);
        }
    }

    // Copies the cached run to the end of counts with its token ids translated. A cached folder
    // hit twice adds to cache_hits_ twice but to distinct_hits_ once.
    ProfileSlice reuse_profile(quint32 index) {
        ++cache_hits_;
        if (!cache_used_[index]) {
            cache_used_[index] = true;
            ++distinct_hits_;
        }
        const ProfileSlice cached = cache_->folders[index].profile;
        const ProfileSlice slice{quint32(counts.size()), cached.size};
        for (quint32 k = 0; k < cached.size; ++k) {
            const TokenCount& tc = cache_->counts[cached.first + k];
            quint32& id = cache_remap_[tc.token];
            if (id == NO_TOKEN) id = dict.intern(cache_->tokens[tc.token]);
            counts.push_back({id, tc.count});
        }
        return slice;
    }

    // A folder with more than MAX_CHILD entries, subfolders and hidden names included, gets an
    // empty profile. Otherwise the first MAX_FILES usable files in listing order are sampled;
    // skipped names do not use up that number.
    ProfileSlice build_profile(const Listing& entries) {
        if (entries.size() > size_t(MAX_CHILD)) return {quint32(counts.size()), 0};
        int sampled = 0;
        const auto add = [this](QStringView token) { tally_.add(dict.intern(token)); };
        for (size_t i = 0; i < entries.size() && sampled < MAX_FILES; ++i) {
            const std::string_view name_utf8 = entries.name_utf8(i);
            if (entries.kind(i) != EntryKind::File || name_utf8.front() == '.' || name_utf8.substr(0, 2) == "~$")
                continue;
            const QStringView name = decoder_.decode(name_utf8);
            const QStringView ext = name_extension(name);
            // The extension is cut off before the name is split and counted as a token of its own,
            // outside the TOKENS_PER_FILE limit.
            tokenizer_.tokens(name.chopped(ext.size()), false, TOKENS_PER_FILE, add);
            if (!ext.isEmpty()) add(tokenizer_.extension_token_of(ext));
            ++sampled;
        }
        return take_tally();
    }

    ProfileSlice take_tally() {
        const ProfileSlice slice{quint32(counts.size()), quint32(tally_.touched().size())};
        for (quint32 id : tally_.touched()) counts.push_back({id, tally_.get(id)});
        // The tally is shared by all folders, so leftovers would be counted for the next one.
        tally_.clear();
        return slice;
    }

    FolderLister& lister_;
    const std::vector<QString> roots_;
    const int max_depth_;
    const ProfileCacheData* cache_;
    const std::atomic<bool>& stop_;
    std::vector<Link> links_;  // parallel to folders
    std::string names_;        // UTF-8 record names back to back
    std::vector<quint32> cache_remap_;
    std::vector<bool> cache_used_;
    // Records that took a cached profile; distinct_hits_ counts the different cached folders
    // behind them.
    size_t cache_hits_ = 0;
    size_t distinct_hits_ = 0;
    NodeSet visited_nodes_;
    // Used for folders whose status has no device and inode.
    QSet<QString> visited_paths_;
    std::deque<Listing> listings_;  // one per level; a deque keeps references valid
    Tally tally_;
    NameTokenizer tokenizer_;
    NameDecoder decoder_;
};

// Document frequencies, inverse document frequencies and posting lists over the folders'
// name tokens united with their profile tokens.
// Learned folders, their profiles (runs in counts) and the token ids of the counts.
struct Learned {
    std::vector<FolderRecord>& folders;
    const std::vector<ProfileSlice>& profiles;
    const std::vector<TokenCount>& counts;
    TokenDict& dict;
};

// Goes over the folders once to weigh their tokens, then sorts the results by token into one
// posting array. Folder names are interned on the way, so token_names can be taken from the
// dictionary just after that pass. Returns nothing when stopped.
std::optional<IndexTables> build_tables(const Learned& walk, const std::atomic<bool>& stop,
                                        std::vector<QString>* token_names) {
    struct Occurrence {
        quint32 token;
        Posting posting;
    };
    // Per token: occurrences in the current folder's name and files, and its document frequency.
    struct TokenState {
        quint32 in_name = 0;
        quint32 in_files = 0;
        quint32 df = 0;
    };
    std::vector<Occurrence> occurrences;  // in folder order
    occurrences.reserve(walk.counts.size() + walk.folders.size() * 2);
    std::vector<TokenState> state(walk.dict.size());
    std::vector<quint32> folder_tokens;
    IndexTables tables;
    NameTokenizer tokenizer;
    // Lists a token when it is first met in the current folder, recognised by both counts being
    // zero. The caller therefore has to raise a count at once, or the token would be listed twice.
    // The returned reference holds until the next call, which may move state.
    const auto touch = [&](quint32 id) -> TokenState& {
        if (id >= state.size()) state.resize(std::max<size_t>(id + 1, state.size() * 2));
        TokenState& t = state[id];
        if (t.in_name == 0 && t.in_files == 0) folder_tokens.push_back(id);
        return t;
    };
    for (size_t i = 0; i < walk.folders.size(); ++i) {
        if (i % 1024 == 0 && stop.load(std::memory_order_relaxed)) return std::nullopt;
        folder_tokens.clear();
        tokenizer.tokens(walk.folders[i].name, false, std::numeric_limits<int>::max(),
                         [&](QStringView t) { ++touch(walk.dict.intern(t)).in_name; });
        const ProfileSlice slice = walk.profiles[i];
        for (quint32 k = 0; k < slice.size; ++k) {
            const TokenCount& tc = walk.counts[slice.first + k];
            touch(tc.token).in_files += tc.count;
            tables.files += tc.count;
        }
        for (quint32 id : folder_tokens) {
            TokenState& t = state[id];
            // File counts stop adding weight at FILE_COUNT_CAP, name counts do not. With a cap of
            // 5, a token found once in the name and 40 times in files would weigh NAME_W + 5 *
            // FILE_W.
            const double weight = NAME_W * t.in_name + FILE_W * std::min<quint32>(t.in_files, FILE_COUNT_CAP);
            occurrences.push_back({id, {qint32(i), float(weight)}});
            ++t.df;
            // Resetting just the touched tokens readies state for the next folder without a pass
            // over the whole dictionary; df stays, as it counts across folders.
            t.in_name = t.in_files = 0;
        }
    }

    // Lay the posting lists out back to back, each keeping folder order.
    *token_names = walk.dict.strings();
    const double n = walk.folders.empty() ? 1.0 : double(walk.folders.size());
    std::vector<quint32> next(state.size());
    tables.terms.reserve(qsizetype(token_names->size()));
    quint32 offset = 0;
    for (size_t id = 0; id < state.size(); ++id) {
        // First the start of the token's run, later the place for its next posting. Document
        // frequencies of 2, 0 and 3 give the starts 0, 2 and 2, and 5 postings in all.
        next[id] = offset;
        const quint32 df = state[id].df;
        // Skips tokens that no folder has, such as those left in the dictionary by removed
        // folders. It also keeps the index into token_names in range, since state grows by
        // doubling and can be longer.
        if (df == 0) continue;
        // Of 100 folders, a token in one gets ln(1 + 100/2), about 3.93, and a token in all of
        // them ln(1 + 100/101), about 0.69, so common tokens count less but stay above zero.
        tables.terms.insert((*token_names)[id], {std::log(1.0 + n / (1.0 + double(df))), offset, df, quint32(id)});
        offset += df;
    }
    tables.postings.resize(occurrences.size());
    for (const Occurrence& o : occurrences) tables.postings[next[o.token]++] = o.posting;
    return tables;
}

// Moves the learned folders and profiles into the tables built from them.
void keep_learned(IndexTables& tables, const Learned& walk, std::vector<QString>&& token_names) {
    // The reference inside a const Learned is not const itself, so this really empties the
    // caller's folders. Whatever still needs them has to run before.
    tables.folders = std::move(walk.folders);
    // Ids are positions in folders and ascend within a kind; folders of no kind are left out.
    for (size_t i = 0; i < tables.folders.size(); ++i)
        if (!tables.folders[i].kind.isEmpty()) tables.kinds[tables.folders[i].kind].push_back(qint32(i));
    tables.profiles.reserve(walk.profiles.size());
    for (const ProfileSlice& p : walk.profiles) tables.profiles.push_back({p.first, p.size});
    tables.counts.reserve(walk.counts.size());
    for (const TokenCount& c : walk.counts) tables.counts.push_back({c.token, c.count});
    tables.tokens = std::move(token_names);
}

}  // namespace

std::optional<IndexTables> learn_folder_profiles(const QStringList& roots, int max_depth, const QString& cache_file,
                                                 FolderLister& lister, const std::atomic<bool>& stop) {
    std::optional<IndexTables> tables;
    QByteArray encoded;
    bool unchanged = false;
    {
        // The walker keeps a pointer to the cache, so the cache is declared first and destroyed
        // last. Both are freed at the end of this block, before the file is written.
        const std::optional<ProfileCacheData> cache = read_profile_cache(cache_file);
        Walker walk(lister, roots, max_depth, cache ? &*cache : nullptr, stop);
        walk.walk();
        // A stopped walk is incomplete: tables built from it would lack folders, and so would the
        // cache.
        if (walk.stopped()) return std::nullopt;

        std::vector<QString> token_names;
        const Learned learned{walk.folders, walk.profiles, walk.counts, walk.dict};
        tables = build_tables(learned, stop, &token_names);
        if (!tables) return std::nullopt;
        // The comparison and the encoding read the walk's folders, so they come before
        // keep_learned moves these away.
        unchanged = walk.cache_unchanged();
        if (!unchanged) encoded = walk.encode_cache(token_names);
        keep_learned(*tables, learned, std::move(token_names));
    }
    if (stop.load(std::memory_order_relaxed)) return std::nullopt;
    if (!unchanged) write_profile_cache(cache_file, encoded);
    return tables;
}

namespace {

// The path a record's parent has: a root ending in "/" gives its children "root/name".
QString parent_key(const QString& path) { return path.left(std::max<qsizetype>(0, path.lastIndexOf(u'/'))); }
// Brings a path to the form that parent_key gives: "/" becomes "" and "/data/" becomes "/data",
// just as the parent of "/a" is "" and that of "/data/x" is "/data".
QString folder_key(const QString& folder) { return folder.endsWith(u'/') ? folder.chopped(1) : folder; }
QString last_name(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

// A profile as sorted (token, count) pairs, for comparing.
using ProfilePairs = std::vector<std::pair<QString, quint32>>;
// Pairs hold the token's text, because equal ids in two dictionaries can mean different tokens,
// and are sorted because the order of counts may differ too.
ProfilePairs profile_pairs(const std::vector<QString>& tokens, std::span<const TokenCount> counts) {
    ProfilePairs out;
    for (const TokenCount& c : counts) out.emplace_back(tokens[c.token], c.count);
    std::sort(out.begin(), out.end());
    return out;
}
ProfilePairs profile_pairs(const IndexTables& t, size_t folder) {
    const ProfileRun run = t.profiles[folder];
    ProfilePairs out;
    for (quint32 k = 0; k < run.size; ++k) out.emplace_back(t.tokens[t.counts[run.first + k].token], t.counts[run.first + k].count);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// Works in two steps and leaves old untouched. First the changed folders are listed again to
// sample their files, find new subfolders and mark vanished ones. Then kept and newly walked
// records are joined and the tables rebuilt from all of them. When nothing differs, it returns
// without setting tables.
TreeUpdate update_learned_folders(const IndexTables& old, const QStringList& roots, int max_depth,
                                  const QStringList& changed, FolderLister& lister, const std::atomic<bool>& stop) {
    TreeUpdate up;
    QHash<QString, qint32> by_path;
    QHash<QString, std::vector<qint32>> children;
    for (size_t i = 0; i < old.folders.size(); ++i) {
        by_path.insert(old.folders[i].path, qint32(i));
        children[parent_key(old.folders[i].path)].push_back(qint32(i));
    }
    std::vector<bool> gone(old.folders.size(), false);
    std::vector<double> mtimes(old.folders.size());
    for (size_t i = 0; i < old.folders.size(); ++i) mtimes[i] = old.folders[i].mtime;
    QHash<qint32, ProfileSlice> resampled;
    const auto drop = [&](qint32 id) {
        // The added slash keeps "/a/bc" when "/a/b" goes. Records are just marked here, so ids
        // stay valid until the two sets are joined.
        const QString below = old.folders[size_t(id)].path + u'/';
        for (size_t i = 0; i < old.folders.size(); ++i)
            if (!gone[i] && (qint32(i) == id || old.folders[i].path.startsWith(below))) gone[i] = true;
    };

    // One walker serves all changed folders, so new records and samples share one counts vector
    // and one dictionary, and the slices in resampled stay valid to the end.
    Walker walk(lister, {}, max_depth, nullptr, stop);
    Listing entries, fresh;
    for (const QString& path : changed) {
        if (walk.stopped()) return up;
        const bool is_root = roots.contains(path);
        const qint32 id = is_root ? -1 : by_path.value(path, -1);
        // A changed folder that is itself new is skipped here as well: the listing of its changed
        // parent finds it and walks it.
        if (!is_root && (id < 0 || gone[size_t(id)])) continue;  // not learned: excluded, too deep or gone
        const int level = is_root ? 0 : old.folders[size_t(id)].depth;
        FolderStat st;
        const std::unique_ptr<FolderHandle> folder = lister.open(path, &st);
        entries.clear();
        const bool listed = folder && folder->list(entries);
        if (!listed) entries.clear();
        // A root that cannot be listed keeps its records and sets root_lost. Any other folder that
        // cannot be listed counts as empty: it loses its subfolders and its profile, while its own
        // record goes when the parent's listing lacks it.
        if (is_root && !listed) {
            up.root_lost = true;
            continue;
        }
        if (!is_root) {
            mtimes[size_t(id)] = folder ? st.mtime : 0;
            resampled[id] = walk.sample(entries);
        }
        if (level > max_depth) continue;  // the deepest records are sampled, not listed for subfolders

        QSet<QString> present;
        fresh.clear();
        QString name, lower;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (!walk.walked_folder(entries, i, &name, &lower)) continue;
            present.insert(name);
            const qint32 known = by_path.value(join_path(path, name), -1);
            // A folder dropped earlier in this loop that is back again counts as new and is walked
            // afresh.
            if (known < 0 || gone[size_t(known)]) fresh.add(entries.name_utf8(i), EntryKind::Folder);
        }
        // Looking at direct subfolders is enough, since drop takes along everything below them.
        for (const qint32 child : children.value(folder_key(path)))
            if (!gone[size_t(child)] && !present.contains(last_name(old.folders[size_t(child)].path))) drop(child);
        if (folder && fresh.size() > 0) {
            if (is_root) {
                walk.walk_below(*folder, path, level, fresh, {}, {});
            } else {
                // Passes on the date and kind that visit would have passed when walking through
                // this folder, so that new subfolders get the records a full walk would give them.
                const FolderRecord& record = old.folders[size_t(id)];
                walk.walk_below(*folder, path, level, fresh, record.date,
                                names_a_kind(record.name) ? record.path : record.kind);
            }
        }
    }
    if (walk.stopped()) return up;

    // The kept records in their order with what changed, then the new ones.
    TokenDict dict;
    for (const QString& token : old.tokens) dict.intern(token);  // the same ids as before
    std::vector<FolderRecord> folders;
    std::vector<ProfileSlice> profiles;
    std::vector<TokenCount> counts;
    const auto take_walked = [&](ProfileSlice slice) {
        // The ids in walk.counts belong to the walker's dictionary, so the loop below translates
        // them through their text.
        profiles.push_back({quint32(counts.size()), slice.size});
        for (quint32 k = 0; k < slice.size; ++k) {
            const TokenCount& c = walk.counts[slice.first + k];
            counts.push_back({dict.intern(walk.dict.view(c.token)), c.count});
        }
    };
    const std::vector<QString> walked_tokens = walk.dict.strings();
    for (size_t i = 0; i < old.folders.size(); ++i) {
        if (gone[i]) {
            up.removed.push_back(old.folders[i].path);
            continue;
        }
        folders.push_back(old.folders[i]);
        folders.back().mtime = mtimes[i];
        // A new time alone counts as a change, since write_tables_cache stores the times held in
        // the tables.
        up.changed = up.changed || mtimes[i] != old.folders[i].mtime;
        if (const auto again = resampled.constFind(qint32(i)); again != resampled.cend()) {
            const ProfileSlice slice = *again;
            up.changed = up.changed ||
                         profile_pairs(walked_tokens, std::span(walk.counts).subspan(slice.first, slice.size)) !=
                             profile_pairs(old, i);
            take_walked(slice);
        } else {
            const ProfileRun run = old.profiles[i];
            profiles.push_back({quint32(counts.size()), run.size});
            // Kept counts need no translation, because dict was filled with the old tokens first.
            for (quint32 k = 0; k < run.size; ++k) counts.push_back({old.counts[run.first + k].token, old.counts[run.first + k].count});
        }
    }
    for (size_t j = 0; j < walk.folders.size(); ++j) {
        // The path is copied before the next line moves the record away.
        up.added.push_back(walk.folders[j].path);
        folders.push_back(std::move(walk.folders[j]));
        take_walked(walk.profiles[j]);
    }
    up.changed = up.changed || !up.removed.empty() || !up.added.empty();
    if (!up.changed) return up;
    // Parents by position, which removals and additions moved.
    QHash<QString, qint32> position;
    for (size_t i = 0; i < folders.size(); ++i) position.insert(folders[i].path, qint32(i));
    // A folder whose parent path has no record, such as one directly under a root, gets -1.
    for (FolderRecord& f : folders) f.parent = position.value(parent_key(f.path), -1);

    std::vector<QString> token_names;
    const Learned learned{folders, profiles, counts, dict};
    std::optional<IndexTables> tables = build_tables(learned, stop, &token_names);
    // A stop here leaves tables unset even though changed is already true.
    if (!tables) return up;
    keep_learned(*tables, learned, std::move(token_names));
    up.tables = std::move(*tables);
    return up;
}

// Needs parents ahead of their children in tables.folders, because a child finds its parent's key
// in the map only once the parent has passed through. Both the walk and the joining of kept and
// new records give that order.
bool write_tables_cache(const QString& file, const QStringList& roots, const IndexTables& tables) {
    const std::vector<QString> root_list(roots.begin(), roots.end());
    QHash<QString, quint32> parents;  // folder path without a final "/" -> parent key
    for (qsizetype r = 0; r < roots.size(); ++r) parents.insert(folder_key(roots[r]), ROOT_PARENT | quint32(r));
    // The records view into these byte arrays, so they have to last until encoding is done.
    std::vector<QByteArray> names;
    names.reserve(tables.folders.size());
    std::vector<CacheRecord> records;
    std::vector<TokenCount> counts;
    counts.reserve(tables.counts.size());
    // The counts are copied whole and in order, so the runs of the profiles still fit.
    for (const ProfileCount& c : tables.counts) counts.push_back({c.token, c.count});
    for (size_t i = 0; i < tables.folders.size(); ++i) {
        const FolderRecord& f = tables.folders[i];
        const auto parent = parents.constFind(parent_key(f.path));
        if (parent == parents.cend()) continue;  // below a folder left out: left out too
        // The key is the number of records written so far, not i, because folders left out make
        // the two drift apart.
        parents.insert(f.path, quint32(records.size()));
        names.push_back(last_name(f.path).toUtf8());
        const ProfileRun run = tables.profiles[i];
        records.push_back({*parent, std::string_view(names.back().constData(), size_t(names.back().size())), f.mtime,
                           {run.first, run.size}});
    }
    return write_profile_cache(file, encode_profile_cache(root_list, tables.tokens, counts, records));
}

// Compares by path and token text, so tables learned in a different order, with other folder
// numbers and token ids, can still be equal. Since the sizes agree, finding everything of a in b
// is enough. Times and weights have to match exactly.
bool same_learning(const IndexTables& a, const IndexTables& b) {
    if (a.folders.size() != b.folders.size() || a.files != b.files || a.terms.size() != b.terms.size()) return false;
    QHash<QString, size_t> in_b;
    for (size_t i = 0; i < b.folders.size(); ++i) in_b.insert(b.folders[i].path, i);
    for (size_t i = 0; i < a.folders.size(); ++i) {
        const auto j = in_b.constFind(a.folders[i].path);
        if (j == in_b.cend()) return false;
        const FolderRecord& x = a.folders[i];
        const FolderRecord& y = b.folders[*j];
        const auto parent_path = [](const IndexTables& t, qint32 parent) {
            return parent < 0 ? QString() : t.folders[size_t(parent)].path;
        };
        if (x.name != y.name || x.depth != y.depth || x.mtime != y.mtime || !(x.date == y.date) || x.kind != y.kind ||
            parent_path(a, x.parent) != parent_path(b, y.parent) || profile_pairs(a, i) != profile_pairs(b, *j))
            return false;
    }
    const auto postings_by_path = [](const IndexTables& t, const TermStats& term) {
        std::vector<std::pair<QString, float>> out;
        for (const Posting& p : t.postings_of(term)) out.emplace_back(t.folders[size_t(p.folder)].path, p.weight);
        std::sort(out.begin(), out.end());
        return out;
    };
    if (a.kinds.size() != b.kinds.size()) return false;
    const auto paths_of = [](const IndexTables& t, const std::vector<qint32>& ids) {
        QStringList out;
        for (const qint32 id : ids) out << t.folders[size_t(id)].path;
        out.sort();
        return out;
    };
    // A kind missing from b gives an empty list, which differs from the filled one in a.
    for (auto it = a.kinds.cbegin(); it != a.kinds.cend(); ++it)
        if (paths_of(a, it.value()) != paths_of(b, b.kinds.value(it.key()))) return false;
    for (auto it = a.terms.cbegin(); it != a.terms.cend(); ++it) {
        const auto other = b.terms.constFind(it.key());
        if (other == b.terms.cend() || it->idf != other->idf || postings_by_path(a, *it) != postings_by_path(b, *other))
            return false;
    }
    return true;
}

// A null lister selects the native one.
FolderProfileIndex::FolderProfileIndex(std::shared_ptr<FolderLister> lister)
    : lister_(lister ? std::move(lister) : std::shared_ptr<FolderLister>(make_native_lister())) {}

// The worker uses members through this, so it has to be joined before they go.
FolderProfileIndex::~FolderProfileIndex() { stop(); }

void FolderProfileIndex::start(const QStringList& scan_roots, int max_depth) {
    std::lock_guard lock(mutex_);
    // A worker that has finished but was not joined is still joinable, so a second start is
    // refused then too, as is a start after stop.
    if (worker_.joinable() || ready() || stop_.load()) return;
    // Set before the thread exists, so that a wait right after start really waits.
    running_ = true;
    roots_ = scan_roots;
    indexing_.store(true, std::memory_order_release);
    const QString cache_file = profile_cache_path();
    cache_file_ = cache_file;
    // Assigned before the thread is created, so the worker can read changes_ without the lock.
    if (watch_options_.watch) changes_ = make_change_source(scan_roots, watch_options_.max_watches);
    worker_ = std::thread([this, scan_roots, max_depth, cache_file] {
        bool learned = false;
        // An exception leaving a thread's function would end the whole program.
        try {
            std::optional<IndexTables> tables = learn_folder_profiles(scan_roots, max_depth, cache_file, *lister_, stop_);
            learned = tables.has_value();
            if (tables) publish(std::move(*tables));
        } catch (...) {
            // Out of memory or the like: end as an index that learned nothing, so that
            // nobody waits for it forever.
            if (!stop_.load()) publish(IndexTables{});
        }
        // Not indexing any more before anyone waiting hears that learning ended.
        set_indexing(false);
        {
            // Changing running_ under the mutex keeps a waiter from missing the notification
            // between its check and its sleep.
            std::lock_guard done(mutex_);
            running_ = false;
            finished_cv_.notify_all();
        }
        // Runs in the same thread after running_ is cleared, so wait returns without waiting for
        // it. After a failure or a stop there is nothing to keep fresh.
        if (learned && changes_) keep_fresh(scan_roots, max_depth);
    });
}

void FolderProfileIndex::stop() {
    // The flag is set before the wake, so a woken worker finds it. mutex_ is not held while
    // joining, because the worker needs it to finish. cache_writer_ is joined under update_mutex_,
    // as in wait, so that two threads do not join it at once.
    stop_.store(true);
    if (changes_) changes_->wake();
    if (worker_.joinable()) worker_.join();
    std::lock_guard one_change(update_mutex_);
    if (cache_writer_.joinable()) cache_writer_.join();
}

// Returns false when learning outlasts the timeout. Joining the cache writer comes on top and is
// not bounded by timeout_ms.
bool FolderProfileIndex::wait(int timeout_ms) const {
    {
        std::unique_lock lock(mutex_);
        if (!finished_cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return !running_; }))
            return false;
    }
    std::lock_guard one_change(update_mutex_);
    if (cache_writer_.joinable()) cache_writer_.join();
    return true;
}

void FolderProfileIndex::publish(IndexTables&& tables) {
    auto published = std::make_shared<const IndexTables>(std::move(tables));
    std::shared_ptr<const IndexTables> previous;
    {
        std::lock_guard lock(mutex_);
        // The counts are stored before ready_, so a thread that sees ready_ through an acquiring
        // load sees them as well.
        count_.store(qint64(published->folders.size()), std::memory_order_release);
        files_.store(published->files, std::memory_order_release);
        previous = std::exchange(tables_, std::move(published));
        ready_.store(true, std::memory_order_release);
    }
    // Kept until the next publication, so that a reader still holding these tables does
    // not pay for freeing them; the ones before are freed here, outside the lock.
    retired_ = std::move(previous);
    // Sent after the mutex is released, so a directly called receiver can call tables(), which
    // locks it.
    Q_EMIT notifier_.changed();
}

void FolderProfileIndex::set_indexing(bool on) {
    indexing_.store(on, std::memory_order_release);
    Q_EMIT notifier_.changed();
}

std::shared_ptr<const IndexTables> FolderProfileIndex::tables() const {
    // The lock covers just the copying of the pointer; the caller's copy keeps this snapshot alive
    // when newer tables replace it. Callers have to expect null, as search does.
    std::lock_guard lock(mutex_);
    return tables_;
}

QStringList FolderProfileIndex::roots() const {
    std::lock_guard lock(mutex_);
    return roots_;
}

QStringList FolderProfileIndex::search(const QString& keyword, int max_results) const {
    // Folder names are recorded in lower case, so the key has to be lowered to match them.
    const QString key = trim_unicode_space(keyword).toString().toLower();
    const std::shared_ptr<const IndexTables> snapshot = tables();
    if (key.isEmpty() || !snapshot || max_results <= 0) return {};

    std::vector<std::pair<int, const FolderRecord*>> hits;
    for (const FolderRecord& folder : snapshot->folders) {
        if (u16_view(folder.name).find(u16_view(key)) == std::u16string_view::npos) continue;
        // For "tax", the folder "tax" comes before "taxes 2023", and that before "old tax". All
        // hits are gathered before the limit applies, as the best one may come last.
        const int rank = folder.name == key ? 0 : folder.name.startsWith(key) ? 1 : 2;
        // Points into the snapshot, which stays held until the paths are copied out.
        hits.emplace_back(rank, &folder);
    }
    // A stable sort keeps the recorded order among hits of equal rank.
    std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList out;
    for (const auto& hit : hits) {
        if (out.size() >= max_results) break;
        out << hit.second->path;
    }
    return out;
}

}  // namespace kelvora
