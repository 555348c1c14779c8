// A batch of 500 renames in a child process, killed (SIGKILL; TerminateProcess on Windows)
// at random moments: after each kill the journal must tell exactly which renames happened,
// and undoing them must bring back every original name.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <cstdio>
#include <random>

#include "fileops/journal.h"
#include "fileops/journal_ops.h"
#include "support/test_support.h"

using namespace kelvora;

#ifdef KELVORA_CRASH_CHILD

namespace {

constexpr int FILES = 500;

// Sixty runs; under an emulator, where every child takes seconds to start, the Windows test
// run asks for fewer (KELVORA_CRASH_RUNS).
int runs() {
    const int asked = qEnvironmentVariableIntValue("KELVORA_CRASH_RUNS");
    return asked > 0 ? asked : 60;
}

QString old_name(int i) { return QStringLiteral("old_%1.txt").arg(i, 3, 10, QLatin1Char('0')); }
QString new_name(int i) { return QStringLiteral("new_%1.txt").arg(i, 3, 10, QLatin1Char('0')); }

}  // namespace

TEST(JournalCrash, EveryKilledBatchIsFoundAndUndone) {
    std::mt19937 random(20261215);
    int cut_short = 0, mid_batch = 0;
    const int total = runs();
    for (int run = 0; run < total; ++run) {
        SCOPED_TRACE(run);
        testing_support::TempDir dir;
        const QString folder = dir.mkdir("files");
        for (int i = 0; i < FILES; ++i) dir.write("files/" + old_name(i), QByteArray::number(i));
        const QString journal_path = dir.path("journal.sqlite");

        // Half the runs kill the child from outside at a random moment after it has started
        // renaming; the others let it kill itself right after a random rename, before that
        // rename is marked done.
        QProcess child;
        QStringList args{folder, journal_path};
        const bool from_outside = run % 2 == 0;
        if (!from_outside) args << QString::number(std::uniform_int_distribution<int>(1, FILES)(random));
        child.start(QStringLiteral(KELVORA_CRASH_CHILD), args);
        ASSERT_TRUE(child.waitForStarted(30000));
        if (from_outside) {
            ASSERT_TRUE(child.waitForReadyRead(30000));
            QThread::usleep(std::uniform_int_distribution<int>(0, 40000)(random));
            child.kill();
        }
        ASSERT_TRUE(child.waitForFinished(60000));
        if (child.exitStatus() == QProcess::CrashExit) ++cut_short;

        Journal::Opened opened = Journal::open(journal_path);
        ASSERT_TRUE(opened.journal->in_file());
        EXPECT_TRUE(opened.moved_aside.isEmpty());
        Journal& journal = *opened.journal;
        recover_unfinished(journal);
        EXPECT_TRUE(journal.unfinished().isEmpty());

        // Every step is either done, with the file under its new name, or failed, with the
        // file under its old one.
        QList<qint64> done;
        QSet<QString> renamed;
        for (const JournalBatch& batch : journal.batches(StepKind::Rename))
            for (const JournalStep& step : journal.steps(batch.id)) {
                ASSERT_TRUE(step.state == StepState::Done || step.state == StepState::Failed);
                const bool at_new = QFile::exists(step.new_path), at_old = QFile::exists(step.old_path);
                EXPECT_EQ(step.state == StepState::Done, at_new && !at_old) << step.new_path.toStdString();
                if (step.state == StepState::Done) {
                    done.append(step.id);
                    renamed.insert(QFileInfo(step.new_path).fileName());
                }
            }
        const QStringList listed = QDir(folder).entryList(QDir::Files);
        ASSERT_EQ(listed.size(), FILES);
        for (int i = 0; i < FILES; ++i) {
            const bool at_old = listed.contains(old_name(i)), at_new = listed.contains(new_name(i));
            ASSERT_NE(at_old, at_new) << i << ": exactly once";
            EXPECT_EQ(at_new, renamed.contains(new_name(i))) << i << ": the journal knows";
        }

        if (!done.isEmpty() && done.size() < FILES) ++mid_batch;
        const RevertTally tally = undo_steps(journal, done);
        EXPECT_EQ(tally.errors, 0) << tally.error_lines.join('\n').toStdString();
        EXPECT_EQ(tally.done, done.size());
        for (int i = 0; i < FILES; ++i)
            ASSERT_EQ(testing_support::readFile(dir.path("files/" + old_name(i))), QByteArray::number(i)) << i;
    }
    EXPECT_GE(cut_short, total / 2) << "the runs that kill themselves always end in the middle";
    std::printf("%d of %d runs killed, %d with part of the batch renamed\n", cut_short, total, mid_batch);
}

#endif
