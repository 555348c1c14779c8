#include "organizer/folder_profile_index.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <QStringDecoder>
#include <deque>
#include <utility>

#include "organizer/profile_cache.h"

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

constexpr quint32 NO_TOKEN = std::numeric_limits<quint32>::max();

// Token text <-> dense id. Open addressing over texts kept back to back, so that looking
// up a token already seen costs no allocation; short tokens are compared without
// touching the texts at all.
class TokenDict {
public:
    quint32 intern(QStringView token) {
        if ((spans_.size() + 1) * 4 > slots_.size() * 3) grow();
        const quint32 hash = hash_of(token);
        const quint64 packed = pack(token);
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            Slot& slot = slots_[i];
            if (slot.id == NO_TOKEN) {
                slot = {hash, quint32(spans_.size())};
                spans_.push_back({quint32(text_.size()), quint32(token.size()), packed});
                text_.insert(text_.end(), token.utf16(), token.utf16() + token.size());
                return slot.id;
            }
            if (slot.hash == hash && same(spans_[slot.id], token, packed)) return slot.id;
        }
    }
    quint32 size() const { return quint32(spans_.size()); }
    QStringView view(quint32 id) const {
        const Span& span = spans_[id];
        return QStringView(text_.data() + span.offset, qsizetype(span.size));
    }
    std::vector<QString> strings() const {
        std::vector<QString> out;
        out.reserve(spans_.size());
        for (quint32 id = 0; id < size(); ++id) out.push_back(view(id).toString());
        return out;
    }

private:
    struct Slot {
        quint32 hash = 0;
        quint32 id = NO_TOKEN;
    };
    struct Span {
        quint32 offset;
        quint32 size;
        quint64 packed;  // the first four units
    };

    static quint32 hash_of(QStringView token) {
        quint64 h = 0xcbf29ce484222325ULL;
        for (QChar c : token) h = (h ^ c.unicode()) * 0x100000001b3ULL;
        return quint32(h ^ (h >> 32));
    }
    static quint64 pack(QStringView token) {
        quint64 packed = 0;
        for (qsizetype i = 0; i < std::min<qsizetype>(token.size(), 4); ++i) packed = (packed << 16) | token[i].unicode();
        return packed;
    }
    bool same(const Span& span, QStringView token, quint64 packed) const {
        if (span.size != quint32(token.size()) || span.packed != packed) return false;
        return token.size() <= 4 || std::equal(token.begin() + 4, token.end(), text_.begin() + span.offset + 4);
    }

    void grow() {
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(std::max<size_t>(1024, slots_.size() * 2)));
        mask_ = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.id == NO_TOKEN) continue;
            size_t i = slot.hash & mask_;
            while (slots_[i].id != NO_TOKEN) i = (i + 1) & mask_;
            slots_[i] = slot;
        }
    }

    std::vector<Slot> slots_;
    size_t mask_ = 0;
    std::vector<Span> spans_;
    std::vector<char16_t> text_;
};

// Set of (device, inode) pairs, open addressing.
class NodeSet {
public:
    // False when the pair was there already.
    bool insert(quint64 device, quint64 inode) {
        if ((size_ + 1) * 2 > slots_.size()) grow();
        for (size_t i = hash(device, inode) & mask_;; i = (i + 1) & mask_) {
            Slot& slot = slots_[i];
            if (!slot.used) {
                slot = {device, inode, true};
                ++size_;
                return true;
            }
            if (slot.device == device && slot.inode == inode) return false;
        }
    }

private:
    struct Slot {
        quint64 device = 0;
        quint64 inode = 0;
        bool used = false;
    };

    static size_t hash(quint64 device, quint64 inode) {
        quint64 h = (inode ^ (device * 0x9E3779B97F4A7C15ULL)) * 0xBF58476D1CE4E5B9ULL;
        return size_t(h ^ (h >> 31));
    }

    void grow() {
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(std::max<size_t>(1024, slots_.size() * 2)));
        mask_ = slots_.size() - 1;
        size_ = 0;
        for (const Slot& slot : old)
            if (slot.used) insert(slot.device, slot.inode);
    }

    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t size_ = 0;
};

// Per-token counters that reset in time proportional to what was touched.
class Tally {
public:
    void add(quint32 id, quint32 n = 1) {
        if (id >= counts_.size()) counts_.resize(std::max<size_t>(id + 1, counts_.size() * 2), 0);
        if (counts_[id] == 0) touched_.push_back(id);
        counts_[id] += n;
    }
    quint32 get(quint32 id) const { return id < counts_.size() ? counts_[id] : 0; }
    const std::vector<quint32>& touched() const { return touched_; }
    void clear() {
        for (quint32 id : touched_) counts_[id] = 0;
        touched_.clear();
    }

private:
    std::vector<quint32> counts_;
    std::vector<quint32> touched_;
};

QString join_path(const QString& parent, const QString& name) {
    return parent.endsWith(u'/') ? parent + name : parent + u'/' + name;
}

// Decodes UTF-8 names, reusing one buffer. Well-formed input (the usual case) is decoded
// here; anything else goes through Qt's decoder, which replaces what is malformed.
class NameDecoder {
public:
    QStringView decode(std::string_view utf8) {
        out_.resize(qsizetype(utf8.size()));  // UTF-16 never needs more units than UTF-8 bytes
        char16_t* const begin = reinterpret_cast<char16_t*>(out_.data());
        char16_t* out = begin;
        const auto* in = reinterpret_cast<const uchar*>(utf8.data());
        const uchar* const end = in + utf8.size();
        const auto cont = [&](ptrdiff_t k) { return in + k < end && (in[k] & 0xC0) == 0x80; };
        while (in < end) {
            const uchar b = *in;
            if (b < 0x80) {
                *out++ = b;
                ++in;
            } else if (b >= 0xC2 && b <= 0xDF && cont(1)) {
                *out++ = char16_t(((b & 0x1F) << 6) | (in[1] & 0x3F));
                in += 2;
            } else if (b >= 0xE0 && b <= 0xEF && cont(1) && cont(2) && !(b == 0xE0 && in[1] < 0xA0) &&
                       !(b == 0xED && in[1] >= 0xA0)) {
                *out++ = char16_t(((b & 0x0F) << 12) | ((in[1] & 0x3F) << 6) | (in[2] & 0x3F));
                in += 3;
            } else if (b >= 0xF0 && b <= 0xF4 && cont(1) && cont(2) && cont(3) && !(b == 0xF0 && in[1] < 0x90) &&
                       !(b == 0xF4 && in[1] >= 0x90)) {
                const char32_t cp = char32_t(((b & 0x07) << 18) | ((in[1] & 0x3F) << 12) | ((in[2] & 0x3F) << 6) | (in[3] & 0x3F));
                *out++ = QChar::highSurrogate(cp);
                *out++ = QChar::lowSurrogate(cp);
                in += 4;
            } else {
                const QChar* last = decoder_.appendToBuffer(out_.data(), QByteArrayView(utf8.data(), qsizetype(utf8.size())));
                return QStringView(out_.data(), last - out_.data());
            }
        }
        return QStringView(begin, out - begin);
    }

private:
    QString out_;
    QStringDecoder decoder_{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
};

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
            if (folder->list(entries)) visit(*folder, root, 0, entries, ROOT_PARENT | quint32(r), old_key);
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
    // folder as a parent in the new cache, old_key: in the loaded one (or none).
    void visit(FolderHandle& folder, const QString& path, int level, const Listing& entries, quint32 key,
               quint32 old_key) {
        Listing& child_entries = listing_at(level + 1);
        const bool below_limit = level + 1 <= max_depth_;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (stopped()) return;
            const std::string_view name_utf8 = entries.name_utf8(i);
            if (entries.kind(i) != EntryKind::Folder || name_utf8.front() == '.') continue;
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
            folders.push_back({child, std::move(lower), level + 1, st.mtime});
            links_.push_back({key, quint32(names_.size()), quint32(name_utf8.size())});
            names_.append(name_utf8);

            const bool descend = below_limit && visit_once(st, child);
            const bool cached = entry && entry->mtime == st.mtime;
            if (!cached && !handle && entry) handle = folder.open_entry(name_utf8, &st);
            const bool listed = handle && (descend || !cached) && handle->list(child_entries);
            if (!listed) child_entries.clear();
            profiles.push_back(cached ? reuse_profile(child_old_key) : build_profile(child_entries));
            if (descend && listed) visit(*handle, child, level + 1, child_entries, record, child_old_key);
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
            tokenizer_.tokens(name, true, TOKENS_PER_FILE, add);
            const QStringView ext = tokenizer_.extension_token(name);
            if (!ext.isEmpty()) add(ext);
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
    std::vector<Occurrence> occurrences;  // in folder order
    occurrences.reserve(walk.counts.size() + walk.folders.size() * 2);
    std::vector<quint32> df;
    IndexTables tables;
    Tally in_name, in_files;
    std::vector<quint32> folder_tokens;
    NameTokenizer tokenizer;
    for (size_t i = 0; i < walk.folders.size(); ++i) {
        if (i % 1024 == 0 && stop.load(std::memory_order_relaxed)) return std::nullopt;
        const auto seen = [&](quint32 id) { return in_name.get(id) != 0 || in_files.get(id) != 0; };
        folder_tokens.clear();
        tokenizer.tokens(walk.folders[i].name, false, std::numeric_limits<int>::max(), [&](QStringView t) {
            const quint32 id = walk.dict.intern(t);
            if (!seen(id)) folder_tokens.push_back(id);
            in_name.add(id);
        });
        const ProfileSlice slice = walk.profiles[i];
        for (quint32 k = 0; k < slice.size; ++k) {
            const TokenCount& tc = walk.counts[slice.first + k];
            if (!seen(tc.token)) folder_tokens.push_back(tc.token);
            in_files.add(tc.token, tc.count);
            tables.files += tc.count;
        }
        if (df.size() < walk.dict.size()) df.resize(walk.dict.size(), 0);
        for (quint32 id : folder_tokens) {
            const double weight = NAME_W * in_name.get(id) + FILE_W * std::min<quint32>(in_files.get(id), FILE_COUNT_CAP);
            occurrences.push_back({id, {qint32(i), float(weight)}});
            ++df[id];
        }
        in_name.clear();
        in_files.clear();
    }

    // Lay the posting lists out back to back, each keeping folder order.
    *token_names = walk.dict.strings();
    const double n = walk.folders.empty() ? 1.0 : double(walk.folders.size());
    std::vector<quint32> next(df.size());
    tables.terms.reserve(qsizetype(df.size()));
    quint32 offset = 0;
    for (size_t id = 0; id < df.size(); ++id) {
        next[id] = offset;
        if (df[id] == 0) continue;
        tables.terms.insert((*token_names)[id], {std::log(1.0 + n / (1.0 + double(df[id]))), offset, df[id]});
        offset += df[id];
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
    const QString cache_file = profile_cache_path();
    worker_ = std::thread([this, scan_roots, max_depth, cache_file] {
        std::optional<IndexTables> tables = learn_folder_profiles(scan_roots, max_depth, cache_file, *lister_, stop_);
        if (tables) publish(std::move(*tables));
        std::lock_guard done(mutex_);
        running_ = false;
        finished_cv_.notify_all();
    });
}

void FolderProfileIndex::stop() {
    stop_.store(true);
    if (worker_.joinable()) worker_.join();
}

bool FolderProfileIndex::wait(int timeout_ms) const {
    std::unique_lock lock(mutex_);
    return finished_cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return !running_; });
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

QStringList FolderProfileIndex::search(const QString& keyword, int max_results) const {
    const QString key = trim_unicode_space(keyword).toString().toLower();
    const std::shared_ptr<const IndexTables> snapshot = tables();
    if (key.isEmpty() || !snapshot || max_results <= 0) return {};

    std::vector<std::pair<int, const FolderRecord*>> hits;
    for (const FolderRecord& folder : snapshot->folders) {
        if (!folder.name.contains(key)) continue;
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
