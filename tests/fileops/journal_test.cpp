/*
 * Runs the journal of renames and moves through its life: steps are planned before the disk
 * changes, marked done or failed after each attempt, and the batch is closed. Tests then usually
 * reopen the journal file, as a restarted program would, and go by what was stored. Undo takes ids
 * of steps that are done, puts the items back under their old names and leaves alone what it
 * cannot put back. Other tests cover damaged or unusable journal files, the bounds applied on
 * opening, and recovery of batches that were never closed. Tests of bounds and of grouped marks
 * use made-up paths and touch only the journal.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "fileops/entry_identity.h"
#include "fileops/journal.h"
#include "fileops/journal_ops.h"
#include "fileops/safe_rename.h"
#include "support/test_support.h"

using namespace kelvora;
using testing_support::readFile;

namespace {

// googletest builds a new fixture for every test, so each starts with its own temporary folder and
// no journal. Within a test, repeated calls to open_journal() reach the same file, which is how a
// restart is imitated.
class JournalTest : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    QString journal_path() const { return dir.path("settings/history_journal.sqlite"); }

    // Opens the journal and expects it to be a sound file. Tests that expect an in-memory journal
    // or one moved aside call Journal::open themselves, because these checks would fail there. The
    // time can be given because opening also drops old batches relative to it.
    std::unique_ptr<Journal> open_journal(const QDateTime& now = QDateTime::currentDateTime()) {
        Journal::Opened opened = Journal::open(journal_path(), now);
        EXPECT_TRUE(opened.journal->in_file()) << opened.problem.toStdString();
        EXPECT_TRUE(opened.moved_aside.isEmpty());
        // The explicit move is needed: a member of a local struct is not moved implicitly on
        // return, and a unique_ptr cannot be copied.
        return std::move(opened.journal);
    }

    // Renames each name of the folder "files" to its pair, journaled as one batch.
    qint64 rename_batch(Journal& journal, const QList<QPair<QString, QString>>& names,
                        const QDateTime& when = QDateTime::currentDateTime()) {
        // The order is that of a real batch: identities are read while the files still have their
        // old names, the plan is stored, and only then is the disk touched. A name that does not
        // exist or whose target is taken is not left out; its rename fails and the step is marked
        // failed.
        const QDir files(dir.path("files"));
        QList<PlannedStep> steps;
        for (const auto& [from, to] : names)
            steps.append({files.filePath(from), files.filePath(to), entry_identity(files.filePath(from))});
        QList<qint64> ids;
        const qint64 batch = journal.plan(StepKind::Rename, files.path(), steps, &ids, false, when);
        for (int i = 0; i < steps.size(); ++i) {
            if (rename_no_replace(steps[i].old_path, steps[i].new_path).ok())
                journal.mark_done(ids[i], steps[i].new_path);
            else
                journal.mark_failed(ids[i]);
        }
        // A batch left open would be listed by unfinished() and taken up by recovery, even with
        // all its steps marked.
        journal.close(batch);
        return batch;
    }

    // Reads the states from the journal at the time of the call, so steps undone in between drop
    // out. After a complete undo it returns an empty list, and passing that to undo_steps does
    // nothing.
    QList<qint64> done_steps(const Journal& journal, qint64 batch) {
        QList<qint64> ids;
        for (const JournalStep& s : journal.steps(batch))
            if (s.state == StepState::Done) ids.append(s.id);
        return ids;
    }
};

}  // namespace

TEST_F(JournalTest, BatchUndoneAfterTheJournalIsReopened) {
    dir.write("files/a.txt", "A");
    dir.write("files/b.txt", "B");
    dir.write("files/taken.txt", "T");
    qint64 batch = 0;
    {
        // This inner block destroys the first journal, so everything checked below was read back
        // from the file.
        auto journal = open_journal();
        batch = rename_batch(*journal, {{"a.txt", "a_OSJ.txt"}, {"b.txt", "b_OSJ.txt"}, {"missing.txt", "x.txt"}});
    }
    auto journal = open_journal();
    const QList<JournalBatch> batches = journal->batches(StepKind::Rename);
    // Fatal, because the next lines index the first batch and would read past an empty list.
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches[0].id, batch);
    EXPECT_EQ(batches[0].shown, 2) << "the failed step is not history";
    EXPECT_EQ(batches[0].active, 2);
    EXPECT_EQ(journal->batches(StepKind::Rename, dir.path("files")).size(), 1);
    EXPECT_TRUE(journal->batches(StepKind::Move).isEmpty());

    const RevertTally tally = undo_steps(*journal, done_steps(*journal, batch));
    EXPECT_EQ(tally.done, 2);
    EXPECT_EQ(tally.errors, 0);
    EXPECT_EQ(readFile(dir.path("files/a.txt")), "A");
    EXPECT_EQ(readFile(dir.path("files/b.txt")), "B");
    // Active counts the steps that are still done: it falls from 2 to 0 here, while the batch
    // itself stays in the history.
    EXPECT_EQ(journal->batch(batch).active, 0);
    EXPECT_TRUE(journal->batches(StepKind::Rename, dir.path("files")).isEmpty()) << "nothing left to undo there";
    EXPECT_EQ(journal->batches(StepKind::Rename).size(), 1) << "still in the history, as undone";
    for (const JournalStep& s : journal->steps(batch))
        EXPECT_NE(s.state, StepState::Done);
    // Undone steps are not undone twice.
    EXPECT_EQ(undo_steps(*journal, done_steps(*journal, batch)).done, 0);
}

// A batch renamed while another program saves under its new names: the journal holds
// what happened to each step, and undo gives back every name it took, replacing nothing.
TEST_F(JournalTest, ABatchRacedForItsNamesIsJournaledAndUndoneWithoutLoss) {
    constexpr int N = 200;
    QList<QPair<QString, QString>> names;
    QStringList targets;
    for (int i = 0; i < N; ++i) {
        dir.write(QStringLiteral("files/회의록_%1.hwp").arg(i), "mine");
        names.append({QStringLiteral("회의록_%1.hwp").arg(i), QStringLiteral("회의록_%1_v2.hwp").arg(i)});
        targets << dir.path("files/" + names.last().second);
    }
    auto journal = open_journal();
    qint64 batch = 0;
    {
        // The competing writer lives only in this block, so it is gone before the files are
        // compared. How many names it wins depends on timing, so no count is expected, only that
        // the journal and the disk agree for each step.
        testing_support::RacingCreator creator(targets);
        batch = rename_batch(*journal, names);
    }
    journal = open_journal();  // as after a restart
    const QList<JournalStep> steps = journal->steps(batch);
    ASSERT_EQ(steps.size(), N);
    // A step marked done means the old name is gone and the new one holds "mine". Otherwise the
    // old file is still there and the new name holds the other program's "theirs".
    for (const JournalStep& step : steps) {
        const bool done = step.state == StepState::Done;
        EXPECT_EQ(QFileInfo::exists(step.old_path), !done) << step.old_path.toStdString();
        EXPECT_EQ(readFile(step.new_path), done ? "mine" : "theirs") << step.new_path.toStdString();
    }

    const QList<qint64> done = done_steps(*journal, batch);
    const RevertTally tally = undo_steps(*journal, done);
    EXPECT_EQ(tally.done, done.size());
    for (const auto& [from, to] : names) EXPECT_EQ(readFile(dir.path("files/" + from)), "mine");
    // After the undo a target is either free again or still holds the other program's file.
    // Finding "mine" there would mean that a renamed file was not brought back.
    for (const QString& target : targets) {
        if (QFileInfo::exists(target)) {
            EXPECT_EQ(readFile(target), "theirs") << target.toStdString();
        }
    }
}

// Three changes made after a rename each block its undo: the new name holds another item, the new
// name is gone, or the old name is taken. The undo must count nothing as done, report one line and
// leave the folder as it found it.
TEST_F(JournalTest, ItemsChangedSinceAreReportedAndLeftAlone) {
    struct Case {
        const char* label;
        std::function<void(testing_support::TempDir&)> change;
        QString line;
        QStringList left;  // names in the folder afterwards
    };
    // The line names the path at fault: the new name when the item there is wrong or missing, the
    // old name when that one is occupied. The names left are listed in the order entryList returns
    // them.
    const QList<Case> cases = {
        {"renamed away, another file in its place",
         [](testing_support::TempDir& d) {
             // The renamed file lives on as moved.txt, so the file written next has the journaled
             // path but not the journaled identity. A check by path alone would rename the wrong
             // file back.
             QFile::rename(d.path("files/a_new.txt"), d.path("files/moved.txt"));
             QFile f(d.path("files/a_new.txt"));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("other");
         },
         "· a_new.txt: 그 뒤에 바뀐 항목이라 그대로 둠", {"a_new.txt", "moved.txt"}},
        {"deleted", [](testing_support::TempDir& d) { QFile::remove(d.path("files/a_new.txt")); },
         "· a_new.txt: 파일을 찾을 수 없음", {}},
        {"old name taken", [](testing_support::TempDir& d) { d.write("files/a.txt", "new one"); },
         "· a.txt: 같은 이름이 이미 존재", {"a.txt", "a_new.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from an empty folder and a new journal. The previous journal was
        // destroyed at the end of the loop body, so its file is closed by the time it is removed.
        QDir(dir.path("files")).removeRecursively();
        QFile::remove(journal_path());
        dir.write("files/a.txt", "A");
        auto journal = open_journal();
        const qint64 batch = rename_batch(*journal, {{"a.txt", "a_new.txt"}});
        c.change(dir);
        // Taken after the change and before the undo, so it also covers the files the other
        // program put there.
        QMap<QString, QByteArray> contents;
        for (const QString& name : QDir(dir.path("files")).entryList(QDir::Files))
            contents.insert(name, readFile(dir.path("files/" + name)));

        const RevertTally tally = undo_steps(*journal, done_steps(*journal, batch));
        EXPECT_EQ(tally.done, 0);
        EXPECT_EQ(tally.error_lines, QStringList{c.line});
        EXPECT_EQ(QDir(dir.path("files")).entryList(QDir::Files), c.left);
        for (auto it = contents.begin(); it != contents.end(); ++it)
            EXPECT_EQ(readFile(dir.path("files/" + it.key())), it.value()) << "nothing overwritten";
        EXPECT_EQ(done_steps(*journal, batch).size(), 1) << "can be tried again";
    }
}

TEST_F(JournalTest, DamagedOrForeignJournalIsMovedAsideAndANewOneWorks) {
    const QDateTime now(QDate(2026, 12, 15), QTime(9, 0));
    struct Case {
        const char* label;
        std::function<void()> damage;
    };
    const QList<Case> cases = {
        {"not a database", [&] { dir.write("settings/history_journal.sqlite", QByteArray(5000, 'x')); }},
        {"a torn database",
         [&] {
             {
                 // The block closes the journal before its bytes are overwritten, so the batch is
                 // in the file and no open journal can write over the damage.
                 auto journal = open_journal();
                 dir.write("files/a.txt");
                 rename_batch(*journal, {{"a.txt", "b.txt"}});
             }
             QFile f(journal_path());
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // The first 4096 bytes stay as they were, so the file still begins like a database
             // and the damage lies further in.
             f.seek(4096);
             f.write(QByteArray(4096, '\xff'));
         }},
        {"a folder in its place", [&] { dir.mkdir("settings/history_journal.sqlite"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Also clears the copy moved aside by the previous case; otherwise the same date would
        // give a numbered name instead of the one expected below.
        QDir(dir.path("settings")).removeRecursively();
        // A d.txt left from the previous case would make the rename of c.txt fail, since renames
        // never replace a file.
        QDir(dir.path("files")).removeRecursively();
        c.damage();
        const QFileInfo damaged(journal_path());

        Journal::Opened opened = Journal::open(journal_path(), now);
        ASSERT_TRUE(opened.journal);
        EXPECT_TRUE(opened.problem.isEmpty()) << opened.problem.toStdString();
        EXPECT_EQ(QFileInfo(opened.moved_aside).fileName(), "history_journal.damaged-2026-12-15.sqlite");
        EXPECT_TRUE(QFileInfo::exists(opened.moved_aside)) << "kept";
        ASSERT_TRUE(opened.journal->in_file());
        dir.write("files/c.txt");
        rename_batch(*opened.journal, {{"c.txt", "d.txt"}});
        EXPECT_EQ(opened.journal->batches(StepKind::Rename).size(), 1);
        // Closes the new journal before it is opened again. open_journal() also expects nothing to
        // be moved aside, so the replacement must itself be readable.
        opened.journal.reset();
        EXPECT_EQ(open_journal()->batches(StepKind::Rename).size(), 1) << "the new journal is whole";
    }
    // A second damaged journal the same day keeps the first one's copy.
    dir.write("settings/history_journal.sqlite", "garbage");
    // The copy from the last case is still in the folder and the date is the same, so the plain
    // name is taken and "_1" is added.
    const Journal::Opened again = Journal::open(journal_path(), now);
    EXPECT_EQ(QFileInfo(again.moved_aside).fileName(), "history_journal.damaged-2026-12-15_1.sqlite");
}

// With a plain file where the folder belongs, no journal file can be created. The caller still
// gets a working journal, with the problem described, but its batches last only as long as the
// object.
TEST_F(JournalTest, UnusableFolderGivesAJournalInMemory) {
    dir.write("settings", "a file where the folder should be");
    const Journal::Opened opened = Journal::open(journal_path());
    ASSERT_TRUE(opened.journal);
    EXPECT_FALSE(opened.journal->in_file());
    EXPECT_FALSE(opened.problem.isEmpty());
    dir.write("files/a.txt");
    rename_batch(*opened.journal, {{"a.txt", "b.txt"}});
    EXPECT_EQ(opened.journal->batches(StepKind::Rename).size(), 1);
}

TEST_F(JournalTest, BoundsDropOldBatchesAtStartUp) {
    const QDateTime now(QDate(2026, 12, 15), QTime(9, 0));
    {
        auto journal = open_journal(now);
        QList<qint64> ids;
        // Marks just the first step done, which gives the batch something to show without marking
        // up to 60,000 rows. The planned count still covers all its steps.
        const auto add = [&](int steps, int days_ago) {
            QList<PlannedStep> planned(steps, PlannedStep{"/a", "/b", {}, 0});
            const qint64 batch = journal->plan(StepKind::Move, "/", planned, &ids, false, now.addDays(-days_ago));
            journal->mark_done(ids.first(), "/b");
            journal->close(batch);
        };
        add(5, 120);  // too old
        add(5, 91);   // too old
        add(60000, 30);
        add(50000, 20);  // with the newer ones over 100,000 steps
        add(1, 2);
        add(2, 1);
        // Never closed: kept for recovery, whatever its age.
        journal->plan(StepKind::Rename, "/", {PlannedStep{"/c", "/d", {}, 0}}, &ids, false, now.addDays(-200));
    }
    // Opening applies the bounds. From the newest, 2 + 1 + 50,000 steps fit, and with the open
    // batch that makes 50,004; the 60,000 more would pass 100,000, so that batch goes although it
    // is only 30 days old.
    auto journal = open_journal(now);
    QList<int> kept;
    for (const JournalBatch& b : journal->batches(StepKind::Move)) kept.append(b.planned);
    EXPECT_EQ(kept, (QList<int>{2, 1, 50000}));
    EXPECT_EQ(journal->unfinished().size(), 1);
    // Nothing is left to drop, which shows that opening had already applied the same bounds.
    EXPECT_EQ(journal->prune(now), 0);
    // With room for 3 steps, the open batch takes 1 and the newest batch 2, so the batches of
    // 50,000 and of 1 go. Were the open one not counted, 2 + 1 would fit and only one batch would
    // be dropped.
    EXPECT_EQ(journal->prune(now, 90, 3), 2) << "whole batches, oldest first, the unfinished one counted";
}

TEST_F(JournalTest, RecoveryLooksAtTheDiskForStepsNotMarked) {
    dir.write("files/done.txt");
    dir.write("files/renamed.txt");
    dir.write("files/untouched.txt");
    dir.write("files/gone.txt");
    const QDir files(dir.path("files"));
    {
        auto journal = open_journal();
        QList<PlannedStep> steps;
        for (const QString name : {"done", "renamed", "untouched", "gone"})
            steps.append({files.filePath(name + QStringLiteral(".txt")), files.filePath(name + QStringLiteral("_new.txt")),
                          entry_identity(files.filePath(name + QStringLiteral(".txt")))});
        QList<qint64> ids;
        // The batch is never closed in this block, which is what makes the next opening find it
        // unfinished.
        journal->plan(StepKind::Rename, files.path(), steps, &ids);
        ASSERT_TRUE(rename_no_replace(steps[0].old_path, steps[0].new_path).ok());
        journal->mark_done(ids[0], steps[0].new_path);
        // The program ends here: "renamed" was renamed but not marked.
        ASSERT_TRUE(rename_no_replace(steps[1].old_path, steps[1].new_path).ok());
        QFile::remove(steps[3].old_path);
    }
    auto journal = open_journal();
    // For unmarked steps the disk decides: the item under its new name means it happened, under
    // its old name that it did not, and under neither that it is missing. Recovery stores the
    // result and closes the batch, so a second call finds nothing.
    const QList<RecoveredBatch> found = recover_unfinished(*journal);
    ASSERT_EQ(found.size(), 1);
    QList<StepOutcome> outcomes;
    for (const RecoveredStep& s : found[0].steps) outcomes.append(s.outcome);
    EXPECT_EQ(outcomes, (QList<StepOutcome>{StepOutcome::Happened, StepOutcome::Happened, StepOutcome::NotHappened,
                                             StepOutcome::Missing}));
    EXPECT_TRUE(found[0].batch.closed);
    EXPECT_EQ(found[0].batch.active, 2);
    EXPECT_TRUE(journal->unfinished().isEmpty());
    EXPECT_TRUE(recover_unfinished(*journal).isEmpty()) << "told once";

    const RevertTally tally = undo_steps(*journal, found[0].happened());
    EXPECT_EQ(tally.done, 2);
    EXPECT_EQ(files.entryList(QDir::Files), (QStringList{"done.txt", "renamed.txt", "untouched.txt"}));
}

// Marks of steps that went as planned are written together, by runs of ids: a failed step
// or one that got another name between them must keep its own state and path, whatever
// the order of the marks and however many rows a statement plans.
TEST_F(JournalTest, StepsMarkedTogetherKeepTheirOwnStates) {
    const int count = 150;  // more than one statement's rows, and a remainder
    QList<PlannedStep> steps;
    for (int i = 0; i < count; ++i)
        steps.append({QStringLiteral("/d/%1.txt").arg(i), QStringLiteral("/d/%1_new.txt").arg(i)});
    qint64 batch = 0;
    {
        auto journal = open_journal();
        QList<qint64> earlier;
        journal->plan(StepKind::Rename, QStringLiteral("/d"), {{"/d/x", "/d/y"}}, &earlier);  // ids go on from here
        // Declared after the journal, the run is destroyed before it. No close is called here, yet
        // the batch is found closed after reopening: the end of the run writes the marks and
        // closes it.
        JournalRun run(journal.get(), StepKind::Rename, QStringLiteral("/d"));
        run.plan(steps);
        batch = journal->steps_by_id({run.step(0)}).value(0).batch;
        for (int i = count - 1; i >= 0; --i) {  // backwards: the ids come unsorted
            if (i % 7 == 3)
                run.failed(i);
            else if (i % 11 == 5)
                run.done(i, QStringLiteral("/d/%1_new (2).txt").arg(i));
            else
                run.done(i, steps[i].new_path);
        }
    }
    auto journal = open_journal();
    const QList<JournalStep> written = journal->steps(batch);
    ASSERT_EQ(written.size(), count);
    int happened = 0;
    // Of the 150 steps 21 are failed and 12 got another name. Steps 38 and 115 meet both
    // conditions and count as failed, as the marking loop tests that first, which leaves 129 that
    // happened. The steps come back in planned order although they were marked backwards.
    for (int i = 0; i < count; ++i) {
        const JournalStep& s = written[i];
        EXPECT_EQ(s.old_path, steps[i].old_path);
        if (i % 7 == 3) {
            EXPECT_EQ(s.state, StepState::Failed) << i;
            EXPECT_EQ(s.new_path, steps[i].new_path);
            continue;
        }
        ++happened;
        EXPECT_EQ(s.state, StepState::Done) << i;
        EXPECT_EQ(s.new_path, i % 11 == 5 ? QStringLiteral("/d/%1_new (2).txt").arg(i) : steps[i].new_path);
    }
    const JournalBatch b = journal->batch(batch);
    EXPECT_TRUE(b.closed);
    EXPECT_EQ(b.shown, happened);
    EXPECT_EQ(b.active, happened);
}

TEST_F(JournalTest, MovesAreJournaledWithTheNameTheyGotAndGoBackUnderTheirOldName) {
    const QString item = dir.write("desk/보고서.hwp", "본문");
    dir.write("dest/보고서.hwp", "other");
    dir.mkdir("dest");
    auto journal = open_journal();
    qint64 step = 0;
    {
        JournalRun run(journal.get(), StepKind::Move, dir.path("desk"));
        run.plan({{item, dir.path("dest/보고서.hwp"), entry_identity(item)}});
        // The name is already taken in the destination, so the item arrives as 보고서_1.hwp, not
        // under the path that was planned.
        const MoveResult moved = move_item(item, dir.path("dest"), "보고서.hwp", run.hooks(0, {}));
        ASSERT_TRUE(moved.arrived());
        // Stores the path the item really got and its identity there, replacing the planned path.
        // An undo that went by the plan would reach for the other file of that name.
        run.done(0, moved.target, entry_identity(moved.target));
        step = run.step(0);
    }
    const QList<JournalStep> steps = journal->steps_by_id({step});
    ASSERT_EQ(steps.size(), 1);
    EXPECT_EQ(steps[0].new_path, dir.path("dest/보고서_1.hwp"));
    EXPECT_EQ(journal->search(StepKind::Move, "보고서").size(), 1);
    EXPECT_EQ(journal->search(StepKind::Move, "dest").size(), 0) << "names only, not folders";

    // Destroyed first, so that the file is closed before it is opened again. Assigning directly
    // would open the second journal while the first still existed.
    journal.reset();
    journal = open_journal();
    const RevertTally tally = undo_steps(*journal, {step});
    EXPECT_EQ(tally.done, 1);
    EXPECT_EQ(readFile(item), "본문");
    EXPECT_EQ(readFile(dir.path("dest/보고서.hwp")), "other");
}
