#include <gtest/gtest.h>

#include "rename/batch_plan.h"
#include "support/test_support.h"

using namespace kelvora;
using testing_support::readFile;

namespace {

class RenameOneTest : public ::testing::Test {
protected:
    testing_support::TempDir dir;
};

}  // namespace

// The checks of rename_one pass, then the target appears before the rename itself.
TEST_F(RenameOneTest, TargetCreatedAfterTheCheckIsNotReplaced) {
    const QString from = dir.write("scan0001.pdf", "scan");
    const QString target = dir.path("견적서.pdf");
    const FolderEntry entry{"scan0001.pdf", from, false};

    const RenameOutcome outcome =
        rename_one(dir.path(), entry, QStringLiteral("견적서.pdf"), [&] { dir.write("견적서.pdf", "someone else's"); });

    EXPECT_EQ(outcome.status, "오류: 같은 이름 존재");
    EXPECT_EQ(outcome.old_name, "scan0001.pdf");
    EXPECT_EQ(outcome.new_name, "견적서.pdf");
    EXPECT_EQ(readFile(target), "someone else's");
    EXPECT_EQ(readFile(from), "scan");
}

TEST_F(RenameOneTest, RenameOneStatuses) {
    const QString file = dir.write("a.txt", "a");
    dir.write("b.txt", "b");
    const FolderEntry a{"a.txt", file, false};

    EXPECT_EQ(rename_one(dir.path(), a, std::nullopt).status, "변경없음");
    EXPECT_EQ(rename_one(dir.path(), a, std::nullopt).new_name, "a.txt");
    EXPECT_EQ(rename_one(dir.path(), a, QStringLiteral("b.txt")).status, "오류: 같은 이름 존재");
    EXPECT_EQ(readFile(dir.path("b.txt")), "b");
    EXPECT_EQ(rename_one(dir.path(), {"gone.txt", dir.path("gone.txt"), false}, QStringLiteral("c.txt")).status,
              "오류: 파일 없음");
    // A name the file system refuses: the system's reason follows "오류: ".
    const RenameOutcome refused = rename_one(dir.path(), a, QStringLiteral("no/such/folder.txt"));
    EXPECT_TRUE(refused.failed());
    EXPECT_TRUE(refused.status.startsWith("오류: ")) << refused.status.toStdString();
    EXPECT_EQ(rename_one(dir.path(), a, QStringLiteral("c.txt")).status, "적용");
    EXPECT_EQ(readFile(dir.path("c.txt")), "a");
}

// Both rules run here; the program uses the one of the system it runs on.
