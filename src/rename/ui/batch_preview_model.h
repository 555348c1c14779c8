#pragma once
// The batch window's list: one row per folder entry with its current name and the name the
// options would give it.

#include <QAbstractTableModel>
#include <optional>

#include "app/folder_entry.h"

namespace kelvora {

class BatchPreviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { CurrentName, NewName, ColumnCount };
    // Column CurrentName: the entry's name; NewName: the new name, or a null QString while
    // unchanged or not yet previewed.
    static constexpr int RawRole = Qt::UserRole;
    // Whether the row is tagged as changed (bool); invalid before the first preview.
    static constexpr int ChangedRole = Qt::UserRole + 1;

    explicit BatchPreviewModel(QObject* parent = nullptr);

    // New rows, without previews.
    void set_entries(const FolderEntries& entries);
    // One new name (or none) per row; rows whose preview changed are reported.
    void set_plan(const QList<std::optional<QString>>& plan);

    const FolderEntries& entries() const { return entries_; }
    const FolderEntry& entry(int row) const { return entries_.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Preview {
        bool shown = false;
        std::optional<QString> new_name;
        bool operator==(const Preview&) const = default;
    };

    void report_changes(const QList<Preview>& before);

    FolderEntries entries_;
    QList<Preview> previews_;
};

}  // namespace kelvora
