/*
 * Checks how a folder is listed for renaming: a real temporary folder is filled, listed, and the
 * surviving names are compared in order. A folder that cannot be read gives no list, and the
 * reason arrives through the error argument.
 */
#include <gtest/gtest.h>

#include "platform/folder_entry.h"
#include "support/test_support.h"

using namespace kelvora;
using testing_support::TempDir;

TEST(RenameListing, SortsByCodePointAndDropsExcludedDotAndOwnExecutable) {
    TempDir dir;
    // "B" before "a": code-point order, not a case-blind one (and names that a
    // case-insensitive folder, as on Windows, can hold side by side).
    for (const char* name : {"a.txt", "B.txt", "가.pdf", ".hidden", "codes", "auto_rename_TAV_v3.exe", "kelvora",
                             "📄doc.txt", "Ａ.txt"})
        dir.write(QString::fromUtf8(name), "x");
    dir.mkdir("folder");
    dir.mkdir(".git");
    QString error;
    const auto entries = list_rename_entries(dir.path(), "kelvora", &error);
    ASSERT_TRUE(entries.has_value()) << error.toStdString();
    QStringList names;
    for (const auto& e : *entries) names << e.name;
    // Code points rise from B (U+0042) to Ａ (U+FF21) and 📄 (U+1F4C4). Comparing UTF-16 units would
    // put 📄 before Ａ, since its first unit is U+D83D.
    EXPECT_EQ(names, QStringList({"B.txt", "a.txt", "folder", "가.pdf", "Ａ.txt",
                                  "📄doc.txt"}));
    EXPECT_TRUE(entries->at(2).is_dir);
    EXPECT_FALSE(entries->at(0).is_dir);
    EXPECT_EQ(entries->at(3).path, dir.path("가.pdf"));
}

TEST(RenameListing, FailureGivesTheSystemReason) {
    TempDir dir;
    QString error;
    EXPECT_FALSE(list_rename_entries(dir.path("missing"), "", &error).has_value());
    EXPECT_TRUE(error.contains("missing")) << error.toStdString();
    EXPECT_FALSE(error.isEmpty());
}
