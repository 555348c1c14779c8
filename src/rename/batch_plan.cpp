/*
 * Works out the new name of each listed entry, marks the rows that cannot be applied, and carries
 * the renames out. compute_plan and rename_entries share two passes: plan_range names and checks
 * each row by itself, then mark_conflicts goes through the rows in applying order, so preview and
 * run refuse by the same rules. rename_entries then journals the usable rows and calls rename_one,
 * which looks at the disk again because the folder may have changed since it was listed. A plan is
 * indexed like the listing it was made from, so the two must stay in step.
 */
#include "rename/batch_plan.h"

#include <QDir>
#include <QSet>
#include <algorithm>
#include <exception>
#include <future>
#include <numeric>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/folder_entry.h"
#include "platform/fs_path.h"
#include "fileops/entry_identity.h"
#include "fileops/safe_rename.h"

namespace kelvora {

namespace {
constexpr int MAX_ERROR_LINES = 10;
// With fewer than 2000 entries the division in compute_plan gives one worker, and the calling
// thread does everything.
constexpr qsizetype MIN_ENTRIES_PER_WORKER = 1000;
}  // namespace

QString _get_initials(const BatchOptions& options) {
    if (!options.use_initials) return {};
    if (options.initials_choice == CUSTOM_INITIALS_CHOICE) return options.custom_text.trimmed();
    return options.initials_choice;
}

QString _get_task_prefix(const BatchOptions& options) {
    return options.use_task ? options.task_choice.trimmed() : QString();
}

NameOptions batch_name_options(const BatchOptions& options) {
    // suggested_base is not set here, because it differs per entry; compose_with fills it in.
    NameOptions out;
    out.initials = _get_initials(options);
    out.do_bump_version = options.bump_version;
    out.task_prefix = _get_task_prefix(options);
    out.do_add_date = options.add_date;
    out.date_at_front = options.add_date && options.date_at_front;
    out.date_format = options.add_date ? options.date_format : DATE_FMT_YYMMDD;
    return out;
}

bool _is_content_target(const FolderEntry& entry) {
    // A name with bytes that are no text cannot be handed to the document worker.
    if (entry.is_dir || has_undecodable_bytes(entry.path)) return false;
    const QString ext = split_name(entry.name, false).ext;
    return !ext.isEmpty() && CONTENT_SUGGEST_EXTS().contains(ext.toLower());
}

namespace {

// Overwrites suggested_base on every call, so nothing from the previous row or candidate carries
// over. The options object is therefore changed and must not be shared between threads.
std::optional<QString> compose_with(const FolderEntry& entry, NameOptions& base_options, const QString& suggested) {
    base_options.suggested_base = suggested;
    try {
        return generate_new_name(entry.name, entry.path, base_options);
    } catch (const std::exception&) {
        return std::nullopt;  // shown and applied as unchanged
    }
}

bool uses_content(const FolderEntry& entry, bool use_content) { return use_content && _is_content_target(entry); }

std::optional<QString> compute_with(const FolderEntry& entry, NameOptions& base_options, bool use_content,
                                    const SuggestionMap& suggestions) {
    // A path that is not in the map gives an empty text, so a file not analysed yet is named like
    // one analysed without a suggestion.
    return compose_with(entry, base_options, uses_content(entry, use_content) ? suggestions.value(entry.path) : QString());
}

// The distinct new names of the entry's best suggestion and its alternatives; empty unless
// there are two or more.
QStringList choices_of(const FolderEntry& entry, NameOptions& base_options, bool use_content,
                       const SuggestionMap& suggestions, const AlternativeMap& alternatives) {
    if (alternatives.isEmpty() || !uses_content(entry, use_content)) return {};
    const auto others = alternatives.constFind(entry.path);
    const QString best = suggestions.value(entry.path);
    if (others == alternatives.constEnd() || best.isEmpty()) return {};
    QStringList names;
    // Duplicates are dropped after composing, since different candidates can end in the same new
    // name. Candidates that give no new name are skipped, and the order stays best first.
    for (const QString& candidate : QStringList{best} + *others) {
        const std::optional<QString> name = compose_with(entry, base_options, candidate);
        if (name && !names.contains(*name)) names.append(*name);
    }
    return names.size() > 1 ? names : QStringList{};
}

// A typed base name with the entry's own extension; none when that is its name.
std::optional<QString> typed_name(const FolderEntry& entry, const QString& base) {
    const QString name = base + split_name(entry.name, entry.is_dir).ext;
    // The whole names are compared with letter case, so a change of case alone still counts as a
    // new name.
    return name == entry.name ? std::nullopt : std::optional<QString>(name);
}

// The plan rows of entries [from, to): typed names first, else the options.
void plan_range(const QString& source_dir, const FolderEntries& entries, qsizetype from, qsizetype to,
                const BatchOptions& options, const SuggestionMap& suggestions, const EditedNames& edits,
                const AlternativeMap& alternatives, const NameRules& rules, PlannedName* out) {
    // A copy for this call alone, as compose_with writes to it while other threads work on their
    // ranges.
    NameOptions name_options = batch_name_options(options);
    for (qsizetype i = from; i < to; ++i) {
        const FolderEntry& entry = entries.at(i);
        const auto typed = edits.isEmpty() ? edits.constEnd() : edits.constFind(entry.path);
        // Being in edits is what counts, not the text: a typed name equal to the old one leaves
        // the row edited but without a new name, and the options are not consulted.
        out[i].edited = typed != edits.constEnd();
        out[i].new_name = out[i].edited ? typed_name(entry, *typed)
                                        : compute_with(entry, name_options, options.use_content, suggestions);
        out[i].problem = out[i].new_name ? new_name_problem(entry, *out[i].new_name, source_dir, rules) : QString();
        // Worked out for typed rows too, from the options and candidates alone.
        out[i].choices = choices_of(entry, name_options, options.use_content, suggestions, alternatives);
    }
}

// Names that folder listings leave out (dot-names and EXCLUDE_ITEMS), so that an entry of
// that name may exist without being listed.
bool left_out_of_listings(const QString& name, const NameRules& rules) {
    return name.startsWith(u'.') ||
           EXCLUDE_ITEMS().contains(name, rules.fold_case ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

}  // namespace

QString new_name_problem(const FolderEntry& entry, const QString& new_name, const QString& source_dir,
                         const NameRules& rules) {
    if (QString problem = name_problem(new_name, source_dir, rules); !problem.isEmpty()) return problem;
    // Renaming ".a" to ".b" passes, "a" to ".b" does not.
    if (new_name.startsWith(u'.') && !entry.name.startsWith(u'.')) return PROBLEM_HIDDEN;
    return {};
}

std::optional<QString> _compute_new(const FolderEntry& entry, const BatchOptions& options,
                                    const SuggestionMap& suggestions, const EditedNames& edits) {
    // Makes the same choice as a row of plan_range but without looking for problems, so the two
    // have to be changed together.
    if (const auto typed = edits.constFind(entry.path); typed != edits.constEnd()) return typed_name(entry, *typed);
    NameOptions name_options = batch_name_options(options);
    return compute_with(entry, name_options, options.use_content, suggestions);
}

// Replays the run on name keys without touching the disk, except to look up names that listings
// leave out. Order matters: with "a" and "b" listed, "a" to "b" is refused when it comes before
// "b" to "c", and allowed when it comes after.
void mark_conflicts(const QString& source_dir, const FolderEntries& listed, const QList<int>& applying, Plan& plan,
                    const NameRules& rules) {
    QSet<QString> listed_keys;
    listed_keys.reserve(listed.size());
    for (const FolderEntry& entry : listed) listed_keys.insert(name_key(entry.name, rules));
    QSet<QString> taken;  // new names of this run
    QSet<QString> freed;  // old names of entries renamed away in this run
    taken.reserve(applying.size());
    freed.reserve(applying.size());
    const QDir folder(source_dir);
    for (const int row : applying) {
        PlannedName& planned = plan[row];
        // Such a row neither takes a name nor frees its own, so its old name goes on blocking
        // later rows.
        if (!planned.new_name || !planned.problem.isEmpty()) continue;
        const QString key = name_key(*planned.new_name, rules);
        const QString own = name_key(listed.at(row).name, rules);
        // Tested before the listing, because a freed name can be taken again: after "a" to "x" and
        // "b" to "a", the old "a" counts as freed, and only this test stops "c" to "a".
        if (taken.contains(key)) {
            planned.problem = PROBLEM_DUPLICATE;
            continue;
        }
        // The entry itself under another letter case (where the file system folds it) is
        // no conflict; any other holder of the name is, unless renamed away before. Only
        // names that a listing leaves out are looked up on disk.
        const bool held = key != own && (listed_keys.contains(key) ? !freed.contains(key)
                                         : left_out_of_listings(*planned.new_name, rules) &&
                                               entry_exists(folder.filePath(*planned.new_name)));
        if (held) {
            planned.problem = PROBLEM_TAKEN;
            continue;
        }
        // A change of letter case alone can put one key in both sets; later rows wanting that name
        // are still refused, as taken is tested first.
        taken.insert(key);
        freed.insert(own);
    }
}

Plan compute_plan(const QString& source_dir, const FolderEntries& entries, const BatchOptions& options,
                  const SuggestionMap& suggestions, const EditedNames& edits, const AlternativeMap& alternatives) {
    // All rows exist before the threads start, so they can write through a plain pointer without
    // the list growing or detaching under them.
    Plan plan(entries.size());
    const NameRules rules = NameRules::native();
    // Every option change recomputes every row: large folders are shared out over the cores
    // (one file-system look-up per entry dominates). Each worker writes its own slots.
    PlannedName* const out = plan.data();
    auto compute_range = [&](qsizetype from, qsizetype to) {
        plan_range(source_dir, entries, from, to, options, suggestions, edits, alternatives, rules, out);
    };
    // For 4500 entries on 8 cores this gives 4 workers and a chunk of 1125. hardware_concurrency
    // may return 0, hence the lower bound of 1.
    const qsizetype workers =
        std::clamp<qsizetype>(entries.size() / MIN_ENTRIES_PER_WORKER, 1, std::max(1u, std::thread::hardware_concurrency()));
    // Rounded up so that no row is left over: 2001 entries and 2 workers give the ranges 0 to 1001
    // and 1001 to 2001, where a chunk of 1000 would miss the last row.
    const qsizetype chunk = (entries.size() + workers - 1) / workers;
    std::vector<std::future<void>> others;
    for (qsizetype w = 1; w < workers; ++w) {
        const qsizetype from = w * chunk, to = std::min(entries.size(), from + chunk);
        try {
            others.push_back(std::async(std::launch::async, compute_range, from, to));
        } catch (const std::system_error&) {
            compute_range(from, to);  // no thread to be had: do it here
        }
    }
    // The calling thread takes the first range itself. For an empty folder the chunk is 0 and the
    // range is empty.
    compute_range(0, std::min(entries.size(), chunk));
    // get waits for the worker and rethrows its exception. If one leaves the function earlier, the
    // futures of std::async still wait when destroyed, so no worker outlives the locals it refers
    // to.
    for (auto& f : others) f.get();

    QList<int> all(entries.size());
    std::iota(all.begin(), all.end(), 0);
    // Runs on one thread after all names are known, since each row's verdict depends on the rows
    // before it.
    mark_conflicts(source_dir, entries, all, plan, rules);
    return plan;
}

RenameOutcome rename_one(const QString& source_dir, const FolderEntry& entry,
                         const std::optional<QString>& new_name, const std::function<void()>& before_rename) {
    if (!new_name) return {entry.name, entry.name, STATUS_UNCHANGED};
    auto outcome = [&](const QString& status) { return RenameOutcome{entry.name, *new_name, status}; };
    // Checked here as well, because this function can be called without a plan.
    if (const QString problem = new_name_problem(entry, *new_name, source_dir); !problem.isEmpty())
        return outcome(STATUS_ERROR_PREFIX + problem);
    const QString new_path = QDir(source_dir).filePath(*new_name);
    QString error;
    // An empty error tells a missing entry from one that could not be looked up.
    if (!entry_exists(entry.path, &error)) return outcome(error.isEmpty() ? STATUS_MISSING : STATUS_ERROR_PREFIX + error);
    // A target that is the entry itself is let through, which allows changing only the letter case
    // where the file system folds it.
    if (entry_exists(new_path, &error) && !same_entry_path(new_path, entry.path)) return outcome(STATUS_NAME_TAKEN);
    if (!error.isEmpty()) return outcome(STATUS_ERROR_PREFIX + error);
    if (before_rename) before_rename();
    // The target can still appear after the checks above, so the rename itself has to refuse to
    // replace it.
    const RenameResult result = rename_no_replace(entry.path, new_path);
    switch (result.status) {
    case RenameStatus::Renamed: return outcome(STATUS_APPLIED);
    case RenameStatus::TargetExists: return outcome(STATUS_NAME_TAKEN);
    case RenameStatus::SourceMissing: return outcome(STATUS_MISSING);
    case RenameStatus::Failed: break;
    }
    return outcome(STATUS_ERROR_PREFIX + result.error);
}

void ApplyTally::add(const RenameOutcome& outcome) {
    if (outcome.applied()) {
        ++done;
        renamed.append(outcome);
    } else if (outcome.failed()) {
        // failed() goes by the start of the status text, so an error status with another beginning
        // would be counted as unchanged.
        ++errors;
        // Both texts go in with one arg call, so a "%2" inside a file name is not taken for a
        // placeholder.
        error_lines.append(QStringLiteral("· %1 → %2").arg(display_name(outcome.old_name), outcome.status));
    } else {
        ++unchanged;
    }
}

QString ApplyTally::summary() const {
    return QStringLiteral("완료: 적용 %1개 · 변경없음 %2개 · 오류 %3개").arg(done).arg(unchanged).arg(errors) +
           error_block(error_lines);
}

ApplyTally rename_entries(const QString& source_dir, const FolderEntries& listed, const QList<int>& rows,
                          const BatchOptions& options, const SuggestionMap& suggestions, const EditedNames& edits,
                          Journal* journal) {
    const NameRules rules = NameRules::native();
    // Sized to the whole listing, since rows holds listing indices. Rows not asked for stay
    // without a new name.
    Plan plan(listed.size());
    // One range per row, as the chosen rows need be neither adjacent nor in ascending order.
    for (const int row : rows)
        plan_range(source_dir, listed, row, row + 1, options, suggestions, edits, {}, rules, plan.data());
    // Gets the whole listing, so that entries outside rows still hold their names.
    mark_conflicts(source_dir, listed, rows, plan, rules);

    JournalRun run(journal, StepKind::Rename, source_dir);
    QHash<int, int> step_of_row;
    QList<PlannedStep> steps;
    const QDir dir(source_dir);
    // When nothing is recorded, step_of_row stays empty and the look-ups below give -1.
    if (run.recording()) {
        for (const int row : rows) {
            if (!plan.at(row).usable()) continue;
            // Steps are numbered without gaps: for rows 2, 5 and 7 with 5 unusable, row 2 gets
            // step 0 and row 7 step 1.
            step_of_row.insert(row, int(steps.size()));
            const FolderEntry& entry = listed.at(row);
            // The identity is taken now, while the entry is still at its old path.
            steps.append({entry.path, dir.filePath(*plan.at(row).new_name), entry_identity(entry.path)});
        }
        run.plan(steps);
    }
    ApplyTally tally;
    for (const int row : rows) {
        const FolderEntry& entry = listed.at(row);
        const PlannedName& planned = plan.at(row);
        if (!planned.problem.isEmpty()) {
            // A problem is set only on rows that have a new name, so the optional holds a value
            // here.
            tally.add({entry.name, *planned.new_name, STATUS_ERROR_PREFIX + planned.problem});
            continue;
        }
        RenameOutcome outcome = rename_one(source_dir, entry, planned.new_name);
        if (const int k = step_of_row.value(row, -1); k >= 0) {
            if (outcome.applied()) {
                run.done(k, steps[k].new_path);
                outcome.step = run.step(k);
            } else {
                // Planned rows have a new name, so one that was not applied has failed.
                run.failed(k);
            }
        }
        tally.add(outcome);
    }
    return tally;
}

QString error_block(const QStringList& lines) {
    if (lines.isEmpty()) return {};
    // Cuts the list to MAX_ERROR_LINES; the count in the summary still covers every error.
    return QStringLiteral("\n\n") + lines.mid(0, MAX_ERROR_LINES).join(QLatin1Char('\n'));
}

QRect batch_window_geometry(const std::optional<QSize>& screen) {
    if (!screen || screen->isEmpty()) return {0, 20, 860, 640};
    const int width = std::min(880, screen->width() - 60);
    // The lower bound of 460 wins over the screen's height. A 1920 by 1080 screen gives 880 by 680
    // at x 520; an 800 by 500 one gives 740 by 460 at x 30.
    const int height = std::max(std::min(680, screen->height() - 100), 460);
    return {std::max((screen->width() - width) / 2, 0), 20, width, height};
}

}  // namespace kelvora
