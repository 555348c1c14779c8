#pragma once
// The folder profile cache: learned file profiles of the last completed walk, reused per
// folder while the folder's path and modification time are unchanged.
//
// A folder is stored by its parent (an earlier folder or one of the walk's roots) and its
// name, so that the walk finds it from the folder it is listing without hashing whole
// paths. Layout (little endian): magic "KVFPROF2", u32 version, u32 token count, tokens
// as (u32 byte length, UTF-8), u32 root count, roots as text, u32 folder count, folders as
// (u32 parent, text name, f64 modification time, u32 pair count, pairs of u32 token index
// and u32 count). A parent with ROOT_PARENT set is a root index, else an earlier folder.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora {

inline constexpr char PROFILE_CACHE_MAGIC[] = "KVFPROF2";  // 8 bytes, no terminator stored
inline constexpr quint32 PROFILE_CACHE_VERSION = 2;
inline constexpr quint32 ROOT_PARENT = 0x80000000u;
inline constexpr quint32 NO_CACHE_ENTRY = 0xFFFFFFFFu;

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
    quint32 parent = 0;  // ROOT_PARENT | root index, or the index of an earlier folder
    quint32 name_offset = 0;
    quint32 name_size = 0;
    double mtime = 0;
    ProfileSlice profile;
};

class ProfileCacheData {
public:
    std::vector<QString> tokens;
    std::vector<TokenCount> counts;
    std::vector<QString> roots;
    std::vector<CachedFolder> folders;
    std::string names;  // UTF-8 folder names back to back

    std::string_view name_of(const CachedFolder& f) const { return {names.data() + f.name_offset, f.name_size}; }
    // Index of the folder called name under parent; NO_CACHE_ENTRY when there is none.
    quint32 find(quint32 parent, std::string_view name) const;
    // Index of a root with exactly this path, as a parent key; NO_CACHE_ENTRY when none.
    quint32 find_root(const QString& path) const;
    // Full path of a folder, joined from its root as the walk joins them.
    QString path_of(quint32 index) const;

    void build_lookup();

private:
    std::vector<quint32> slots_;  // folder index + 1, 0 when empty
};

// The cache in a file, or nothing when it is missing, unreadable, damaged or foreign.
std::optional<ProfileCacheData> read_profile_cache(const QString& file);
std::optional<ProfileCacheData> parse_profile_cache(const QByteArray& bytes);

struct CacheRecord {
    quint32 parent;         // ROOT_PARENT | index into roots, or an earlier record's index
    std::string_view name;  // UTF-8
    double mtime;
    ProfileSlice profile;  // into counts, whose tokens index into tokens
};
QByteArray encode_profile_cache(const std::vector<QString>& roots, const std::vector<QString>& tokens,
                                const std::vector<TokenCount>& counts, const std::vector<CacheRecord>& records);
// Replaces the file atomically, creating its folder; false on any failure.
bool write_profile_cache(const QString& file, const QByteArray& encoded);

// Replaces the profile and modification time of the cached folder at path (written as
// the walk writes paths) and rewrites the file; false when the file can't be read or
// written or doesn't hold the folder.
bool update_cached_profile(const QString& file, const QString& path, double mtime,
                           const QHash<QString, quint32>& profile);

// Path -> (modification time, token -> count), for inspection.
struct CachedProfile {
    double mtime = 0;
    QHash<QString, int> counts;
};
QHash<QString, CachedProfile> profile_cache_map(const ProfileCacheData& data);

}  // namespace kelvora
