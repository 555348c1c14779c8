#pragma once
// The batch rename plan: the new name of every listed entry under the window's options, and
// renaming one entry in place as the plan says.

#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

#include "fileops/journal.h"
#include "naming/name_composer.h"
#include "naming/name_rules.h"
#include "platform/folder_entry.h"
#include "settings/config.h"

namespace kelvora {

// Full path of a file -> the base name suggested from its content. A missing path is not
// analysed yet; an empty text means analysed without a suggestion.
using SuggestionMap = QHash<QString, QString>;
// Full path of a file -> the further names suggested from its content, best first, beside
// the one in its SuggestionMap.
using AlternativeMap = QHash<QString, QStringList>;

// The token added by the initials option: empty when the option is off, the trimmed custom
// text for the custom choice, else the chosen value.
QString _get_initials(const BatchOptions& options);
// The chosen task trimmed, or empty when the task option is off.
QString _get_task_prefix(const BatchOptions& options);
// Everything but the suggested base. With the date option off: no date, at the back,
// "YYMMDD"; on: the chosen format and place. The custom date is always empty.
NameOptions batch_name_options(const BatchOptions& options);

// A file (never a folder) whose lower-case extension is in CONTENT_SUGGEST_EXTS().
bool _is_content_target(const FolderEntry& entry);

// Base names typed by the user: full path of an entry -> its new base name (the extension
// stays). Kept until the folder is listed again.
using EditedNames = QHash<QString, QString>;

// The entry's new name, or nothing when it keeps its name. A suggestion is used only while
// the content option is on, for content targets, when it is not empty. A typed base name
// takes the place of everything the options would do.
std::optional<QString> _compute_new(const FolderEntry& entry, const BatchOptions& options,
                                    const SuggestionMap& suggestions, const EditedNames& edits = {});

// One row of the preview.
struct PlannedName {
    std::optional<QString> new_name;  // none: the entry keeps its name
    QString problem;                  // why the new name cannot be applied; empty when it can
    bool edited = false;              // the name the user typed
    // The new names the row's content candidates give under the options, best first; empty
    // unless there are at least two different ones.
    QStringList choices;
    bool usable() const { return new_name && problem.isEmpty(); }
    bool operator==(const PlannedName&) const = default;
};
using Plan = QList<PlannedName>;

// Two new names of one run that are the same entry: the later one is refused.
inline const QString PROBLEM_DUPLICATE = QStringLiteral("새 이름이 다른 항목과 같음");
// The new name is held by an entry that keeps it.
inline const QString PROBLEM_TAKEN = QStringLiteral("같은 이름 존재");
// The new name starts with a full stop where the old one did not: it would hide the entry.
inline const QString PROBLEM_HIDDEN = QStringLiteral("점(.)으로 시작하는 이름은 숨김 항목이 됨");

// Why `new_name` cannot replace the name of `entry` in source_dir: the reasons of
// name_problem, or a leading full stop that the old name did not have. Empty when it can.
QString new_name_problem(const FolderEntry& entry, const QString& new_name, const QString& source_dir,
                         const NameRules& rules = NameRules::native());

// Marks, in plan, the rows of `applying` (indices into `listed`, the whole folder listing,
// in applying order) whose new name the renames would refuse: a name taken by an earlier
// row of the run, or held by an entry (listed or not) that is not renamed away earlier in
// the run. A refused row keeps its old name for the rows after it. Rows already refused
// by name_problem are left as they are.
void mark_conflicts(const QString& source_dir, const FolderEntries& listed, const QList<int>& applying, Plan& plan,
                    const NameRules& rules = NameRules::native());

// The new name of every entry of source_dir, in order, each checked by new_name_problem and
// then for conflicts as if every row were applied in list order; with the names the
// alternatives would give as each row's choices.
Plan compute_plan(const QString& source_dir, const FolderEntries& entries, const BatchOptions& options,
                  const SuggestionMap& suggestions, const EditedNames& edits = {},
                  const AlternativeMap& alternatives = {});

// Status texts of one rename.
inline const QString STATUS_APPLIED = QStringLiteral("적용");
inline const QString STATUS_UNCHANGED = QStringLiteral("변경없음");
inline const QString STATUS_MISSING = QStringLiteral("오류: 파일 없음");
inline const QString STATUS_NAME_TAKEN = QStringLiteral("오류: 같은 이름 존재");
inline const QString STATUS_ERROR_PREFIX = QStringLiteral("오류: ");

struct RenameOutcome {
    QString old_name;
    QString new_name;  // the old name when unchanged
    QString status;
    qint64 step = 0;  // the journal's step of the rename, 0 when not journaled
    bool applied() const { return status == STATUS_APPLIED; }
    bool failed() const { return status.startsWith(QStringLiteral("오류")); }
};

// Renames `entry` (inside source_dir) to new_name, never over another entry and never out
// of source_dir (a name refused by new_name_problem fails with its reason); nothing happens
// without a new name. `before_rename` runs between the checks and the rename
// (tests use it to create the target in that gap).
RenameOutcome rename_one(const QString& source_dir, const FolderEntry& entry,
                         const std::optional<QString>& new_name,
                         const std::function<void()>& before_rename = {});

// Counts of one apply run and the renames it made, in order.
struct ApplyTally {
    int done = 0;
    int unchanged = 0;
    int errors = 0;
    QStringList error_lines;  // "· {old} → {status}"
    QList<RenameOutcome> renamed;
    void add(const RenameOutcome& outcome);
    // "완료: 적용 …개 · 변경없음 …개 · 오류 …개", then the first error lines.
    QString summary() const;
};

// Renames the rows of `listed` (the folder listing) one after the other, in the given order.
// Rows whose new name would be refused (new_name_problem, mark_conflicts) are left as they
// are and counted as errors with their reason; the others meet the folder as the renames
// before them left it. With a journal, the renames are planned there before the first one
// and each is marked as it happens (the outcomes carry their steps).
ApplyTally rename_entries(const QString& source_dir, const FolderEntries& listed, const QList<int>& rows,
                          const BatchOptions& options, const SuggestionMap& suggestions,
                          const EditedNames& edits = {}, Journal* journal = nullptr);

// "\n\n" and the first 10 lines, or nothing without lines.
QString error_block(const QStringList& lines);

// Where the batch window opens on a screen of the given size (none: unknown screen).
QRect batch_window_geometry(const std::optional<QSize>& screen);

}  // namespace kelvora
