// The learned ranking over hand-made index tables with a fixed clock.
#include <gtest/gtest.h>

#include <QSet>
#include <cmath>
#include <map>

#include "organizer/folder_profile_index.h"
#include "support/test_support.h"

using namespace kelvora;

namespace {

// Seconds, like the folders' mtime. Passing a fixed time instead of reading the clock keeps the
// ages in these tests exact.
constexpr double NOW = 1'800'000'000;
constexpr double DAY = 86'400;

// Tables from folders and, per token, (folder, weight) postings; idf 1.0 unless given.
struct TablesBuilder {
    IndexTables tables;

    // kind: the folder's name unless given; parent: -1 under a root.
    int folder(const QString& path, int depth = 1, double mtime = 0, NameDate date = {}, QString kind = {},
               qint32 parent = -1) {
        // The last path component in lower case; a path ending in a slash would give an empty
        // name.
        const QString name = path.section('/', -1).toLower();
        if (kind.isEmpty()) kind = name;
        tables.folders.push_back({path, name, depth, mtime, date, kind, parent});
        // Folders with the same kind collect under one key. The index is taken after the push,
        // hence the - 1, and it is the number that postings and parent refer to.
        tables.kinds[kind].push_back(qint32(tables.folders.size()) - 1);
        return int(tables.folders.size()) - 1;
    }
    void token(const QString& token, std::vector<Posting> postings, double idf = 1.0) {
        TermStats stats;
        stats.idf = idf;
        // Read before the insert below: a token's postings form one contiguous run, described by
        // its start and size. After a first token with 2 postings, the next one starts at 2.
        stats.first = quint32(tables.postings.size());
        stats.size = quint32(postings.size());
        tables.postings.insert(tables.postings.end(), postings.begin(), postings.end());
        tables.terms.insert(token, stats);
    }
};

// Accepts each path, so the invented folders under /r can be ranked without existing on disk.
const FolderCheck ANY_FOLDER = [](const QString&) { return true; };

// The organizer's ranking of a name, with the date its name writes.
QList<Recommendation> mended(const IndexTables& tables, const QString& name) {
    return rank_learned(tables, name, 10, NOW, ANY_FOLDER, name_date(name));
}

std::map<QString, double> scores(const QList<Recommendation>& list) {
    // Keyed by path, so a test can check scores without depending on the order. A path listed
    // twice would collapse into one entry, which the size check in the test would reveal.
    std::map<QString, double> out;
    for (const Recommendation& r : list) out[r.path] = r.score;
    return out;
}

TEST(Recommend, RecentFoldersAndDepthAdjustTheScore) {
    TablesBuilder b;
    // 179 and 181 days lie on either side of the 180-day limit for the recency factor. An mtime of
    // 0 means unknown and earns nothing, while one in the future counts as recent.
    const int recent = b.folder("/r/recent", 1, NOW - 179 * DAY);
    const int old = b.folder("/r/old", 1, NOW - 181 * DAY);
    const int unknown = b.folder("/r/unknown", 1, 0);
    const int future = b.folder("/r/future", 1, NOW + 30 * DAY);
    // Neither deep folder has an mtime, so only depth acts on them. Depth 4 costs nothing and
    // depth 6 costs 0.97 twice, one factor for each level past 4: 3.0 becomes about 2.82.
    const int d4 = b.folder("/r/a/b/c/d4", 4);
    const int d6 = b.folder("/r/a/b/c/d/e/d6", 6);
    std::vector<Posting> postings;
    // All six get the same weight, so any difference in score comes from age or depth.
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
    // Only the ending of the name passed in matters here. The query below is written with .PDF and
    // still matches, so the extension is compared without regard to case.
    b.token(extension_token(u"x.pdf"), {{both, 9.0f}, {ext_only, 3.0f}, {three, 1.0f}});

    const QList<Recommendation> list = recommend_in_tables(b.tables, "견적_정산_연구비.PDF", 10, NOW, ANY_FOLDER);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].path, "/r/both");  // 1 + 3 + 9
    EXPECT_EQ(list[0].reason, "정산·견적");  // the extension is never a reason
    EXPECT_EQ(list[1].path, "/r/three");     // 1 + 2 + 3 + 1
    // At most two words are named, the strongest first: 연구비 gave 3 and 정산 2, while 견적 with 1 is
    // left out.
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
    // The weights fall from 10 to 5, so the ranking is f0 to f5 and the order of the checks is
    // known beforehand.
    for (int i = 0; i < 6; ++i) postings.push_back({b.folder(QString("/r/f%1").arg(i)), float(10 - i)});
    b.token("자료집", postings);

    QStringList checked;
    const QSet<QString> gone = {"/r/f0", "/r/f2"};
    const FolderCheck check = [&](const QString& p) {
        checked << p;
        return !gone.contains(p);
    };
    // With a top_n of 2 up to four folders may be checked. f0 and f2 are gone, f1 and f3 fill the
    // list, and f4 is never looked at.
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

TEST(RankLearned, AFolderSharingANameTokenComesBeforeOneSharingOnlyTheFileType) {
    TablesBuilder b;
    const int pdfs = b.folder("/r/견적서모음");   // many PDFs, nothing else in common
    const int payroll = b.folder("/r/급여");      // one 급여명세서 among 40 such folders
    // The low idf keeps the payroll folder well behind on score, so it can come first only because
    // a match by name outranks any match by file type alone.
    b.token("급여명세서", {{payroll, 1.0f}}, 0.2);
    b.token(extension_token(u"x.pdf"), {{pdfs, 3.0f}, {payroll, 1.0f}}, 2.0);

    const QList<Recommendation> list = mended(b.tables, "급여명세서_2024_03.pdf");
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].path, "/r/급여");  // 0.2 + 2.0, below the 6.0 of the PDF folder
    EXPECT_EQ(list[0].reason, "급여명세서");
    EXPECT_TRUE(list[0].by_name);
    EXPECT_EQ(list[1].path, "/r/견적서모음");
    EXPECT_EQ(list[1].reason, "파일종류");
    EXPECT_FALSE(list[1].by_name);
    EXPECT_DOUBLE_EQ(list[1].score, 6.0);  // the score itself stays as specified
}

TEST(RankLearned, YearAndMonthOfTheNamePickTheFolderOfThatYearAndMonth) {
    TablesBuilder b;
    // Month folders that match equally well; the older ones hold more payslips.
    const int y23m03 = b.folder("/r/급여/2023/03월", 3, 0, {2023, 3});
    const int y24m02 = b.folder("/r/급여/2024/02월", 3, 0, {2024, 2});
    const int y24m03 = b.folder("/r/급여/2024/03월", 3, 0, {2024, 3});
    const int y25m03 = b.folder("/r/급여/2025/03월", 3, 0, {2025, 3});
    const int undated = b.folder("/r/급여", 1);
    // The weights work against the dated answer: 2024/03월 has 1.0 where the other months have 3.0,
    // so it can win only through its date. No extension token is in the tables, so the file type
    // plays no part.
    b.token("급여명세서", {{y23m03, 3.0f}, {y24m02, 3.0f}, {y24m03, 1.0f}, {y25m03, 3.0f}, {undated, 1.0f}});
    struct Case {
        const char* name;
        const char* first;
    };
    // A name with only a year or only a month is matched on that part alone: 2023 leads to
    // 2023/03월, and 2월 to 2024/02월, the one February here. Without a date three folders tie at 3.0
    // and the one added first wins.
    const Case cases[] = {
        {"급여명세서_2024_03.pdf", "/r/급여/2024/03월"},   {"급여명세서_202403.pdf", "/r/급여/2024/03월"},
        {"급여명세서 24년 3월.pdf", "/r/급여/2024/03월"},  {"급여명세서_20240315.hwp", "/r/급여/2024/03월"},
        {"2024-03 급여명세서.pdf", "/r/급여/2024/03월"},  {"급여명세서_2024년03월.pdf", "/r/급여/2024/03월"},
        {"급여명세서_2023.pdf", "/r/급여/2023/03월"},      {"급여명세서_2월.pdf", "/r/급여/2024/02월"},
        {"급여명세서.pdf", "/r/급여/2023/03월"},  // no date: the weights decide, walk order breaks ties
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Recommendation> list = mended(b.tables, QString::fromUtf8(c.name));
        // The date reorders the folders but removes none: those of other months and the undated
        // one stay in the list.
        ASSERT_EQ(list.size(), 5);
        EXPECT_EQ(list[0].path, QString::fromUtf8(c.first));
    }
    // The date comes from the item's name also when the chips make the query.
    EXPECT_EQ(rank_learned(b.tables, "급여명세서", 10, NOW, ANY_FOLDER, NameDate{2025, 3}).value(0).path,
              "/r/급여/2025/03월");
}

TEST(RankLearned, CountersCountOnlyInFolderNamesAndUnknownCompoundsByTheirKnownParts) {
    TablesBuilder b;
    // Each year folder holds weekly reports; only 2024 happens to hold a 12th week.
    const int y24 = b.folder("/r/주간보고/2024", 2, NOW - 400 * DAY, {2024, 0});
    const int y26 = b.folder("/r/주간보고/2026", 2, NOW - 10 * DAY, {2026, 0});
    const int december = b.folder("/r/급여/12월", 2);
    const int minutes = b.folder("/r/회의록");
    b.token("주간업무보고", {{y24, 3.0f}, {y26, 3.0f}});
    // If this counter counted, 2024 would win with 3.0 + 1.0 = 4.0 against 3.0 x 1.15 = 3.45 for
    // the recent 2026. Neither folder is named 12주차, so it is ignored and 3.45 beats 3.0.
    b.token("12주차", {{y24, 1.0f}});
    // Both folders hold this token, but only one is also named 12월, and only that one may be
    // proposed for it.
    b.token("12월", {{y24, 1.0f}, {december, 3.0f}});
    b.token("회의록", {{minutes, 3.0f}});

    // The 12th week of no year goes where the recent reports are.
    EXPECT_EQ(mended(b.tables, "주간업무보고_12주차.hwp").value(0).path, "/r/주간보고/2026");
    const QList<Recommendation> months = mended(b.tables, "12월_정산.xlsx");
    ASSERT_EQ(months.size(), 1);  // a 12월 among a folder's files is no name for it
    EXPECT_EQ(months[0].path, "/r/급여/12월");
    // 팀회의록 is unknown; its known end 회의록 counts at half weight.
    const QList<Recommendation> team = mended(b.tables, "팀회의록_0312.hwp");
    ASSERT_EQ(team.size(), 1);
    EXPECT_EQ(team[0].path, "/r/회의록");
    EXPECT_EQ(team[0].reason, "회의록");
    // 3.0 x idf 1.0 x 0.5; the folder has no mtime, so no recency factor comes on top.
    EXPECT_DOUBLE_EQ(team[0].score, 1.5);
}

TEST(RankLearned, FoldersOfAKindTakeWhatTheirKindHoldsAndTheWholeNameCounts) {
    TablesBuilder b;
    // Clients with kind folders; 대성산업's contract folder holds no maintenance contract yet.
    const int ds = b.folder("/r/대성산업", 1);
    // The empty kind falls back to the folder's own name, so the three 계약서 folders below share one
    // kind, while the parent index ties each to its client.
    const int ds_quotes = b.folder("/r/대성산업/견적서", 2, 0, {}, {}, ds);
    const int ds_contracts = b.folder("/r/대성산업/계약서", 2, 0, {}, {}, ds);
    const int hb = b.folder("/r/한빛상사", 1);
    const int hb_contracts = b.folder("/r/한빛상사/계약서", 2, 0, {}, {}, hb);
    const int mr = b.folder("/r/미래테크", 1);
    const int mr_contracts = b.folder("/r/미래테크/계약서", 2, 0, {}, {}, mr);
    // For the plain ranking this token alone gives the client folder 4.0 x 2.0 = 8.0 and its
    // contract folder only 1.0 x 2.0 = 2.0.
    b.token("대성산업", {{ds, 4.0f}, {ds_quotes, 3.0f}, {ds_contracts, 1.0f}}, 2.0);
    // Has no posting for the contract folder of 대성산업. That folder must gain from the other folders
    // of its kind, which do hold such contracts, and from its client's name in the query.
    b.token("유지보수계약서", {{hb_contracts, 2.0f}, {mr_contracts, 1.0f}}, 2.0);
    b.token("계약서", {{ds_contracts, 3.0f}, {hb_contracts, 3.0f}, {mr_contracts, 3.0f}}, 1.5);
    // Payroll months: this month's folder holds no payslip yet.
    const int payroll = b.folder("/r/급여", 1);
    std::vector<Posting> slips;
    int november = -1;
    for (int m = 8; m <= 11; ++m) {
        // The kind is given explicitly because the month folders have different names and would
        // otherwise each be a kind of their own. The number is padded to two digits, giving 08월 to
        // 11월.
        const int f = b.folder(QString("/r/급여/2026/%1월").arg(m, 2, 10, QChar('0')), 3, 0, {2026, m}, "/r/급여", payroll);
        // November gets no posting, so it can come first only through what August to October hold
        // and its own date, 2026/11, which the query names.
        if (m < 11) slips.push_back({f, 3.0f});
        november = f;
    }
    b.token("4대보험", slips, 2.0);

    EXPECT_EQ(mended(b.tables, "유지보수계약서_대성산업_2026.pdf").value(0).path, "/r/대성산업/계약서");
    // The plain ranking puts the client's folder first: its name counts most.
    EXPECT_EQ(recommend_in_tables(b.tables, "유지보수계약서_대성산업_2026.pdf", 10, NOW, ANY_FOLDER).value(0).path,
              "/r/대성산업");
    const QList<Recommendation> bills = mended(b.tables, "4대보험_202611.pdf");
    ASSERT_FALSE(bills.isEmpty());
    EXPECT_EQ(bills[0].path, b.tables.folders[size_t(november)].path);
    EXPECT_EQ(bills[0].reason, "4대보험");
}

TEST(NameDate, Table) {
    struct Case {
        const char* name;
        NameDate date;
    };
    // A month has to be 1 to 12: "2024_13" keeps its year, but the unbroken "202413" is dropped
    // whole. The month must also follow the year directly, so the 03 behind 예산 is ignored, as is
    // the 48 of a week number. Zero stands for a part that was not found.
    const Case cases[] = {
        {"급여명세서_2024_03.pdf", {2024, 3}}, {"2024", {2024, 0}},           {"24년", {2024, 0}},
        {"03월", {0, 3}},                      {"202403", {2024, 3}},         {"20240315_회의록", {2024, 3}},
        {"회의록 240315", {2024, 3}},          {"2026년12월", {2026, 12}},    {"2026-12-01", {2026, 12}},
        {"2026_48주차", {2026, 0}},            {"4대보험", {0, 0}},            {"v2_최종", {0, 0}},
        {"2024_13", {2024, 0}},                {"202413", {0, 0}},            {"2024_예산_03", {2024, 0}},
        {"KakaoTalk_20261214_175530123", {2026, 12}}, {"보고서20240315", {2024, 3}}, {"1850", {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NameDate d = name_date(QString::fromUtf8(c.name));
        EXPECT_EQ(d.year, c.date.year);
        EXPECT_EQ(d.month, c.date.month);
    }
    // A folder's own name takes precedence and the date passed in fills the gaps: 03월 brings the
    // month and keeps the year 2024, while 2025 replaces the year and keeps month 7.
    EXPECT_EQ(folder_date(u"03월", {2024, 0}), (NameDate{2024, 3}));
    EXPECT_EQ(folder_date(u"2025", {2024, 7}), (NameDate{2025, 7}));
}

TEST(Recommend, NothingBeforeTheIndexIsReadyThenLearnedFolders) {
    // Declared first and so destroyed last: the index goes before the tree it walked and before
    // the temporary home, under which profile_cache_path() resolves.
    testing_support::ScopedHome home;
    testing_support::TempDir tree;
    tree.write("견적서류/견적서_a.pdf");
    FolderProfileIndex index;
    // An index that was never started answers with an empty list and does not wait.
    EXPECT_TRUE(index.recommend("견적서_b.pdf").isEmpty());
    index.start({tree.path()});
    // Learning runs on after start() returns, so the result may be asked for only once this wait
    // succeeds; the assertion ends the test if 20 seconds are not enough.
    ASSERT_TRUE(index.wait(20000));
    const QList<Recommendation> list = index.recommend("견적서_b.pdf");
    // The two files share only the word 견적서 and the extension. The word is what ends up as the
    // reason, as in the tests on hand-made tables.
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].path, tree.path("견적서류"));
    EXPECT_EQ(list[0].reason, "견적서");
}

}  // namespace
