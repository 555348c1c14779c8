// The batch window over the program's journal: renames outlive the window, earlier days'
// batches are in the history, and items changed since are left alone.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include "fileops/entry_identity.h"
#include "fileops/journal.h"
#include "fileops/safe_rename.h"
#include "i18n/ui/text_hooks.h"
#include "platform/folder_entry.h"
#include "rename/ui/batch_rename_dialog.h"
#include "rename/ui/rename_history_window.h"
#include "support/test_support.h"

using namespace kelvora;

namespace {

const NameConfig OSJ{"오세진", "OSJ", "osj", ""};

// Gives each test a folder, a journal on disk and a batch window over both. The fixture owns the
// journal and the dialog gets a plain pointer to it, so a window has to be gone before its journal
// is replaced or destroyed.
class RenameJournalTest : public ::testing::Test {
protected:
    testing_support::ScopedHome home;
    testing_support::TempDir dir;
    QList<BoxRequest> boxes;
    // Becomes null when the window deletes itself, which is how a test sees that it closed and why
    // a later delete of it does no harm.
    QPointer<QWidget> window;
    QPointer<BatchRenameDialog> dialog;
    std::unique_ptr<Journal> journal;

    void SetUp() override {
        // Answers Yes to each question, so an undo goes ahead without a user, and keeps the
        // request so that its wording can be checked afterwards.
        set_message_box_handler([this](const BoxRequest& r) {
            boxes << r;
            return QMessageBox::Yes;
        });
        reopen_journal();
    }
    void TearDown() override {
        // Runs before the fixture's members are destroyed, so the dialog goes while its journal
        // still exists.
        delete window.data();
        // The handler captured this fixture and must not outlive it.
        set_message_box_handler({});
    }
    QString last_box() const { return boxes.isEmpty() ? QString() : boxes.last().title + " / " + boxes.last().text; }
    void reopen_journal() {
        // The old journal is dropped first, so the file is opened anew and what the next window
        // knows can come only from disk.
        journal.reset();
        journal = std::move(Journal::open(home.path("journal.sqlite")).journal);
        ASSERT_TRUE(journal->in_file());
    }
    // Replaces any window still open. The worker path leads nowhere, so these tests run without
    // content analysis.
    void open(const QString& folder) {
        delete window.data();
        window = new QWidget(nullptr, Qt::Window);
        dialog = new BatchRenameDialog(window, folder, list_rename_entries(folder, {}).value_or(FolderEntries{}), OSJ,
                                       QStringLiteral("/nonexistent-worker"), journal.get());
    }
    void close_with_escape() {
        QTest::keyClick(window, Qt::Key_Escape);
        QCoreApplication::processEvents();
        // processEvents does not carry out deferred deletions when no event loop is running, so
        // they are sent by hand; otherwise the window would still exist at the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(window) << "Esc closes the batch window";
    }
    // QDir sorts by name, ignoring case, unless told otherwise, so the results can be compared
    // with lists in a fixed order.
    QStringList disk(const QString& folder) const { return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); }
    static void select(QTreeView* view, const QModelIndex& index) {
        view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
};

}  // namespace

TEST_F(RenameJournalTest, BatchUndoneAfterTheWindowIsClosedAndTheJournalReopened) {
    const QString folder = dir.mkdir("work");
    dir.write("work/a.txt", "A");
    dir.write("work/b.txt", "B");
    open(folder);
    dialog->select_all();
    dialog->_apply_selected();
    const QStringList renamed = disk(folder);
    // Checks just that the old name is gone, since the new one depends on the default options.
    ASSERT_FALSE(renamed.contains("a.txt"));
    close_with_escape();

    reopen_journal();
    open(folder);
    EXPECT_TRUE(dialog->undo_button()->isEnabled()) << "from the journal";
    EXPECT_TRUE(dialog->history_button()->isEnabled());
    // Asserted, not expected, because the next line reads the first record.
    ASSERT_EQ(dialog->history().records().size(), 2);
    EXPECT_EQ(dialog->history().records()[0].before, "a.txt");

    dialog->_undo_last();
    // The undo raises two boxes, the question and then the result, so the question is the last but
    // one.
    EXPECT_EQ(boxes.at(boxes.size() - 2).text, "가장 최근 일괄 변경(2개)을 원래 이름으로 되돌리시겠습니까?");
    EXPECT_EQ(last_box(), "되돌리기 결과 / 되돌리기 완료: 2개 복구 · 오류 0개");
    EXPECT_EQ(disk(folder), (QStringList{"a.txt", "b.txt"}));
    // The content shows that each file got its own name back: a swap of the two would leave the
    // same listing.
    EXPECT_EQ(testing_support::readFile(dir.path("work/a.txt")), "A");
    EXPECT_FALSE(dialog->undo_button()->isEnabled());
    EXPECT_TRUE(dialog->history_button()->isEnabled()) << "the history stays";

    // Another folder's window finds nothing to undo there, but the history.
    const QString other = dir.mkdir("other");
    dir.write("other/c.txt");
    open(other);
    EXPECT_FALSE(dialog->undo_button()->isEnabled());
    EXPECT_TRUE(dialog->history_button()->isEnabled());
    EXPECT_TRUE(dialog->history().empty());
}

TEST_F(RenameJournalTest, HistoryWindowShowsEarlierDaysNewestFirstSearchesAndUndoesAnyItem) {
    // Yesterday, in another folder: 보고서.hwp -> 보고서_v2.hwp and 회의록.hwp -> 회의록_OSJ.hwp.
    const QString earlier = dir.mkdir("earlier");
    QList<PlannedStep> steps;
    for (const auto& [from, to] : QList<QPair<QString, QString>>{{"보고서.hwp", "보고서_v2.hwp"}, {"회의록.hwp", "회의록_OSJ.hwp"}}) {
        const QString path = dir.write("earlier/" + from);
        // The identity is taken while the file still has its old name, before the rename below.
        steps.append({path, QDir(earlier).filePath(to), entry_identity(path)});
    }
    QList<qint64> ids;
    // The batch is written by hand because the window would date it today. The order is plan,
    // rename, mark each step done, close; plan fills in one id per step, matched by position.
    const qint64 batch = journal->plan(StepKind::Rename, earlier, steps, &ids, false, QDateTime::currentDateTime().addDays(-1));
    for (int i = 0; i < steps.size(); ++i) {
        ASSERT_TRUE(rename_no_replace(steps[i].old_path, steps[i].new_path).ok());
        journal->mark_done(ids[i], steps[i].new_path);
    }
    journal->close(batch);

    const QString folder = dir.mkdir("work");
    dir.write("work/a.txt");
    open(folder);
    EXPECT_FALSE(dialog->undo_button()->isEnabled()) << "nothing of this folder";
    dialog->select_all();
    dialog->_apply_selected();

    QPointer<RenameHistoryWindow> history = dialog->_show_history();
    ASSERT_TRUE(history);
    JournalHistoryModel* rows = history->model();
    // The top level holds days, with their batches beneath. A batch of one item is shown as that
    // item, with no level between.
    ASSERT_EQ(rows->rowCount(), 2) << "two days";
    EXPECT_EQ(rows->index(0, 0).data().toString(), QDate::currentDate().toString(Qt::ISODate)) << "newest first";
    EXPECT_EQ(rows->index(1, 0).data().toString(), QDate::currentDate().addDays(-1).toString(Qt::ISODate));
    const QModelIndex today_a = rows->index(0, 0, rows->index(0, 0));
    EXPECT_EQ(today_a.data().toString(), "a.txt") << "a batch of one shows as its item";
    const QModelIndex yesterday = rows->index(0, 0, rows->index(1, 0));
    ASSERT_EQ(rows->rowCount(yesterday), 2);
    EXPECT_EQ(rows->index(1, 1, yesterday).data().toString(), "회의록_OSJ.hwp");
    // One item from today's batch and two from yesterday's make three.
    EXPECT_EQ(history->info_label()->text(), "전체 3개 · 되돌리기 가능 3개");

    history->search_box()->setText("회의");
    // The box handler would agree to an undo, so an unchanged count of boxes shows that Enter
    // never asked for one.
    const qsizetype shown = boxes.size();
    QTest::keyClick(history->search_box(), Qt::Key_Return);
    EXPECT_EQ(boxes.size(), shown) << "Enter in the search box searches, it does not undo";
    // Today's a.txt does not match, so its day disappears and yesterday is left with one item.
    ASSERT_EQ(rows->rowCount(), 1);
    const QModelIndex found = rows->index(0, 0, rows->index(0, 0));
    EXPECT_EQ(found.data().toString(), "회의록.hwp");
    EXPECT_EQ(history->info_label()->text(), "전체 1개 · 되돌리기 가능 1개");

    // An item of an earlier day, in another folder, undone from here.
    select(history->table(), found);
    history->undo_button()->click();
    EXPECT_EQ(last_box(), "되돌리기 결과 / 되돌리기 완료: 1개 · 오류 0개");
    // Undoing one item leaves the other half of its batch renamed.
    EXPECT_EQ(disk(earlier), (QStringList{"보고서_v2.hwp", "회의록.hwp"}));
    // The index is fetched again because the rows may have been rebuilt by the undo. Column 2
    // holds the state.
    EXPECT_EQ(rows->index(0, 2, rows->index(0, 0)).data().toString(), "되돌림");

    // A whole batch, with an item changed since: reported and left alone.
    history->search_box()->clear();
    history->_fill();
    // The folder holds a single file at this point, so the first entry is the renamed a.txt.
    const QString renamed_a = disk(folder).value(0);
    ASSERT_TRUE(QFile::rename(QDir(folder).filePath(renamed_a), QDir(folder).filePath("elsewhere.txt")));
    // The copy has the same name and content as the renamed file but is another file on disk. A
    // check by name alone would accept it, so this exercises the recorded identity.
    ASSERT_TRUE(QFile::copy(QDir(folder).filePath("elsewhere.txt"), QDir(folder).filePath(renamed_a)));
    select(history->table(), rows->index(0, 0, rows->index(0, 0)));
    history->undo_button()->click();
    EXPECT_EQ(last_box(), QStringLiteral("되돌리기 결과 / 되돌리기 완료: 0개 · 오류 1개\n\n· %1: 그 뒤에 바뀐 항목이라 그대로 둠").arg(renamed_a));
    // Both files are still there: the undo touched neither the copy nor the original that was
    // moved away.
    EXPECT_EQ(disk(folder), (QStringList{renamed_a, "elsewhere.txt"}));
}
