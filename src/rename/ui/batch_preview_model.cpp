#include "rename/ui/batch_preview_model.h"

#include <QBrush>
#include <QColor>

#include "i18n/ui/text_hooks.h"

namespace kelvora {

namespace {
const QColor CHANGED_COLOUR(QStringLiteral("#0a7d00"));
const QColor UNCHANGED_COLOUR(QStringLiteral("#999999"));
}  // namespace

BatchPreviewModel::BatchPreviewModel(QObject* parent) : QAbstractTableModel(parent) {}

void BatchPreviewModel::set_entries(const FolderEntries& entries) {
    beginResetModel();
    entries_ = entries;
    previews_ = QList<Preview>(entries.size());
    endResetModel();
}

void BatchPreviewModel::set_plan(const QList<std::optional<QString>>& plan) {
    const QList<Preview> before = previews_;
    const qsizetype n = std::min(plan.size(), previews_.size());
    for (qsizetype row = 0; row < n; ++row) previews_[row] = {true, plan[row]};
    report_changes(before);
}

void BatchPreviewModel::report_changes(const QList<Preview>& before) {
    // One signal per run of neighbouring rows, naming only the cells and roles that changed:
    // the new name's cell when its preview changed, the current name's only for its colour.
    auto tag = [](const Preview& p) { return p.shown ? (p.new_name ? 2 : 1) : 0; };
    auto emit_runs = [&](int column, const QList<int>& roles, auto&& differs) {
        int start = -1;
        for (int row = 0; row <= previews_.size(); ++row) {
            const bool changed = row < previews_.size() && differs(row);
            if (changed && start < 0) start = row;
            if (!changed && start >= 0) {
                Q_EMIT dataChanged(index(start, column), index(row - 1, column), roles);
                start = -1;
            }
        }
    };
    emit_runs(NewName, {Qt::DisplayRole, RawRole, Qt::ForegroundRole, ChangedRole},
              [&](int row) { return !(previews_[row] == before[row]); });
    emit_runs(CurrentName, {Qt::ForegroundRole, ChangedRole},
              [&](int row) { return tag(previews_[row]) != tag(before[row]); });
}

int BatchPreviewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(entries_.size());
}

int BatchPreviewModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant BatchPreviewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= entries_.size()) return {};
    const FolderEntry& entry = entries_[index.row()];
    const Preview& preview = previews_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == CurrentName)
            return (entry.is_dir ? QStringLiteral("📁 ") : QStringLiteral("📄 ")) + entry.name;
        if (!preview.shown) return QString();
        return preview.new_name ? *preview.new_name : QStringLiteral("(변경 없음)");
    case RawRole:
        if (index.column() == CurrentName) return entry.name;
        return preview.new_name.value_or(QString());
    case ChangedRole:
        return preview.shown ? QVariant(preview.new_name.has_value()) : QVariant();
    case Qt::ForegroundRole:
        if (!preview.shown) return {};
        return QBrush(preview.new_name ? CHANGED_COLOUR : UNCHANGED_COLOUR);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant BatchPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (section) {
    case CurrentName: return tr_heading("현재 이름");
    case NewName: return tr_heading("변경 후");
    default: return {};
    }
}

}  // namespace kelvora
