// The index after its first walk: changes on disk reach search and recommend, lost
// notifications and watch limits lead to a walk, and the result is what a walk gives.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <functional>
#include <thread>

#include "organizer/folder_listing.h"
#include "organizer/folder_profile_index.h"
#include "support/test_support.h"

using namespace kelvora;
using testing_support::ScopedHome;
using testing_support::TempDir;

namespace {

constexpr int LEARN_TIMEOUT_MS = 20000;
constexpr int CHANGE_TIMEOUT_MS = 20000;  // changes show within 2 s; the machine may be busy

bool eventually(const std::function<bool()>& holds, int timeout_ms = CHANGE_TIMEOUT_MS) {
    QElapsedTimer timer;
    timer.start();
    while (!holds()) {
        if (timer.elapsed() > timeout_ms) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// What a walk of the same roots gives now.
IndexTables fresh_walk(const QStringList& roots, const TempDir& scratch) {
    const std::unique_ptr<FolderLister> lister = make_native_lister();
    const std::atomic<bool> stop{false};
    return *learn_folder_profiles(roots, DEFAULT_MAX_DEPTH, scratch.path("fresh.cache"), *lister, stop);
}

bool recommends(const FolderProfileIndex& index, const QString& filename, const QString& folder) {
    for (const Recommendation& r : index.recommend(filename))
        if (r.path == folder) return true;
    return false;
}

bool same_as_fresh_walk(const FolderProfileIndex& index, const QStringList& roots, const TempDir& scratch) {
    const std::shared_ptr<const IndexTables> tables = index.tables();
    return tables && same_learning(*tables, fresh_walk(roots, scratch));
}

TEST(IndexWatch, CreatedRenamedAndDeletedFoldersShowInSearchAndRecommend) {
    ScopedHome home;
    TempDir tree, scratch;
    tree.write("문서/거래처/대성물산/대성물산_견적서.xlsx");
    FolderProfileIndex index;
    index.start({tree.path()});
    ASSERT_TRUE(index.wait(LEARN_TIMEOUT_MS));
    const QString saehan = tree.path("문서/거래처/새한상사");

    // A new folder, then a quotation in it.
    ASSERT_TRUE(QDir().mkpath(saehan));
    EXPECT_TRUE(eventually([&] { return index.search("새한상사").contains(saehan); }));
    tree.write("문서/거래처/새한상사/새한상사_견적서_1차.xlsx");
    EXPECT_TRUE(eventually([&] { return recommends(index, "새한상사_견적서_3차.xlsx", saehan); }));

    // Renamed: found by its new name only, and its files go with it.
    const QString renamed = tree.path("문서/거래처/새한무역");
    ASSERT_TRUE(QDir().rename(saehan, renamed));
    EXPECT_TRUE(eventually([&] { return index.search("새한무역").contains(renamed) && index.search("새한상사").isEmpty(); }));
    EXPECT_TRUE(eventually([&] { return recommends(index, "새한상사_견적서_3차.xlsx", renamed); }));

    // Excluded names stay excluded; a folder inside a new one is walked with it.
    tree.mkdir("문서/node_modules/견적");
    tree.mkdir("문서/.숨김/견적");
    tree.write("문서/거래처/신규/계약/계약서.hwp");
    EXPECT_TRUE(eventually([&] { return !index.search("계약").isEmpty(); }));
    EXPECT_TRUE(index.search("견적").isEmpty());

    // Deleted with what it holds.
    ASSERT_TRUE(QDir(renamed).removeRecursively());
    EXPECT_TRUE(eventually([&] { return index.search("새한무역").isEmpty(); }));
    EXPECT_TRUE(eventually([&] { return !recommends(index, "새한상사_견적서_3차.xlsx", renamed); }));

    EXPECT_TRUE(eventually([&] { return same_as_fresh_walk(index, {tree.path()}, scratch); }));
    EXPECT_EQ(index.rewalks(), 0);
    EXPECT_FALSE(index.indexing());
}

TEST(IndexWatch, LostNotificationsLeadToAWalkThatEndsAsAFreshWalk) {
    ScopedHome home;
    TempDir tree, scratch;
    tree.write("보고서/2024/월간보고.docx");
    FolderProfileIndex index;
    // Changes wait a minute before they are taken in: only the walk can bring them sooner.
    index.set_watch_options({.watch = true, .quiet_ms = 60000, .max_delay_ms = 60000});
    index.start({tree.path()});
    ASSERT_TRUE(index.wait(LEARN_TIMEOUT_MS));

    tree.write("보고서/2025/연간보고.docx");
    tree.write("계약/갑을상사/계약서.hwp");
    ASSERT_TRUE(QDir(tree.path("보고서/2024")).removeRecursively());
    index.request_rewalk();  // as after a queue overflow
    EXPECT_TRUE(eventually([&] { return index.rewalks() == 1 && !index.indexing(); }));
    EXPECT_TRUE(same_as_fresh_walk(index, {tree.path()}, scratch));
    EXPECT_FALSE(index.search("갑을상사").isEmpty());
}

// The organizer tells the index of each move it made; when the folder was read again after
// the move and before that word came, the item is in its profile already and counts once.
TEST(IndexWatch, AMoveReadBeforeTheOrganizerTellsOfItCountsOnce) {
    ScopedHome home;
    TempDir tree;
    tree.write("docs/기타/x_계획.txt");
    FolderProfileIndex index;
    index.start({tree.path("docs")});
    ASSERT_TRUE(index.wait(LEARN_TIMEOUT_MS));
    const qint64 files = index.files();

    tree.write("docs/기타/사업계획서_2025.pdf");
    index.request_rewalk();
    ASSERT_TRUE(eventually([&] { return index.rewalks() == 1 && !index.indexing(); }));
    ASSERT_EQ(index.files(), files + 2);  // the name token and the extension token
    index.learn_placement(tree.path("docs/기타"), "사업계획서_2025.pdf", false);
    EXPECT_EQ(index.files(), files + 2);
}

TEST(IndexWatch, WatchLimitReachedByNewFoldersLeadsToOneWalk) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "Windows follows each root's subtree with one handle: there is no limit to reach";
#endif
    ScopedHome home;
    TempDir tree, scratch;
    tree.mkdir("a");
    FolderProfileIndex index;
    index.set_watch_options({.watch = true, .quiet_ms = 100, .max_delay_ms = 500, .max_watches = 2});  // the root and a
    index.start({tree.path()});
    ASSERT_TRUE(index.wait(LEARN_TIMEOUT_MS));

    tree.write("b/c/report.pdf");
    EXPECT_TRUE(eventually([&] { return index.rewalks() == 1 && !index.indexing(); }));
    EXPECT_TRUE(eventually([&] { return same_as_fresh_walk(index, {tree.path()}, scratch); }));
    EXPECT_EQ(index.search("c"), QStringList{tree.path("b/c")});
}

TEST(IndexWatch, ARootThatGoesAwayIsLearnedAgain) {
    ScopedHome home;
    TempDir tree, scratch;
    tree.write("root/프로젝트/계획.docx");
    const QString root = tree.path("root");
    FolderProfileIndex index;
    index.start({root});
    ASSERT_TRUE(index.wait(LEARN_TIMEOUT_MS));
    ASSERT_EQ(index.count(), 1);

    ASSERT_TRUE(QDir().rename(root, tree.path("moved")));
    EXPECT_TRUE(eventually([&] { return index.rewalks() == 1 && index.count() == 0 && !index.indexing(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(index.rewalks(), 1);  // once: a root that is gone is not watched any more
}

// Moves the root away just before the index lists it for the second time (the first is the
// walk, the second the first batch of changes): that listing finds it gone while the root's
// own watch has reported it gone too.
class RootMovedAtItsSecondListing final : public FolderLister {
public:
    RootMovedAtItsSecondListing(QString root, QString moved) : root_(std::move(root)), moved_(std::move(moved)) {}
    std::unique_ptr<FolderHandle> open(const QString& path, FolderStat* status) override {
        if (path == root_ && ++root_opens_ == 2) QDir().rename(root_, moved_);
        return inner_->open(path, status);
    }

private:
    const QString root_, moved_;
    int root_opens_ = 0;  // the index's own thread is the only caller
    const std::unique_ptr<FolderLister> inner_ = make_native_lister();
};

TEST(IndexWatch, ARootFoundGoneByAListingIsWalkedOnceThoughItsWatchReportsItToo) {
    ScopedHome home;
    TempDir tree;
    tree.write("root/프로젝트/계획.docx");
    const QString root = tree.path("root");
    FolderProfileIndex index(std::make_shared<RootMovedAtItsSecondListing>(root, tree.path("moved")));
    index.start({root});
    ASSERT_TRUE(index.wait(LEARN_TIMEOUT_MS));
    EXPECT_TRUE(eventually([&] { return index.rewalks() == 1 && index.count() == 0 && !index.indexing(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));  // past the Windows check of roots
    EXPECT_EQ(index.rewalks(), 1);
}

TEST(IndexWatch, WithoutWatchingTheTablesStayAsLearned) {
    ScopedHome home;
    TempDir tree;
    tree.mkdir("a");
    FolderProfileIndex index;
    index.set_watch_options({.watch = false});
    index.start({tree.path()});
    ASSERT_TRUE(index.wait(LEARN_TIMEOUT_MS));
    tree.mkdir("b");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(index.count(), 1);
}

}  // namespace
