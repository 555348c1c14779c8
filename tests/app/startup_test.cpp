/*
 * Checks the start-up decisions: which folders are scanned, where the tools start and how the
 * learning status reads. The folders are real ones built under a temporary directory or home, so
 * the results depend on what exists on disk at the moment of each call.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "app/startup.h"
#include "platform/desktop.h"
#include "look/look.h"
#include "support/test_support.h"

using namespace kelvora;
using testing_support::ScopedHome;
using testing_support::TempDir;

// The folders are created in a different order from the expected one, so the result can't simply
// follow creation. OneDrive exists as a file and must stay out.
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

// Both places have a Documents folder; the one beside the desktop counts, not the one under home.
TEST(ScanRoots, RedirectedDesktopUsesItsOwnParent) {
    TempDir dir;
    const QString desktop = dir.mkdir("cloud/Desktop");
    dir.mkdir("cloud/Documents");
    dir.mkdir("home/Documents");
    EXPECT_EQ(scan_roots_for(desktop).roots, QStringList({desktop, dir.path("cloud/Documents")}));
}

#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
// The user's Pictures, Videos and Music folders come from the XDG user folders; a folder
// that XDG points at the home itself, or that doesn't exist, is left out.
TEST(ScanRoots, MediaFoldersFollowTheXdgUserFolders) {
    ScopedHome home;
    // A null value means the variable was unset, which differs from empty; the end of the test
    // restores whichever it was.
    const QByteArray old_config = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", home.path(".config").toLocal8Bit());
    home.dir().write(".config/user-dirs.dirs",
                     "XDG_PICTURES_DIR=\"$HOME/사진\"\nXDG_VIDEOS_DIR=\"$HOME/\"\nXDG_MUSIC_DIR=\"$HOME/없는폴더\"\n");
    const QString pictures = home.dir().mkdir("사진");
    // This folder exists, so falling back to the usual name for videos would show up in the
    // result.
    home.dir().mkdir("Videos");
    EXPECT_EQ(media_folders(), QStringList({pictures}));

    const QString desktop = home.dir().mkdir("Desktop");
    const QString documents = home.dir().mkdir("Documents");
    // Documents is given with a trailing slash and pictures twice, yet each is expected once.
    // Documents comes first although the list passed in starts with pictures.
    EXPECT_EQ(scan_roots_for(desktop, {pictures, documents + "/", pictures}).roots,
              QStringList({desktop, documents, pictures}));
    if (old_config.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", old_config);
}
#endif

// Desktop does not exist for the first calls, so unusable folders lead to home; once it is
// created, the same kind of input leads there instead. The program's own folder counts as
// unusable.
TEST(StartFolder, FallsBackToHomeDesktopThenHome) {
    ScopedHome home;
    const QString program = home.dir().mkdir("prog");
    const QString work = home.dir().mkdir("work");
    EXPECT_EQ(rename_start_folder(work, program), work);
    EXPECT_EQ(rename_start_folder(home.path("gone"), program), home.path());
    EXPECT_EQ(rename_start_folder(program, program), home.path());
    EXPECT_EQ(rename_start_folder("", program), home.path());
    const QString desktop = home.dir().mkdir("Desktop");
    // The trailing slash must not hide that this is the program's folder.
    EXPECT_EQ(rename_start_folder(program + "/", program), desktop);
    EXPECT_EQ(rename_start_folder(home.path("gone"), program), desktop);

    // The organizer takes its fallback as an argument, and the same three cases reach it: program
    // folder, missing folder and empty text.
    EXPECT_EQ(organizer_source_folder(work, desktop, program), work);
    EXPECT_EQ(organizer_source_folder(program, desktop, program), desktop);
    EXPECT_EQ(organizer_source_folder(home.path("gone"), desktop, program), desktop);
    EXPECT_EQ(organizer_source_folder("", desktop, program), desktop);
}

TEST(LearningStatus, CountsWithThousandsSeparators) {
    // While learning is unfinished the counts are left out of the text.
    EXPECT_EQ(learning_status_text(false, 5, 5), "내 PC 폴더 학습 중…");
    EXPECT_EQ(learning_status_text(true, 1234, 1234567), "폴더 1,234개 · 파일 배치 1,234,567건 학습됨");
    EXPECT_EQ(learning_status_text(true, 0, 999), "폴더 0개 · 파일 배치 999건 학습됨");
    EXPECT_EQ(with_thousands(1000), "1,000");
    EXPECT_EQ(with_thousands(100000), "100,000");
}

// Checks the test helpers themselves: a time passed to mkdir or write must be the one the file
// system reports.
TEST(TestSupport, FolderModificationTimeIsSet) {
    TempDir dir;
    const QDateTime when(QDate(2026, 2, 5), QTime(9, 30));
    EXPECT_EQ(QFileInfo(dir.mkdir("d", when)).lastModified(), when);
    EXPECT_EQ(QFileInfo(dir.write("f.txt", "x", when)).lastModified(), when);
}
