#include "rename/rename_history.h"

#include <QDir>
#include <algorithm>

#include "platform/fs_path.h"
#include "fileops/safe_rename.h"

namespace kelvora {

int RenameHistory::undoable_count() const {
    return int(std::count_if(records_.begin(), records_.end(), [](const RenameRecord& r) { return !r.undone; }));
}

void RenameHistory::add_batch(const QList<RenameOutcome>& renamed) {
    if (renamed.isEmpty()) return;
    ++batch_seq_;
    for (const RenameOutcome& outcome : renamed) records_.append({outcome.old_name, outcome.new_name, false, batch_seq_});
}

QList<int> RenameHistory::latest_batch() const {
    int latest = 0;
    for (const RenameRecord& r : records_)
        if (!r.undone) latest = std::max(latest, r.batch);
    QList<int> out;
    for (int i = 0; i < records_.size(); ++i)
        if (!records_[i].undone && records_[i].batch == latest) out.append(i);
    return out;
}

QList<int> RenameHistory::not_undone(const QList<int>& indices) const {
    QList<int> out;
    for (const int i : indices)
        if (i >= 0 && i < records_.size() && !records_[i].undone) out.append(i);
    return out;
}

RevertTally RenameHistory::_revert_entries(const QString& source_dir, const QList<int>& indices) {
    RevertTally tally;
    const QDir dir(source_dir);
    auto fail = [&tally](const QString& name, const QString& reason) {
        ++tally.errors;
        tally.error_lines.append(QStringLiteral("· %1: %2").arg(display_name(name), reason));
    };
    const QString not_found = QStringLiteral("파일을 찾을 수 없음");
    const QString taken = QStringLiteral("같은 이름이 이미 존재");
    for (const int i : not_undone(indices)) {
        RenameRecord& record = records_[i];
        const QString current = dir.filePath(record.after);
        const QString old = dir.filePath(record.before);
        QString error;
        if (!entry_exists(current, &error)) {
            fail(record.after, error.isEmpty() ? not_found : error);
            continue;
        }
        if (entry_exists(old, &error) && !same_entry_path(old, current)) {
            fail(record.before, taken);
            continue;
        }
        if (!error.isEmpty()) {
            fail(record.before, error);
            continue;
        }
        const RenameResult result = rename_no_replace(current, old);
        switch (result.status) {
        case RenameStatus::Renamed:
            record.undone = true;
            ++tally.done;
            break;
        case RenameStatus::TargetExists: fail(record.before, taken); break;
        case RenameStatus::SourceMissing: fail(record.after, not_found); break;
        case RenameStatus::Failed: fail(record.after, result.error); break;
        }
    }
    return tally;
}

QString undo_last_summary(const RevertTally& tally) {
    return QStringLiteral("되돌리기 완료: %1개 복구 · 오류 %2개").arg(tally.done).arg(tally.errors) +
           error_block(tally.error_lines);
}

QString undo_selected_summary(const RevertTally& tally) {
    return QStringLiteral("되돌리기 완료: %1개 · 오류 %2개").arg(tally.done).arg(tally.errors) +
           error_block(tally.error_lines);
}

}  // namespace kelvora
