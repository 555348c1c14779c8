/*
 * Checks which names may be given to a file under Windows rules and under Unix rules. name_problem
 * receives a name, its folder and a rule set, and answers with a problem text or an empty string.
 * The other tests cover the filter for typed text and the key under which two names count as the
 * same.
 */
#include <gtest/gtest.h>

#include "naming/name_rules.h"

using namespace kelvora;

TEST(NameRulesTest, ForbiddenCharactersOfTypedNames) {
    EXPECT_FALSE(has_forbidden_name_char(u"보고 회의 (2월)·초안"));
    for (const QChar c : FORBIDDEN_NAME_CHARS) EXPECT_TRUE(has_forbidden_name_char(QStringLiteral("보고") + c));
    EXPECT_EQ(without_forbidden_name_chars(u"a\\b/c:d*e?f\"g<h>i|j"), "abcdefghij");
}

// The same name is judged under both rule sets. Separators, empty and dot names and a null
// character are refused by both; the rest is refused on Windows alone.
TEST(NameRulesTest, ProblemsOfANewName) {
    const NameRules windows{true, true}, unix_rules{false, false};
    const QString folder = "/data/docs";
    struct Case {
        QString name;
        QString on_windows;
        QString elsewhere;
    };
    const QString ok;
    // Device names are compared without case on the part before the first dot, so Com1.tar.gz is
    // reserved while com10.txt and COM0.txt are not.
    const Case cases[] = {
        {"보고서_OSJ.hwp", ok, ok},
        {"[보고/회의]구버전.xls", PROBLEM_SEPARATOR, PROBLEM_SEPARATOR},
        {"a\\b.txt", PROBLEM_SEPARATOR, PROBLEM_SEPARATOR},
        {"", PROBLEM_INVALID_NAME, PROBLEM_INVALID_NAME},
        {".", PROBLEM_INVALID_NAME, PROBLEM_INVALID_NAME},
        {"..", PROBLEM_INVALID_NAME, PROBLEM_INVALID_NAME},
        {QString("a") + QChar(0) + "b", PROBLEM_INVALID_NAME, PROBLEM_INVALID_NAME},
        {"회의: 2월.txt", PROBLEM_FORBIDDEN_CHAR, ok},
        {"why?.txt", PROBLEM_FORBIDDEN_CHAR, ok},
        {"<초안>|1", PROBLEM_FORBIDDEN_CHAR, ok},
        {"탭\t이름.txt", PROBLEM_CONTROL_CHAR, ok},
        {"보고서.", PROBLEM_TRAILING, ok},
        {"보고서 ", PROBLEM_TRAILING, ok},
        {"CON", PROBLEM_RESERVED, ok},
        {"nul.txt", PROBLEM_RESERVED, ok},
        {"Com1.tar.gz", PROBLEM_RESERVED, ok},
        {"LPT9.pdf", PROBLEM_RESERVED, ok},
        {"COM0.txt", ok, ok},
        {"CONSOLE.txt", ok, ok},
        {"com10.txt", ok, ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(name_problem(c.name, folder, windows), c.on_windows);
        EXPECT_EQ(name_problem(c.name, folder, unix_rules), c.elsewhere);
    }
}

TEST(NameRulesTest, LengthLimits) {
    const NameRules windows{true, true}, unix_rules{false, false};
    // Windows counts the whole path: "C:\data" + "\" + name, at most 259 units.
    const QString folder = "C:/data";
    // 7 units for the folder, 1 for the separator and 251 for the name make exactly 259; one more
    // syllable is too long.
    EXPECT_EQ(name_problem(QString(251, u'가'), folder, windows), "");
    EXPECT_EQ(name_problem(QString(252, u'가'), folder, windows), PROBLEM_PATH_TOO_LONG);
    // Unix file systems count the bytes of the name: 85 syllables are 255 bytes.
    EXPECT_EQ(name_problem(QString(85, u'가'), folder, unix_rules), "");
    // Each syllable takes three bytes in UTF-8, so 86 of them make 258, over the limit of 255.
    EXPECT_EQ(name_problem(QString(86, u'가'), folder, unix_rules), PROBLEM_NAME_TOO_LONG);
}

TEST(NameRulesTest, KeysFoldCaseWhereTheFileSystemDoes) {
    EXPECT_EQ(name_key("Report.PDF", {true, true}), name_key("report.pdf", {true, true}));
    EXPECT_NE(name_key("Report.PDF", {false, false}), name_key("report.pdf", {false, false}));
}
