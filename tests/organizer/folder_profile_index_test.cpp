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
    EXPECT_EQ(index.count(), 2);
    EXPECT_EQ(index.files(), 4);
    ASSERT_NE(index.tables(), nullptr);
    EXPECT_EQ(index.tables()->folders.size(), 2u);
    EXPECT_TRUE(read_profile_cache(home.path(".auto_organize/folder_profiles_v1.pkl")).has_value());

    // Only the first start counts.
    index.start({});
    EXPECT_TRUE(index.wait(LEARN_TIMEOUT_MS));
    EXPECT_EQ(index.count(), 2);
}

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

    const QStringList hits = index.search(" Report ");
    ASSERT_EQ(hits.size(), 5);
    // Exact names first, then names beginning with it, then the rest; each in walk order.
    const auto rank = [](const QString& path) {
        const QString name = path.section('/', -1).toLower();
        return name == "report" ? 0 : name.startsWith("report") ? 1 : 2;
    };
    EXPECT_TRUE(std::is_sorted(hits.begin(), hits.end(),
                               [&](const QString& a, const QString& b) { return rank(a) < rank(b); }));
    EXPECT_EQ(hits.last(), tree.path("old_report"));
    EXPECT_EQ(QSet<QString>(hits.begin(), hits.begin() + 2),
              QSet<QString>({tree.path("misc/report"), tree.path("REPORTING/report")}));

    EXPECT_EQ(index.search("report", 2).size(), 2);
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
        return inner ? std::make_unique<SlowFolder>(std::move(inner), calls) : nullptr;
    }
    bool list(Listing& out) override {
        ++calls_;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return inner_->list(out);
    }
    FolderStat stat_entry(std::string_view name) override { return inner_->stat_entry(name); }
    std::unique_ptr<FolderHandle> open_entry(std::string_view name, FolderStat* status) override {
        return wrap(inner_->open_entry(name, status), calls_);
    }

private:
    std::unique_ptr<FolderHandle> inner_;
    std::atomic<int>& calls_;
};

class SlowLister final : public FolderLister {
public:
    std::unique_ptr<FolderHandle> open(const QString& path, FolderStat* status) override {
        return SlowFolder::wrap(inner->open(path, status), calls);
    }
    std::unique_ptr<FolderLister> inner = make_native_lister();
    std::atomic<int> calls{0};
};

TEST(FolderProfileIndex, DestroyingItWhileLearningStopsPromptlyAndLeavesNoTrace) {
    ScopedHome home;
    TempDir tree;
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
    EXPECT_LT(calls_after, 400);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(lister->calls, calls_after);  // nothing runs any more
    EXPECT_FALSE(QFile::exists(profile_cache_path()));
}

}  // namespace
