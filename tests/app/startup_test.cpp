#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "app/startup.h"
#include "look/look.h"
#include "support/test_support.h"

using namespace kelvora;
using testing_support::ScopedHome;
using testing_support::TempDir;

TEST(ScanRoots, DesktopFirstThenExistingSiblingsInOrder) {
    TempDir dir;
    const QString desktop = dir.mkdir("user/Desktop");
    for (const char* sub : {"문서", "Downloads", "Documents"}) dir.mkdir(QString("user/") + QString::fromUtf8(sub));
    dir.write("user/OneDrive", "a file, not a folder");
    const ScanRoots r = scan_roots_for(desktop);
    EXPECT_EQ(r.desktop, desktop);
    EXPECT_EQ(r.roots, QStringList({desktop, dir.path("user/Documents"), dir.path("user/Downloads"),
                                    dir.path("user/문서")}));
}

TEST(ScanRoots, RedirectedDesktopUsesItsOwnParent) {
    TempDir dir;
    const QString desktop = dir.mkdir("cloud/Desktop");
    dir.mkdir("cloud/Documents");
    dir.mkdir("home/Documents");
    EXPECT_EQ(scan_roots_for(desktop).roots, QStringList({desktop, dir.path("cloud/Documents")}));
}

TEST(StartFolder, FallsBackToHomeDesktopThenHome) {
    ScopedHome home;
    const QString program = home.dir().mkdir("prog");
    const QString work = home.dir().mkdir("work");
    EXPECT_EQ(rename_start_folder(work, program), work);
    EXPECT_EQ(rename_start_folder(home.path("gone"), program), home.path());
    EXPECT_EQ(rename_start_folder(program, program), home.path());
    EXPECT_EQ(rename_start_folder("", program), home.path());
    const QString desktop = home.dir().mkdir("Desktop");
    EXPECT_EQ(rename_start_folder(program + "/", program), desktop);
    EXPECT_EQ(rename_start_folder(home.path("gone"), program), desktop);

    EXPECT_EQ(organizer_source_folder(work, desktop, program), work);
    EXPECT_EQ(organizer_source_folder(program, desktop, program), desktop);
    EXPECT_EQ(organizer_source_folder(home.path("gone"), desktop, program), desktop);
    EXPECT_EQ(organizer_source_folder("", desktop, program), desktop);
}

TEST(LearningStatus, CountsWithThousandsSeparators) {
    EXPECT_EQ(learning_status_text(false, 5, 5), "내 PC 폴더 학습 중…");
    EXPECT_EQ(learning_status_text(true, 1234, 1234567), "폴더 1,234개 · 파일 배치 1,234,567건 학습됨");
    EXPECT_EQ(learning_status_text(true, 0, 999), "폴더 0개 · 파일 배치 999건 학습됨");
    EXPECT_EQ(with_thousands(1000), "1,000");
    EXPECT_EQ(with_thousands(100000), "100,000");
}

TEST(TestSupport, FolderModificationTimeIsSet) {
    TempDir dir;
    const QDateTime when(QDate(2026, 2, 5), QTime(9, 30));
    EXPECT_EQ(QFileInfo(dir.mkdir("d", when)).lastModified(), when);
    EXPECT_EQ(QFileInfo(dir.write("f.txt", "x", when)).lastModified(), when);
}
