// Renames every file of a folder to "new_" plus the part of its name after "old_", with the
// journal at the given path, for the crash test: the test kills this process (SIGKILL) at a
// random moment, or asks it to kill itself right after a chosen rename, before that rename
// is marked done.
//
//   journal_crash_child FOLDER JOURNAL [KILL_AT]
#include <QDir>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include "fileops/journal.h"
#include "platform/folder_entry.h"
#include "rename/batch_plan.h"

using namespace kelvora;

namespace {

// Ends the process at once, as a kill from outside does: nothing is flushed or closed. On
// Windows with the exit code QProcess::kill() gives, which QProcess reports as a crash.
void die_now() {
#ifdef Q_OS_WIN
    ::TerminateProcess(::GetCurrentProcess(), 0xf291);
#else
    std::raise(SIGKILL);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int kill_at = argc > 3 ? std::atoi(argv[3]) : -1;
    const Journal::Opened opened = Journal::open(QString::fromLocal8Bit(argv[2]));
    if (!opened.journal->in_file()) return 3;
    int marked = 0;
    opened.journal->before_mark_done = [&](qint64) {
        if (++marked == kill_at) die_now();
    };
    const FolderEntries entries = list_rename_entries(folder, {}).value_or(FolderEntries{});
    EditedNames edits;
    QList<int> rows;
    for (int i = 0; i < entries.size(); ++i) {
        const QString base = QDir(folder).relativeFilePath(entries[i].path).section(u'.', 0, 0);
        edits.insert(entries[i].path, QStringLiteral("new_") + base.mid(4));
        rows.append(i);
    }
    std::puts("start");
    std::fflush(stdout);
    const ApplyTally tally = rename_entries(folder, entries, rows, BatchOptions{}, {}, edits, opened.journal.get());
    return tally.done == entries.size() ? 0 : 1;
}
