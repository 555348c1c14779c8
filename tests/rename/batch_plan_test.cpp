/*
 * Checks the batch rename from options to files on disk. Options, content suggestions and typed
 * names go through compute_plan, which gives each entry a new name or none and a problem text;
 * rename_entries then applies the chosen rows from top to bottom and returns an ApplyTally with
 * counts, error lines and the renames done. That list of renames is also what RenameHistory takes
 * for an undo. Expected names and problems are spelled out in tables, and file contents show which
 * file ended up under which name.
 */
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

// Modification time given to the test entries; the expected 260205 and 26년02월05일 come from it.
const QDateTime FEB_5(QDate(2026, 2, 5), QTime(12, 0));

// Options with every addition off; each case switches on what it needs.
BatchOptions plain() {
    // A fresh BatchOptions has the date switched on, so it has to be turned off here.
    BatchOptions o;
    o.add_date = false;
    return o;
}

// Gives each test its own empty folder. file() and folder() create the entry on disk and return
// the matching FolderEntry, so plans and renames work on real paths.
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
    // The switch decides first: with it off the stored choice is ignored. __CUSTOM__ takes the
    // typed text, trimmed, so blank text gives no token; another stored value is used as it is,
    // even one without a button.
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

    // With the date off, position and format go back to their defaults although the options still
    // say front and dotted.
    o.add_date = false;
    NameOptions off = batch_name_options(o);
    EXPECT_FALSE(off.do_add_date);
    EXPECT_FALSE(off.date_at_front);
    EXPECT_EQ(off.date_format, DATE_FMT_YYMMDD);
}

TEST_F(BatchPlanTest, ContentTargets) {
    // The extension decides, in either letter case; a folder is no target even when its name ends
    // in .pdf.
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
    // Three states matter: a text, an empty text (analysed, nothing found) and no entry at all for
    // 사진.png (still pending). The last two both fall back to the rules.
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
             // batch_name_options leaves custom_date empty, so this format has no text to add and
             // the name stays as it is.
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
             // 메모 holds no version, so the bump adds _v1; the initials follow it and the task goes
             // in front.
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
    // Names are padded to four digits, f0000 to f2499, so entry i can be told from its neighbours
    // and a part put back in the wrong place fails at its first row.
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
    // Twelve errors are counted but ten are listed: the summary has one line of counts, one empty
    // line and ten error lines, 12 in all, and ends with e9.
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

    const ApplyTally tally = rename_entries(dir.path(), entries, {0, 1, 2}, o, suggestions);

    EXPECT_EQ(tally.done, 2);
    EXPECT_EQ(tally.errors, 1);
    // d.pdf exists by now, yet the refusal names the clash with another row's new name and not a
    // name already taken, as d.pdf was given out in this run. The refused row leaves c.pdf alone
    // and adds nothing to renamed.
    EXPECT_EQ(tally.error_lines, QStringList{"· c.pdf → 오류: 새 이름이 다른 항목과 같음"});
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
    // The rows fit a width of the screen less 60, at most 880, centred: 800 gives 740 and x = (800
    // - 740) / 2 = 30. The height is the screen less 100, at most 680 and no lower than 460, so
    // 600 gives 500 and 500 gives 460. An unknown screen has a fixed rectangle.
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
    // With a folder of this very name on disk, [보고/회의]구버전.xls would be a usable path into it, so a
    // rename that let the name through could succeed. Without the folder it would fail anyway and
    // prove nothing.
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
        // The composed name stays in the plan beside its problem, so the row can still be read,
        // but it is not usable, and rename_entries refuses it even when asked for row 0.
        EXPECT_EQ(plan.value(0).new_name, c.composed);
        EXPECT_EQ(plan.value(0).problem, PROBLEM_SEPARATOR);
        EXPECT_FALSE(plan.value(0).usable());

        const ApplyTally tally = rename_entries(dir.path(), {entry}, {0}, o, {});
        EXPECT_EQ(tally.errors, 1);
        EXPECT_EQ(tally.error_lines, QStringList{"· 구버전.xls → 오류: 이름에 경로 구분 문자(/ \\)가 있음"});
        EXPECT_EQ(readFile(entry.path), "old");
        EXPECT_TRUE(QDir(trap).isEmpty());
    }
}

// Which new names the renames would refuse, following the applying order: rows are
// applied top to bottom, each meeting the folder as the rows before it left it.
TEST_F(BatchPlanTest, ConflictsFollowTheApplyingOrder) {
    // ok stays an empty text, which is how a plan says that nothing is wrong.
    const QString ok, dup = PROBLEM_DUPLICATE, taken = PROBLEM_TAKEN;
    const NameRules unix_rules{false, false}, windows{true, true};
    struct Case {
        const char* label;
        QStringList names;             // the listed entries (files), in order
        QStringList new_names;         // per entry; empty: keeps its name
        QStringList expected;          // problem per entry
        NameRules rules;
    };
    // In the swap, a cannot become b while b is there; a therefore keeps its name, and b cannot
    // become a either. Likewise a refused a blocks c in the next case. Under folded case a may
    // become A, but b can then not become a, which counts as a duplicate since A was given out in
    // this run.
    const std::vector<Case> cases = {
        {"same new name twice", {"a", "b", "c"}, {"x", "x", "x"}, {ok, dup, dup}, unix_rules},
        {"name of an entry that stays", {"a", "b"}, {"b", ""}, {taken, ok}, unix_rules},
        {"old name of an earlier row", {"a", "b"}, {"z", "a"}, {ok, ok}, unix_rules},
        {"old name of a later row", {"a", "b"}, {"b", "z"}, {taken, ok}, unix_rules},
        {"a swap", {"a", "b"}, {"b", "a"}, {taken, taken}, unix_rules},
        {"a refused row keeps its name", {"a", "b", "c"}, {"b", "", "a"}, {taken, ok, taken}, unix_rules},
        {"an entry that is not listed", {"a"}, {".hidden"}, {taken}, unix_rules},
        {"letter case counts apart", {"a", "b"}, {"B", ""}, {ok, ok}, unix_rules},
        {"letter case folded", {"a", "b"}, {"B", ""}, {taken, ok}, windows},
        {"own name in another case", {"a", "b"}, {"A", "a"}, {ok, dup}, windows},
        {"refused by its name", {"a", "b"}, {"x/y", "x/y"}, {PROBLEM_SEPARATOR, PROBLEM_SEPARATOR}, unix_rules},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testing_support::TempDir folder;
        // This file is on disk but left out of the list, so a clash with it can be found only by
        // looking at the folder itself.
        folder.write(".hidden");
        FolderEntries listed;
        Plan plan;
        QList<int> all;
        for (int i = 0; i < c.names.size(); ++i) {
            listed.append({c.names[i], folder.write(c.names[i]), false});
            PlannedName planned;
            if (!c.new_names[i].isEmpty()) planned.new_name = c.new_names[i];
            // The name itself is judged first. mark_conflicts runs afterwards and leaves such a
            // problem in place: two rows of x/y both keep the separator problem and neither
            // becomes a duplicate.
            if (planned.new_name) planned.problem = name_problem(*planned.new_name, folder.path(), c.rules);
            plan.append(planned);
            all.append(i);
        }
        mark_conflicts(folder.path(), listed, all, plan, c.rules);
        QStringList problems;
        for (const PlannedName& p : plan) problems << p.problem;
        EXPECT_EQ(problems, c.expected);
    }
}

// Names typed by hand take the place of the options, keep the extension and are checked
// like any other.
TEST_F(BatchPlanTest, TypedNamesKeepTheExtensionAndAreChecked) {
    const FolderEntries entries{file("견적서_한빛상사.pdf"), file("b.pdf"), folder("자료.v2")};
    BatchOptions o = plain();
    o.add_date = true;
    // The first two rows type the same name without an extension. Each gets .pdf back and no date,
    // although the date option is on, so the second clashes with the first. The folder's .v2 is
    // not treated as an extension; its typed name equals the old one, so there is nothing to
    // rename.
    const EditedNames edits{{entries[0].path, "견적서_한빛상사_2월분"}, {entries[1].path, "견적서_한빛상사_2월분"},
                            {entries[2].path, "자료.v2"}};
    const Plan plan = compute_plan(dir.path(), entries, o, {}, edits);
    EXPECT_EQ(plan[0].new_name, "견적서_한빛상사_2월분.pdf");
    EXPECT_TRUE(plan[0].edited);
    EXPECT_EQ(plan[0].problem, "");
    EXPECT_EQ(plan[1].problem, PROBLEM_DUPLICATE);
    EXPECT_EQ(plan[2].new_name, std::nullopt) << "a folder's typed name is its whole name";

    const ApplyTally tally = rename_entries(dir.path(), entries, {0, 1, 2}, o, {}, edits);
    EXPECT_EQ(tally.done, 1);
    EXPECT_EQ(readFile(dir.path("견적서_한빛상사_2월분.pdf")), "x");
    EXPECT_EQ(tally.error_lines, QStringList{"· b.pdf → 오류: 새 이름이 다른 항목과 같음"});
}

// A decomposed name (as macOS writes it) is composed to NFC; undo gives back the very
// decomposed name.
TEST_F(BatchPlanTest, DecomposedHangulIsComposedAndUndoRestoresIt) {
    const QString nfd = QStringLiteral("보고서_v2.hwp").normalized(QString::NormalizationForm_D);
    ASSERT_NE(nfd, "보고서_v2.hwp");
    const FolderEntries entries{file(nfd, "report")};
    BatchOptions o = plain();
    o.bump_version = true;
    const ApplyTally tally = rename_entries(dir.path(), entries, {0}, o, {});
    ASSERT_EQ(tally.done, 1);
    EXPECT_EQ(tally.renamed[0].new_name, "보고서_v3.hwp");
    EXPECT_EQ(readFile(dir.path("보고서_v3.hwp")), "report");

    RenameHistory history;
    // The history works from the names in renamed, so the decomposed spelling has to be kept there
    // unit for unit; the last check compares it exactly.
    history.add_batch(tally.renamed);
    EXPECT_EQ(history._revert_entries(dir.path(), history.latest_batch()).done, 1);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{nfd});
}

// A new name that starts with a full stop would hide the entry: refused unless the old name
// already started with one.
TEST_F(BatchPlanTest, NamesThatWouldHideTheEntryAreRefused) {
    const FolderEntries entries{file("메모.txt"), file(".env"), file("보고서.txt")};
    // The typed .. gets .txt back and becomes ...txt, which starts with a full stop. A full stop
    // inside the name, as in 보고서.v2, does no harm.
    const EditedNames edits{{entries[0].path, ".."}, {entries[1].path, ".env_old"}, {entries[2].path, "보고서.v2"}};
    const Plan plan = compute_plan(dir.path(), entries, plain(), {}, edits);
    EXPECT_EQ(plan[0].new_name, "...txt");
    EXPECT_EQ(plan[0].problem, PROBLEM_HIDDEN);
    EXPECT_EQ(plan[1].problem, "") << "the old name was hidden already";
    EXPECT_EQ(plan[2].problem, "");

    // The same rule holds outside the plan: for a single name checked alone, for rename_one and
    // for rename_entries.
    EXPECT_EQ(new_name_problem(entries[0], ".메모.txt", dir.path()), PROBLEM_HIDDEN);
    EXPECT_EQ(rename_one(dir.path(), entries[0], QStringLiteral(".메모.txt")).status, "오류: " + PROBLEM_HIDDEN);
    const ApplyTally tally = rename_entries(dir.path(), entries, {0, 1}, plain(), {}, edits);
    EXPECT_EQ(tally.done, 1);
    EXPECT_EQ(tally.error_lines, QStringList{"· 메모.txt → 오류: " + PROBLEM_HIDDEN});
    EXPECT_TRUE(QFileInfo::exists(dir.path("메모.txt")));
}

// The choices of a row are the distinct new names its candidates give under the options,
// best first; only content targets with two or more of them have any.
TEST_F(BatchPlanTest, ChoicesComeFromTheAlternativesUnderTheOptions) {
    const FolderEntries entries{file("scan.pdf"), file("b.pdf"), file("c.pdf"), file("d.xls"), folder("e.pdf")};
    BatchOptions o = plain();
    o.use_content = true;
    o.use_initials = true;
    o.initials_choice = "OSJ";
    // Four rows end up without choices for different reasons: b.pdf and c.pdf have one candidate
    // name, d.xls is no content target and e.pdf is a folder.
    const SuggestionMap suggestions{{entries[0].path, "견적서_한빛상사"}, {entries[1].path, "회의록"},
                                    {entries[2].path, ""}, {entries[3].path, "계약서"}, {entries[4].path, "계약서"}};
    const AlternativeMap alternatives{{entries[0].path, {"거래명세서", "견적서_한빛상사", "scan"}},
                                      {entries[1].path, {"회의록"}},
                                      {entries[2].path, {"보고서"}},
                                      {entries[3].path, {"협약서"}},
                                      {entries[4].path, {"협약서"}}};
    Plan plan = compute_plan(dir.path(), entries, o, suggestions, {}, alternatives);
    EXPECT_EQ(plan[0].new_name, "견적서_한빛상사_OSJ.pdf");
    // The suggestion comes first although the alternatives list it second, it is not repeated, and
    // each choice carries the initials as new_name does.
    EXPECT_EQ(plan[0].choices, (QStringList{"견적서_한빛상사_OSJ.pdf", "거래명세서_OSJ.pdf", "scan_OSJ.pdf"}));
    for (int row = 1; row < 5; ++row) EXPECT_TRUE(plan[row].choices.isEmpty()) << row;

    // A typed name keeps the choices; with the content option off there are none.
    plan = compute_plan(dir.path(), entries, o, suggestions, {{entries[0].path, "거래명세서_OSJ"}}, alternatives);
    EXPECT_TRUE(plan[0].edited);
    EXPECT_EQ(plan[0].choices.size(), 3);
    o.use_content = false;
    EXPECT_TRUE(compute_plan(dir.path(), entries, o, suggestions, {}, alternatives)[0].choices.isEmpty());
}
