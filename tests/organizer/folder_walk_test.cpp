// The learning walk: which folders become records, what their profiles hold, and how
// the tables and the cache come out of it.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "organizer/folder_profile_index.h"
#include "organizer/profile_cache.h"
#include "support/test_support.h"

using namespace kelvora;
using testing_support::TempDir;

namespace {

// Runs the learning walk on small real trees and checks its two results: the returned tables and
// the cache file, which is read back to see the token counts of each folder. The scanned tree and
// the cache live in separate temporary folders, so writing the cache does not touch the tree. The
// cache survives from one learn call to the next within a test, so a later walk reuses the profile
// of a folder whose modification time is unchanged. Extension tokens begin with a NUL character,
// which no file name can contain, so they cannot collide with a word taken from a name.
const QString EXT_PDF = QChar(0) + QStringLiteral("ext.pdf");
using Profile = QHash<QString, int>;

// Sets a folder's modification time (the shared helper opens files only).
bool set_folder_time(const QString& path, qint64 secs) {
    return testing_support::setModified(path, QDateTime::fromSecsSinceEpoch(secs));
}

void write_files(TempDir& dir, const QString& folder, int n, const QString& pattern) {
    QDir().mkpath(dir.path(folder));
    for (int i = 0; i < n; ++i) {
        // The number is padded to three digits, so i = 7 turns report_%1.pdf into report_007.pdf.
        QFile f(dir.path(folder + "/" + pattern.arg(i, 3, 10, QChar('0'))));
        // ASSERT_TRUE leaves only this helper when it fails; the calling test is marked as failed
        // but runs on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
}

class FolderWalk : public ::testing::Test {
protected:
    IndexTables learn(const QStringList& roots, int max_depth = DEFAULT_MAX_DEPTH) {
        std::optional<IndexTables> tables = learn_folder_profiles(roots, max_depth, cache_file(), *lister, stop);
        EXPECT_TRUE(tables.has_value());
        // A stopped walk has already been reported as a failure above; the empty tables let the
        // test go on without reading an empty optional.
        return tables ? std::move(*tables) : IndexTables{};
    }
    IndexTables learn_tree(int max_depth = DEFAULT_MAX_DEPTH) { return learn({tree.path()}, max_depth); }

    QString cache_file() const { return state.path("profiles.bin"); }
    QHash<QString, CachedProfile> cached() const {
        const std::optional<ProfileCacheData> data = read_profile_cache(cache_file());
        // A missing or unreadable cache becomes an empty map, so tests can ask for a folder
        // without checking the file first.
        return data ? profile_cache_map(*data) : QHash<QString, CachedProfile>{};
    }
    // A folder absent from the cache and one with an empty profile look the same here. Use
    // cached().contains() where the difference matters.
    QHash<QString, int> profile_of(const QString& relative) const { return cached().value(tree.path(relative)).counts; }

    // "relative/path:depth" for each record, in walk order.
    QStringList records(const IndexTables& tables) const {
        QStringList out;
        for (const FolderRecord& f : tables.folders)
            out << QDir(tree.path()).relativeFilePath(f.path) + ":" + QString::number(f.depth);
        return out;
    }

    TempDir tree;
    TempDir state;
    std::unique_ptr<FolderLister> lister = make_native_lister();
    std::atomic<bool> stop{false};
};

TEST_F(FolderWalk, DepthLimitRecordsOneLevelBeyondIt) {
    QString chain;
    for (int level = 1; level <= 10; ++level) chain += QStringLiteral("L%1/").arg(level);
    tree.mkdir(chain);

    QStringList expected;
    QString path;
    for (int level = 1; level <= 9; ++level) {
        path += (level > 1 ? "/" : "") + QStringLiteral("L%1").arg(level);
        expected << path + ":" + QString::number(level);
    }
    EXPECT_EQ(records(learn_tree()), expected);  // depths 1..9, L10 left out
    // A folder one level past the limit is recorded but not entered. Limit 2 therefore gives L1 to
    // L3, limit 0 gives L1 alone, and limit -1 gives nothing.
    EXPECT_EQ(records(learn_tree(2)), expected.mid(0, 3));
    EXPECT_EQ(records(learn_tree(0)), expected.mid(0, 1));
    EXPECT_TRUE(records(learn_tree(-1)).isEmpty());
}

TEST_F(FolderWalk, SkipsToolSystemDotFoldersAndLinks) {
    for (const char* name : {".hidden/inner", ".git", "node_modules/pkg", "Temp", "TMP", "__pycache__",
                             "Program Files (x86)", "AppData/Local", "$RECYCLE.BIN", "kept/.cache"})
        tree.mkdir(QString::fromUtf8(name));
    tree.write("kept/notes.txt");
    testing_support::makeSymlink(tree.path("kept"), tree.path("link_to_kept"));  // where links can be made

    // A skipped folder hides what lies below it: inner and pkg have ordinary names but are not
    // recorded either.
    EXPECT_EQ(records(learn_tree()), QStringList({"kept:1"}));
}

TEST_F(FolderWalk, WalksDepthFirstInPreOrder) {
    for (const char* name : {"a/x/deep", "a/y", "b/z", "c"}) tree.mkdir(name);
    const IndexTables tables = learn_tree();
    // The seven are a, a/x, a/x/deep, a/y, b, b/z and c.
    ASSERT_EQ(tables.folders.size(), 7u);
    // Every record's parent is the record before it or one of that record's ancestors.
    for (size_t i = 1; i < tables.folders.size(); ++i) {
        const QString parent = QFileInfo(tables.folders[i].path).path();
        const QString previous = tables.folders[i - 1].path;
        SCOPED_TRACE(tables.folders[i].path.toStdString());
        // Sibling order is left open, since it depends on the directory listing. The added slash
        // keeps a folder such as a/xy from passing as something inside a/x.
        EXPECT_TRUE(parent == tree.path() || previous == parent || previous.startsWith(parent + "/"));
    }
}

TEST_F(FolderWalk, FolderReachedAgainIsRecordedButNotDescended) {
    tree.mkdir("A/sub/deep");
    tree.write("A/sub/보고서_초안.hwp");
    if (!testing_support::makeSymlink(tree.path("A"), tree.path("A_link"))) GTEST_SKIP() << "no symbolic links here";

    // The nested root is walked first; reaching it again from A records it once more
    // (with its profile) but does not walk into it; the linked root is the same place.
    const IndexTables tables = learn({tree.path("A/sub"), tree.path("A"), tree.path("A_link")});
    // Depth counts from the root that reached the folder, so deep is at 1 under the root A/sub,
    // and sub is at 1 under the root A.
    EXPECT_EQ(records(tables), QStringList({"A/sub/deep:1", "A/sub:1"}));
    EXPECT_EQ(profile_of("A/sub").value("보고서"), 1);
}

TEST_F(FolderWalk, RootsThatAreNotFoldersAreSkipped) {
    tree.mkdir("real/child");
    tree.write("file.txt");
    EXPECT_EQ(records(learn({tree.path("missing"), tree.path("file.txt"), tree.path("real")})),
              QStringList({"real/child:1"}));
    EXPECT_TRUE(learn({}).folders.empty());
}

TEST_F(FolderWalk, SamplesAtMostSixtyFilesOfFoldersUpToEightHundredEntries) {
    // With its subfolder this folder has 799 + 1 = 800 entries, the largest size still sampled.
    // The next one has 800 + 1 = 801 and is passed over, so subfolders count towards the limit.
    write_files(tree, "full800", 799, "report_%1.pdf");
    tree.mkdir("full800/sub");
    write_files(tree, "over801", 800, "report_%1.pdf");
    tree.mkdir("over801/sub");
    write_files(tree, "hundred", 100, "plan_%1.pdf");

    const IndexTables tables = learn_tree();
    const Profile sixty = {{"report", 60}, {EXT_PDF, 60}};
    EXPECT_EQ(profile_of("full800"), sixty);
    EXPECT_TRUE(profile_of("over801").isEmpty());
    const Profile plan60 = {{"plan", 60}, {EXT_PDF, 60}};
    EXPECT_EQ(profile_of("hundred"), plan60);
    // The big folder is still walked.
    EXPECT_TRUE(records(tables).contains("over801/sub:2"));
    // full800 and hundred each give 60 files x 2 tokens = 120; over801 gives none.
    EXPECT_EQ(tables.files, 240);
}

TEST_F(FolderWalk, SamplesOnlyRegularFilesWithoutOfficeLockOrDotNames) {
    tree.write("docs/~$report.docx");
    tree.write("docs/.hidden.pdf");
    tree.write("docs/보고서.PDF");
    tree.write("docs/README");
    tree.mkdir("docs/folder.hwp");
    tree.write("elsewhere/target.xlsx");
    testing_support::makeSymlink(tree.path("elsewhere/target.xlsx"), tree.path("docs/linked.xlsx"));  // where links can be made

    learn_tree();
    // The upper-case .PDF is counted under the lower-case extension, and README, having no
    // extension, adds its name token alone. The lock file, the dot file, the folder and the link
    // add nothing.
    const Profile expected = {{"보고서", 1}, {EXT_PDF, 1}, {"readme", 1}};
    EXPECT_EQ(profile_of("docs"), expected);
}

TEST_F(FolderWalk, DecodesFileNamesBeyondAscii) {
    tree.write("f/😀😀_보고서·Ärger.txt");
#ifndef Q_OS_WIN
    // A name that is not UTF-8 is still sampled, its bad byte replaced.
    const QByteArray bad = QFile::encodeName(tree.path("f")) + "/bad\xff_budget.txt";
    // The C call takes raw bytes. A QString holds UTF-16 and could not carry the lone 0xFF byte to
    // the file system.
    FILE* raw = std::fopen(bad.constData(), "w");
    ASSERT_NE(raw, nullptr);
    std::fclose(raw);
#endif
    learn_tree();
    const QHash<QString, int> profile = profile_of("f");
    EXPECT_EQ(profile.value("😀😀"), 1);
    EXPECT_EQ(profile.value("보고서"), 1);
    // The middle dot separates tokens here, so 보고서·Ärger gives two, and lower-casing reaches
    // beyond ASCII.
    EXPECT_EQ(profile.value("ärger"), 1);
#ifndef Q_OS_WIN
    EXPECT_EQ(profile.value("budget"), 1);
    EXPECT_EQ(profile.value(QStringLiteral("bad") + QChar(0xFFFD)), 1);
#endif
}

#ifndef Q_OS_WIN
// "a\xff" beside its twin "a\xef\xbf\xbd" (a real U+FFFD): only the twin, which Qt can
// name, is recorded, and every recorded path exists.
TEST_F(FolderWalk, FolderNamesThatAreNoUtf8AreLeftOut) {
    tree.mkdir(QStringLiteral("a") + QChar::ReplacementCharacter);
    const QByteArray bad = QFile::encodeName(tree.path("a")) + "\xff";
    ASSERT_TRUE(std::filesystem::create_directories(bad.toStdString() + "/inner"));

    const IndexTables tables = learn_tree();
    // Decoded, both folder names read as a followed by U+FFFD. Recording the second would list the
    // twin twice, and its inner folder would get a path that does not exist.
    EXPECT_EQ(records(tables), QStringList{QStringLiteral("a\uFFFD:1")});
    for (const FolderRecord& f : tables.folders) EXPECT_TRUE(QDir(f.path).exists()) << f.path.toStdString();
}
#endif

TEST_F(FolderWalk, OnlyTheFirstEightTokensOfAFileNameCount) {
    tree.write("f/aa_bb_cc_dd_ee_ff_gg_hh_ii_jj.txt");
    learn_tree();
    const QHash<QString, int> profile = profile_of("f");
    // The tokens aa to hh fill the eight places; the extension is added outside that limit, so it
    // is kept while ii and jj are dropped.
    EXPECT_EQ(profile.size(), 9);  // 8 tokens and the extension
    EXPECT_TRUE(profile.contains("hh"));
    EXPECT_FALSE(profile.contains("ii"));
}

TEST_F(FolderWalk, FilesCountsTokenOccurrencesIncludingExtensions) {
    tree.write("one/a_report.pdf");
    tree.write("one/b_report.pdf");
    const IndexTables tables = learn_tree();
    EXPECT_EQ(tables.folders.size(), 1u);
    // Each file adds report and its extension token, 2 x 2 = 4. The single letters add nothing,
    // and neither does the folder's own name.
    EXPECT_EQ(tables.files, 4);
}

TEST_F(FolderWalk, WeightsDocumentFrequenciesAndPostings) {
    for (const char* f : {"report_1.hwp", "report_2.hwp", "report_3.hwp", "report_4.hwp"})
        tree.write(QStringLiteral("Report 보고서/") + f);
    tree.mkdir("misc_report_report");

    const IndexTables tables = learn_tree();
    ASSERT_EQ(tables.folders.size(), 2u);
    // A posting names its folder by position in tables.folders, so the tests look that position up
    // from the lower-cased folder name.
    const auto id_of = [&](const QString& name) {
        for (size_t i = 0; i < tables.folders.size(); ++i)
            if (tables.folders[i].name == name) return qint32(i);
        return qint32(-1);
    };
    const qint32 reports = id_of("report 보고서");
    const qint32 misc = id_of("misc_report_report");
    const auto weight = [&](const QString& token, qint32 folder) {
        for (const Posting& p : tables.postings_of(token))
            if (p.folder == folder) return double(p.weight);
        // Zero stands for a folder that has no posting under the token.
        return 0.0;
    };
    // The folder name contributes NAME_W once, and the file part stops growing after the third
    // file.
    EXPECT_EQ(weight("report", reports), NAME_W + 3 * FILE_W);  // four files, capped at three
    // Repeats within a folder name are added up, not merged: report stands twice in
    // misc_report_report.
    EXPECT_EQ(weight("report", misc), 2 * NAME_W);
    EXPECT_EQ(weight("보고서", reports), NAME_W);
    EXPECT_EQ(weight(QChar(0) + QStringLiteral("ext.hwp"), reports), 3 * FILE_W);
    // The cap of three applies to weights and not to this total: four files x 2 tokens = 8.
    EXPECT_EQ(tables.files, 8);

    const std::span<const Posting> report = tables.postings_of(QStringLiteral("report"));
    ASSERT_EQ(report.size(), 2u);
    // Postings of a token are in ascending folder order, with a single entry for each folder.
    EXPECT_LT(report[0].folder, report[1].folder);
    // The value is ln(1 + folders / (1 + folders holding the token)). With two folders, report is
    // in both and gives ln(1 + 2/3), about 0.511; 보고서 is in one and gives ln(1 + 2/2), about
    // 0.693.
    EXPECT_NEAR(tables.terms.value("report").idf, std::log(1.0 + 2.0 / 3.0), 1e-12);
    EXPECT_NEAR(tables.terms.value("보고서").idf, std::log(2.0), 1e-12);
    // A folder name is indexed by its parts, not as a whole.
    EXPECT_FALSE(tables.terms.contains("misc_report_report"));
    EXPECT_TRUE(tables.terms.contains("misc"));
}

TEST_F(FolderWalk, CachedProfileIsReusedWhileTheModificationTimeIsUnchanged) {
    const qint64 stamp = 1'700'000'000;
    tree.mkdir("keep");
    ASSERT_TRUE(set_folder_time(tree.path("keep"), stamp));
    tree.mkdir("other");

    learn_tree();
    ASSERT_TRUE(cached().contains(tree.path("keep")));
    EXPECT_TRUE(profile_of("keep").isEmpty());

    // New content under the old time: the cached (empty) profile stays.
    tree.write("keep/budget_plan.xlsx");
    // Writing the file moved the folder's time, so it is set back to make the folder look
    // unchanged.
    ASSERT_TRUE(set_folder_time(tree.path("keep"), stamp));
    IndexTables tables = learn_tree();
    EXPECT_FALSE(tables.terms.contains("budget"));
    EXPECT_EQ(tables.files, 0);

    // A changed time rebuilds it.
    ASSERT_TRUE(set_folder_time(tree.path("keep"), stamp + 60));
    tables = learn_tree();
    EXPECT_TRUE(tables.terms.contains("budget"));
    EXPECT_EQ(profile_of("keep").value("budget"), 1);
    // The cache keeps the time in seconds as a floating-point number: 1,700,000,000 + 60.
    EXPECT_DOUBLE_EQ(cached().value(tree.path("keep")).mtime, 1'700'000'060.0);
}

TEST_F(FolderWalk, CacheHoldsExactlyTheFoldersOfTheLastWalk) {
    tree.mkdir("a");
    tree.mkdir("b");
    learn_tree();
    EXPECT_EQ(cached().size(), 2);
    QDir(tree.path("b")).removeRecursively();
    learn_tree();
    // The entry of the removed folder is dropped, so the cache does not grow with folders that no
    // longer exist.
    EXPECT_EQ(cached().keys(), QList<QString>({tree.path("a")}));
}

TEST_F(FolderWalk, UnchangedTreeLeavesTheCacheFileAsItIs) {
    tree.write("a/report.pdf");
    tree.mkdir("b");
    learn_tree();
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1'000'000'000);
    // An old, known time makes any rewrite of the file visible, even one within the same clock
    // tick. Reuse is not disturbed, because it depends on the times of the scanned folders.
    ASSERT_TRUE(testing_support::setModified(cache_file(), old));

    EXPECT_EQ(learn_tree().files, 2);  // all from the cache
    EXPECT_EQ(QFileInfo(cache_file()).lastModified(), old);

    tree.write("b/plan.xlsx");
    // The new file changes the modification time of b, so that profile is rebuilt and adds two
    // tokens to the two from a.
    EXPECT_EQ(learn_tree().files, 4);
    EXPECT_NE(QFileInfo(cache_file()).lastModified(), old);
    EXPECT_EQ(profile_of("b").value("plan"), 1);
}

TEST_F(FolderWalk, DamagedCacheMeansAFullRebuildAndIsReplaced) {
    tree.write("docs/report.pdf");
    QFile damaged(cache_file());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The correct leading bytes get the file past a check of its signature, so the damage has to
    // be noticed while reading the rest.
    damaged.write(QByteArray(PROFILE_CACHE_MAGIC, 8) + QByteArray(64, '\xff'));
    damaged.close();

    const IndexTables tables = learn_tree();
    EXPECT_EQ(tables.files, 2);
    // Reading the profile back shows that a valid cache has taken the place of the damaged one.
    EXPECT_EQ(profile_of("docs").value("report"), 1);
}

TEST_F(FolderWalk, UnwritableCacheIsIgnored) {
    tree.write("docs/report.pdf");
    state.write("blocker");  // a file where the cache folder would be
    const std::optional<IndexTables> tables =
        learn_folder_profiles({tree.path()}, DEFAULT_MAX_DEPTH, state.path("blocker/profiles.bin"), *lister, stop);
    // A failed cache write must not look like a stopped walk: the tables are still returned.
    ASSERT_TRUE(tables.has_value());
    EXPECT_EQ(tables->files, 2);
}

TEST_F(FolderWalk, PortableListerLearnsTheSameAsTheNativeOne) {
    for (const char* f : {"a/x/report_1.pdf", "a/보고서_정산.hwp", "b/~$lock.docx", "b/plan.xlsx", ".dot/secret.txt"})
        tree.write(f);
    tree.mkdir("node_modules/pkg");
    const IndexTables native = learn_tree();
    const QHash<QString, CachedProfile> native_cache = cached();

    // Without this the second walk would reuse the profiles found by the native lister, and the
    // comparison would prove nothing about the portable one.
    QFile::remove(cache_file());
    lister = make_portable_lister();
    const IndexTables portable = learn_tree();
    EXPECT_EQ(records(portable), records(native));
    EXPECT_EQ(portable.files, native.files);
    for (auto it = native_cache.cbegin(); it != native_cache.cend(); ++it)
        EXPECT_EQ(cached().value(it.key()).counts, it->counts) << it.key().toStdString();
}

TEST_F(FolderWalk, RaisedStopFlagPublishesAndWritesNothing) {
    tree.mkdir("a/b");
    stop = true;
    // No value means that the walk was stopped. A walk that finds no folders returns tables that
    // are merely empty, so callers can tell the two apart.
    EXPECT_FALSE(learn_folder_profiles({tree.path()}, DEFAULT_MAX_DEPTH, cache_file(), *lister, stop).has_value());
    EXPECT_FALSE(QFile::exists(cache_file()));
}

}  // namespace
