#pragma once
// The folder profile cache: learned file profiles of the last completed walk, reused per
// folder while the folder's modification time is unchanged.
//
// Layout (little endian): magic "KVFPROF1", u32 version, u32 token count, tokens as
// (u32 byte length, UTF-8), u32 folder count, folders as (u32 byte length, UTF-8 path,
// f64 modification time, u32 pair count, pairs of u32 token index and u32 count).

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace kelvora {

inline constexpr char PROFILE_CACHE_MAGIC[] = "KVFPROF1";  // 8 bytes, no terminator stored
inline constexpr quint32 PROFILE_CACHE_VERSION = 1;

// "~/.auto_organize/folder_profiles_v1.pkl", home read at the time of the call.
QString profile_cache_path();

struct TokenCount {
    quint32 token = 0;
    quint32 count = 0;
};

// A file profile: a run of TokenCount in a shared array.
struct ProfileSlice {
    quint32 first = 0;
    quint32 size = 0;
};

struct CachedFolder {
    double mtime = 0;
    ProfileSlice profile;
    quint32 index = 0;  // distinct per folder of the cache
};

struct ProfileCacheData {
    std::vector<QString> tokens;
    std::vector<TokenCount> counts;
    QHash<QString, CachedFolder> folders;
};

// The cache in a file, or nothing when it is missing, unreadable, damaged or foreign.
std::optional<ProfileCacheData> read_profile_cache(const QString& file);
std::optional<ProfileCacheData> parse_profile_cache(const QByteArray& bytes);

struct CacheRecord {
    const QString* path;
    double mtime;
    ProfileSlice profile;  // into counts, whose tokens index into tokens
};
QByteArray encode_profile_cache(const std::vector<QString>& tokens, const std::vector<TokenCount>& counts,
                                const std::vector<CacheRecord>& records);
// Replaces the file atomically, creating its folder; false on any failure.
bool write_profile_cache(const QString& file, const QByteArray& encoded);

// Path -> (modification time, token -> count), for inspection.
struct CachedProfile {
    double mtime = 0;
    QHash<QString, int> counts;
};
QHash<QString, CachedProfile> profile_cache_map(const ProfileCacheData& data);

}  // namespace kelvora
