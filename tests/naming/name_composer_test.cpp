/*
 * Checks how a new file name is composed from an old one and from a set of options. Most rows go
 * through check_cases, which makes a real file or folder with a fixed modification time, calls
 * generate_new_name and compares the answer. Because the date token is read from that time, the
 * expected names can hold 260205 on whatever day the tests run. The remaining tests call the
 * pattern, splitting and date helpers directly, so a failing table row can be traced to the rule
 * behind it.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFileInfo>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <thread>

#include "platform/fs_path.h"

#include "naming/name_composer.h"
#include "support/test_support.h"

using namespace kelvora;


namespace {

// Local time. A file carrying it yields the token 260205, or 26.02.05 in the dotted format.
const QDateTime FEB_5_2026(QDate(2026, 2, 5), QTime(12, 0));

// Options by short flags: i = initials OSJ, v = version, t = task 과제A, d = date at the back,
// f = date at the front.
NameOptions opts(const char* flags, const QString& suggestion = {}) {
    const QString f = QString::fromLatin1(flags);
    NameOptions o;
    if (f.contains('i')) o.initials = "OSJ";
    // Assigned either way, so a missing 'v' turns the version step off whatever the default is.
    // Initials and task prefix are left at their defaults when their letters are absent.
    o.do_bump_version = f.contains('v');
    if (f.contains('t')) o.task_prefix = "과제A";
    // 'f' implies adding a date, so "f" alone sets both this and date_at_front, while "d" sets
    // this one and leaves the date at the back.
    o.do_add_date = f.contains('d') || f.contains('f');
    o.date_at_front = f.contains('f');
    o.suggested_base = suggestion;
    return o;
}

// One row: name is both the entry created on disk and the old name handed to the composer. The
// folder flag matters beyond creation, because a folder's name has no extension to split off.
struct Case {
    QString name;
    bool folder;
    const char* flags;
    QString suggestion;
    QString expected;  // empty: no change
};

// Returns void because ASSERT_EQ needs that. A failed assertion leaves this function, so the
// remaining rows are skipped, while a failed EXPECT_EQ lets them run.
void check_cases(const std::vector<Case>& cases) {
    testing_support::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " [" + c.flags + "]");
        const QString path = c.folder ? dir.mkdir(c.name, FEB_5_2026) : dir.write(c.name, "x", FEB_5_2026);
        // Confirms that the file system kept the time. Otherwise a wrong date in the composed name
        // would look like a fault of the composer.
        ASSERT_EQ(QFileInfo(path).lastModified(), FEB_5_2026);
        const std::optional<QString> got = generate_new_name(c.name, path, opts(c.flags, c.suggestion));
        // No result becomes a null QString, which compares equal to the "" in the table.
        EXPECT_EQ(got.value_or(QString()), c.expected);
    }
}

}  // namespace

// Pins the order of the added parts. A new name built on the old one ends in version, initials,
// date; one built on a suggestion ends in initials, version, date. A front date goes before the
// bracketed task, as in 260205_[과제A]회의록_OSJ.hwp. The task prefix is added even when the name
// already starts with it, hence the doubled [과제A].
TEST(NameComposer, WorkedExamples) {
    // With "ivd", 보고서_v2_250101 has v2 raised to v3 and its old six-digit date dropped, then gets
    // _OSJ and _260205. With "id" no version is touched, so 250101 stays, counts as a date already
    // present, and just _OSJ is added. A suggestion replaces the base but keeps the extension as
    // written: SCAN.PDF becomes 견적서.PDF.
    check_cases({
        {"회의록.hwp", false, "id", {}, "회의록_OSJ_260205.hwp"},
        {"회의록.hwp", false, "itf", {}, "260205_[과제A]회의록_OSJ.hwp"},
        {"회의록.hwp", false, "", {}, ""},
        {"회의록_OSJ_260205.hwp", false, "id", {}, ""},
        {"보고서_v2_250101.hwp", false, "ivd", {}, "보고서_v3_OSJ_260205.hwp"},
        {"보고서_250101.hwp", false, "vd", {}, "보고서_v1_260205.hwp"},
        {"보고서_250101.hwp", false, "id", {}, "보고서_250101_OSJ.hwp"},
        {"보고서_osj.hwp", false, "id", {}, "보고서_osj_260205.hwp"},
        {"보고서_20250101.hwp", false, "d", {}, "보고서_20250101_260205.hwp"},
        {"보고서-20250101.hwp", false, "d", {}, ""},
        {"계약_123456.pdf", false, "vd", {}, "계약_v1_260205.pdf"},
        {"250101_보고서_v1.hwp", false, "vd", {}, "250101_보고서_v2_260205.hwp"},
        {"보고서v2.hwp", false, "v", {}, "보고서v2_v1.hwp"},
        {"[과제A]회의록_OSJ_260205.hwp", false, "itd", {}, "[과제A][과제A]회의록_OSJ_260205.hwp"},
        {"자료 모음", true, "id", {}, "자료 모음_OSJ_260205"},
        {"scan0001.pdf", false, "ivd", "견적서_한빛상사", "견적서_한빛상사_OSJ_v1_260205.pdf"},
        {"scan0001.pdf", false, "ivtf", "견적서_한빛상사", "260205_[과제A]견적서_한빛상사_OSJ_v1.pdf"},
        {"SCAN.PDF", false, "", "견적서", "견적서.PDF"},
    });
}

// Six digits count by shape, not as a calendar day, which is why 123456 blocks a new date. The two
// 자료.v2 rows show the dot working as a separator before a version mark: in the folder the whole
// name is searched, in the .zip file the part before the extension.
TEST(NameComposer, EdgeCases) {
    check_cases({
        // Initials: any letter case, whole tokens only.
        {"보고서_Osj.hwp", false, "i", {}, ""},
        {"osj 보고서.hwp", false, "i", {}, ""},
        {"보고서_OSJX.hwp", false, "i", {}, "보고서_OSJX_OSJ.hwp"},
        {"보고서OSJ.hwp", false, "i", {}, "보고서OSJ_OSJ.hwp"},
        // A six-digit number blocks the date and goes when the version is raised;
        // one at the very start stays.
        {"주문 123456.pdf", false, "d", {}, ""},
        {"주문_123456_654321.pdf", false, "vd", {}, "주문_v1_260205.pdf"},
        {"123456_주문.pdf", false, "vd", {}, "123456_주문_v1_260205.pdf"},
        // Eight digits count between spaces, hyphens, brackets; not when an underscore or a
        // Hangul syllable touches them.
        {"보고서 20250101.hwp", false, "d", {}, ""},
        {"보고서(2025-01-01).hwp", false, "d", {}, ""},
        {"보고서_2025.01.01_최종.hwp", false, "d", {}, "보고서_2025.01.01_최종_260205.hwp"},
        {"보고서20250101.hwp", false, "d", {}, "보고서20250101_260205.hwp"},
        // An eight-digit date survives a version raise and gets a fresh token beside it.
        {"보고서-20250101.hwp", false, "vd", {}, "보고서-20250101_v1_260205.hwp"},
        // Korean and dotted date formats are not recognised.
        {"보고서_26년2월5일.hwp", false, "d", {}, "보고서_26년2월5일_260205.hwp"},
        {"보고서_26.02.05.hwp", false, "d", {}, "보고서_26.02.05_260205.hwp"},
        // Version raises: leading zeros dropped, only the leftmost mark.
        {"보고서_v007.hwp", false, "v", {}, "보고서_v8.hwp"},
        {"보고서_v1_v3.hwp", false, "v", {}, "보고서_v2_v3.hwp"},
        {"보고서_V9.hwp", false, "v", {}, "보고서_V10.hwp"},
        {"자료.v2", true, "v", {}, "자료.v3"},
        {"자료.v2.zip", false, "v", {}, "자료.v3.zip"},
        // With a suggestion, initials and "_v1" are added whatever the old name held.
        {"보고서_OSJ_v3_260101.hwp", false, "ivd", "회의록", "회의록_OSJ_v1_260205.hwp"},
        // Dot names never start an extension.
        {".hidden", false, "d", {}, ".hidden_260205"},
    });
}

// Initials and date are each skipped when the name already holds them, so a second pass finds
// nothing to add. The second call keeps the old path, because the file was not renamed and its
// modification time is still needed.
TEST(NameComposer, SecondApplicationChangesNothingWithoutTaskOrVersion) {
    testing_support::TempDir dir;
    const QString path = dir.write("회의록.hwp", "x", FEB_5_2026);
    for (const char* flags : {"i", "d", "id", "if"}) {
        SCOPED_TRACE(flags);
        // value() throws when there is no result, so a first pass that changes nothing fails the
        // test as well.
        const QString once = generate_new_name("회의록.hwp", path, opts(flags)).value();
        EXPECT_FALSE(generate_new_name(once, path, opts(flags)).has_value()) << once.toStdString();
    }
    // A version is raised on each pass. On the second one v1 becomes v2 and 260205 is dropped and
    // added afresh, while OSJ is found and stays in its place.
    const QString versioned = generate_new_name("회의록.hwp", path, opts("ivd")).value();
    EXPECT_EQ(versioned, "회의록_v1_OSJ_260205.hwp");
    EXPECT_EQ(generate_new_name(versioned, path, opts("ivd")).value_or(""), "회의록_v2_OSJ_260205.hwp");
}

// The custom text takes the place of the date and is trimmed first. Text of blanks and tabs leaves
// no token, so the name stays unchanged with the date at the front or at the back.
TEST(NameComposer, CustomDateFormat) {
    testing_support::TempDir dir;
    const QString path = dir.write("회의록.hwp", "x", FEB_5_2026);
    NameOptions o = opts("f");
    o.date_format = DATE_FMT_CUSTOM;
    o.custom_date = "  \t ";
    EXPECT_FALSE(generate_new_name("회의록.hwp", path, o).has_value());
    o.date_at_front = false;
    EXPECT_FALSE(generate_new_name("회의록.hwp", path, o).has_value());
    // Outer spaces go, the inner one stays.
    o.custom_date = " 2월 회의 ";
    EXPECT_EQ(generate_new_name("회의록.hwp", path, o).value_or(""), "회의록_2월 회의.hwp");
}

// Digits of other scripts are read by their value, and the raised number is written in ASCII
// digits.
TEST(NameComposer, UnicodeDigitsInVersionsAndDates) {
    // Arabic-Indic three, full-width nine, mathematical bold nine (beyond U+FFFF).
    EXPECT_EQ(bump_version("보고서_v\u0663"), "보고서_v4");
    EXPECT_EQ(bump_version("보고서_v\uFF19"), "보고서_v10");
    // Bold nine and bold zero read as 90, hence 91. Each takes two UTF-16 units, so looking at
    // single QChars would not see a digit.
    EXPECT_EQ(bump_version("보고서_v" + QString::fromUcs4(U"\U0001D7D7\U0001D7CE")), "보고서_v91");
    // Too large for a 64-bit integer, so the raise must not go through one; the carry lengthens
    // the number by a digit.
    EXPECT_EQ(bump_version("보고서_v99999999999999999999999"), "보고서_v100000000000000000000000");
    EXPECT_TRUE(has_date_pattern("견적_\uFF12\uFF15\uFF10\uFF11\uFF10\uFF11"));
    EXPECT_TRUE(has_version_pattern("보고서_v\u0663"));
}

// Two shapes count. Six digits must not touch a letter or another digit, but may follow an
// underscore. Eight digits, plain or parted by hyphens or slashes, must not touch an underscore
// either, so x_20250101 fails where 보고서_250101 passes. Dots split 25.01.01 into pairs that match
// neither shape.
TEST(NameComposer, DatePattern) {
    struct Row { const char* name; bool dated; };
    // The list type is spelled out because a range-for cannot deduce one from rows in bare braces.
    for (const Row& r : std::initializer_list<Row>{
             {"250101", true}, {"a.250101.b", true}, {"a-250101", true}, {"a_2501011", false},
             {"a250101", false}, {"a_250101x", false}, {"2025-01-01", true}, {"2025/01/01 회의", true},
             {"x_20250101", false}, {"20250101_x", false}, {"회의20250101", false},
             {"[20250101]", true}, {"25.01.01", false}, {"25년1월1일", false}}) {
        EXPECT_EQ(has_date_pattern(QString::fromUtf8(r.name)), r.dated) << r.name;
    }
}

// A mark is v or ver in either letter case, at the start of the name or after a separator. Between
// ver and its number one dot, space or underscore may stand, so ver__3 fails. A v mark is raised
// before a ver mark even when it stands further right: 보고서_ver2_v5 becomes 보고서_ver2_v6. Without a
// mark bump_version returns the name as it came.
TEST(NameComposer, VersionPattern) {
    struct Row { const char* name; bool versioned; const char* bumped; };
    for (const Row& r : std::initializer_list<Row>{
             {"보고서_v2a", true, "보고서_v3a"}, {"보고서v2", false, "보고서v2"},
             {"v1 보고서", true, "v2 보고서"}, {"보고서_ver.3", true, "보고서_ver.4"},
             {"보고서 VER 3", true, "보고서 VER 4"}, {"보고서-ver_09", true, "보고서-ver_10"},
             {"보고서_ver2_v5", true, "보고서_ver2_v6"}, {"보고서_version", false, "보고서_version"},
             {"보고서_v", false, "보고서_v"}, {"보고서_ver__3", false, "보고서_ver__3"},
             {"보고서_V0", true, "보고서_V1"}}) {
        const QString name = QString::fromUtf8(r.name);
        EXPECT_EQ(has_version_pattern(name), r.versioned) << r.name;
        EXPECT_EQ(bump_version(name), QString::fromUtf8(r.bumped)) << r.name;
    }
}

TEST(NameComposer, InitialsAreLiteralWholeTokens) {
    EXPECT_TRUE(has_initials_token("보고서_osj", "OSJ"));
    EXPECT_TRUE(has_initials_token("OSJ", "osj"));
    EXPECT_FALSE(has_initials_token("보고서_OSJX", "OSJ"));
    // Empty initials must match nothing; an empty pattern would otherwise fit any name.
    EXPECT_FALSE(has_initials_token("보고서_OSJ", ""));
    // Pattern characters count as themselves.
    EXPECT_TRUE(has_initials_token("보고서_O.S", "O.S"));
    // An unescaped dot in a regular expression would accept the x.
    EXPECT_FALSE(has_initials_token("보고서_OxS", "O.S"));
    EXPECT_TRUE(has_initials_token("보고서 (팀)", "(팀)"));
    EXPECT_FALSE(has_initials_token("보고서_%S", "OSJ"));
    EXPECT_TRUE(has_initials_token("보고서_%S", "%S"));
}

TEST(NameComposer, SplitName) {
    struct Row { const char* name; bool dir; const char* base; const char* ext; };
    for (const Row& r : std::initializer_list<Row>{
             {"SCAN.PDF", false, "SCAN", ".PDF"}, {"a.b.c", false, "a.b", ".c"},
             {"a.", false, "a", "."}, {".bashrc", false, ".bashrc", ""}, {"..a", false, "..a", ""},
             {".a.b", false, ".a", ".b"}, {"noext", false, "noext", ""},
             {"자료.v2", true, "자료.v2", ""}}) {
        const NameParts p = split_name(QString::fromUtf8(r.name), r.dir);
        EXPECT_EQ(p.base, QString::fromUtf8(r.base)) << r.name;
        EXPECT_EQ(p.ext, QString::fromUtf8(r.ext)) << r.name;
    }
}

// The short Korean form drops leading zeros from month and day but not from the year, as 09년12월31일
// shows. An unknown format such as "YYYY" falls back to the six-digit form, and the custom format
// ignores the day.
TEST(NameComposer, DateTokens) {
    const QDate day(2026, 2, 5);
    EXPECT_EQ(format_date_token(DATE_FMT_YYMMDD, day), "260205");
    EXPECT_EQ(format_date_token(DATE_FMT_KOREAN_SHORT, day), "26년2월5일");
    EXPECT_EQ(format_date_token(DATE_FMT_KOREAN_LONG, day), "26년02월05일");
    EXPECT_EQ(format_date_token(DATE_FMT_DOTTED, day), "26.02.05");
    EXPECT_EQ(format_date_token("YYYY", day), "260205");
    EXPECT_EQ(format_date_token(DATE_FMT_KOREAN_SHORT, QDate(2009, 12, 31)), "09년12월31일");
    EXPECT_EQ(format_date_token(DATE_FMT_CUSTOM, day, " 초안 "), "초안");
}

TEST(NameComposer, DateComesFromModificationTimeElseToday) {
    testing_support::TempDir dir;
    const QString file = dir.write("a.txt", "x", FEB_5_2026);
    EXPECT_EQ(format_date_str(DATE_FMT_DOTTED, file), "26.02.05");
    const QString folder = dir.mkdir("폴더", QDateTime(QDate(2024, 11, 30), QTime(23, 59)));
    EXPECT_EQ(format_date_str(DATE_FMT_YYMMDD, folder), "241130");

    // Today is read before and after the calls, and either day is accepted, so a run across
    // midnight does not fail.
    const QDate before = QDate::currentDate();
    const QString missing = format_date_str(DATE_FMT_YYMMDD, dir.path("gone.txt"));
    const QString none = format_date_str();
    const QDate after = QDate::currentDate();
    for (const QString& token : {missing, none}) {
        EXPECT_TRUE(token == format_date_token(DATE_FMT_YYMMDD, before) ||
                    token == format_date_token(DATE_FMT_YYMMDD, after))
            << token.toStdString();
    }
}

// A path that does not exist is not taken for a folder, so .v2 is split off as the extension and
// the base 자료 gets _v1. An existing folder of that name gives 자료.v3 instead.
TEST(NameComposer, MissingPathIsAFile) {
    NameOptions o = opts("v");
    EXPECT_EQ(generate_new_name("자료.v2", "/nonexistent/자료.v2", o).value_or(""), "자료_v1.v2");
}

// The sizes are fixed here, so adding an extension means changing this test too.
TEST(NameComposer, ContentSuggestExtensions) {
    EXPECT_EQ(DOCUMENT_EXTS().size(), 7);
    EXPECT_EQ(IMAGE_EXTS().size(), 8);
    EXPECT_EQ(CONTENT_SUGGEST_EXTS().size(), 16);
    for (const char* ext : {".pdf", ".hwp", ".hwpx", ".jpeg", ".webp", ".txt", ".ppt"})
        EXPECT_TRUE(CONTENT_SUGGEST_EXTS().contains(ext)) << ext;
    // The lookup is exact: ".PDF" and "pdf" are not found, so a caller must pass the extension in
    // lower case with its dot.
    for (const char* ext : {".xls", ".doc", ".PDF", "pdf", ".zip"})
        EXPECT_FALSE(CONTENT_SUGGEST_EXTS().contains(ext)) << ext;
    EXPECT_TRUE(IMAGE_EXTS().contains(".tif"));
    EXPECT_FALSE(IMAGE_EXTS().contains(".pdf"));
}

TEST(NameComposer, ThreadsWithDifferentInitialsDoNotMix) {
    // The batch window composes on the interface thread while the content worker may call
    // the helpers too; each thread keeps its own compiled initials pattern.
    auto work = [](const QString& initials, const QString& other, bool* ok) {
        // Many rounds make it likely that the two threads overlap.
        for (int i = 0; i < 2000; ++i) {
            // Each thread must find its own initials, typed in lower case, and miss the other's. A
            // pattern shared by both would break one of the two conditions.
            if (!has_initials_token("보고서_" + initials.toLower(), initials) ||
                has_initials_token("보고서_" + other, initials)) {
                *ok = false;
                return;
            }
        }
        *ok = true;
    };
    // Each thread writes its own flag, and the flags are read after both joins, so no lock is
    // needed.
    bool ok_a = false, ok_b = false;
    std::thread a(work, QStringLiteral("OSJ"), QStringLiteral("KMH"), &ok_a);
    std::thread b(work, QStringLiteral("KMH"), QStringLiteral("OSJ"), &ok_b);
    a.join();
    b.join();
    EXPECT_TRUE(ok_a);
    EXPECT_TRUE(ok_b);
}

// Names written decomposed (NFD, as macOS does) are composed to NFC before the rules look
// at them: their dates, versions and initials count as in the composed name.
TEST(NameComposer, DecomposedHangulIsComposedFirst) {
    // Form D splits a Hangul syllable into its letters, so the text looks the same but compares as
    // different.
    const auto nfd = [](const char* name) { return QString::fromUtf8(name).normalized(QString::NormalizationForm_D); };
    // Composing alone counts as a change: the first row has no options set, and the second already
    // holds initials and date, yet both return a name.
    check_cases({
        {nfd("회의록.hwp"), false, "", "", "회의록.hwp"},
        {nfd("회의록_OSJ_260205.hwp"), false, "id", "", "회의록_OSJ_260205.hwp"},
        {nfd("보고서_v2_250101.hwp"), false, "ivd", "", "보고서_v3_OSJ_260205.hwp"},
        {nfd("자료 모음"), true, "d", "", "자료 모음_260205"},
    });
}
