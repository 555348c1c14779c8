// The batch rename window on a folder of 10,000 entries: listing, the preview plan that
// every option change recomputes, one apply run over every entry and undoing it.
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <numeric>

#include "platform/folder_entry.h"
#include "rename/batch_plan.h"
#include "rename/rename_history.h"

using namespace kelvora;

namespace {

// Fills a temporary folder with generated names, lists it once and hands that one listing to each
// later step. Preview plans and the conflict check run five times and keep their fastest pass,
// while listing, apply and undo are timed once. The order matters: apply renames the entries on
// disk, so the previews run before it, while the listing still matches the folder, and undo works
// from the tally that apply leaves behind.
constexpr int ENTRIES = 10000;

// The number i is part of each shape, so no two names are equal. For i = 7, 7 % 6 picks case 1 and
// the version is 7 % 9 + 1 = 8, which gives 보고서_v8_7.pdf. The default shape has no extension
// because main() creates those entries as folders.
QString entry_name(int i) {
    switch (i % 6) {
    case 0: return QStringLiteral("회의록_%1.hwp").arg(i);
    case 1: return QStringLiteral("보고서_v%1_%2.pdf").arg(i % 9 + 1).arg(i);
    case 2: return QStringLiteral("scan%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
    case 3: return QStringLiteral("[과제A]계약서_OSJ_%1.docx").arg(i);
    case 4: return QStringLiteral("견적서 %1.xlsx").arg(i);
    default: return QStringLiteral("자료 모음 %1").arg(i);
    }
}

template <typename F>
double ms(F&& f) {
    QElapsedTimer timer;
    timer.start();
    f();
    return timer.nsecsElapsed() / 1e6;
}

// Processor time of this process (all threads): on a machine busy with other work it tells
// what the wall time would be on a quiet one.
template <typename F>
double cpu_ms(F&& f) {
    const std::clock_t start = std::clock();
    f();
    return double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC;
}

}  // namespace

int main() {
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    const QDateTime when(QDate(2026, 2, 5), QTime(12, 0));
    for (int i = 0; i < ENTRIES; ++i) {
        const QString path = QDir(dir.path()).filePath(entry_name(i));
        // Has to pick the same numbers as the default case of entry_name(): 5, 11, up to 9995,
        // which makes 1,666 folders beside 8,334 files.
        if (i % 6 == 5) {
            QDir().mkpath(path);
        } else {
            QFile f(path);
            // Opening for writing creates the empty file, and setFileTime() works only on an open
            // one. A fixed date gives the files the same modification time in each run.
            if (f.open(QIODevice::WriteOnly)) f.setFileTime(when, QFileDevice::FileModificationTime);
        }
    }

    FolderEntries entries;
    // A failed listing turns into an empty one and shows up as 0 entries in the printed line.
    const double list_ms = ms([&] { entries = list_rename_entries(dir.path(), {}).value_or(FolderEntries{}); });
    std::printf("list %lld entries: %.1f ms\n", static_cast<long long>(entries.size()), list_ms);

    BatchOptions everything;
    everything.use_initials = true;
    everything.initials_choice = QStringLiteral("OSJ");
    everything.bump_version = true;
    everything.use_task = true;
    everything.task_choice = QStringLiteral("과제A");
    BatchOptions content = everything;
    content.use_content = true;
    SuggestionMap suggestions;
    for (const FolderEntry& e : entries)
        if (_is_content_target(e)) suggestions.insert(e.path, QStringLiteral("견적서_한빛상사"));

    struct Run {
        const char* label;
        BatchOptions options;
    };
    for (const Run& run : {Run{"defaults (date)", BatchOptions{}}, Run{"every option", everything},
                           Run{"every option + suggestions", content}}) {
        double best = 1e9, best_cpu = 1e9;
        for (int pass = 0; pass < 5; ++pass) {
            double wall = 0;
            // One call gives both figures: the inner ms() stores the wall time in a captured
            // variable while cpu_ms() measures around it. The two minimums are kept apart, so they
            // may come from different passes.
            const double cpu = cpu_ms([&] { wall = ms([&] { compute_plan(dir.path(), entries, run.options, suggestions); }); });
            best = std::min(best, wall);
            best_cpu = std::min(best_cpu, cpu);
        }
        std::printf("preview plan, %s: %.1f ms, processor %.1f ms (best of 5)\n", run.label, best, best_cpu);
    }
    // The part of every preview that checks the whole run for conflicts.
    {
        const Plan planned = compute_plan(dir.path(), entries, everything, suggestions);
        QList<int> order(entries.size());
        std::iota(order.begin(), order.end(), 0);
        double best = 1e9, best_cpu = 1e9;
        for (int pass = 0; pass < 5; ++pass) {
            Plan plan = planned;
            // Each pass starts from a fresh copy without problems, so no marks carry over from the
            // finished plan or an earlier pass. Copying and clearing stay outside the timed call.
            for (PlannedName& p : plan) p.problem.clear();
            double wall = 0;
            best_cpu = std::min(best_cpu, cpu_ms([&] { wall = ms([&] { mark_conflicts(dir.path(), entries, order, plan); }); }));
            best = std::min(best, wall);
        }
        std::printf("conflict check of every row (part of the plan): %.1f ms, processor %.1f ms (best of 5)\n", best,
                    best_cpu);
    }

    ApplyTally tally;
    QList<int> rows(entries.size());
    std::iota(rows.begin(), rows.end(), 0);
    // Timed once only: afterwards the entries still hold the old names, so a second run would need
    // a new listing.
    const double apply_ms = ms([&] { tally = rename_entries(dir.path(), entries, rows, everything, {}); });
    std::printf("apply run: %d renamed, %d unchanged, %d errors in %.1f ms\n", tally.done, tally.unchanged,
                tally.errors, apply_ms);

    RenameHistory history;
    history.add_batch(tally.renamed);
    RevertTally reverted;
    const double undo_ms = ms([&] { reverted = history._revert_entries(dir.path(), history.latest_batch()); });
    std::printf("undo: %d restored, %d errors in %.1f ms\n", reverted.done, reverted.errors, undo_ms);
    return 0;
}
