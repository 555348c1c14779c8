#include "organizer/move_history.h"

#include <QFileInfo>
#include <algorithm>

#include "fileops/safe_rename.h"
#include "settings/config.h"

namespace kelvora {

namespace {

QString not_found() { return QStringLiteral("파일을 찾을 수 없음"); }

}  // namespace

int MoveHistory::active_count() const {
    return int(std::count_if(records_.begin(), records_.end(), [](const MoveRecord& r) { return !r.undone; }));
}

int MoveHistory::last_active() const {
    for (qsizetype i = records_.size() - 1; i >= 0; --i)
        if (!records_[i].undone) return int(i);
    return -1;
}

MoveResult MoveHistory::move(const QString& item, const QString& source_folder, const QString& dest_folder,
                             const MoveHooks& hooks) {
    const QString name = QFileInfo(item).fileName();
    const MoveResult result = move_item(item, dest_folder, name, hooks);
    if (result.arrived()) records_.append({name, source_folder, result.target, to_win_path(dest_folder), false});
    return result;
}

RevertTally MoveHistory::_revert_hist(const QList<int>& indices, const MoveHooks& hooks) {
    RevertTally tally;
    const auto fail = [&tally](const QString& name, const QString& reason) {
        ++tally.errors;
        tally.error_lines.append(QStringLiteral("· %1: %2").arg(name, reason));
    };
    for (const int i : indices) {
        if (i < 0 || i >= records_.size() || records_[i].undone) continue;
        MoveRecord& record = records_[i];
        QString error;
        if (!entry_exists(record.dest, &error)) {
            fail(record.fn, error.isEmpty() ? not_found() : error);
            continue;
        }
        const MoveResult result = move_item(record.dest, record.src, record.fn, hooks);
        if (!result.arrived()) {
            fail(record.fn, result.error);
            continue;
        }
        record.undone = true;
        ++tally.done;
        const QString now_called = QFileInfo(result.target).fileName();
        if (now_called != record.fn)
            tally.notes.append(QStringLiteral("· %1: 원래 이름이 이미 있어 '%2'(으)로 되돌림").arg(record.fn, now_called));
        if (result.status == MoveStatus::MovedLeavingRemains) fail(record.fn, result.error);
    }
    return tally;
}

}  // namespace kelvora
