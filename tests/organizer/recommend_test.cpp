// The learned ranking over hand-made index tables with a fixed clock.
#include <gtest/gtest.h>

#include <QSet>
#include <cmath>
#include <map>

#include "organizer/folder_profile_index.h"
#include "support/test_support.h"

using namespace kelvora;

namespace {

constexpr double NOW = 1'800'000'000;
constexpr double DAY = 86'400;

// Tables from folders and, per token, (folder, weight) postings; idf 1.0 unless given.
struct TablesBuilder {
    IndexTables tables;

    int folder(const QString& path, int depth = 1, double mtime = 0) {
        tables.folders.push_back({path, path.section('/', -1).toLower(), depth, mtime});
        return int(tables.folders.size()) - 1;
    }
    void token(const QString& token, std::vector<Posting> postings, double idf = 1.0) {
        TermStats stats;
        stats.idf = idf;
        stats.first = quint32(tables.postings.size());
        stats.size = quint32(postings.size());
        tables.postings.insert(tables.postings.end(), postings.begin(), postings.end());
        tables.terms.insert(token, stats);
    }
};

const FolderCheck ANY_FOLDER = [](const QString&) { return true; };

std::map<QString, double> scores(const QList<Recommendation>& list) {
    std::map<QString, double> out;
    for (const Recommendation& r : list) out[r.path] = r.score;
    return out;
}

TEST(Recommend, RecentFoldersAndDepthAdjustTheScore) {
    TablesBuilder b;
    const int recent = b.folder("/r/recent", 1, NOW - 179 * DAY);
    const int old = b.folder("/r/old", 1, NOW - 181 * DAY);
    const int unknown = b.folder("/r/unknown", 1, 0);
    const int future = b.folder("/r/future", 1, NOW + 30 * DAY);
    const int d4 = b.folder("/r/a/b/c/d4", 4);
    const int d6 = b.folder("/r/a/b/c/d/e/d6", 6);
    std::vector<Posting> postings;
    for (const int f : {recent, old, unknown, future, d4, d6}) postings.push_back({f, 2.0f});
    b.token("보고서", postings, 1.5);

    const auto s = scores(recommend_in_tables(b.tables, "보고서_보고서.hwp", 10, NOW, ANY_FOLDER));
    ASSERT_EQ(s.size(), 6u);
    const double base = 2.0 * 1.5;  // a token repeated in the query counts once
    EXPECT_DOUBLE_EQ(s.at("/r/recent"), base * 1.15);
    EXPECT_DOUBLE_EQ(s.at("/r/old"), base);
    EXPECT_DOUBLE_EQ(s.at("/r/unknown"), base);
    EXPECT_DOUBLE_EQ(s.at("/r/future"), base * 1.15);
    EXPECT_DOUBLE_EQ(s.at("/r/a/b/c/d4"), base);
    EXPECT_DOUBLE_EQ(s.at("/r/a/b/c/d/e/d6"), base * 0.97 * 0.97);
}

TEST(Recommend, ReasonsOrderAndTheExtensionToken) {
    TablesBuilder b;
    const int both = b.folder("/r/both");
    const int ext_only = b.folder("/r/ext_only");
    const int three = b.folder("/r/three");
    b.token("견적", {{both, 1.0f}, {three, 1.0f}});
    b.token("정산", {{both, 3.0f}, {three, 2.0f}});
    b.token("연구비", {{three, 3.0f}});
    b.token(extension_token(u"x.pdf"), {{both, 9.0f}, {ext_only, 3.0f}, {three, 1.0f}});

    const QList<Recommendation> list = recommend_in_tables(b.tables, "견적_정산_연구비.PDF", 10, NOW, ANY_FOLDER);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].path, "/r/both");  // 1 + 3 + 9
    EXPECT_EQ(list[0].reason, "정산·견적");  // the extension is never a reason
    EXPECT_EQ(list[1].path, "/r/three");     // 1 + 2 + 3 + 1
    EXPECT_EQ(list[1].reason, "연구비·정산");
    EXPECT_EQ(list[2].path, "/r/ext_only");
    EXPECT_EQ(list[2].reason, "파일종류");
    EXPECT_DOUBLE_EQ(list[2].score, 3.0);

    EXPECT_EQ(recommend_in_tables(b.tables, "견적_정산_연구비.PDF", 1, NOW, ANY_FOLDER).size(), 1);
    EXPECT_TRUE(recommend_in_tables(b.tables, "v2_최종.hwp", 10, NOW, ANY_FOLDER).isEmpty());  // no token
    EXPECT_TRUE(recommend_in_tables(b.tables, "무관.txt", 10, NOW, ANY_FOLDER).isEmpty());     // no match
}

TEST(Recommend, SkipsVanishedFoldersAndChecksAtMostTwiceTopN) {
    TablesBuilder b;
    std::vector<Posting> postings;
    for (int i = 0; i < 6; ++i) postings.push_back({b.folder(QString("/r/f%1").arg(i)), float(10 - i)});
    b.token("자료집", postings);

    QStringList checked;
    const QSet<QString> gone = {"/r/f0", "/r/f2"};
    const FolderCheck check = [&](const QString& p) {
        checked << p;
        return !gone.contains(p);
    };
    const QList<Recommendation> list = recommend_in_tables(b.tables, "자료집.zip", 2, NOW, check);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].path, "/r/f1");
    EXPECT_EQ(list[1].path, "/r/f3");
    EXPECT_EQ(checked, QStringList({"/r/f0", "/r/f1", "/r/f2", "/r/f3"}));

    // All of the first 2 x top_n vanished: nothing, although f2.. would exist.
    checked.clear();
    const QSet<QString> first_two = {"/r/f0", "/r/f1"};
    EXPECT_TRUE(recommend_in_tables(b.tables, "자료집.zip", 1, NOW, [&](const QString& p) {
                    checked << p;
                    return !first_two.contains(p);
                }).isEmpty());
    EXPECT_EQ(checked.size(), 2);
}

TEST(Recommend, NothingBeforeTheIndexIsReadyThenLearnedFolders) {
    testing_support::ScopedHome home;
    testing_support::TempDir tree;
    tree.write("견적서류/견적서_a.pdf");
    FolderProfileIndex index;
    EXPECT_TRUE(index.recommend("견적서_b.pdf").isEmpty());
    index.start({tree.path()});
    ASSERT_TRUE(index.wait(20000));
    const QList<Recommendation> list = index.recommend("견적서_b.pdf");
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].path, tree.path("견적서류"));
    EXPECT_EQ(list[0].reason, "견적서");
}

}  // namespace
