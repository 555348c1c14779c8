// Keyword chips and the merged destination list.
#include <gtest/gtest.h>

#include <QDir>

#include "organizer/destinations.h"
#include "organizer/folder_profile_index.h"
#include "support/test_support.h"

using namespace kelvora;
using testing_support::ScopedHome;
using testing_support::TempDir;

namespace {

constexpr int LEARN_TIMEOUT_MS = 20000;

TEST(ExtractKeywords, Table) {
    struct Case {
        const char* name;
        int max_kw;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"ALD_박막_증착조건_Report_V3final_ald.docx", 4, {"Report", "증착조건", "ALD", "박막"}},
        {"v2_최종_20240101.hwp", 4, {}},
        {"Report ver3.docx", 4, {"Report", "ver3"}},  // ver3 stays as a chip
        {"보고서20240315 (요약) [첨부].pdf", 4, {"보고서", "요약", "첨부"}},
        {"회의록+예산·계획.hwp", 4, {"회의록+예산·계획"}},  // only _ - blank . ( ) [ ] separate
        {"a_12345_FINAL_Draft_검토_x.txt", 4, {}},          // short, digits and stop words
        {"Alpha_beta_ALPHA_Beta_gamma.txt", 4, {"Alpha", "gamma", "beta"}},
        {"one_two_three_four_five_six.txt", 2, {"three", "four"}},
        {".bashrc", 4, {"bashrc"}},
        {"abc1234567890.txt", 4, {"abc12"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(extract_keywords(QString::fromUtf8(c.name), c.max_kw), c.expected);
    }
}

const FolderCheck ANY_FOLDER = [](const QString&) { return true; };

TEST(MergeDestinations, KeepsFirstPositionAndTakesOnlyStrictlyHigherScores) {
    const QList<DestinationCandidate> candidates = {
        {"/d/best", 1.0, "학습 · 견적"},
        {"/d/진행중인_연구비처리", 0.7, "학습 · 정산"},
        {"/d/tie", 0.5, "학습 · a"},
        {"/d/진행중인_연구비처리", 0.765, "규칙매칭"},  // 0.85 x 0.9 beats the learned 0.7
        {"/d/tie", 0.5, "b"},                          // not strictly higher: stays learned
        {"/d/./best/", 0.3, "견적"},                   // the same folder written otherwise
        {"/d/low", -0.2, "x"},
    };
    const QList<Destination> out = merge_destinations(candidates, "/elsewhere", 10, ANY_FOLDER);
    ASSERT_EQ(out.size(), 4);
    EXPECT_EQ(out[0].path, "/d/best");
    EXPECT_EQ(out[0].reason, "학습 · 견적");
    EXPECT_EQ(out[1].path, "/d/진행중인_연구비처리");
    EXPECT_EQ(out[1].reason, "규칙매칭");
    EXPECT_EQ(out[2].reason, "학습 · a");
    EXPECT_EQ(out[3].path, "/d/low");

    EXPECT_EQ(merge_destinations(candidates, "/elsewhere", 2, ANY_FOLDER).size(), 2);
}

TEST(MergeDestinations, DropsTheSourceFolderButNotItsSubfoldersAndMissingFolders) {
    const QList<DestinationCandidate> candidates = {
        {"/d/src", 1.0, "a"},      {"/d/x/../src/", 0.9, "b"}, {"/d/src/sub", 0.8, "c"},
        {"/d/srcfolder", 0.7, "d"}, {"/d/gone", 0.6, "e"},
    };
    const FolderCheck exists = [](const QString& p) { return p != "/d/gone"; };
    QStringList paths;
    for (const Destination& d : merge_destinations(candidates, "/d/./src", 10, exists)) paths << d.path;
    EXPECT_EQ(paths, QStringList({"/d/src/sub", "/d/srcfolder"}));
}

// A Desktop with two rule folders and a few learned folders.
class RankDestinations : public testing::Test {
protected:
    void SetUp() override {
        desktop = tree.mkdir("Desktop");
        tree.mkdir("Desktop/진행중인_연구비처리");
        tree.mkdir("Desktop/진행중인_연구");
        tree.write("Desktop/연구/박막/증착.txt");
        tree.write("Desktop/연구/ALD공정/ald_조건.txt");
        tree.write("Desktop/보고서모음/보고서_1.docx");
        source = tree.mkdir("Desktop/받은파일");
        tree.mkdir("Desktop/받은파일/박막");
    }
    void learn() {
        index.start({desktop});
        ASSERT_TRUE(index.wait(LEARN_TIMEOUT_MS));
    }
    QString at(const QString& relative) const { return tree.path("Desktop/" + relative); }

    ScopedHome home;
    TempDir tree;
    QString desktop, source;
    FolderProfileIndex index;
};

TEST_F(RankDestinations, WhileLearningOnlyRulesCanAppear) {
    // 견적서 fits 연구비처리, 박막 fits 진행중인_연구; the learned 박막 folders must wait.
    const DestinationRanking r = rank_destinations("견적서_박막.pdf", {"견적서", "박막"}, {}, index, desktop, source, 10);
    EXPECT_TRUE(r.index_learning);
    ASSERT_EQ(r.destinations.size(), 2);
    EXPECT_EQ(r.destinations[0].path, at("진행중인_연구비처리"));
    EXPECT_EQ(r.destinations[1].path, at("진행중인_연구"));
    for (const Destination& d : r.destinations) EXPECT_EQ(d.reason, "규칙매칭");
}

TEST_F(RankDestinations, ActiveChipsAreTheLearnedQueryAndTheOnlySearchWords) {
    learn();
    const QStringList keywords = extract_keywords("ALD_박막_보고서.docx");
    ASSERT_EQ(keywords, QStringList({"ALD", "보고서", "박막"}));

    // Without chips the name itself is the query: the .docx folder and the 보고서 search count.
    DestinationRanking r = rank_destinations("ALD_박막_보고서.docx", keywords, {}, index, desktop, source, 10);
    EXPECT_FALSE(r.index_learning);
    QStringList paths;
    for (const Destination& d : r.destinations) paths << d.path;
    EXPECT_TRUE(paths.contains(at("보고서모음")));
    EXPECT_TRUE(paths.contains(at("진행중인_연구")));  // ald and 박막 are keywords of the rule
    EXPECT_FALSE(paths.contains(source));
    EXPECT_TRUE(paths.contains(at("받은파일/박막")));  // a subfolder of the source stays

    // Two chips on: "ALD 박막" is the query, so neither the extension nor 보고서 leads anywhere.
    r = rank_destinations("ALD_박막_보고서.docx", keywords, {"ALD", "박막"}, index, desktop, source, 10);
    paths.clear();
    QStringList reasons;
    for (const Destination& d : r.destinations) {
        paths << d.path;
        reasons << d.reason;
    }
    EXPECT_FALSE(paths.contains(at("보고서모음")));
    EXPECT_TRUE(paths.contains(at("진행중인_연구")));  // rules still read the whole name
    ASSERT_GE(paths.size(), 3);
    // The learned folders lead; the best of them scores 1.0 and outranks every rule.
    EXPECT_TRUE(reasons[0].startsWith("학습 · ")) << reasons[0].toStdString();
    EXPECT_TRUE(paths.contains(at("연구/박막")));
    EXPECT_TRUE(paths.contains(at("연구/ALD공정")));
}

TEST_F(RankDestinations, SearchHitsScoreByKeywordAndRank) {
    for (const char* name : {"ver3", "ver3a", "ver3b", "ver3c", "ver3d", "memo2"}) tree.mkdir(QString("Desktop/") + name);
    learn();
    // Nothing learned fits "zz.bin" and no rule does: only the folder-name search answers.
    const DestinationRanking r = rank_destinations("zz.bin", {"ver3", "memo2"}, {}, index, desktop, source, 10);
    QStringList paths;
    for (const Destination& d : r.destinations) paths << d.path;
    ASSERT_EQ(paths.size(), 6);
    EXPECT_EQ(paths[0], at("ver3"));  // 0.45
    // memo2 (second keyword, first hit: 0.39) passes the fifth ver3 hit (0.37) only.
    const qsizetype memo = paths.indexOf(at("memo2"));
    EXPECT_TRUE(memo == 3 || memo == 4) << memo;
    EXPECT_TRUE(paths[5].contains("ver3"));
    EXPECT_EQ(r.destinations[memo].reason, "memo2");
}

}  // namespace
