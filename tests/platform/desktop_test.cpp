#include <gtest/gtest.h>

#include <QDir>

#include "platform/desktop.h"
#include "support/test_support.h"

using namespace kelvora;

TEST(Desktop, DesktopFallsBackToHomeDesktop) {
    testing_support::ScopedHome home;
    EXPECT_EQ(detect_desktop(), QDir(home.path()).filePath("Desktop"));
}

TEST(Desktop, ExpandEnvRefs) {
    qputenv("KV_TEST_VAR", "C:/Users/kim");
    EXPECT_EQ(expand_env_refs("%KV_TEST_VAR%\\Desktop"), "C:/Users/kim\\Desktop");
    EXPECT_EQ(expand_env_refs("%KV_NOT_SET_VAR%\\x"), "%KV_NOT_SET_VAR%\\x");
    EXPECT_EQ(expand_env_refs("plain"), "plain");
}

// What detect_desktop does with the registry value on Windows.
TEST(Desktop, DesktopFromShellValue) {
    testing_support::ScopedHome home;  // HOME and USERPROFILE point into it
    const QString homeDesktop = QDir(home.path()).filePath("Desktop");
    const QString cloud = home.dir().mkdir("OneDrive/바탕 화면");
    home.dir().write("file.txt");
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(home.path());  // a relative value would find the folder from here
    const struct {
        QString value;
        QString expected;
    } rows[] = {
        {"%USERPROFILE%\\OneDrive\\바탕 화면", cloud},  // redirected into a cloud folder
        {"%USERPROFILE%\\OneDrive\\.\\바탕 화면\\", cloud},
        {"%USERPROFILE%\\Missing", homeDesktop},
        {"%USERPROFILE%\\file.txt", homeDesktop},
        {"%KV_UNSET_VAR%\\Desktop", homeDesktop},
        {"OneDrive\\바탕 화면", homeDesktop},  // not a full path
        {"", homeDesktop},
    };
    for (const auto& row : rows) EXPECT_EQ(desktop_from_shell_value(row.value), row.expected) << row.value.toStdString();
    QDir::setCurrent(oldCwd);
}

TEST(Desktop, OpenInExplorerIgnoresFilesAndMissingPaths) {
    testing_support::TempDir dir;
    // Neither call may start anything or throw.
    open_in_explorer(dir.write("a.txt", "x"));
    open_in_explorer(dir.path("gone"));
    open_in_explorer(QString());
    QString error;
    EXPECT_FALSE(open_folder(dir.path("gone"), &error));
    EXPECT_TRUE(error.contains("gone")) << error.toStdString();
    EXPECT_FALSE(open_folder(dir.path("a.txt"), &error));
    EXPECT_FALSE(error.isEmpty());
}
