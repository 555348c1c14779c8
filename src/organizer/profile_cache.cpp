#include "organizer/profile_cache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
#include <cmath>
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
    explicit Reader(const QByteArray& bytes) : data_(bytes.constData()), left_(bytes.size()) {}

    bool ok() const { return ok_; }
    qsizetype left() const { return left_; }

    quint32 u32() {
        quint32 v = 0;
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
    QString text() {
        const quint32 n = u32();
        if (!take(n)) return {};
        return QString::fromUtf8(data_ - n, n);
    }
    // A count of items of at least item_size bytes each must fit in what is left.
    quint32 count(qsizetype item_size) {
        const quint32 n = u32();
        if (qsizetype(n) > left_ / item_size) ok_ = false;
        return ok_ ? n : 0;
    }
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

void put_u32(QByteArray& out, quint32 v) {
    char buf[4];
    qToLittleEndian(v, buf);
    out.append(buf, 4);
}

void put_text(QByteArray& out, const QString& s) {
    const QByteArray utf8 = s.toUtf8();
    put_u32(out, quint32(utf8.size()));
    out.append(utf8);
}

void put_f64(QByteArray& out, double v) {
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    char buf[8];
    qToLittleEndian(bits, buf);
    out.append(buf, 8);
}

}  // namespace

QString profile_cache_path() {
    return QDir::homePath() + QStringLiteral("/.auto_organize/folder_profiles_v1.pkl");
}

std::optional<ProfileCacheData> parse_profile_cache(const QByteArray& bytes) {
    if (bytes.size() < HEADER_SIZE || std::memcmp(bytes.constData(), PROFILE_CACHE_MAGIC, MAGIC_SIZE) != 0)
        return std::nullopt;
    Reader in(bytes);
    in.u32();
    in.u32();
    if (in.u32() != PROFILE_CACHE_VERSION) return std::nullopt;

    ProfileCacheData data;
    const quint32 token_count = in.count(4);
    data.tokens.reserve(std::min<quint32>(token_count, MAX_RESERVE));
    for (quint32 i = 0; i < token_count && in.ok(); ++i) data.tokens.push_back(in.text());

    const quint32 folder_count = in.count(4 + 8 + 4);
    data.folders.reserve(std::min<quint32>(folder_count, MAX_RESERVE));
    for (quint32 i = 0; i < folder_count && in.ok(); ++i) {
        const QString path = in.text();
        CachedFolder folder;
        folder.mtime = in.f64();
        const quint32 pairs = in.count(8);
        folder.profile = {quint32(data.counts.size()), pairs};
        for (quint32 k = 0; k < pairs && in.ok(); ++k) {
            const TokenCount tc{in.u32(), in.u32()};
            if (tc.token >= token_count || tc.count == 0) in.fail();
            data.counts.push_back(tc);
        }
        if (!std::isfinite(folder.mtime)) in.fail();
        data.folders.insert(path, folder);
    }
    if (!in.ok() || in.left() != 0) return std::nullopt;
    return data;
}

std::optional<ProfileCacheData> read_profile_cache(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const qint64 size = f.size();
    if (size < HEADER_SIZE || size > MAX_CACHE_BYTES) return std::nullopt;
    if (f.peek(MAGIC_SIZE) != QByteArray(PROFILE_CACHE_MAGIC, MAGIC_SIZE)) return std::nullopt;
    const QByteArray bytes = f.readAll();
    if (bytes.size() != size) return std::nullopt;
    return parse_profile_cache(bytes);
}

QByteArray encode_profile_cache(const std::vector<QString>& tokens, const std::vector<TokenCount>& counts,
                                const std::vector<CacheRecord>& records) {
    // Only tokens that some profile uses are stored, renumbered in order of first use.
    constexpr quint32 UNUSED = std::numeric_limits<quint32>::max();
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

    QByteArray out;
    out.append(PROFILE_CACHE_MAGIC, MAGIC_SIZE);
    put_u32(out, PROFILE_CACHE_VERSION);
    put_u32(out, quint32(used.size()));
    for (quint32 t : used) put_text(out, tokens[t]);
    put_u32(out, quint32(records.size()));
    for (const CacheRecord& r : records) {
        put_text(out, *r.path);
        put_f64(out, r.mtime);
        put_u32(out, r.profile.size);
        for (quint32 k = 0; k < r.profile.size; ++k) {
            const TokenCount& tc = counts[r.profile.first + k];
            put_u32(out, remap[tc.token]);
            put_u32(out, tc.count);
        }
    }
    return out;
}

bool write_profile_cache(const QString& file, const QByteArray& encoded) {
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) return false;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return false;
    if (out.write(encoded) != encoded.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

QHash<QString, CachedProfile> profile_cache_map(const ProfileCacheData& data) {
    QHash<QString, CachedProfile> map;
    for (auto it = data.folders.cbegin(); it != data.folders.cend(); ++it) {
        CachedProfile& entry = map[it.key()];
        entry.mtime = it->mtime;
        for (quint32 k = 0; k < it->profile.size; ++k) {
            const TokenCount& tc = data.counts[it->profile.first + k];
            entry.counts[data.tokens[tc.token]] += int(tc.count);
        }
    }
    return map;
}

}  // namespace kelvora
