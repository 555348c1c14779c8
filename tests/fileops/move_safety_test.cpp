// Moves across volumes that go wrong: an original written to while it is copied, a
// destination that fills up or refuses to let go of a partial copy, and the temporary
// copies that unfinished moves leave behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThread>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "fileops/move_leftovers.h"
#include "fileops/safe_move.h"
#include "platform/fs_path.h"
#include "support/test_support.h"

using namespace kelvora;
using testing_support::readFile;
using testing_support::TempDir;

namespace {

const qint64 LATER = QDateTime::currentSecsSinceEpoch() + 2 * LEFTOVER_AGE_SECS;

// Another program saving the file: in place, or to a new file put over the old one.
void save_over(const QString& file, const QByteArray& bytes, bool in_place) {
    QThread::msleep(30);  // past the file system's clock tick, as any later save would be
    if (in_place) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(bytes);
        return;
    }
    QFile f(file + ".new");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    std::error_code ec;  // replaces on every system (the C library's rename does not on Windows)
    std::filesystem::rename(kelvora::to_fs_path(file + ".new"), kelvora::to_fs_path(file), ec);
    ASSERT_FALSE(ec) << ec.message();
}

class MoveSafety : public testing::Test {
protected:
    TempDir tmp;
    QString src = tmp.mkdir("바탕 화면");
    QString dest = tmp.mkdir("보관");
    const QByteArray first = QByteArray(200'000, 'a');
    const QByteArray second = QByteArray(200'000, 'b');  // same size: only the content differs

    // A move across volumes that fails with its first copy for good: the copy stops at
    // the second file and what it copied cannot be removed (a destination turned
    // read-only). Returns the error.
    QString leave_partial_copy(const QString& item) {
        MoveHooks hooks;
        hooks.force_copy = true;
        int copied = 0;
        hooks.copy_file = [&](const QString&) { return ++copied < 2; };
        hooks.remove_entry = [](const QString& path) { return !path.contains(".kelvora-move-"); };
        const MoveResult failed = move_item(item, dest, QFileInfo(item).fileName(), hooks);
        EXPECT_EQ(failed.status, MoveStatus::Failed);
        return failed.error;
    }
    QString leftover() const {
        const QStringList found = QDir(dest).entryList({".kelvora-move-*"}, QDir::AllEntries | QDir::Hidden);
        return found.size() == 1 ? QDir(dest).filePath(found.first()) : QString();
    }
};

TEST_F(MoveSafety, AnOriginalSavedDuringTheMoveStaysAndTheCopyGoes) {
    struct Case {
        const char* what;
        bool folder;    // the file lies inside a folder that is moved
        bool in_place;  // saved in place, or by a new file put over it
        bool late;      // saved after the copy was put in place, just before the original goes
    };
    const Case cases[] = {
        {"file, in place, while copying", false, true, false},
        {"file, replaced, while copying", false, false, false},
        {"folder, in place, while copying", true, true, false},
        {"file, in place, after the copy", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        const QString from = t.mkdir("src"), to = t.mkdir("dest");
        const QString item = c.folder ? t.mkdir("src/자료") : t.path("src/보고서.hwp");
        const QString file = c.folder ? t.write("src/자료/보고서.hwp", first) : t.write("src/보고서.hwp", first);
        if (c.folder) t.write("src/자료/메모.txt", "memo");
        MoveHooks hooks;
        hooks.force_copy = true;
        bool saved = false;
        const auto save_once = [&] {
            if (!saved) save_over(file, second, c.in_place);
            saved = true;
        };
        if (c.late) hooks.before_place = [&](const QString&) { save_once(); };
        else hooks.copy_file = [&](const QString& f) { if (f == file) save_once(); return true; };

        const MoveResult moved = move_item(item, to, QFileInfo(item).fileName(), hooks);
        EXPECT_TRUE(saved);
        EXPECT_EQ(moved.status, MoveStatus::Failed);
        EXPECT_EQ(moved.error, "원본이 이동 중에 변경됨");
        EXPECT_EQ(readFile(file), second);  // the saved version, where it was
        EXPECT_TRUE(testing_support::entryNames(to).isEmpty()) << testing_support::entryNames(to).join(' ').toStdString();
    }
    // Nothing saved: the same move goes through.
    const QString item = tmp.write("바탕 화면/보고서.hwp", first);
    MoveHooks hooks;
    hooks.force_copy = true;
    const MoveResult moved = move_item(item, dest, "보고서.hwp", hooks);
    ASSERT_EQ(moved.status, MoveStatus::Moved) << moved.error.toStdString();
    EXPECT_EQ(readFile(moved.target), first);
    EXPECT_FALSE(QFileInfo::exists(item));
}

TEST_F(MoveSafety, ACopyThatCannotBeRemovedIsNamedAndAFullDiskIsSaidSo) {
    const QString folder = tmp.mkdir("바탕 화면/자료");
    for (const char* name : {"1.txt", "2.txt", "3.txt"}) tmp.write(QString("바탕 화면/자료/") + name, "x");
    const QString error = leave_partial_copy(folder);
    ASSERT_FALSE(leftover().isEmpty());
    EXPECT_TRUE(error.startsWith("복사 중단: ")) << error.toStdString();
    EXPECT_TRUE(error.endsWith("\n복사하다 만 임시 복사본이 남아 있습니다: " + leftover())) << error.toStdString();
    EXPECT_EQ(testing_support::entryNames(folder), QStringList({"1.txt", "2.txt", "3.txt"}));

    // A full destination: "no space", or the library's short-write error with less room left
    // than the file needs (a sparse file larger than the free space).
    const QString small = tmp.write("바탕 화면/작은.txt", "x");
    const QString huge = tmp.path("바탕 화면/큰.bin");
    const qint64 room = qint64(std::filesystem::space(dest.toStdString()).available);
    const bool sparse = QFile(huge).open(QIODevice::WriteOnly) && QFile::resize(huge, room + (qint64(1) << 30));
    struct Case {
        QString item;
        std::errc error;
        QString expected;
    };
    std::vector<Case> cases = {
        {small, std::errc::no_space_on_device, "대상 디스크 공간이 부족함"},
        {small, std::errc::io_error, QString::fromStdString(std::make_error_code(std::errc::io_error).message())},
    };
    if (sparse) cases.push_back({huge, std::errc::io_error, "대상 디스크 공간이 부족함"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item.toStdString());
        MoveHooks hooks;
        hooks.force_copy = true;
        hooks.copy_error = [&](const QString&) { return std::make_error_code(c.error); };
        const MoveResult failed = move_item(c.item, dest, QFileInfo(c.item).fileName(), hooks);
        EXPECT_EQ(failed.status, MoveStatus::Failed);
        EXPECT_EQ(failed.error, c.expected);
        EXPECT_TRUE(QFileInfo::exists(c.item));
    }
    QFile::remove(huge);
}

TEST_F(MoveSafety, LeftoversGoOnlyWhenTheOriginalIsStillWhole) {
    // Four unfinished moves of folders, each leaving its partial copy behind.
    struct Case {
        const char* name;
        std::function<void(const QString& original)> meanwhile;
        bool removed;
    };
    const Case cases[] = {
        {"intact", [](const QString&) {}, true},
        {"deleted", [](const QString& o) { QDir(o).removeRecursively(); }, false},
        {"shrunk", [](const QString& o) { QFile::resize(QDir(o).filePath("1.txt"), 0); }, false},
        {"renamed inside", [](const QString& o) { QFile::rename(QDir(o).filePath("1.txt"), QDir(o).filePath("9.txt")); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = tmp.mkdir(QString("바탕 화면/") + c.name);
        for (const char* name : {"1.txt", "2.txt"}) tmp.write(QString("바탕 화면/%1/%2").arg(c.name, name), "content");
        leave_partial_copy(folder);
        const QString copy = leftover();
        ASSERT_FALSE(copy.isEmpty());
        c.meanwhile(folder);

        EXPECT_EQ(sweep_move_leftovers().removed, 0);  // younger than an hour: left alone
        EXPECT_TRUE(QFileInfo::exists(copy));
        const LeftoverSweep sweep = sweep_move_leftovers(QString(), LATER);
        EXPECT_EQ(sweep.removed, c.removed ? 1 : 0);
        EXPECT_EQ(QFileInfo::exists(copy), !c.removed);
        EXPECT_EQ(sweep.kept, c.removed ? QStringList() : QStringList({copy}));
        EXPECT_TRUE(sweep_move_leftovers(QString(), LATER).kept.isEmpty());  // told once
        if (!c.removed) QDir(copy).removeRecursively();
    }
}

TEST_F(MoveSafety, AMoveIntoAFolderTellsOnceOfALeftoverNothingRecorded) {
    // A temporary name the program uses, but no record of it: not known to be a copy.
    const QString stray = tmp.write("보관/.kelvora-move-0123456789abcdef", "only copy?");
    EXPECT_TRUE(sweep_move_leftovers(QString(), LATER).kept.isEmpty());  // the global sweep goes by its records

    const MoveResult first = move_item(tmp.write("바탕 화면/a.txt", "a"), dest, "a.txt");
    ASSERT_TRUE(first.arrived());
    EXPECT_TRUE(first.notice.contains(QDir::toNativeSeparators(stray))) << first.notice.toStdString();
    const MoveResult second = move_item(tmp.write("바탕 화면/b.txt", "b"), dest, "b.txt");
    ASSERT_TRUE(second.arrived());
    EXPECT_TRUE(second.notice.isEmpty());
    EXPECT_EQ(readFile(stray), "only copy?");
}

}  // namespace
