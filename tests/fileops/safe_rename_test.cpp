/*
 * Runs one set of checks over both rename functions through the WAYS table, working in a temporary
 * directory. The cases are a plain rename, a target name that is already taken, a second program
 * creating the target names at the same time, and a missing source. Tests that create files give
 * each way its own subfolders, so what the first way leaves behind cannot change the result of the
 * second. Two further tests cover path comparison and the existence check, which do not depend on
 * the way.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "fileops/safe_rename.h"
#include "support/test_support.h"

using namespace kelvora;
using testing_support::readFile;

namespace {

using RenameFn = RenameResult (*)(const QString&, const QString&);

// The label is shown in failure traces and also names a subfolder in the first test, so it must be
// a valid folder name and differ between the rows.
struct Way {
    const char* label;
    RenameFn rename;
};
// The atomic rename and the fallback used where the file system refuses it.
const Way WAYS[] = {{"no-replace rename", rename_no_replace}, {"fallback", rename_no_replace_fallback}};

// GoogleTest builds a new fixture object for each test, so no test sees the entries another one
// created in dir.
class SafeRenameTest : public ::testing::Test {
protected:
    testing_support::TempDir dir;
};

}  // namespace

TEST_F(SafeRenameTest, RenamesFilesAndFolders) {
    for (const Way& way : WAYS) {
        SCOPED_TRACE(way.label);
        // The label is part of the path. Without it the second way would meet the 보고서_OSJ.hwp left
        // by the first and get TargetExists instead of Renamed.
        const QString file = dir.write(QStringLiteral("%1/보고서.hwp").arg(way.label), "본문");
        const QString folder = dir.mkdir(QStringLiteral("%1/자료").arg(way.label));
        dir.write(QStringLiteral("%1/자료/안.txt").arg(way.label), "x");

        EXPECT_EQ(way.rename(file, dir.path(QStringLiteral("%1/보고서_OSJ.hwp").arg(way.label))).status,
                  RenameStatus::Renamed);
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_EQ(readFile(dir.path(QStringLiteral("%1/보고서_OSJ.hwp").arg(way.label))), "본문");

        // The folder is renamed while it holds a file; reading that file through the new folder
        // name shows that the contents moved along.
        EXPECT_EQ(way.rename(folder, dir.path(QStringLiteral("%1/자료_260205").arg(way.label))).status,
                  RenameStatus::Renamed);
        EXPECT_EQ(readFile(dir.path(QStringLiteral("%1/자료_260205/안.txt").arg(way.label))), "x");
    }
}

TEST_F(SafeRenameTest, NeverReplacesAnExistingEntry) {
    struct Case {
        const char* label;
        bool source_is_dir;
        const char* target_kind;  // "file", "empty folder", "dangling link"
    };
    const Case cases[] = {
        {"file onto file", false, "file"},
        {"file onto empty folder", false, "empty folder"},
        {"folder onto empty folder", true, "empty folder"},
        {"folder onto file", true, "file"},
        {"file onto dangling link", false, "dangling link"},
    };
    // Counts on across both ways and is not reset, so the five cases use case1 to case5 for the
    // first way and case6 to case10 for the second, each starting from an empty folder.
    int n = 0;
    for (const Way& way : WAYS) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(way.label) + ": " + c.label);
            const QString base = QStringLiteral("case%1/").arg(++n);
            const QString from = c.source_is_dir ? dir.mkdir(base + "from") : dir.write(base + "from", "source");
            const QString to = dir.path(base + "to");
            // The kind is wrapped in QByteArray because == between two const char pointers would
            // compare addresses, not text. The last branch makes a link to a name that is never
            // created, so the link dangles.
            if (QByteArray(c.target_kind) == "file")
                dir.write(base + "to", "target");
            else if (QByteArray(c.target_kind) == "empty folder")
                dir.mkdir(base + "to");
            else if (!testing_support::makeSymlink(dir.path(base + "nowhere"), to))
                continue;  // no links on this system

            const RenameResult result = way.rename(from, to);
            EXPECT_EQ(result.status, RenameStatus::TargetExists) << result.error.toStdString();
            // A refused rename must leave both sides alone: the source still exists with its own
            // text, and the target keeps what it had.
            EXPECT_TRUE(QFileInfo::exists(from));
            if (!c.source_is_dir) {
                EXPECT_EQ(readFile(from), "source");
            }
            if (QByteArray(c.target_kind) == "file") {
                EXPECT_EQ(readFile(to), "target");
            }
            // QFileInfo::exists follows links and is false for a dangling one, so the link itself
            // is looked for with isSymLink.
            if (QByteArray(c.target_kind) == "dangling link") {
                EXPECT_TRUE(QFileInfo(to).isSymLink());
            }
        }
    }
}

// Another program saving under the target names while they are renamed onto: each rename
// either takes the name or leaves it to the other program, and nothing is ever replaced.
TEST_F(SafeRenameTest, ACreatorRacingForTheNamesIsNeverReplaced) {
    constexpr int N = 300;
    for (const Way& way : WAYS) {
        SCOPED_TRACE(way.label);
        const QString folder = dir.mkdir(way.rename == rename_no_replace ? "atomic" : "fallback");
        QStringList from, to;
        for (int i = 0; i < N; ++i) {
            // dir.write takes a path relative to the temporary directory, so dirName cuts the full
            // folder path back to "atomic" or "fallback". The targets are full paths, since the
            // rename and the creator use them directly.
            from << dir.write(QStringLiteral("%1/보고서_%2.txt").arg(QDir(folder).dirName()).arg(i), "mine");
            to << QDir(folder).filePath(QStringLiteral("보고서_%1_OSJ.txt").arg(i));
        }
        // Gets the same target list as the loop below and competes with it for each name.
        testing_support::RacingCreator creator(to);
        int taken = 0;
        for (int i = 0; i < N; ++i) {
            const RenameResult result = way.rename(from[i], to[i]);
            // Losing a name is a normal outcome here, but TargetExists is the only status accepted
            // for it.
            if (result.ok())
                ++taken;
            else
                EXPECT_EQ(result.status, RenameStatus::TargetExists) << result.error.toStdString();
        }
        // The creator has to be stopped before the files are read and created() is counted, or the
        // results could still change during the checks.
        creator.stop();
        for (int i = 0; i < N; ++i) {
            // The source tells who won the name. If it is still there, the rename was refused and
            // the target must hold the other program's text; if it is gone, the target must hold
            // ours.
            if (QFileInfo::exists(from[i])) {
                EXPECT_EQ(readFile(from[i]), "mine");
                EXPECT_EQ(readFile(to[i]), "theirs");
            } else {
                EXPECT_EQ(readFile(to[i]), "mine") << to[i].toStdString();
            }
        }
        // Each name has exactly one winner: 180 renames and 120 created files give 300. A rename
        // that replaced a created file would be counted on both sides and push the sum above N.
        EXPECT_EQ(taken + creator.created(), N);
    }
}

TEST_F(SafeRenameTest, MissingSourceIsReportedAsMissing) {
    for (const Way& way : WAYS) {
        SCOPED_TRACE(way.label);
        EXPECT_EQ(way.rename(dir.path("gone.txt"), dir.path("new.txt")).status, RenameStatus::SourceMissing);
        // A failed rename must not leave an entry behind under the new name.
        EXPECT_FALSE(QFileInfo::exists(dir.path("new.txt")));
    }
}

TEST(SamePathTest, PosixAndWindowsRules) {
    // Each row gives the expected answer under both rule sets. Single dots, parent steps and
    // doubled slashes are resolved under both, while letter case, also beyond ASCII as in Ä and ä,
    // is ignored only under Windows rules, where a backslash equals a slash. The .bak row makes
    // sure that a shared beginning is not enough.
    const struct {
        const char* a;
        const char* b;
        bool posix;
        bool windows;
    } rows[] = {
        {"/data/x/./a.txt", "/data/x/a.txt", true, true},
        {"/data//x/a.txt", "/data/x/a.txt", true, true},
        {"/data/y/../x/a.txt", "/data/x/a.txt", true, true},
        {"/data/x/a.txt", "/data/x/b.txt", false, false},
        // A rename that changes only the letter case is a rename of the same entry on Windows.
        {"C:/Data/Report.txt", "C:/Data/report.TXT", false, true},
        {"C:/Data/A.txt", "c:\\data\\a.txt", false, true},
        {"C:\\보고서\\Ä.txt", "c:/보고서/ä.txt", false, true},
        {"C:/Data/a.txt", "C:/Data/a.txt.bak", false, false},
    };
    for (const auto& r : rows) {
        // The rule set is passed in explicitly, so both columns are checked on whatever system
        // runs the test.
        EXPECT_EQ(same_entry_path(r.a, r.b, PathRules::Posix), r.posix) << r.a << " / " << r.b;
        EXPECT_EQ(same_entry_path(r.a, r.b, PathRules::Windows), r.windows) << r.a << " / " << r.b;
    }
}

TEST_F(SafeRenameTest, ExistenceCountsDanglingLinks) {
    // The target "nowhere" is never created, so the link dangles from the start.
    if (!testing_support::makeSymlink(dir.path("nowhere"), dir.path("link"))) GTEST_SKIP() << "no symbolic links here";
    QString error;
    EXPECT_TRUE(entry_exists(dir.path("link"), &error));
    EXPECT_FALSE(entry_exists(dir.path("missing"), &error));
    // A missing entry is an ordinary answer and not a failure, so the error text must still be
    // empty after both calls.
    EXPECT_TRUE(error.isEmpty());
}
