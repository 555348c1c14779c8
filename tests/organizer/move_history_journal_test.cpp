// The organizer's move history with the journal attached.
#include <gtest/gtest.h>

#include <QFile>

#include "fileops/journal.h"
#include "organizer/move_history.h"
#include "support/test_support.h"

using namespace kelvora;
using testing_support::readFile;

TEST(MoveHistoryJournal, MovesBackThroughTheJournalAndLeavesChangedItemsAlone) {
    testing_support::TempDir dir;
    const QString desk = dir.mkdir("desk"), dest = dir.mkdir("dest");
    dir.write("desk/보고서.hwp", "mine");
    dir.write("desk/표.xlsx", "table");
    dir.write("dest/보고서.hwp", "theirs");
    auto journal = Journal::in_memory();
    MoveHistory history;
    history.attach_journal(journal.get());
    ASSERT_TRUE(history.move(desk + "/보고서.hwp", desk, dest).arrived());
    ASSERT_TRUE(history.move(desk + "/표.xlsx", desk, dest).arrived());
    // Each call to move opens its own batch, so two moves give two batches. The record keeps a
    // step number that is not 0, which ties it to the journal.
    ASSERT_EQ(journal->batches(StepKind::Move).size(), 2);
    EXPECT_NE(history.records()[0].step, 0);

    // 표.xlsx is replaced by another file of the same name after the move.
    ASSERT_TRUE(QFile::rename(dest + "/표.xlsx", dest + "/표_old.xlsx"));
    dir.write("dest/표.xlsx", "someone else's");

    // The numbers are positions in records(), in the order of the moves. 보고서.hwp found its name
    // taken in dest and arrived under another one, yet goes back. 표.xlsx is refused because the
    // file now at its recorded path is not the one that was moved.
    const RevertTally tally = history._revert_hist({0, 1});
    EXPECT_EQ(tally.done, 1);
    EXPECT_EQ(tally.error_lines, QStringList{"· 표.xlsx: 그 뒤에 바뀐 항목이라 그대로 둠"});
    EXPECT_EQ(readFile(desk + "/보고서.hwp"), "mine") << "under the name it had before the move";
    EXPECT_EQ(readFile(dest + "/보고서.hwp"), "theirs");
    EXPECT_EQ(readFile(dest + "/표.xlsx"), "someone else's");
    EXPECT_TRUE(history.records()[0].undone);
    // A refused record is not marked undone, so it still counts as active.
    EXPECT_FALSE(history.records()[1].undone);
    EXPECT_EQ(history.active_count(), 1);
    EXPECT_EQ(journal->batches(StepKind::Move)[1].active, 0) << "the journal knows, too";
}
