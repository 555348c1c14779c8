// The profile cache file: round trip, and defensive reading of anything else.
#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>

#include "organizer/profile_cache.h"
#include "support/test_support.h"

using namespace kelvora;

namespace {

// Two folders: "/t/a" with {보고서: 2, ext.pdf: 1}, "/t/b" with an empty profile.
QByteArray sample_cache() {
    const std::vector<QString> tokens = {"unused", "보고서", QChar(0) + QStringLiteral("ext.pdf")};
    const std::vector<TokenCount> counts = {{1, 2}, {2, 1}};
    static const QString a = "/t/a", b = "/t/b";
    return encode_profile_cache(tokens, counts, {{&a, 1.5, {0, 2}}, {&b, 0.0, {2, 0}}});
}

QByteArray with_u32(QByteArray bytes, qsizetype at, quint32 value) {
    qToLittleEndian(value, bytes.data() + at);
    return bytes;
}

TEST(ProfileCache, RoundTripKeepsOnlyUsedTokens) {
    const std::optional<ProfileCacheData> data = parse_profile_cache(sample_cache());
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->tokens.size(), 2u);
    const QHash<QString, CachedProfile> map = profile_cache_map(*data);
    ASSERT_EQ(map.size(), 2);
    EXPECT_EQ(map.value("/t/a").mtime, 1.5);
    const QHash<QString, int> expected = {{"보고서", 2}, {QChar(0) + QStringLiteral("ext.pdf"), 1}};
    EXPECT_EQ(map.value("/t/a").counts, expected);
    EXPECT_TRUE(map.contains("/t/b"));
    EXPECT_TRUE(map.value("/t/b").counts.isEmpty());
}

TEST(ProfileCache, WrittenAtomicallyAndReadBack) {
    testing_support::TempDir dir;
    const QString file = dir.path("nested/folder/cache.bin");
    ASSERT_TRUE(write_profile_cache(file, sample_cache()));
    EXPECT_EQ(testing_support::readFile(file), sample_cache());
    EXPECT_TRUE(read_profile_cache(file).has_value());
    EXPECT_FALSE(read_profile_cache(dir.path("missing.bin")).has_value());
}

TEST(ProfileCache, EveryTruncationIsRejected) {
    const QByteArray full = sample_cache();
    for (qsizetype n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(parse_profile_cache(full.left(n)).has_value());
    }
    EXPECT_FALSE(parse_profile_cache(full + '\0').has_value());
}

TEST(ProfileCache, DamagedCountsIndexesAndHeadersAreRejected) {
    const QByteArray full = sample_cache();
    // Offsets in the sample: magic 0, version 8, token count 12, "보고서" at 16 (4 + 9 bytes),
    // ext token at 29 (4 + 8), folder count 41, "/t/a" at 45, its time at 53, pairs at 61.
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    QByteArray foreign = full;
    foreign[0] = 'X';
    QByteArray nan_time = full;
    qToLittleEndian(quint64(0x7ff8000000000000ULL), nan_time.data() + 53);
    const std::vector<Case> cases = {
        {"foreign magic", foreign},
        {"other version", with_u32(full, 8, PROFILE_CACHE_VERSION + 1)},
        {"huge token count", with_u32(full, 12, 0xFFFFFFFFu)},
        {"huge string length", with_u32(full, 16, 0x7FFFFFFFu)},
        {"huge folder count", with_u32(full, 41, 0x10000000u)},
        {"huge pair count", with_u32(full, 61, 0xFFFFFFF0u)},
        {"token index out of range", with_u32(full, 65, 2)},
        {"zero count", with_u32(full, 69, 0)},
        {"not a number as time", nan_time},
    };
    ASSERT_TRUE(parse_profile_cache(full).has_value());
    ASSERT_TRUE(parse_profile_cache(with_u32(full, 65, 1)).has_value());  // the offsets are right
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(parse_profile_cache(c.bytes).has_value());
    }
}

TEST(ProfileCache, RandomBytesNeverParse) {
    QRandomGenerator random(20240315);
    for (int round = 0; round < 200; ++round) {
        QByteArray bytes(qsizetype(random.bounded(4096)), Qt::Uninitialized);
        for (char& c : bytes) c = char(random.bounded(256));
        if (round % 2 == 0 && bytes.size() >= 12) {
            // Behind a valid header, so that the body is what gets checked.
            std::memcpy(bytes.data(), PROFILE_CACHE_MAGIC, 8);
            qToLittleEndian(PROFILE_CACHE_VERSION, bytes.data() + 8);
        }
        EXPECT_FALSE(parse_profile_cache(bytes).has_value()) << round;
    }
}

TEST(ProfileCache, LivesInTheSettingsFolderOfTheCurrentHome) {
    testing_support::ScopedHome home;
    EXPECT_EQ(profile_cache_path(), home.path() + "/.auto_organize/folder_profiles_v1.pkl");
}

}  // namespace
