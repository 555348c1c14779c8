/*
 * Checks the desktop lookup, the expansion of %NAME% references and the opening of folders,
 * working in a temporary home and folder.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "app/look.h"
#include "support/test_support.h"

using namespace kelvora;

// The test creates no Desktop folder, so the path is expected even though nothing stands there.
TEST(Look, DesktopFallsBackToHomeDesktop) {
    testing_support::ScopedHome home;
    EXPECT_EQ(detect_desktop(), QDir(home.path()).filePath("Desktop"));
}

TEST(Look, ExpandEnvRefs) {
    qputenv("KV_TEST_VAR", "C:/Users/kim");
    EXPECT_EQ(expand_env_refs("%KV_TEST_VAR%\\Desktop"), "C:/Users/kim\\Desktop");
    // An unset name stays as written, percent signs included, rather than becoming empty.
    EXPECT_EQ(expand_env_refs("%KV_NOT_SET_VAR%\\x"), "%KV_NOT_SET_VAR%\\x");
    EXPECT_EQ(expand_env_refs("plain"), "plain");
}

TEST(Look, OpenInExplorerIgnoresFilesAndMissingPaths) {
    testing_support::TempDir dir;
    // Neither call may start anything or throw.
    open_in_explorer(dir.write("a.txt", "x"));
    open_in_explorer(dir.path("gone"));
    open_in_explorer(QString());
    QString error;
    EXPECT_FALSE(open_folder(dir.path("gone"), &error));
    EXPECT_TRUE(error.contains("gone")) << error.toStdString();
    // An existing file is refused just like a missing folder, and the error text is filled in.
    EXPECT_FALSE(open_folder(dir.path("a.txt"), &error));
    EXPECT_FALSE(error.isEmpty());
}

#include "app/library_versions.h"

TEST(Libraries, AllDocumentLibrariesLinkAndAnswer) {
    const QString v = library_versions();
    EXPECT_TRUE(v.startsWith("MuPDF 1.")) << v.toStdString();
    EXPECT_TRUE(v.contains("Poppler ")) << v.toStdString();
    EXPECT_FALSE(v.contains("?")) << v.toStdString();
}
