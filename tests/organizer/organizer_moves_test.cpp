// Moves on real temporary folders: free names, collisions under a race, moving back, and the
// copy across volumes with its failures.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "organizer/move_history.h"
#include "settings/config.h"
#include "support/test_support.h"

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace kelvora;
using testing_support::readFile;
using testing_support::TempDir;

namespace {

// Hidden and system entries are included so that a leftover temporary with a dot name would show
// up too. Sorting by name lets the tests compare whole lists.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(FreeName, Table) {
    TempDir dir;
    // The name with %1%2 would come out changed if the new name were built by passing it through
    // QString::arg as a pattern.
    for (const char* name : {"보고서.hwp", "보고서_1.hwp", "archive.tar.gz", ".bashrc", "README", "v1.2.txt", "할인%1%2.pdf"})
        dir.write(QString::fromUtf8(name), "x");
    for (const char* name : {"자료", "v1.2"}) dir.mkdir(QString::fromUtf8(name));
    struct Case {
        const char* name;
        bool is_folder;
        const char* expected;
    };
    // For a file the number goes before the last extension, so archive.tar.gz becomes
    // archive.tar_1.gz. A folder has no extension, so v1.2 becomes v1.2_1. Counting goes on past
    // taken names: 보고서.hwp and 보고서_1.hwp exist, which gives _2. A free name comes back unchanged.
    const std::vector<Case> cases = {
        {"보고서.hwp", false, "보고서_2.hwp"}, {"자료", true, "자료_1"},
        {"archive.tar.gz", false, "archive.tar_1.gz"}, {"v1.2", true, "v1.2_1"},
        {"v1.2.txt", false, "v1.2_1.txt"},        {".bashrc", false, ".bashrc_1"},
        {"README", false, "README_1"},            {"새파일.pdf", false, "새파일.pdf"},
        {"할인%1%2.pdf", false, "할인%1%2_1.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(free_name(dir.path(), QString::fromUtf8(c.name), c.is_folder), QString::fromUtf8(c.expected));
    }
}

// A source folder and a destination folder inside one temporary folder.
class OrganizerMoves : public testing::Test {
protected:
    // Members are initialised in the order of declaration, so tmp has to stand before src and
    // dest, which are made inside it. Each test gets a new fixture, so its records start at index
    // 0.
    TempDir tmp;
    QString src = tmp.mkdir("바탕 화면");
    QString dest = tmp.mkdir("보관");
    MoveHistory history;
};

TEST_F(OrganizerMoves, CollisionsMoveBackAndTheHistory) {
    const QString item = tmp.write("바탕 화면/보고서.hwp", "new report");
    tmp.write("보관/보고서.hwp", "old");
    tmp.write("보관/보고서_1.hwp", "older");

    const MoveResult moved = history.move(item, src, dest);
    ASSERT_EQ(moved.status, MoveStatus::Moved) << moved.error.toStdString();
    EXPECT_EQ(moved.target, QDir(dest).filePath("보고서_2.hwp"));
    EXPECT_EQ(readFile(moved.target), "new report");
    EXPECT_EQ(readFile(QDir(dest).filePath("보고서.hwp")), "old");
    ASSERT_EQ(history.records().size(), 1);
    // The reference is read only before the next move, which adds a record and could move the
    // others in memory.
    const MoveRecord& r = history.records()[0];
    EXPECT_EQ(r.fn, "보고서.hwp");
    EXPECT_EQ(r.src, src);
    EXPECT_EQ(r.dest, moved.target);
    // dest is the full path of the item where it arrived, while wdst is the destination folder in
    // Windows form.
    EXPECT_EQ(r.wdst, to_win_path(dest));
    EXPECT_FALSE(r.undone);
    EXPECT_EQ(history.active_count(), 1);
    // last_active gives an index into records(), and -1 once nothing is left to undo.
    EXPECT_EQ(history.last_active(), 0);

    // Back under the original name while it is free, whatever the name in the destination.
    RevertTally back = history._revert_hist({0});
    EXPECT_EQ(back.done, 1);
    EXPECT_EQ(back.errors, 0);
    EXPECT_TRUE(back.notes.isEmpty());
    EXPECT_EQ(readFile(QDir(src).filePath("보고서.hwp")), "new report");
    EXPECT_TRUE(history.records()[0].undone);
    EXPECT_EQ(history.active_count(), 0);
    EXPECT_EQ(history.last_active(), -1);

    // Moved again, and meanwhile the source got another 보고서.hwp: the next free name, said.
    ASSERT_TRUE(history.move(QDir(src).filePath("보고서.hwp"), src, dest).arrived());
    // The second move made record 1; record 0 stays in the list as undone. Both 보고서.hwp and
    // 보고서_1.hwp are taken in the source now, so the way back ends at 보고서_2.hwp, and a note tells
    // the user about the other name.
    tmp.write("바탕 화면/보고서.hwp", "someone else's");
    tmp.write("바탕 화면/보고서_1.hwp", "another");
    back = history._revert_hist({1});
    EXPECT_EQ(back.done, 1);
    EXPECT_EQ(readFile(QDir(src).filePath("보고서_2.hwp")), "new report");
    EXPECT_EQ(readFile(QDir(src).filePath("보고서.hwp")), "someone else's");
    EXPECT_EQ(back.notes, QStringList({"· 보고서.hwp: 원래 이름이 이미 있어 '보고서_2.hwp'(으)로 되돌림"}));

    // Undone records are skipped; records stay.
    const RevertTally again = history._revert_hist({0, 1, 7, -1});
    // 7 and -1 are outside the list. They are passed over like the undone records and do not count
    // as errors.
    EXPECT_EQ(again.done + again.errors, 0);
    EXPECT_EQ(history.records().size(), 2);
}

TEST_F(OrganizerMoves, FoldersMoveWithTheirContentsAndCannotGoIntoThemselves) {
    const QString folder = tmp.mkdir("바탕 화면/자료");
    tmp.write("바탕 화면/자료/하위/a.txt", "a");
    tmp.mkdir("보관/자료");

    // The folder itself and a folder below it are both refused as destinations, since the item
    // would have to end up inside itself.
    for (const QString& inside : {folder, QDir(folder).filePath("하위")}) {
        const MoveResult refused = move_item(folder, inside, "자료");
        EXPECT_EQ(refused.status, MoveStatus::Failed);
        EXPECT_FALSE(refused.error.isEmpty());
    }
    // A move to the folder that already holds the item fails; it must not come out as a rename to
    // 자료_1. The two listings that follow show that the refused moves changed nothing.
    EXPECT_EQ(move_item(folder, src, "자료").status, MoveStatus::Failed);  // already there
    EXPECT_EQ(entries(src), QStringList({"자료"}));
    EXPECT_EQ(entries(folder), QStringList({"하위"}));

    // The empty 자료 in the destination is not merged with: the whole folder arrives beside it under
    // the next free name.
    const MoveResult moved = history.move(folder, src, dest);
    ASSERT_EQ(moved.status, MoveStatus::Moved) << moved.error.toStdString();
    EXPECT_EQ(moved.target, QDir(dest).filePath("자료_1"));
    EXPECT_EQ(readFile(QDir(dest).filePath("자료_1/하위/a.txt")), "a");
    EXPECT_TRUE(entries(src).isEmpty());
}

TEST_F(OrganizerMoves, MissingItemsAreReportedAndTheOtherRecordsStillMoveBack) {
    const QString a = tmp.write("바탕 화면/a.txt", "a");
    const QString b = tmp.write("바탕 화면/b.txt", "b");
    ASSERT_TRUE(history.move(a, src, dest).arrived());
    ASSERT_TRUE(history.move(b, src, dest).arrived());
    // Deleted behind the history's back, so record 0 points to a file that is gone.
    QFile::remove(QDir(dest).filePath("a.txt"));

    const RevertTally back = history._revert_hist({0, 1});
    EXPECT_EQ(back.done, 1);
    EXPECT_EQ(back.errors, 1);
    EXPECT_EQ(back.error_lines, QStringList({"· a.txt: 파일을 찾을 수 없음"}));
    EXPECT_FALSE(history.records()[0].undone);  // stays active
    EXPECT_TRUE(history.records()[1].undone);
    // Record 1 is undone and record 0 is not, so the last active one is now the earlier of the
    // two.
    EXPECT_EQ(history.last_active(), 0);

    const MoveResult gone = history.move(QDir(src).filePath("없는.txt"), src, dest);
    EXPECT_EQ(gone.status, MoveStatus::Failed);
    EXPECT_EQ(gone.error, "파일을 찾을 수 없음");
    EXPECT_EQ(history.records().size(), 2);  // a failed move records nothing
}

TEST_F(OrganizerMoves, ANameTakenBetweenTheCheckAndTheMoveIsNeverReplaced) {
    const QString item = tmp.write("바탕 화면/표.xlsx", "mine");
    // In the first round the move wants 표.xlsx, the hook takes it, and the item lands on 표_1.xlsx.
    // The test moves the item back but leaves the taken name, so the second round wants 표_1.xlsx,
    // loses it in the same way and lands on 표_2.xlsx.
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copying" : "renaming");
        QStringList tried;
        MoveHooks hooks;
        hooks.force_copy = copy;
        // Runs after a free name was chosen and just before the item is put there, once for each
        // name tried. Writing a file at that moment makes the choice stale, so the placing itself
        // has to refuse to replace.
        hooks.before_place = [&](const QString& target) {
            tried << QFileInfo(target).fileName();
            if (tried.size() == 1) tmp.write("보관/" + tried.first(), "theirs");  // the race
        };
        const MoveResult moved = move_item(item, dest, "표.xlsx", hooks);
        ASSERT_EQ(moved.status, MoveStatus::Moved) << moved.error.toStdString();
        EXPECT_EQ(readFile(QDir(dest).filePath(tried.first())), "theirs");
        EXPECT_EQ(readFile(moved.target), "mine");
        // One name lost and one that worked: a collision leads to a single further try here.
        EXPECT_EQ(tried.size(), 2);
        // Back for the next round.
        ASSERT_TRUE(QFile::rename(moved.target, item));
    }
    // Both files belong to the other side, one from each round; the item itself is back in the
    // source.
    EXPECT_EQ(entries(dest), QStringList({"표.xlsx", "표_1.xlsx"}));
}

// Another program saving under the names the moves want, by rename and by copy: every item
// arrives under its name or a free one, and nothing of either side is replaced.
TEST_F(OrganizerMoves, ACreatorRacingForTheNamesIsNeverReplaced) {
    constexpr int N = 100;
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copying" : "renaming");
        // Each round has its own destination, so files the creator left in the first cannot affect
        // the count in the second.
        const QString to = tmp.mkdir(copy ? "보관/복사" : "보관/이름");
        QStringList names, wanted;
        for (int i = 0; i < N; ++i) {
            names << QStringLiteral("견적서_%1.pdf").arg(i);
            tmp.write("바탕 화면/" + names.last(), names.last().toUtf8());
            wanted << QDir(to).filePath(names.last());
        }
        // Gets the same full paths that the moves want, so that both sides go for the same names.
        testing_support::RacingCreator creator(wanted);
        MoveHooks hooks;
        hooks.force_copy = copy;
        QStringList arrived;
        for (const QString& name : names) {
            const MoveResult moved = move_item(QDir(src).filePath(name), to, name, hooks);
            ASSERT_EQ(moved.status, MoveStatus::Moved) << moved.error.toStdString();
            arrived << moved.target;
        }
        // Stopped before the folder is read: a file that appeared during the checks would upset
        // the contents and the count.
        creator.stop();
        for (int i = 0; i < N; ++i) {
            EXPECT_EQ(readFile(arrived[i]), names[i].toUtf8());
            // An item that arrived under another name must have lost its own to the creator, so
            // the file there has to hold the creator's text.
            if (arrived[i] != wanted[i]) {
                EXPECT_EQ(readFile(wanted[i]), "theirs") << wanted[i].toStdString();
            }
        }
        // Each of the N items and each file the creator managed to make has a name of its own. A
        // smaller number would mean that something was replaced, a larger one that a temporary
        // stayed behind.
        EXPECT_EQ(entries(to).size(), N + creator.created());
    }
}

// A folder tree with a nested file, an empty folder and old modification times.
QString make_tree(TempDir& tmp, const QString& relative) {
    // Adding an entry changes the modification time of the folder around it. So the files come
    // first, then the folders inside, and the root gets its time last, when nothing more is added
    // to it.
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1'600'000'000);
    tmp.write(relative + "/1.txt", "one", old);
    tmp.write(relative + "/sub/2.txt", QByteArray(300'000, 'z'), old);
    tmp.mkdir(relative + "/empty", old);
    tmp.mkdir(relative + "/sub", old);
    return tmp.mkdir(relative, old);
}

void expect_tree_copied(const QString& root) {
    EXPECT_EQ(readFile(root + "/1.txt"), "one");
    EXPECT_EQ(readFile(root + "/sub/2.txt").size(), 300'000);
    EXPECT_TRUE(QFileInfo(root + "/empty").isDir());
    // Folder times are compared too, which holds only if the copy sets a folder's time after
    // filling it.
    for (const QString& p : {root, root + "/1.txt", root + "/sub"})
        EXPECT_EQ(QFileInfo(p).lastModified().toSecsSinceEpoch(), 1'600'000'000) << p.toStdString();
}

TEST_F(OrganizerMoves, CopyingAcrossVolumesKeepsContentsAndTimes) {
    const QString folder = make_tree(tmp, "바탕 화면/프로젝트");
    // Takes the path of copying and then removing even though both folders lie on the same volume,
    // where a rename would do.
    MoveHooks hooks;
    hooks.force_copy = true;
    const MoveResult moved = history.move(folder, src, dest, hooks);
    ASSERT_EQ(moved.status, MoveStatus::Moved) << moved.error.toStdString();
    EXPECT_EQ(moved.target, QDir(dest).filePath("프로젝트"));
    expect_tree_copied(moved.target);
    EXPECT_TRUE(entries(src).isEmpty());
    EXPECT_EQ(entries(dest), QStringList({"프로젝트"}));  // no temporary left behind

    // And back the same way.
    const RevertTally back = history._revert_hist({0}, hooks);
    // The copy back is checked for the same times, so they have to survive two copies.
    EXPECT_EQ(back.done, 1);
    expect_tree_copied(QDir(src).filePath("프로젝트"));
    EXPECT_TRUE(entries(dest).isEmpty());
}

TEST_F(OrganizerMoves, ACopyFailingHalfWayLeavesTheSourceAndNoPartialCopy) {
    const QString folder = make_tree(tmp, "바탕 화면/프로젝트");
    tmp.write("보관/기존.txt", "kept");
    MoveHooks hooks;
    hooks.force_copy = true;
    int copied = 0;
    // The tree holds two files, so one has been copied when the second is refused, and there is a
    // partial copy to clear away.
    hooks.copy_file = [&](const QString&) { return ++copied < 2; };  // the second file fails

    const MoveResult failed = history.move(folder, src, dest, hooks);
    EXPECT_EQ(failed.status, MoveStatus::Failed);
    EXPECT_FALSE(failed.error.isEmpty());
    EXPECT_EQ(copied, 2);
    EXPECT_TRUE(history.empty());
    // The source may be removed only after the whole tree is copied; here it still has its
    // contents and its times.
    expect_tree_copied(folder);
    EXPECT_EQ(entries(dest), QStringList({"기존.txt"}));
}

TEST_F(OrganizerMoves, ARemovalThatFailsAfterTheCopyKeepsTheCopyAndSaysWhatRemains) {
    const QString folder = make_tree(tmp, "바탕 화면/프로젝트");
    MoveHooks hooks;
    hooks.force_copy = true;
    // Answering false makes the removal of that one entry fail; the others go ahead.
    hooks.remove_entry = [](const QString& path) { return !path.endsWith("2.txt"); };  // a locked file

    const MoveResult moved = history.move(folder, src, dest, hooks);
    // A status of its own, neither Moved nor Failed: the copy is complete, but part of the source
    // is still there. Deleting the copy at this point would lose the files already removed from
    // the source.
    ASSERT_EQ(moved.status, MoveStatus::MovedLeavingRemains);
    expect_tree_copied(moved.target);
    EXPECT_TRUE(moved.error.contains(QDir(folder).filePath("sub/2.txt"))) << moved.error.toStdString();
    EXPECT_TRUE(moved.error.contains(moved.target));
    // sub stays because it still holds 2.txt, and a folder that is not empty cannot be removed.
    EXPECT_EQ(entries(folder), QStringList({"sub"}));  // everything else is gone
    EXPECT_EQ(entries(QDir(folder).filePath("sub")), QStringList({"2.txt"}));
    ASSERT_EQ(history.records().size(), 1);  // the item is at its destination: undoable
    EXPECT_EQ(history.records()[0].dest, moved.target);
}

// A real second file system when the machine has one (a tmpfs at /dev/shm).
TEST_F(OrganizerMoves, ARealMoveToAnotherFileSystem) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "no second volume known";
#else
    QTemporaryDir other("/dev/shm/kelvora-test-XXXXXX");
    // A rename works only within one file system, so the test needs two different device numbers
    // to reach the real copy. Without a usable /dev/shm, or with src on the same device, it is
    // skipped.
    struct stat a {}, b {};
    if (!other.isValid() || ::stat(QFile::encodeName(src).constData(), &a) != 0 ||
        ::stat(QFile::encodeName(other.path()).constData(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system";
    const QString folder = make_tree(tmp, "바탕 화면/프로젝트");
    tmp.write("바탕 화면/메모.txt", "memo");
    const MoveResult moved_folder = history.move(folder, src, other.path());
    ASSERT_EQ(moved_folder.status, MoveStatus::Moved) << moved_folder.error.toStdString();
    expect_tree_copied(moved_folder.target);
    const MoveResult moved_file = history.move(QDir(src).filePath("메모.txt"), src, other.path());
    ASSERT_EQ(moved_file.status, MoveStatus::Moved) << moved_file.error.toStdString();
    EXPECT_TRUE(entries(src).isEmpty());
    EXPECT_EQ(entries(other.path()), QStringList({"메모.txt", "프로젝트"}));
    // The order of the indices is free: the later record goes back first here.
    EXPECT_EQ(history._revert_hist({1, 0}).done, 2);
    EXPECT_EQ(entries(src), QStringList({"메모.txt", "프로젝트"}));
#endif
}

}  // namespace
