// The profile cache file: round trip, and defensive reading of anything else.
#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>

#include "organizer/profile_cache.h"
#include "support/test_support.h"

using namespace kelvora;

namespace {

// Two folders: "/t/a" with {보고서: 2, ext.pdf: 1}, "/t/a/b" with an empty profile.
QByteArray sample_cache() {
    // No count refers to index 0, so the encoder has to drop "unused" and renumber the rest: 보고서
    // becomes token 0 and the extension token 1.
    const std::vector<QString> tokens = {"unused", "보고서", QChar(0) + QStringLiteral("ext.pdf")};
    const std::vector<TokenCount> counts = {{1, 2}, {2, 1}};
    // The last pair of a folder is the start and length of its run in counts: "a" takes both
    // entries, "b" starts at 2 with length 0. A parent with ROOT_PARENT set indexes the roots and
    // a plain one indexes the folders, so the bare 0 puts "b" under "a".
    return encode_profile_cache({"/t"}, tokens, counts, {{ROOT_PARENT | 0, "a", 1.5, {0, 2}}, {0, "b", 0.0, {2, 0}}});
}

// Takes the bytes by value, so the caller's array stays as it was. Four bytes are overwritten in
// place, which keeps every other offset valid; at + 4 must not exceed the size, as nothing checks
// it.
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
    EXPECT_TRUE(map.contains("/t/a/b"));
    EXPECT_TRUE(map.value("/t/a/b").counts.isEmpty());
    // What find_root returns serves directly as the parent argument of find, just as a folder
    // index does on the next line.
    EXPECT_EQ(data->find(data->find_root("/t"), "a"), 0u);
    EXPECT_EQ(data->find(0, "b"), 1u);
    // "a" exists, but under the root and not under folder 0: a lookup needs the right parent as
    // well as the name.
    EXPECT_EQ(data->find(0, "a"), NO_CACHE_ENTRY);
    EXPECT_EQ(data->find_root("/t/"), NO_CACHE_ENTRY);
}

TEST(ProfileCache, WrittenAtomicallyAndReadBack) {
    testing_support::TempDir dir;
    const QString file = dir.path("nested/folder/cache.bin");
    ASSERT_TRUE(write_profile_cache(file, sample_cache()));
    EXPECT_EQ(testing_support::readFile(file), sample_cache());
    EXPECT_TRUE(read_profile_cache(file).has_value());
    EXPECT_FALSE(read_profile_cache(dir.path("missing.bin")).has_value());
}

TEST(ProfileCache, AFifoInPlaceOfTheCacheIsNoCache) {
    testing_support::TempDir dir;
    const QString fifo = dir.path("cache.bin");
    if (!testing_support::makeFifo(fifo)) GTEST_SKIP() << "no FIFOs here";
    // Starts as true, so the last check can pass only if the lambda really ran and got no cache. A
    // plain blocking open of a FIFO without a writer would never return.
    bool read = true;
    EXPECT_TRUE(testing_support::finishesDespiteFifo([&] { read = read_profile_cache(fifo).has_value(); }, fifo));
    EXPECT_FALSE(read);
}

TEST(ProfileCache, EveryTruncationIsRejected) {
    const QByteArray full = sample_cache();
    // The sample is 113 bytes long, so this cuts it at 0 to 112 bytes; the full length is left out
    // because it is valid.
    for (qsizetype n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(parse_profile_cache(full.left(n)).has_value());
    }
    // One spare byte is refused too: the parser has to use up its input exactly.
    EXPECT_FALSE(parse_profile_cache(full + '\0').has_value());
}

TEST(ProfileCache, DamagedCountsIndexesAndHeadersAreRejected) {
    const QByteArray full = sample_cache();
    // Offsets in the sample: magic 0, version 8, token count 12, "보고서" at 16 (4 + 9 bytes),
    // ext token at 29 (4 + 8), root count 41, "/t" at 45, folder count 51; folder "a": parent
    // 55, name 59, time 64, pair count 72, pairs at 76; folder "b": parent 92.
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    QByteArray foreign = full;
    foreign[0] = 'X';
    QByteArray nan_time = full;
    // Written as a 64-bit integer so that the exact bit pattern of the NaN lands in the time field
    // of "a".
    qToLittleEndian(quint64(0x7ff8000000000000ULL), nan_time.data() + 64);
    // Each case damages one field and leaves the rest valid. With two tokens the highest index is
    // 1, so 2 is the first bad one; "b" is folder 1, so parent 1 would be itself. 0x40000000 roots
    // of at least 4 bytes each would wrap to 0 in a 32-bit size calculation.
    const std::vector<Case> cases = {
        {"foreign magic", foreign},
        {"other version", with_u32(full, 8, PROFILE_CACHE_VERSION + 1)},
        {"huge token count", with_u32(full, 12, 0xFFFFFFFFu)},
        {"huge string length", with_u32(full, 16, 0x7FFFFFFFu)},
        {"huge root count", with_u32(full, 41, 0x40000000u)},
        {"huge folder count", with_u32(full, 51, 0x10000000u)},
        {"root index out of range", with_u32(full, 55, ROOT_PARENT | 1)},
        {"huge pair count", with_u32(full, 72, 0xFFFFFFF0u)},
        {"token index out of range", with_u32(full, 76, 2)},
        {"zero count", with_u32(full, 80, 0)},
        {"parent not before its child", with_u32(full, 92, 1)},
        {"not a number as time", nan_time},
    };
    ASSERT_TRUE(parse_profile_cache(full).has_value());
    ASSERT_TRUE(parse_profile_cache(with_u32(full, 76, 1)).has_value());  // the offsets are right
    // Turns "b" into a direct child of root 0, which is valid and confirms offset 92.
    ASSERT_TRUE(parse_profile_cache(with_u32(full, 92, ROOT_PARENT)).has_value());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(parse_profile_cache(c.bytes).has_value());
    }
}

TEST(ProfileCache, RandomBytesNeverParse) {
    // A fixed seed repeats the same bytes on each run, so the round printed on failure is enough
    // to reproduce it.
    QRandomGenerator random(20240315);
    for (int round = 0; round < 200; ++round) {
        // Sizes run from 0 to 4095, so an empty input is possible.
        QByteArray bytes(qsizetype(random.bounded(4096)), Qt::Uninitialized);
        for (char& c : bytes) c = char(random.bounded(256));
        // 12 bytes are the 8 of the magic plus the 4 of the version; shorter arrays stay fully
        // random.
        if (round % 2 == 0 && bytes.size() >= 12) {
            // Behind a valid header, so that the body is what gets checked.
            std::memcpy(bytes.data(), PROFILE_CACHE_MAGIC, 8);
            qToLittleEndian(PROFILE_CACHE_VERSION, bytes.data() + 8);
        }
        EXPECT_FALSE(parse_profile_cache(bytes).has_value()) << round;
    }
}

TEST(ProfileCache, LivesInTheSettingsFolderOfTheCurrentHome) {
    // Must be set up before the path is asked for, since the expected path lies under this
    // temporary home.
    testing_support::ScopedHome home;
    EXPECT_EQ(profile_cache_path(), home.path() + "/.auto_organize/folder_profiles_v1.pkl");
}

}  // namespace
