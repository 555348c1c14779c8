// The start-up dialog for batches a crash cut short, over the home window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "app/ui/recovery_dialog.h"
#include "fileops/entry_identity.h"
#include "fileops/journal.h"
#include "fileops/safe_rename.h"
#include "i18n/ui/text_hooks.h"
#include "support/test_support.h"

using namespace kelvora;

namespace {

// Sets up an interrupted batch on real files in a temporary folder, with the journal held in
// memory. Message boxes are recorded and answered with Yes, so the undo runs without a user.
class RecoveryDialogTest : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    QList<BoxRequest> boxes;
    std::unique_ptr<Journal> journal = Journal::in_memory();
    QWidget home;

    void SetUp() override {
        set_message_box_handler([this](const BoxRequest& r) {
            boxes << r;
            return QMessageBox::Yes;
        });
        home.show();
        // A batch of three renames cut short after the first: a.txt renamed and marked,
        // b.txt renamed but not marked, c.txt untouched.
        QList<PlannedStep> steps;
        for (const QString name : {"a", "b", "c"}) {
            const QString path = dir.write(name + QStringLiteral(".txt"), name.toUtf8());
            // The identity is taken while the file still has its old name, so that it can be
            // recognised after the rename.
            steps.append({path, dir.path(name + QStringLiteral("_new.txt")), entry_identity(path)});
        }
        QList<qint64> ids;
        // The whole batch is entered before any file moves, as a record of what was intended; the
        // ids returned are needed to mark single steps as done.
        journal->plan(StepKind::Rename, dir.path(), steps, &ids);
        ASSERT_TRUE(rename_no_replace(steps[0].old_path, steps[0].new_path).ok());
        journal->mark_done(ids[0], steps[0].new_path);
        // Leaves the hardest case: the file has moved but its step is not marked done, so the
        // journal alone can't tell what happened.
        ASSERT_TRUE(rename_no_replace(steps[1].old_path, steps[1].new_path).ok());
    }
    // The handler captures this fixture and must not outlive it.
    void TearDown() override { set_message_box_handler({}); }
    QStringList disk() const { return QDir(dir.path()).entryList(QDir::Files); }
};

}  // namespace

TEST_F(RecoveryDialogTest, ShowsWhatHappenedAndUndoesIt) {
    // A QPointer, because the dialog deletes itself after closing and a plain pointer would
    // dangle.
    QPointer<RecoveryDialog> dialog = offer_recovery(&home, *journal);
    ASSERT_TRUE(dialog);
    QPointer<QWidget> window = dialog->window();
    EXPECT_EQ(window->parentWidget(), &home) << "owned by the home window";
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(dialog->table()->topLevelItemCount(), 3);
    QStringList states;
    for (int i = 0; i < 3; ++i) states << dialog->table()->topLevelItem(i)->text(2);
    // b.txt counts as processed though it was never marked, so the state has to be worked out from
    // the files on disk.
    EXPECT_EQ(states, (QStringList{"처리됨", "처리됨", "처리 안 됨"}));
    EXPECT_EQ(dialog->summary_label()->text(), "처리됨 2개 · 처리 안 됨 1개 · 찾을 수 없음 0개");
    EXPECT_EQ(dialog->happened().size(), 2);

    dialog->undo_button()->click();
    // Both renamed files go back, including the unmarked b.txt; c.txt was never moved and is not
    // counted.
    EXPECT_EQ(boxes.last().text, "되돌리기 완료: 2개 · 오류 0개");
    EXPECT_EQ(disk(), (QStringList{"a.txt", "b.txt", "c.txt"}));
    // No event loop runs here, so the deletion requested on closing is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window) << "closed after undoing";
    // A batch already answered must not be offered again.
    EXPECT_EQ(offer_recovery(&home, *journal), nullptr) << "asked once";
}

TEST_F(RecoveryDialogTest, EscapeLeavesThingsAsTheyAre) {
    QPointer<RecoveryDialog> dialog = offer_recovery(&home, *journal);
    ASSERT_TRUE(dialog);
    QPointer<QWidget> window = dialog->window();
    QTest::keyClick(window, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    EXPECT_TRUE(boxes.isEmpty());
    // The files stay as the interruption left them: two renamed, one not.
    EXPECT_EQ(disk(), (QStringList{"a_new.txt", "b_new.txt", "c.txt"}));
    EXPECT_EQ(offer_recovery(&home, *journal), nullptr);
    // What happened stays in the history, to be undone later.
    ASSERT_EQ(journal->batches(StepKind::Rename).size(), 1);
    // Two steps can still be undone, so b.txt has been settled as done even though the user
    // changed nothing.
    EXPECT_EQ(journal->batches(StepKind::Rename)[0].active, 2);
}

TEST_F(RecoveryDialogTest, JournalProblemsAreToldOnce) {
    // With both texts empty there is nothing to tell, and no box may appear.
    tell_journal_problem(&home, {}, {});
    EXPECT_TRUE(boxes.isEmpty());
    // A path to the set-aside journal produces one box, which ends with that path in the system's
    // own notation.
    tell_journal_problem(&home, "/home/u/.auto_organize/history_journal.damaged-2026-12-15.sqlite", {});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith("처리 내역 파일이 손상되어 새로 시작합니다.")) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.endsWith(QDir::toNativeSeparators("/home/u/.auto_organize/history_journal.damaged-2026-12-15.sqlite")));
}
