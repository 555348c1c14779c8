// The built-in rules: the table itself, the rule score and the rule folders on the Desktop.
#include <gtest/gtest.h>

#include <QSet>

#include "organizer/destination_rules.h"

using namespace kelvora;

namespace {

const TavRule* rule_named(const QString& name) {
    for (const TavRule& r : TAV_RULES())
        if (r.name == name) return &r;
    return nullptr;
}

TEST(TavRules, TableShape) {
    struct Shape {
        const char* name;
        double w;
        int keywords;
        const char* first;
        const char* last;
        QStringList bonus, penalty, exclusive;
    };
    const std::vector<Shape> shapes = {
        {"VASP_simulation", 1.0, 22, "vasp", "계산방법", {}, {".xlsx"}, {}},
        {"진행중인_연구비처리", 1.1, 30, "견적", "보류중인재료비", {".xlsx", ".xls", ".pdf"}, {}, {}},
        {"진행중인_연구", 1.0, 40, "논문", "submit", {".docx", ".tex"}, {".xlsx"}, {}},
        {"진행중인_과제", 1.0, 24, "과제", "세부과제", {".hwp", ".pdf"}, {}, {}},
        {"진행중인_기타업무_발표_보고서", 1.0, 20, "발표", "자체평가", {".pptx", ".ppt"}, {}, {}},
        {"교내업무_관련", 1.0, 26, "교수회의", "실험실습비", {".hwp", ".pdf", ".xlsx"}, {}, {}},
        {"창업지원과제모음", 1.2, 16, "창업", "발표평가", {".hwp", ".pdf", ".docx"}, {}, {}},
        {"개인자료", 0.9, 10, "개인", nullptr, {}, {}, {}},
        {"Install_SW_250812", 1.2, 17, "설치", "ansys", {".exe", ".msi", ".iso", ".dmg"}, {},
         {".exe", ".msi", ".iso", ".dmg"}},
        {"과제_모음_251207", 0.7, 5, "아카이브", "외부과제모음", {}, {}, {}},
    };
    ASSERT_EQ(TAV_RULES().size(), qsizetype(shapes.size()));
    for (size_t i = 0; i < shapes.size(); ++i) {
        const Shape& s = shapes[i];
        const TavRule& r = TAV_RULES()[qsizetype(i)];
        SCOPED_TRACE(s.name);
        EXPECT_EQ(r.name, QString::fromUtf8(s.name));
        EXPECT_DOUBLE_EQ(r.w, s.w);
        ASSERT_EQ(r.kw.size(), s.keywords);
        EXPECT_EQ(r.kw.first(), QString::fromUtf8(s.first));
        if (s.last) {
            EXPECT_EQ(r.kw.last(), QString::fromUtf8(s.last));
        }
        EXPECT_EQ(r.bonus, s.bonus);
        EXPECT_EQ(r.penalty, s.penalty);
        EXPECT_EQ(r.exclusive, s.exclusive);
        EXPECT_EQ(QSet<QString>(r.kw.begin(), r.kw.end()).size(), r.kw.size()) << "repeated keyword";
        for (const QString& k : r.kw) EXPECT_EQ(k, k.toLower()) << k.toStdString();
    }
    // Keywords whose place the tests below rely on.
    EXPECT_EQ(rule_named("개인자료")->kw.mid(3, 6), QStringList({"포닥", "이력서", "cv", "resume", "추천서", "credential"}));
    EXPECT_TRUE(rule_named("진행중인_연구")->kw.contains("as-ald"));
    EXPECT_TRUE(rule_named("VASP_simulation")->kw.contains("first_principles"));

    EXPECT_EQ(TAV_ORDER(), QStringList({"진행중인_연구비처리", "진행중인_연구", "진행중인_과제",
                                        "진행중인_기타업무_발표_보고서", "교내업무_관련", "창업지원과제모음",
                                        "VASP_simulation", "Install_SW_250812", "개인자료", "과제_모음_251207"}));
    EXPECT_EQ(TAV_STAR(), QSet<QString>(TAV_ORDER().begin(), TAV_ORDER().end()));
}

TEST(ScoreRule, Table) {
    struct Case {
        const char* file;
        const char* rule;
        double expected;
    };
    const std::vector<Case> cases = {
        {"견적서(파운드잇)_20250101.pdf", "진행중인_연구비처리", 1.0},  // 견적, 견적서, 파운드잇 + bonus, capped
        {"2024_연구비_정산_v2_최종.xlsx", "진행중인_연구비처리", 0.9233333333},
        {"vasp_results.xlsx", "VASP_simulation", 0.4833333333},  // 0.6333 less the .xlsx penalty
        {"results.xlsx", "VASP_simulation", 0},                  // no keyword: no penalty either
        {"setup.exe", "Install_SW_250812", 0.95},                // exclusive extension
        {"readme.EXE", "Install_SW_250812", 0.95},               // extensions compared in lower case
        {"other_notes.txt", "진행중인_연구", 0.6},                // "her" inside; 40 keywords spread by 4
        {"hotel.pdf", "진행중인_과제", 0.7133333333},             // "tel", plus the .pdf bonus
        {"PAPER_Draft.docx", "진행중인_연구", 0.78},              // paper + draft, case ignored, .docx bonus
        {"논문_박막_ald_cvd_투고.docx", "진행중인_연구", 0.98},   // five matches capped at 0.9, then bonus
        {"완료.hwp", "과제_모음_251207", 0.4433333333},
        {"setup.exe", "진행중인_연구", 0},
        {"견적서.pdf", "없는_폴더", 0},
        {"견적서.pdf", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " / " + c.rule);
        EXPECT_NEAR(score_rule(QString::fromUtf8(c.file), QString::fromUtf8(c.rule)), c.expected, 1e-9);
    }
}

TEST(TavRecommendations, OnlyExistingRuleFoldersBestFirstInRuleOrderOnTies) {
    const QString desktop = "/d";
    QSet<QString> existing = {"/d/진행중인_연구", "/d/진행중인_과제", "/d/진행중인_기타업무_발표_보고서",
                              "/d/교내업무_관련"};
    const FolderCheck exists = [&](const QString& p) { return existing.contains(p); };
    // 과제 and 사업 for 진행중인_과제; 학과 and 보고서 one keyword each (equal scores); nothing for
    // 진행중인_연구; 사업 would not help 창업지원과제모음, which is missing anyway.
    const QString file = "과제_사업_학과_보고서.txt";
    const QList<RuleCandidate> all = tav_recommendations(file, desktop, 10, exists);
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].path, "/d/진행중인_과제");
    EXPECT_NEAR(all[0].score, 0.5 + 2.0 / 3 * 0.4, 1e-9);
    EXPECT_EQ(all[1].path, "/d/진행중인_기타업무_발표_보고서");  // a tie keeps the rule order
    EXPECT_EQ(all[2].path, "/d/교내업무_관련");
    EXPECT_DOUBLE_EQ(all[1].score, all[2].score);
    EXPECT_EQ(tav_recommendations(file, desktop, 1, exists).size(), 1);
    EXPECT_TRUE(tav_recommendations(file, "", 10, exists).isEmpty());
    // 0.05 is the floor: 과제_모음 scores 0.443 for 완료 and stays.
    existing.insert("/d/과제_모음_251207");
    EXPECT_EQ(tav_recommendations("완료.txt", desktop, 10, exists).size(), 1);
}

}  // namespace
