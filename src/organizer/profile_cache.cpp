/*
 * Converts the folder profile cache between its binary form and flat arrays that refer to each
 * other by index. read_profile_cache loads the bytes, parse_profile_cache checks every index and
 * then builds the hash table that find probes. Later code indexes the arrays without checks and
 * relies on that parse. Going back, encode_profile_cache turns records into bytes and
 * write_profile_cache replaces the file; update_cached_profile runs the whole round trip for one
 * folder. Folder order matters throughout, because a parent is given by its position.
 */
#include "organizer/profile_cache.h"

#include "platform/desktop.h"
#include "platform/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>
#include <QtEndian>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <limits>

namespace kelvora {

namespace {

constexpr qsizetype MAGIC_SIZE = 8;
constexpr qsizetype HEADER_SIZE = MAGIC_SIZE + 4;
// Far beyond any real cache; a bigger file is not ours.
constexpr qint64 MAX_CACHE_BYTES = qint64(1) << 30;
// Counts are checked against the bytes left; reserving is bounded too, so that a damaged
// count never multiplies into a large allocation.
constexpr quint32 MAX_RESERVE = 1 << 16;

// Bounds-checked reads; any short read turns the whole cursor bad.
class Reader {
public:
    // Keeps only a pointer, so the byte array must outlive the reader and the views it returns.
    explicit Reader(const QByteArray& bytes) : data_(bytes.constData()), left_(bytes.size()) {}

    bool ok() const { return ok_; }
    qsizetype left() const { return left_; }

    quint32 u32() {
        quint32 v = 0;
        // take() has already moved past the four bytes, so they lie just behind data_. A short
        // read gives 0, which callers must not trust before checking ok().
        if (take(4)) v = qFromLittleEndian<quint32>(data_ - 4);
        return v;
    }
    double f64() {
        quint64 bits = 0;
        if (take(8)) bits = qFromLittleEndian<quint64>(data_ - 8);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // The view points into the input and copies nothing.
    std::string_view bytes() {
        const quint32 n = u32();
        if (!take(n)) return {};
        return {data_ - n, n};
    }
    QString text() {
        const std::string_view b = bytes();
        return QString::fromUtf8(b.data(), qsizetype(b.size()));
    }
    // A count of items of at least item_size bytes each must fit in what is left.
    quint32 count(qsizetype item_size) {
        const quint32 n = u32();
        // Dividing avoids the overflow that n * item_size could bring. With 20 bytes left and
        // items of 8, a count of 2 passes and 3 fails.
        if (qsizetype(n) > left_ / item_size) ok_ = false;
        return ok_ ? n : 0;
    }
    // For values that were read in full but break a rule of the format.
    void fail() { ok_ = false; }

private:
    bool take(qsizetype n) {
        if (!ok_ || n > left_) {
            ok_ = false;
            return false;
        }
        data_ += n;
        left_ -= n;
        return true;
    }

    const char* data_;
    qsizetype left_;
    bool ok_ = true;
};

// Writes into a buffer sized in advance for the worst case, then trimmed.
class Writer {
public:
    // The write methods don't check for room, so capacity must be a true upper bound.
    explicit Writer(qsizetype capacity) : out_(capacity, Qt::Uninitialized), at_(out_.data()) {}

    void raw(const char* data, qsizetype n) {
        std::memcpy(at_, data, size_t(n));
        at_ += n;
    }
    void u32(quint32 v) {
        qToLittleEndian(v, at_);
        at_ += 4;
    }
    void f64(double v) {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        qToLittleEndian(bits, at_);
        at_ += 8;
    }
    void text(const QString& s) {
        // The byte length is known only after encoding, so its four bytes are left open and filled
        // in afterwards. A text of one Hangul syllable gets length 3.
        char* length_at = at_;
        at_ += 4;
        at_ = encoder_.appendToBuffer(at_, s);
        qToLittleEndian(quint32(at_ - length_at - 4), length_at);
    }
    void bytes(std::string_view b) {
        u32(quint32(b.size()));
        raw(b.data(), qsizetype(b.size()));
    }
    // The most bytes text(s) can take.
    static qsizetype text_bound(const QString& s) { return 4 + 3 * s.size(); }

    // Ends the writer's use: the buffer is moved out and at_ no longer points into it.
    QByteArray take() {
        out_.truncate(at_ - out_.data());
        return std::move(out_);
    }

private:
    QByteArray out_;
    char* at_;
    // Stateless, so half a surrogate pair at the end of one text isn't carried into the next.
    QStringEncoder encoder_{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
};

}  // namespace

QString profile_cache_path() {
    return home_folder() + QStringLiteral("/.auto_organize/folder_profiles_v1.pkl");
}

std::optional<ProfileCacheData> parse_profile_cache(const QByteArray& bytes) {
    if (bytes.size() < HEADER_SIZE || std::memcmp(bytes.constData(), PROFILE_CACHE_MAGIC, MAGIC_SIZE) != 0)
        return std::nullopt;
    Reader in(bytes);
    // These two reads step over the 8 magic bytes compared above.
    in.u32();
    in.u32();
    if (in.u32() != PROFILE_CACHE_VERSION) return std::nullopt;

    ProfileCacheData data;
    const quint32 token_count = in.count(4);
    data.tokens.reserve(std::min<quint32>(token_count, MAX_RESERVE));
    for (quint32 i = 0; i < token_count && in.ok(); ++i) data.tokens.push_back(in.text());

    const quint32 root_count = in.count(4);
    for (quint32 i = 0; i < root_count && in.ok(); ++i) data.roots.push_back(in.text());

    // The smallest folder takes 20 bytes: parent, name length, modification time and pair count,
    // with neither name bytes nor pairs.
    const quint32 folder_count = in.count(4 + 4 + 8 + 4);
    data.folders.reserve(std::min<quint32>(folder_count, MAX_RESERVE));
    for (quint32 i = 0; i < folder_count && in.ok(); ++i) {
        CachedFolder folder;
        folder.parent = in.u32();
        // 0x80000001 means root 1 and needs at least two roots. Any other parent must come before
        // this folder, which rules out cycles and lets path_of end.
        const bool parent_ok = (folder.parent & ROOT_PARENT) ? (folder.parent & ~ROOT_PARENT) < root_count
                                                             : folder.parent < i;
        const std::string_view name = in.bytes();
        // An offset rather than a view, because names may move its storage as it grows.
        folder.name_offset = quint32(data.names.size());
        folder.name_size = quint32(name.size());
        data.names.append(name);
        folder.mtime = in.f64();
        const quint32 pairs = in.count(8);
        folder.profile = {quint32(data.counts.size()), pairs};
        for (quint32 k = 0; k < pairs && in.ok(); ++k) {
            // Braces evaluate from left to right, so the token is read before the count, as
            // stored.
            const TokenCount tc{in.u32(), in.u32()};
            if (tc.token >= token_count || tc.count == 0) in.fail();
            data.counts.push_back(tc);
        }
        if (!parent_ok || name.empty() || !std::isfinite(folder.mtime)) in.fail();
        data.folders.push_back(folder);
    }
    // Leftover bytes count as damage too. Nothing is salvaged: one bad record discards the whole
    // cache.
    if (!in.ok() || in.left() != 0) return std::nullopt;
    data.build_lookup();
    return data;
}

std::optional<ProfileCacheData> read_profile_cache(const QString& file) {
    const std::optional<QByteArray> bytes = read_regular_file(file, MAX_CACHE_BYTES);
    if (!bytes || bytes->size() < HEADER_SIZE || !bytes->startsWith(QByteArray(PROFILE_CACHE_MAGIC, MAGIC_SIZE)))
        return std::nullopt;
    return parse_profile_cache(*bytes);
}

// Records must keep the parser's rules, or the written file is refused at the next read: no empty
// name, no count of 0, a finite time, and parents before their children.
QByteArray encode_profile_cache(const std::vector<QString>& roots, const std::vector<QString>& tokens,
                                const std::vector<TokenCount>& counts, const std::vector<CacheRecord>& records) {
    // Only tokens that some profile uses are stored, renumbered in order of first use.
    constexpr quint32 UNUSED = std::numeric_limits<quint32>::max();
    // Maps an old token index to its new one. If the profiles use tokens 2, 0, 2 in turn, used
    // becomes {2, 0}, so 2 maps to 0 and 0 to 1.
    std::vector<quint32> remap(tokens.size(), UNUSED);
    std::vector<quint32> used;
    for (const CacheRecord& r : records) {
        for (quint32 k = 0; k < r.profile.size; ++k) {
            const quint32 t = counts[r.profile.first + k].token;
            if (remap[t] == UNUSED) {
                remap[t] = quint32(used.size());
                used.push_back(t);
            }
        }
    }

    // The 12 bytes are the token, root and folder counts. The sum must follow the layout written
    // below: a field added there without its size here would write past the buffer.
    qsizetype bound = HEADER_SIZE + 12;
    for (quint32 t : used) bound += Writer::text_bound(tokens[t]);
    for (const QString& root : roots) bound += Writer::text_bound(root);
    // The 12 here is the modification time and the pair count; each pair takes 8 bytes.
    for (const CacheRecord& r : records) bound += 4 + 4 + qsizetype(r.name.size()) + 12 + 8 * qsizetype(r.profile.size);

    Writer out(bound);
    out.raw(PROFILE_CACHE_MAGIC, MAGIC_SIZE);
    out.u32(PROFILE_CACHE_VERSION);
    out.u32(quint32(used.size()));
    for (quint32 t : used) out.text(tokens[t]);
    out.u32(quint32(roots.size()));
    for (const QString& root : roots) out.text(root);
    out.u32(quint32(records.size()));
    for (const CacheRecord& r : records) {
        out.u32(r.parent);
        out.bytes(r.name);
        out.f64(r.mtime);
        out.u32(r.profile.size);
        for (quint32 k = 0; k < r.profile.size; ++k) {
            const TokenCount& tc = counts[r.profile.first + k];
            out.u32(remap[tc.token]);
            out.u32(tc.count);
        }
    }
    return out.take();
}

bool write_profile_cache(const QString& file, const QByteArray& encoded) {
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) return false;
    // Writes go to a temporary file that commit() puts in place of the old one, so a failure
    // before that leaves the old cache as it was.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return false;
    if (out.write(encoded) != encoded.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

namespace {

// The parent goes into the starting value, so equal names under different parents spread out.
// uchar keeps bytes above 127 from being sign-extended. The upper half is folded in because the
// table's mask uses only low bits. The hash is never stored, so changing it doesn't affect
// existing files.
quint32 lookup_hash(quint32 parent, std::string_view name) {
    quint64 h = 0xcbf29ce484222325ULL ^ (quint64(parent) * 0x9E3779B97F4A7C15ULL);
    for (char c : name) h = (h ^ uchar(c)) * 0x100000001b3ULL;
    return quint32(h ^ (h >> 32));
}

}  // namespace

// Must run again after folders or names change, since find sees only what was entered here.
void ProfileCacheData::build_lookup() {
    // A power of two, so that the mask can replace a division, and at least twice the folder
    // count: 100 folders get 256 slots. Some slot therefore stays empty, which is what ends each
    // probe.
    size_t capacity = 16;
    while (capacity < folders.size() * 2) capacity *= 2;
    slots_.assign(capacity, 0);
    const size_t mask = capacity - 1;
    for (quint32 i = 0; i < folders.size(); ++i) {
        size_t at = lookup_hash(folders[i].parent, name_of(folders[i])) & mask;
        while (slots_[at] != 0) at = (at + 1) & mask;
        // Of two folders with the same parent and name, both are entered and find meets the
        // earlier one first.
        slots_[at] = i + 1;
    }
}

quint32 ProfileCacheData::find(quint32 parent, std::string_view name) const {
    // Before build_lookup there are no slots, and size() - 1 would wrap around.
    if (slots_.empty()) return NO_CACHE_ENTRY;
    const size_t mask = slots_.size() - 1;
    for (size_t at = lookup_hash(parent, name) & mask; slots_[at] != 0; at = (at + 1) & mask) {
        const CachedFolder& f = folders[slots_[at] - 1];
        // Neighbouring slots may hold other folders whose hashes collided, so parent and name are
        // both compared.
        if (f.parent == parent && name_of(f) == name) return slots_[at] - 1;
    }
    return NO_CACHE_ENTRY;
}

quint32 ProfileCacheData::find_root(const QString& path) const {
    const auto it = std::find(roots.begin(), roots.end(), path);
    // The root bit is already set, so the result can be passed to find as the parent.
    return it == roots.end() ? NO_CACHE_ENTRY : ROOT_PARENT | quint32(it - roots.begin());
}

QString ProfileCacheData::path_of(quint32 index) const {
    const CachedFolder& f = folders[index];
    const QString parent = (f.parent & ROOT_PARENT) ? roots[f.parent & ~ROOT_PARENT] : path_of(f.parent);
    const std::string_view name = name_of(f);
    const QString child = QString::fromUtf8(name.data(), qsizetype(name.size()));
    // A root such as "/" already ends in a slash and must not get a second one.
    return parent.endsWith(u'/') ? parent + child : parent + u'/' + child;
}

bool update_cached_profile(const QString& file, const QString& path, double mtime,
                           const QHash<QString, quint32>& profile) {
    std::optional<ProfileCacheData> data = read_profile_cache(file);
    if (!data) return false;
    // The folder, found from its root name by name.
    quint32 index = NO_CACHE_ENTRY;
    for (size_t r = 0; r < data->roots.size() && index == NO_CACHE_ENTRY; ++r) {
        const QString& root = data->roots[r];
        const QString prefix = root.endsWith(u'/') ? root : root + u'/';
        // A root itself has no folder record, so a path equal to it is passed over.
        if (!path.startsWith(prefix) || path.size() == prefix.size()) continue;
        quint32 at = ROOT_PARENT | quint32(r);
        for (const QString& part : path.mid(prefix.size()).split(u'/')) {
            const QByteArray name = part.toUtf8();
            // Each folder index found serves as the parent key for the next part. For "a/b" under
            // root 0, "a" is looked up with ROOT_PARENT | 0, then "b" with the index of "a".
            at = data->find(at, std::string_view(name.constData(), size_t(name.size())));
            if (at == NO_CACHE_ENTRY) break;
        }
        // A chain broken off leaves NO_CACHE_ENTRY here, so the next root is tried; roots may lie
        // inside one another.
        index = at;
    }
    if (index == NO_CACHE_ENTRY) return false;

    QHash<QString, quint32> token_ids;
    for (quint32 i = 0; i < data->tokens.size(); ++i) token_ids.insert(data->tokens[i], i);
    // The new pairs go to the end of counts as a run of their own. The folder's old run stays in
    // memory, but no record points to it any more, so it isn't written.
    ProfileSlice slice{quint32(data->counts.size()), 0};
    for (auto it = profile.cbegin(); it != profile.cend(); ++it) {
        auto id = token_ids.constFind(it.key());
        if (id == token_ids.cend()) {
            id = token_ids.insert(it.key(), quint32(data->tokens.size()));
            data->tokens.push_back(it.key());
        }
        data->counts.push_back({*id, it.value()});
        ++slice.size;
    }
    std::vector<CacheRecord> records;
    records.reserve(data->folders.size());
    for (quint32 i = 0; i < data->folders.size(); ++i) {
        const CachedFolder& f = data->folders[i];
        // The names are views into data->names, which must stay unchanged until encoding is done.
        // Keeping the folder order keeps the parent indexes valid.
        records.push_back({f.parent, data->name_of(f), i == index ? mtime : f.mtime, i == index ? slice : f.profile});
    }
    return write_profile_cache(file, encode_profile_cache(data->roots, data->tokens, data->counts, records));
}

QHash<QString, CachedProfile> profile_cache_map(const ProfileCacheData& data) {
    QHash<QString, CachedProfile> map;
    for (quint32 i = 0; i < data.folders.size(); ++i) {
        const CachedFolder& f = data.folders[i];
        // Folders that come out at the same path share one entry: their counts add up and the
        // later modification time stays.
        CachedProfile& entry = map[data.path_of(i)];
        entry.mtime = f.mtime;
        for (quint32 k = 0; k < f.profile.size; ++k) {
            const TokenCount& tc = data.counts[f.profile.first + k];
            entry.counts[data.tokens[tc.token]] += int(tc.count);
        }
    }
    return map;
}

}  // namespace kelvora
