/*
 * Renames real files in a temp folder, records them as batches and undoes chosen records, checking
 * the tally, the file contents and the undone marks. Records are addressed by their position, from
 * 0, while batches are numbered from 1. An undo that fails leaves its record open, so a later call
 * can try it again.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "rename/rename_history.h"
#include "support/test_support.h"

using namespace kelvora;
using testing_support::readFile;

namespace {

class RenameHistoryTest : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    RenameHistory history;

    // Renames on disk and records the batch, as an apply run does.
    void apply(const QList<QPair<QString, QString>>& renames) {
        QList<RenameOutcome> done;
        for (const auto& [from, to] : renames) {
            // ASSERT leaves only this helper: after a failed rename the batch stays unrecorded and
            // the calling test goes on.
            ASSERT_TRUE(QFile::rename(dir.path(from), dir.path(to)));
            done.append({from, to, STATUS_APPLIED});
        }
        history.add_batch(done);
    }
};

}  // namespace

TEST_F(RenameHistoryTest, BatchesAreNumberedOnlyWhenSomethingWasRenamed) {
    dir.write("a.txt", "a");
    dir.write("b.txt", "b");
    history.add_batch({});
    EXPECT_EQ(history.batch_seq(), 0);
    EXPECT_TRUE(history.empty());

    apply({{"a.txt", "a_1.txt"}});
    history.add_batch({});
    apply({{"b.txt", "b_1.txt"}});
    EXPECT_EQ(history.batch_seq(), 2);
    ASSERT_EQ(history.records().size(), 2);
    EXPECT_EQ(history.records()[0].batch, 1);
    EXPECT_EQ(history.records()[1].batch, 2);
    // The result holds record positions, not the batch number: position 1 is the one record of
    // batch 2.
    EXPECT_EQ(history.latest_batch(), QList<int>{1});
    EXPECT_EQ(history.undoable_count(), 2);
}

TEST_F(RenameHistoryTest, UndoesInApplyingOrderAndRetriesFailedRecords) {
    dir.write("a.pdf", "A");
    dir.write("b.pdf", "B");
    // One batch: a -> c, then b takes a's old name.
    apply({{"a.pdf", "c.pdf"}, {"b.pdf", "a.pdf"}});

    // Record 0 goes first and fails, because a.pdf now holds B; record 1 then moves a.pdf back to
    // b.pdf. That frees the name, so the second call below can bring c.pdf back to a.pdf.
    RevertTally first = history._revert_entries(dir.path(), history.latest_batch());
    EXPECT_EQ(first.done, 1);
    EXPECT_EQ(first.errors, 1);
    EXPECT_EQ(first.error_lines, QStringList{"· a.pdf: 같은 이름이 이미 존재"});
    EXPECT_EQ(readFile(dir.path("b.pdf")), "B");
    EXPECT_EQ(readFile(dir.path("c.pdf")), "A");
    EXPECT_FALSE(history.records()[0].undone);
    EXPECT_TRUE(history.records()[1].undone);

    // The failed record keeps its batch the latest one.
    EXPECT_EQ(history.latest_batch(), QList<int>{0});
    RevertTally second = history._revert_entries(dir.path(), history.latest_batch());
    EXPECT_EQ(second.done, 1);
    EXPECT_EQ(second.errors, 0);
    EXPECT_EQ(readFile(dir.path("a.pdf")), "A");
    EXPECT_TRUE(history.latest_batch().isEmpty());
    EXPECT_EQ(history.undoable_count(), 0);
}

TEST_F(RenameHistoryTest, MissingAndTakenNamesAreErrorsThatLeaveRecordsUndoable) {
    dir.write("gone.txt");
    dir.write("kept.txt", "mine");
    apply({{"gone.txt", "gone_1.txt"}, {"kept.txt", "kept_1.txt"}});
    QFile::remove(dir.path("gone_1.txt"));
    dir.write("kept.txt", "someone else's");

    // Record 0 has lost its renamed file, record 1 finds its old name taken: one failure of either
    // kind.
    const RevertTally tally = history._revert_entries(dir.path(), {0, 1});
    EXPECT_EQ(tally.done, 0);
    EXPECT_EQ(tally.errors, 2);
    EXPECT_EQ(tally.error_lines,
              (QStringList{"· gone_1.txt: 파일을 찾을 수 없음", "· kept.txt: 같은 이름이 이미 존재"}));
    EXPECT_EQ(readFile(dir.path("kept.txt")), "someone else's");
    EXPECT_EQ(readFile(dir.path("kept_1.txt")), "mine");
    EXPECT_EQ(history.undoable_count(), 2);
    EXPECT_EQ(undo_last_summary(tally),
              "되돌리기 완료: 0개 복구 · 오류 2개\n\n· gone_1.txt: 파일을 찾을 수 없음\n· kept.txt: 같은 이름이 이미 존재");
    EXPECT_EQ(undo_selected_summary(RevertTally{3, 0, {}}), "되돌리기 완료: 3개 · 오류 0개");

    // Undone records are skipped when given again.
    QFile::remove(dir.path("kept.txt"));
    EXPECT_EQ(history._revert_entries(dir.path(), {1}).done, 1);
    const RevertTally again = history._revert_entries(dir.path(), {1});
    EXPECT_EQ(again.done + again.errors, 0);
    // Position 1 is undone and 7 lies past the two records, so 0 is left, even though its file is
    // gone.
    EXPECT_EQ(history.not_undone({0, 1, 7}), QList<int>{0});
}
