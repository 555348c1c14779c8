#include "organizer/folder_profile_index.h"

#include <QUtf8StringView>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>

#include "organizer/profile_cache.h"
#include "organizer/walk_containers.h"

namespace kelvora {

const QSet<QString>& SKIP_DIRS() {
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

QString join_path(const QString& parent, const QString& name) {
    return parent.endsWith(u'/') ? parent + name : parent + u'/' + name;
}

class Walker {
public:
    Walker(FolderLister& lister, const QStringList& roots, int max_depth, const ProfileCacheData* cache,
           const std::atomic<bool>& stop)
        : lister_(lister), roots_(roots.begin(), roots.end()), max_depth_(max_depth), cache_(cache), stop_(stop) {
        if (cache_) {
            cache_remap_.assign(cache_->tokens.size(), NO_TOKEN);
            cache_used_.assign(cache_->folders.size(), false);
        }
    }

    void walk() {
        for (size_t r = 0; r < roots_.size() && max_depth_ >= 0 && !stopped(); ++r) {
            const QString& root = roots_[r];
            FolderStat st;
            const std::unique_ptr<FolderHandle> folder = lister_.open(root, &st);
            if (!folder || !visit_once(st, root)) continue;
            Listing& entries = listing_at(0);
            const quint32 old_key = cache_ ? cache_->find_root(root) : NO_CACHE_ENTRY;
            if (folder->list(entries)) visit(*folder, root, 0, entries, ROOT_PARENT | quint32(r), old_key, {}, {});
        }
    }

    bool stopped() const { return stop_.load(std::memory_order_relaxed); }

    // True when the walk recorded exactly the cached folders under the same roots, each
    // with its cached profile: the cache file already says what a new one would.
    bool cache_unchanged() const {
        return cache_ && cache_hits_ == folders.size() && distinct_hits_ == cache_->folders.size() &&
               cache_->roots == roots_;
    }

    // The new cache: every record by its parent and name.
    QByteArray encode_cache(const std::vector<QString>& token_names) const {
        std::vector<CacheRecord> records;
        records.reserve(folders.size());
        for (size_t i = 0; i < folders.size(); ++i) {
            const Link& link = links_[i];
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
        quint32 parent;
        quint32 name_offset;
        quint32 name_size;
    };

    // Remembers a folder's real location; false when it was visited before.
    bool visit_once(const FolderStat& st, const QString& path) {
        if (st.has_node) return visited_nodes_.insert(st.device, st.inode);
        const QString& location = st.canonical.isEmpty() ? path : st.canonical;
        if (visited_paths_.contains(location)) return false;
        visited_paths_.insert(location);
        return true;
    }

    // The listing buffer of a level, kept between folders so its memory is reused.
    Listing& listing_at(int level) {
        if (size_t(level) >= listings_.size()) listings_.resize(size_t(level) + 1);
        return listings_[size_t(level)];
    }

    // entries: the folder's listing; the folder is already marked visited. key: the
    // folder as a parent in the new cache, old_key: in the loaded one (or none); date:
    // the folder's own; dates_kind: the kind of its subfolders named by dates only (see
    // FolderRecord).
    void visit(FolderHandle& folder, const QString& path, int level, const Listing& entries, quint32 key,
               quint32 old_key, const NameDate& date, const QString& dates_kind) {
        Listing& child_entries = listing_at(level + 1);
        const bool below_limit = level + 1 <= max_depth_;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (stopped()) return;
            const std::string_view name_utf8 = entries.name_utf8(i);
            if (entries.kind(i) != EntryKind::Folder || name_utf8.front() == '.') continue;
            // A name that is no UTF-8 ("a\xff") would be recorded under its U+FFFD twin, a
            // path that does not exist or is another folder: such a folder is left out.
            if (!QUtf8StringView(name_utf8.data(), qsizetype(name_utf8.size())).isValidUtf8()) continue;
            const QString name = entries.name(i);
            const QStringView lowered = tokenizer_.lower(name);
            QString lower = lowered == name ? name : lowered.toString();
            if (SKIP_DIRS().contains(lower)) continue;

            const QString child = join_path(path, name);
            const quint32 child_old_key = old_key == NO_CACHE_ENTRY ? NO_CACHE_ENTRY : cache_->find(old_key, name_utf8);
            const CachedFolder* entry = child_old_key == NO_CACHE_ENTRY ? nullptr : &cache_->folders[child_old_key];

            // Folders to walk into or to sample are opened, which also gives their status.
            FolderStat st;
            std::unique_ptr<FolderHandle> handle;
            if (below_limit || !entry) handle = folder.open_entry(name_utf8, &st);
            if (!handle) st = folder.stat_entry(name_utf8);
            const quint32 record = quint32(folders.size());
            const NameDate child_date = folder_date(name, date);
            const bool named = names_a_kind(lower);
            QString child_kind = named ? lower : dates_kind;
            const qint32 parent = (key & ROOT_PARENT) ? -1 : qint32(key);
            folders.push_back({child, std::move(lower), level + 1, st.mtime, child_date, child_kind, parent});
            links_.push_back({key, quint32(names_.size()), quint32(name_utf8.size())});
            names_.append(name_utf8);

            const bool descend = below_limit && visit_once(st, child);
            const bool cached = entry && entry->mtime == st.mtime;
            if (!cached && !handle && entry) handle = folder.open_entry(name_utf8, &st);
            const bool listed = handle && (descend || !cached) && handle->list(child_entries);
            if (!listed) child_entries.clear();
            profiles.push_back(cached ? reuse_profile(child_old_key) : build_profile(child_entries));
            if (descend && listed)
                visit(*handle, child, level + 1, child_entries, record, child_old_key, child_date,
                      named ? child : child_kind);
        }
    }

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
            tokenizer_.tokens(name.chopped(ext.size()), false, TOKENS_PER_FILE, add);
            if (!ext.isEmpty()) add(tokenizer_.extension_token_of(ext));
            ++sampled;
        }
        return take_tally();
    }

    ProfileSlice take_tally() {
        const ProfileSlice slice{quint32(counts.size()), quint32(tally_.touched().size())};
        for (quint32 id : tally_.touched()) counts.push_back({id, tally_.get(id)});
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
    size_t cache_hits_ = 0;
    size_t distinct_hits_ = 0;
    NodeSet visited_nodes_;
    QSet<QString> visited_paths_;
    std::deque<Listing> listings_;  // one per level; a deque keeps references valid
    Tally tally_;
    NameTokenizer tokenizer_;
    NameDecoder decoder_;
};

// Document frequencies, inverse document frequencies and posting lists over the folders'
// name tokens united with their profile tokens.
std::optional<IndexTables> build_tables(Walker& walk, const std::atomic<bool>& stop, std::vector<QString>* token_names) {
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
            const double weight = NAME_W * t.in_name + FILE_W * std::min<quint32>(t.in_files, FILE_COUNT_CAP);
            occurrences.push_back({id, {qint32(i), float(weight)}});
            ++t.df;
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
        next[id] = offset;
        const quint32 df = state[id].df;
        if (df == 0) continue;
        tables.terms.insert((*token_names)[id], {std::log(1.0 + n / (1.0 + double(df))), offset, df, quint32(id)});
        offset += df;
    }
    tables.postings.resize(occurrences.size());
    for (const Occurrence& o : occurrences) tables.postings[next[o.token]++] = o.posting;
    return tables;
}

}  // namespace

std::optional<IndexTables> learn_folder_profiles(const QStringList& roots, int max_depth, const QString& cache_file,
                                                 FolderLister& lister, const std::atomic<bool>& stop) {
    std::optional<IndexTables> tables;
    QByteArray encoded;
    bool unchanged = false;
    {
        const std::optional<ProfileCacheData> cache = read_profile_cache(cache_file);
        Walker walk(lister, roots, max_depth, cache ? &*cache : nullptr, stop);
        walk.walk();
        if (walk.stopped()) return std::nullopt;

        std::vector<QString> token_names;
        tables = build_tables(walk, stop, &token_names);
        if (!tables) return std::nullopt;
        unchanged = walk.cache_unchanged();
        if (!unchanged) encoded = walk.encode_cache(token_names);
        tables->folders = std::move(walk.folders);
        for (size_t i = 0; i < tables->folders.size(); ++i)
            if (!tables->folders[i].kind.isEmpty()) tables->kinds[tables->folders[i].kind].push_back(qint32(i));
        tables->profiles.reserve(walk.profiles.size());
        for (const ProfileSlice& p : walk.profiles) tables->profiles.push_back({p.first, p.size});
        tables->counts.reserve(walk.counts.size());
        for (const TokenCount& c : walk.counts) tables->counts.push_back({c.token, c.count});
        tables->tokens = token_names;
    }
    if (stop.load(std::memory_order_relaxed)) return std::nullopt;
    if (!unchanged) write_profile_cache(cache_file, encoded);
    return tables;
}

FolderProfileIndex::FolderProfileIndex(std::shared_ptr<FolderLister> lister)
    : lister_(lister ? std::move(lister) : std::shared_ptr<FolderLister>(make_native_lister())) {}

FolderProfileIndex::~FolderProfileIndex() { stop(); }

void FolderProfileIndex::start(const QStringList& scan_roots, int max_depth) {
    std::lock_guard lock(mutex_);
    if (worker_.joinable() || ready() || stop_.load()) return;
    running_ = true;
    roots_ = scan_roots;
    const QString cache_file = profile_cache_path();
    cache_file_ = cache_file;
    worker_ = std::thread([this, scan_roots, max_depth, cache_file] {
        try {
            std::optional<IndexTables> tables = learn_folder_profiles(scan_roots, max_depth, cache_file, *lister_, stop_);
            if (tables) publish(std::move(*tables));
        } catch (...) {
            // Out of memory or the like: end as an index that learned nothing, so that
            // nobody waits for it forever.
            if (!stop_.load()) publish(IndexTables{});
        }
        std::lock_guard done(mutex_);
        running_ = false;
        finished_cv_.notify_all();
    });
}

void FolderProfileIndex::stop() {
    stop_.store(true);
    if (worker_.joinable()) worker_.join();
    std::lock_guard one_change(update_mutex_);
    if (cache_writer_.joinable()) cache_writer_.join();
}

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
    std::lock_guard lock(mutex_);
    count_.store(qint64(published->folders.size()), std::memory_order_release);
    files_.store(published->files, std::memory_order_release);
    tables_ = std::move(published);
    ready_.store(true, std::memory_order_release);
}

std::shared_ptr<const IndexTables> FolderProfileIndex::tables() const {
    std::lock_guard lock(mutex_);
    return tables_;
}

QStringList FolderProfileIndex::roots() const {
    std::lock_guard lock(mutex_);
    return roots_;
}

QStringList FolderProfileIndex::search(const QString& keyword, int max_results) const {
    const QString key = trim_unicode_space(keyword).toString().toLower();
    const std::shared_ptr<const IndexTables> snapshot = tables();
    if (key.isEmpty() || !snapshot || max_results <= 0) return {};

    std::vector<std::pair<int, const FolderRecord*>> hits;
    for (const FolderRecord& folder : snapshot->folders) {
        if (u16_view(folder.name).find(u16_view(key)) == std::u16string_view::npos) continue;
        const int rank = folder.name == key ? 0 : folder.name.startsWith(key) ? 1 : 2;
        hits.emplace_back(rank, &folder);
    }
    std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList out;
    for (const auto& hit : hits) {
        if (out.size() >= max_results) break;
        out << hit.second->path;
    }
    return out;
}

}  // namespace kelvora
