#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "rename/batch_plan.h"
#include "rename/rename_history.h"
#include "support/test_support.h"

using namespace kelvora;
using testing_support::readFile;

namespace {

const QDateTime FEB_5(QDate(2026, 2, 5), QTime(12, 0));

// Options with every addition off; each case switches on what it needs.
BatchOptions plain() {
    BatchOptions o;
    o.add_date = false;
    return o;
}

class BatchPlanTest : public ::testing::Test {
protected:
    testing_support::TempDir dir;

    FolderEntry file(const QString& name, const QByteArray& bytes = "x") {
        return {name, dir.write(name, bytes, FEB_5), false};
    }
    FolderEntry folder(const QString& name) { return {name, dir.mkdir(name, FEB_5), true}; }
};

}  // namespace

TEST(BatchOptionsTest, TokenAndTaskPrefix) {
    struct Case {
        const char* label;
        bool use;
        QString choice, custom;
        QString token;
    };
    const Case cases[] = {
        {"option off", false, "OSJ", "", ""},
        {"chosen value", true, "OSJ", "", "OSJ"},
        {"stored value offered by no button", true, "XYZ", "", "XYZ"},
        {"custom text trimmed", true, "__CUSTOM__", "  AB ", "AB"},
        {"blank custom text", true, "__CUSTOM__", "   ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BatchOptions o;
        o.use_initials = c.use;
        o.initials_choice = c.choice;
        o.custom_text = c.custom;
        EXPECT_EQ(_get_initials(o), c.token);
    }
    BatchOptions o;
    o.task_choice = " 과제A ";
    EXPECT_EQ(_get_task_prefix(o), "");
    o.use_task = true;
    EXPECT_EQ(_get_task_prefix(o), "과제A");
}

TEST(BatchOptionsTest, DateParametersFollowTheDateOption) {
    BatchOptions o;
    o.date_format = DATE_FMT_DOTTED;
    o.date_at_front = true;
    NameOptions on = batch_name_options(o);
    EXPECT_TRUE(on.do_add_date);
    EXPECT_TRUE(on.date_at_front);
    EXPECT_EQ(on.date_format, DATE_FMT_DOTTED);
    EXPECT_TRUE(on.custom_date.isEmpty());

    o.add_date = false;
    NameOptions off = batch_name_options(o);
    EXPECT_FALSE(off.do_add_date);
    EXPECT_FALSE(off.date_at_front);
    EXPECT_EQ(off.date_format, DATE_FMT_YYMMDD);
}

TEST_F(BatchPlanTest, ContentTargets) {
    EXPECT_TRUE(_is_content_target(file("견적서.PDF")));
    EXPECT_TRUE(_is_content_target(file("사진.jpeg")));
    EXPECT_TRUE(_is_content_target(file("문서.hwp")));
    EXPECT_FALSE(_is_content_target(file("압축.zip")));
    EXPECT_FALSE(_is_content_target(file("README")));
    EXPECT_FALSE(_is_content_target(folder("자료.pdf")));
}

TEST_F(BatchPlanTest, NewNamesFromOptionsAndSuggestions) {
    const FolderEntry scan = file("scan0001.pdf");
    const FolderEntry memo = file("메모.txt");
    const FolderEntry pending = file("사진.png");
    const FolderEntry box = folder("자료.pdf");
    const SuggestionMap suggestions{{scan.path, "견적서_한빛상사"}, {memo.path, ""}, {box.path, "폴더이름"}};

    struct Case {
        const char* label;
        FolderEntry entry;
        std::function<void(BatchOptions&)> set;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases = {
        {"nothing on", scan, [](BatchOptions&) {}, std::nullopt},
        {"default date", scan, [](BatchOptions& o) { o.add_date = true; }, "scan0001_260205.pdf"},
        {"date in front, Korean format", scan,
         [](BatchOptions& o) {
             o.add_date = true;
             o.date_at_front = true;
             o.date_format = DATE_FMT_KOREAN_LONG;
         },
         "26년02월05일_scan0001.pdf"},
        {"stored format 'custom' adds no date", scan,
         [](BatchOptions& o) {
             o.add_date = true;
             o.date_format = DATE_FMT_CUSTOM;
         },
         std::nullopt},
        {"unknown format dates as YYMMDD", scan,
         [](BatchOptions& o) {
             o.add_date = true;
             o.date_format = "DD/MM";
         },
         "scan0001_260205.pdf"},
        {"initials, version and task", memo,
         [](BatchOptions& o) {
             o.use_initials = true;
             o.initials_choice = "OSJ";
             o.bump_version = true;
             o.use_task = true;
             o.task_choice = "과제A";
         },
         "[과제A]메모_v1_OSJ.txt"},
        {"suggestion ignored while content is off", scan, [](BatchOptions&) {}, std::nullopt},
        {"suggestion used", scan, [](BatchOptions& o) { o.use_content = true; }, "견적서_한빛상사.pdf"},
        {"empty suggestion: the rules", memo,
         [](BatchOptions& o) {
             o.use_content = true;
             o.add_date = true;
         },
         "메모_260205.txt"},
        {"pending suggestion: the rules", pending,
         [](BatchOptions& o) {
             o.use_content = true;
             o.add_date = true;
         },
         "사진_260205.png"},
        {"folders never take a suggestion", box, [](BatchOptions& o) { o.use_content = true; }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BatchOptions o = plain();
        c.set(o);
        EXPECT_EQ(_compute_new(c.entry, o, suggestions), c.expected);
        EXPECT_EQ(compute_plan(dir.path(), {c.entry}, o, suggestions).value(0).new_name, c.expected);
    }
}

// Large folders are computed in parts; the plan keeps the list order.
TEST_F(BatchPlanTest, LargePlanKeepsTheOrder) {
    FolderEntries entries;
    for (int i = 0; i < 2500; ++i) entries.append(file(QString("f%1.txt").arg(i, 4, 10, QLatin1Char('0'))));
    BatchOptions o = plain();
    o.add_date = true;
    const Plan plan = compute_plan(dir.path(), entries, o, {});
    ASSERT_EQ(plan.size(), entries.size());
    for (int i = 0; i < entries.size(); ++i)
        ASSERT_EQ(plan[i].new_name, QString("f%1_260205.txt").arg(i, 4, 10, QLatin1Char('0'))) << i;
}

TEST_F(BatchPlanTest, ApplyTallyCountsAndListsTheFirstTenErrors) {
    ApplyTally tally;
    tally.add({"a.txt", "a_1.txt", "적용"});
    tally.add({"b.txt", "b.txt", "변경없음"});
    for (int i = 0; i < 12; ++i) tally.add({QString("e%1.txt").arg(i), "x.txt", "오류: 같은 이름 존재"});
    EXPECT_EQ(tally.done, 1);
    EXPECT_EQ(tally.unchanged, 1);
    EXPECT_EQ(tally.errors, 12);
    ASSERT_EQ(tally.renamed.size(), 1);
    const QStringList lines = tally.summary().split('\n');
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines[0], "완료: 적용 1개 · 변경없음 1개 · 오류 12개");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "· e0.txt → 오류: 같은 이름 존재");
    EXPECT_EQ(lines[11], "· e9.txt → 오류: 같은 이름 존재");
    EXPECT_EQ(ApplyTally{}.summary(), "완료: 적용 0개 · 변경없음 0개 · 오류 0개");
}

// Each entry meets the folder as the entries before it left it.
TEST_F(BatchPlanTest, RenamesInListOrderAgainstTheFolderOfThatMoment) {
    const FolderEntries entries{file("a.pdf", "A"), file("b.pdf", "B"), file("c.pdf", "C")};
    BatchOptions o = plain();
    o.use_content = true;
    // a -> d, b -> a (a's old name, free by then), c -> d (taken in this run)
    const SuggestionMap suggestions{{entries[0].path, "d"}, {entries[1].path, "a"}, {entries[2].path, "d"}};

    const ApplyTally tally = rename_entries(dir.path(), entries, o, suggestions);

    EXPECT_EQ(tally.done, 2);
    EXPECT_EQ(tally.errors, 1);
    EXPECT_EQ(tally.error_lines, QStringList{"· c.pdf → 오류: 같은 이름 존재"});
    EXPECT_EQ(readFile(dir.path("d.pdf")), "A");
    EXPECT_EQ(readFile(dir.path("a.pdf")), "B");
    EXPECT_EQ(readFile(dir.path("c.pdf")), "C");
    ASSERT_EQ(tally.renamed.size(), 2);
    EXPECT_EQ(tally.renamed[1].old_name, "b.pdf");
    EXPECT_EQ(tally.renamed[1].new_name, "a.pdf");
}

TEST(BatchGeometryTest, SizedFromTheScreen) {
    struct Case {
        std::optional<QSize> screen;
        QRect expected;
    };
    const Case cases[] = {
        {QSize(1920, 1080), {520, 20, 880, 680}},
        {QSize(940, 780), {30, 20, 880, 680}},
        {QSize(800, 600), {30, 20, 740, 500}},
        {QSize(700, 500), {30, 20, 640, 460}},  // the window's minimum size then wins: 720 by 460
        {std::nullopt, {0, 20, 860, 640}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen ? QString("%1x%2").arg(c.screen->width()).arg(c.screen->height()).toStdString()
                              : std::string("unknown"));
        EXPECT_EQ(batch_window_geometry(c.screen), c.expected);
    }
}

// A task, custom text or registered name holding a separator composes a name that would
// put the file into (or beside) another folder: the row is refused and nothing moves.
TEST_F(BatchPlanTest, ANameWithAPathSeparatorNeverLeavesTheFolder) {
    const QString trap = dir.mkdir("[보고");
    struct Case {
        const char* label;
        std::function<void(BatchOptions&)> set;
        QString composed;
    };
    const std::vector<Case> cases = {
        {"task", [](BatchOptions& o) { o.use_task = true; o.task_choice = "보고/회의"; }, "[보고/회의]구버전.xls"},
        {"task with a backslash", [](BatchOptions& o) { o.use_task = true; o.task_choice = "보고\\회의"; },
         "[보고\\회의]구버전.xls"},
        {"custom text",
         [](BatchOptions& o) {
             o.use_initials = true;
             o.initials_choice = CUSTOM_INITIALS_CHOICE;
             o.custom_text = "x/y";
         },
         "구버전_x/y.xls"},
        {"registered name", [](BatchOptions& o) { o.use_initials = true; o.initials_choice = "홍/길동"; },
         "구버전_홍/길동.xls"},
    };
    const FolderEntry entry = file("구버전.xls", "old");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BatchOptions o = plain();
        c.set(o);
        const Plan plan = compute_plan(dir.path(), {entry}, o, {});
        EXPECT_EQ(plan.value(0).new_name, c.composed);
        EXPECT_EQ(plan.value(0).problem, PROBLEM_SEPARATOR);
        EXPECT_FALSE(plan.value(0).usable());

        const ApplyTally tally = rename_entries(dir.path(), {entry}, o, {});
        EXPECT_EQ(tally.errors, 1);
        EXPECT_EQ(tally.error_lines, QStringList{"· 구버전.xls → 오류: 이름에 경로 구분 문자(/ \\)가 있음"});
        EXPECT_EQ(readFile(entry.path), "old");
        EXPECT_TRUE(QDir(trap).isEmpty());
    }
}
