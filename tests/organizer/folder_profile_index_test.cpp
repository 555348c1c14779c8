// The index object: background learning, publication, search, and quitting mid-walk.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <chrono>
#include <thread>

#include "organizer/folder_profile_index.h"
#include "organizer/profile_cache.h"
#include "support/test_support.h"

using namespace kelvora;
using testing_support::ScopedHome;
using testing_support::TempDir;

namespace {

// Takes the folder index through its whole life on real temporary trees: start() begins learning
// in the background, wait() blocks until that work is done, and counts, tables, search and
// recommendations are checked after it. Each test declares a ScopedHome first, because the profile
// cache is written beneath the home folder. Locals are destroyed in reverse order, so an index
// declared later is gone before its home and tree are. The slow lister stretches a walk so that an
// index can be destroyed in the middle of it, and the last test changes a learned index in place
// and compares it with a fresh one.
constexpr int LEARN_TIMEOUT_MS = 20000;

TEST(FolderProfileIndex, LearnsInTheBackgroundAndPublishesOnce) {
    ScopedHome home;
    TempDir tree;
    tree.write("Report/a_report.pdf");
    tree.write("Report/b_report.pdf");
    tree.mkdir("Report/archive");

    FolderProfileIndex index;
    EXPECT_FALSE(index.ready());
    EXPECT_EQ(index.count(), 0);
    EXPECT_EQ(index.tables(), nullptr);
    EXPECT_TRUE(index.search("report").isEmpty());

    index.start({tree.path()});
    ASSERT_TRUE(index.wait(LEARN_TIMEOUT_MS));
    ASSERT_TRUE(index.ready());
    // Report and Report/archive are counted; the root itself is not.
    EXPECT_EQ(index.count(), 2);
    // This total counts tokens: each of the two files adds report and its extension, 2 x 2 = 4,
    // while the single letters a and b add nothing.
    EXPECT_EQ(index.files(), 4);
    ASSERT_NE(index.tables(), nullptr);
    EXPECT_EQ(index.tables()->folders.size(), 2u);
    EXPECT_TRUE(read_profile_cache(home.path(".auto_organize/folder_profiles_v1.pkl")).has_value());

    // Only the first start counts.
    index.start({});
    EXPECT_TRUE(index.wait(LEARN_TIMEOUT_MS));
    EXPECT_EQ(index.count(), 2);
}

// Ready means that learning has ended, not that it found anything, so a caller waiting on a
// missing root is still released.
TEST(FolderProfileIndex, WithoutUsableRootsBecomesReadyWithNothing) {
    ScopedHome home;
    FolderProfileIndex index;
    index.start({home.path("no such folder")});
    ASSERT_TRUE(index.wait(LEARN_TIMEOUT_MS));
    EXPECT_TRUE(index.ready());
    EXPECT_EQ(index.count(), 0);
    EXPECT_EQ(index.files(), 0);
}

TEST(FolderProfileIndex, SearchRanksExactThenPrefixThenContaining) {
    ScopedHome home;
    TempDir tree;
    for (const char* name : {"reports", "misc/report", "old_report", "unrelated", "REPORTING/report"})
        tree.mkdir(name);
    FolderProfileIndex index;
    index.start({tree.path()});
    ASSERT_TRUE(index.wait(LEARN_TIMEOUT_MS));

    // The query is trimmed and compared without regard to case. It is matched against a folder's
    // own name, so misc is no hit although misc/report is.
    const QStringList hits = index.search(" Report ");
    ASSERT_EQ(hits.size(), 5);
    // Exact names first, then names beginning with it, then the rest; each in walk order.
    const auto rank = [](const QString& path) {
        const QString name = path.section('/', -1).toLower();
        return name == "report" ? 0 : name.startsWith("report") ? 1 : 2;
    };
    // Order within a rank follows the directory listing and can differ between file systems. So
    // the ranks alone are checked here, and the two exact hits are compared as a set further down.
    EXPECT_TRUE(std::is_sorted(hits.begin(), hits.end(),
                               [&](const QString& a, const QString& b) { return rank(a) < rank(b); }));
    EXPECT_EQ(hits.last(), tree.path("old_report"));
    EXPECT_EQ(QSet<QString>(hits.begin(), hits.begin() + 2),
              QSet<QString>({tree.path("misc/report"), tree.path("REPORTING/report")}));

    EXPECT_EQ(index.search("report", 2).size(), 2);
    // A blank query must stop early: trimmed to nothing, it would be contained in every folder
    // name.
    EXPECT_TRUE(index.search("   ").isEmpty());
    EXPECT_TRUE(index.search("없는이름").isEmpty());
}

TEST(FolderProfileIndex, SearchOrderForTheDocumentedExample) {
    ScopedHome home;
    TempDir tree;
    for (const char* name : {"reports", "report", "old_report"}) tree.mkdir(name);
    FolderProfileIndex index;
    index.start({tree.path()});
    ASSERT_TRUE(index.wait(LEARN_TIMEOUT_MS));
    const QStringList hits = index.search("Report");
    ASSERT_EQ(hits.size(), 3);
    EXPECT_EQ(hits[0], tree.path("report"));
    EXPECT_EQ(hits[1], tree.path("reports"));
    EXPECT_EQ(hits[2], tree.path("old_report"));
}

// Each listing takes a while, so that a walk over a generated tree lasts seconds.
class SlowFolder final : public FolderHandle {
public:
    SlowFolder(std::unique_ptr<FolderHandle> inner, std::atomic<int>& calls) : inner_(std::move(inner)), calls_(calls) {}
    static std::unique_ptr<FolderHandle> wrap(std::unique_ptr<FolderHandle> inner, std::atomic<int>& calls) {
        // A refused open stays null instead of becoming a wrapper around nothing, so the walk sees
        // the same failures as with the real lister.
        return inner ? std::make_unique<SlowFolder>(std::move(inner), calls) : nullptr;
    }
    bool list(Listing& out) override {
        // Counted before the sleep, so the test can see a listing that has begun but not finished.
        ++calls_;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return inner_->list(out);
    }
    FolderStat stat_entry(std::string_view name) override { return inner_->stat_entry(name); }
    std::unique_ptr<FolderHandle> open_entry(std::string_view name, FolderStat* status) override {
        // Subfolders are wrapped too; otherwise the root alone would be slow and the walk would
        // end too soon.
        return wrap(inner_->open_entry(name, status), calls_);
    }

private:
    std::unique_ptr<FolderHandle> inner_;
    std::atomic<int>& calls_;
};

// The folders it hands out keep a reference to calls, so the lister has to outlive them. The test
// holds its own shared pointer for that reason and to read the counter after the index is gone.
class SlowLister final : public FolderLister {
public:
    std::unique_ptr<FolderHandle> open(const QString& path, FolderStat* status) override {
        return SlowFolder::wrap(inner->open(path, status), calls);
    }
    std::unique_ptr<FolderLister> inner = make_native_lister();
    // Atomic because the learning thread raises it while the test thread polls it.
    std::atomic<int> calls{0};
};

TEST(FolderProfileIndex, DestroyingItWhileLearningStopsPromptlyAndLeavesNoTrace) {
    ScopedHome home;
    TempDir tree;
    // This makes 20 folders with 20 subfolders each, so a full walk lists 1 + 20 + 400 = 421
    // folders. At 10 ms each that is over four seconds when done one after another.
    for (int i = 0; i < 20; ++i)
        for (int k = 0; k < 20; ++k) tree.write(QStringLiteral("dir%1/sub%2/report_%3.pdf").arg(i).arg(k).arg(i * k));

    auto lister = std::make_shared<SlowLister>();
    auto index = std::make_unique<FolderProfileIndex>(lister);
    index->start({tree.path()});
    while (lister->calls < 20) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(index->ready());

    QElapsedTimer timer;
    timer.start();
    index.reset();
    EXPECT_LT(timer.elapsed(), 2000);  // a sanity bound; the walk itself would take seconds

    const int calls_after = lister->calls;
    // A completed walk would have made 421 calls, so a smaller number shows that it was cut short
    // and did not merely finish quickly.
    EXPECT_LT(calls_after, 400);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(lister->calls, calls_after);  // nothing runs any more
    // An interrupted walk writes no cache, so a partial result cannot be taken up by the next
    // start.
    EXPECT_FALSE(QFile::exists(profile_cache_path()));
}

}  // namespace

namespace {

// name -> (path, score, reason) of a ranking, for comparing two indexes.
QStringList described(const QList<Recommendation>& list) {
    QStringList out;
    // Twelve significant digits hide differences in the last bits of a score, which can arise when
    // the same weights are added in another order.
    for (const Recommendation& r : list) out << QString("%1 %2 %3").arg(r.path).arg(r.score, 0, 'g', 12).arg(r.reason);
    return out;
}

TEST(FolderProfileIndex, AMoveIsLearnedAtOnceAndForgottenWhenItGoesBack) {
    ScopedHome home;
    TempDir tree;
    tree.write("docs/보관함/메모.txt");
    tree.write("docs/보관함/연간계획서_2025.hwp");
    tree.write("docs/기타/x_계획.txt");
    tree.write("docs/예산/예산_2026.xlsx");
    const QString keep = tree.path("docs/보관함");
    FolderProfileIndex index;
    index.start({tree.path("docs")});
    ASSERT_TRUE(index.wait(LEARN_TIMEOUT_MS));
    const qint64 files = index.files();
    EXPECT_EQ(index.recommend("연간계획서_2026.hwp").value(0).reason, "연간계획서");
    // Tokens have to match whole: the 계획 held by docs/기타 does not count for 사업계획서, and no folder
    // holds a .pdf yet.
    EXPECT_TRUE(index.recommend("사업계획서_2026.pdf").isEmpty());

    // The move: the file arrives and the index learns it; the next ranking sees it.
    tree.write("docs/기타/사업계획서_2025.pdf");
    // The file is written before this call because its arrival changes the folder's modification
    // time, and the cached profile has to carry the new one.
    index.learn_placement(tree.path("docs/기타"), "사업계획서_2025.pdf", false);
    const QList<Recommendation> learned = index.recommend("사업계획서_2026.pdf");
    ASSERT_EQ(learned.size(), 1);
    EXPECT_EQ(learned[0].path, tree.path("docs/기타"));
    EXPECT_EQ(learned[0].reason, "사업계획서");
    EXPECT_EQ(index.files(), files + 2);  // the name token and the extension token

    // The tables equal those a fresh walk learns from the same folders.
    {
        ScopedHome other_home;  // no cache: a full walk
        FolderProfileIndex fresh;
        fresh.start({tree.path("docs")});
        ASSERT_TRUE(fresh.wait(LEARN_TIMEOUT_MS));
        for (const char* name : {"사업계획서_2026.pdf", "x_계획.txt", "연간계획서.hwp", "예산.xlsx", "메모.pdf"})
            EXPECT_EQ(described(index.recommend(name, 10, 1e9, {})), described(fresh.recommend(name, 10, 1e9, {}))) << name;
        EXPECT_EQ(fresh.files(), index.files());
    }
    // The cache holds the learned profile under the folder's present modification time.
    {
        ASSERT_TRUE(index.wait(LEARN_TIMEOUT_MS));  // the cache is rewritten in the background
        const std::optional<ProfileCacheData> cache = read_profile_cache(profile_cache_path());
        ASSERT_TRUE(cache.has_value());
        const CachedProfile entry = profile_cache_map(*cache).value(tree.path("docs/기타"));
        EXPECT_EQ(entry.counts.value("사업계획서"), 1);
        for (const FolderRecord& f : index.tables()->folders) {
            if (f.path == tree.path("docs/기타")) {
                // If the two times differed, the next walk would take the folder as changed and
                // build its profile again.
                EXPECT_EQ(entry.mtime, f.mtime);
            }
        }
    }

    // The move back: the file leaves and the index forgets it.
    QFile::remove(tree.path("docs/기타/사업계획서_2025.pdf"));
    index.forget_placement(tree.path("docs/기타"), "사업계획서_2025.pdf", false);
    EXPECT_TRUE(index.recommend("사업계획서_2026.pdf").isEmpty());
    // Forgetting takes away exactly the two tokens that learning added.
    EXPECT_EQ(index.files(), files);
    ASSERT_TRUE(index.wait(LEARN_TIMEOUT_MS));
    const std::optional<ProfileCacheData> cache = read_profile_cache(profile_cache_path());
    ASSERT_TRUE(cache.has_value());
    EXPECT_FALSE(profile_cache_map(*cache).value(tree.path("docs/기타")).counts.contains("사업계획서"));

    // A folder the index never learned changes nothing; nor does forgetting what it never held.
    index.learn_placement(tree.path("elsewhere"), "사업계획서.pdf", false);
    // The folder holds neither this name nor any .pdf, so there is nothing to subtract and the
    // total must not fall.
    index.forget_placement(keep, "없는이름.pdf", false);
    EXPECT_TRUE(index.recommend("사업계획서_2026.pdf").isEmpty());
    EXPECT_EQ(index.files(), files);
    EXPECT_EQ(index.recommend("연간계획서_2026.hwp").value(0).path, keep);
}

}  // namespace
