// The journal's cost: applying 10,000 renames with and without it (processor time of the
// process, user and system), and opening a history window over 100,000 journaled steps.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <numeric>
#include <vector>

#include "bench_stats.h"
#include "private_home.h"
#include "fileops/journal.h"
#include "fileops/ui/journal_history.h"
#include "platform/folder_entry.h"
#include "rename/batch_plan.h"

using namespace kelvora;

namespace {

// Measures two separate costs in a private home folder. compare_apply() renames the same files in
// turn without and with a journal and prints the ratio of the medians; apply_once() puts the old
// names back after each run, so both sides start from the same folder. For the history,
// filled_journal() writes a journal through the plan, mark_done and close calls, and
// open_history() then opens a window on it five times.
constexpr int RENAMES = 10000;
constexpr int ROUNDS = 9;
constexpr int HISTORY_STEPS = 100000;

// Counts the work of all threads of the process, unlike bench::thread_cpu_ms(), which
// open_history() uses for the interface thread alone.
double process_cpu_ms() { return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC; }

// Needs at least one sample. For the 9 rounds the index is 9 * 0.5 cut to 4, the 5th value in
// order.
double median(std::vector<double> v) { return bench::percentile(std::move(v), 0.5); }

// One apply run over every entry of folder, there and back: the time of the way there.
double apply_once(const QString& folder, const BatchOptions& options, bool typed, Journal* journal) {
    const FolderEntries entries = list_rename_entries(folder, {}).value_or(FolderEntries{});
    QList<int> rows(entries.size());
    std::iota(rows.begin(), rows.end(), 0);
    EditedNames edits;
    // Typed names are keyed by full path and built from the part before the first dot:
    // 문서_00042.txt gets 새이름_문서_00042. Without typed names the map stays empty and the options
    // decide.
    if (typed)
        for (const FolderEntry& e : entries) edits.insert(e.path, QStringLiteral("새이름_") + e.name.section(u'.', 0, 0));
    const double start = process_cpu_ms();
    const ApplyTally tally = rename_entries(folder, entries, rows, options, {}, edits, journal);
    const double spent = process_cpu_ms() - start;
    // A run that skipped entries did less work, so its time can't be compared with the others;
    // this line makes that visible.
    if (tally.done != entries.size()) std::printf("  (only %d of %lld renamed)\n", tally.done, (long long)entries.size());
    // Back to the old names, outside the measurement.
    for (const RenameOutcome& r : tally.renamed) QFile::rename(QDir(folder).filePath(r.new_name), QDir(folder).filePath(r.old_name));
    return spent;
}

// Creates the files folder and removes it at the end, so the next call starts with the original
// names again. If a file can't be created, it returns early and the table has no row for this
// label.
void compare_apply(const QString& base, const char* label, const BatchOptions& options, bool typed) {
    const QString folder = QDir(base).filePath(QStringLiteral("files"));
    QDir().mkpath(folder);
    for (int i = 0; i < RENAMES; ++i) {
        QFile f(QDir(folder).filePath(QStringLiteral("문서_%1.txt").arg(i, 5, 10, QLatin1Char('0'))));
        if (!f.open(QIODevice::WriteOnly)) return;
    }
    // Both calls from main() use the same base and so the same journal file, which also keeps
    // growing from round to round.
    Journal::Opened opened = Journal::open(QDir(base).filePath(QStringLiteral("journal.sqlite")));
    std::vector<double> plain, journaled;
    // The two variants alternate within a round, so a slow spell of the machine touches both
    // instead of shifting the ratio.
    for (int round = 0; round < ROUNDS; ++round) {
        plain.push_back(apply_once(folder, options, typed, nullptr));
        journaled.push_back(apply_once(folder, options, typed, opened.journal.get()));
    }
    const double p = median(plain), j = median(journaled);
    std::printf("%-34s %10.1f %10.1f %8.2fx\n", label, p, j, j / p);
    QDir(folder).removeRecursively();
}

// Opens a history window on journal and returns the milliseconds until it has been painted.
std::pair<double, double> open_history(Journal* journal, StepKind kind) {
    QWidget owner;
    owner.resize(900, 600);
    owner.show();
    // Shows the owner window before the clock starts, so that its own painting isn't counted as
    // part of the history.
    QCoreApplication::processEvents();
    QElapsedTimer wall;
    wall.start();
    const double cpu = bench::thread_cpu_ms();
    HistoryLook look;
    look.title = QStringLiteral("처리 내역");
    look.caption = look.title;
    look.size = {880, 520};
    look.minimum = {640, 360};
    look.headings = {QStringLiteral("처리 전"), QStringLiteral("처리 후"), QStringLiteral("상태")};
    look.widths = {330, 330, 80};
    look.active_status = QStringLiteral("적용");
    look.cells = [](const JournalStep& s) { return QStringList{s.old_path.section(u'/', -1), s.new_path.section(u'/', -1)}; };
    look.show_folder = [](const QString& f) { return f; };
    look.result = [](const RevertTally&) { return QString(); };
    auto* window = new JournalHistoryWindow(&owner, journal, kind, look);
    // repaint() paints at once instead of queuing an update, so the rows are drawn before the
    // clock is read; processEvents() then handles what is still waiting.
    window->table()->viewport()->repaint();
    QCoreApplication::processEvents();
    const std::pair<double, double> spent{wall.nsecsElapsed() / 1e6, bench::thread_cpu_ms() - cpu};
    delete window;
    return spent;
}

// A journal of `batches` batches of `per_batch` steps each, spread over the last 89 days.
std::unique_ptr<Journal> filled_journal(const QString& path, StepKind kind, int batches, int per_batch) {
    Journal::Opened opened = Journal::open(path);
    opened.journal->durable_plans = false;
    const QDateTime now = QDateTime::currentDateTime();
    QList<PlannedStep> steps;
    for (int i = 0; i < per_batch; ++i)
        steps.append({QStringLiteral("/home/user/Desktop/보고서_%1.hwp").arg(i),
                      QStringLiteral("/home/user/Documents/2026/보고서_%1_OSJ.hwp").arg(i)});
    QList<qint64> ids;
    // Batches run from oldest to newest. With 100 batches the first lies 89 days back and each
    // next one 76,896 seconds later, about 21.4 hours. The qint64 is needed because 89 * 86400 *
    // 100,000 is far beyond 32 bits.
    for (int b = 0; b < batches; ++b) {
        const qint64 batch = opened.journal->plan(kind, QStringLiteral("/home/user/Desktop"), steps, &ids, false,
                                                  now.addSecs(-qint64(89) * 86400 * (batches - b) / batches));
        // plan() fills ids anew for each batch, and ids[i] has to belong to steps[i], since the
        // new path is looked up by the same index.
        for (int i = 0; i < ids.size(); ++i) opened.journal->mark_done(ids[i], steps[i].new_path);
        opened.journal->close(batch);
    }
    // The journal is a member of a local object, so it isn't moved out by itself; without
    // std::move the unique_ptr would not compile here.
    return std::move(opened.journal);
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    // The private home is set up before QApplication exists, and home stays alive to the end
    // because the journals and test files lie inside it.
    if (!bench::use_private_home(home, true)) return 1;
    QApplication app(argc, argv);

    std::printf("Applying %d renames (median of %d runs, processor ms)\n", RENAMES, ROUNDS);
    std::printf("%-34s %10s %10s %9s\n", "", "without", "journal", "ratio");
    BatchOptions everything;
    everything.use_initials = true;
    everything.initials_choice = QStringLiteral("OSJ");
    everything.bump_version = true;
    everything.use_task = true;
    everything.task_choice = QStringLiteral("과제A");
    compare_apply(home.path(), "typed names (least work per file)", BatchOptions{}, true);
    compare_apply(home.path(), "initials, version and task", everything, false);

    std::printf("\nOpening a history of %d steps (wall ms / processor ms of the interface thread)\n", HISTORY_STEPS);
    struct Shape {
        const char* label;
        StepKind kind;
        int batches;
        int per_batch;
    };
    // In each shape batches times per_batch has to give HISTORY_STEPS, which is only printed and
    // not checked. The batch count also names the journal file, so it must differ between shapes
    // or two histories would share one file.
    for (const Shape& shape : {Shape{"renames, 100 batches of 1,000", StepKind::Rename, 100, 1000},
                               Shape{"renames, 10,000 batches of 10", StepKind::Rename, 10000, 10},
                               Shape{"moves, 100,000 single moves", StepKind::Move, 100000, 1}}) {
        const QString path = QDir(home.path()).filePath(QStringLiteral("history-%1.sqlite").arg(shape.batches));
        std::unique_ptr<Journal> journal = filled_journal(path, shape.kind, shape.batches, shape.per_batch);
        std::vector<double> wall, cpu;
        for (int run = 0; run < 5; ++run) {
            const auto [w, c] = open_history(journal.get(), shape.kind);
            wall.push_back(w);
            cpu.push_back(c);
        }
        std::printf("%-34s %8.1f ms %8.1f ms (median of 5; slowest %.1f ms)\n", shape.label, median(wall), median(cpu),
                    *std::max_element(wall.begin(), wall.end()));
    }
    return 0;
}
