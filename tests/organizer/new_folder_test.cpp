// Making a folder by hand: bad names refused, nothing replaced.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "organizer/new_folder.h"
#include "support/test_support.h"

using namespace kelvora;
using testing_support::TempDir;

namespace {

TEST(NewFolder, MadeOnlyUnderAGoodFreeName) {
    TempDir dir;
    dir.write("보관/메모.txt", "keep");
    const QString parent = dir.path("보관");

    // Blanks at both ends are cut off before the name is checked and used; the one inside stays.
    const NewFolderResult made = make_new_folder(parent, "  2024 03월 ");
    ASSERT_TRUE(made.ok()) << made.error.toStdString();
    EXPECT_EQ(made.path, QDir(parent).filePath("2024 03월"));
    EXPECT_TRUE(QFileInfo(made.path).isDir());

    struct Case {
        const char* name;
        const char* reason;
    };
    // Three blanks are trimmed to nothing and so get the same reason as the empty name. The
    // reserved Windows name and the trailing dot are refused on every platform, as the table has
    // no platform branch.
    const Case refused[] = {
        {"", "쓸 수 없는 이름"},           {"   ", "쓸 수 없는 이름"},
        {"..", "쓸 수 없는 이름"},         {"a/b", "이름에 경로 구분 문자(/ \\)가 있음"},
        {"견적:2024", "이름에 쓸 수 없는 문자(: * ? \" < > |)가 있음"},
        {"CON", "Windows 예약 이름(CON, NUL, COM1 등)"},
        {"끝.", "이름이 마침표나 공백으로 끝남"},
        {"메모.txt", "같은 이름이 이미 존재"},  // a file of that name: neither replaced nor used
        {"2024 03월", "같은 이름이 이미 존재"},
    };
    for (const Case& c : refused) {
        const NewFolderResult r = make_new_folder(parent, QString::fromUtf8(c.name));
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error, QString::fromUtf8(c.reason)) << c.name;
    }
    // The two entries are 메모.txt and the folder made first, so no refused name left anything
    // behind.
    EXPECT_EQ(QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
    // A missing parent is reported and not created on the way.
    EXPECT_EQ(make_new_folder(dir.path("없는 곳"), "새 폴더").error, "대상 폴더를 찾을 수 없음");
}

}  // namespace
