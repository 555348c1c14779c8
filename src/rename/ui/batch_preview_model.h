#pragma once
// The batch window's list: one row per folder entry with its current name, the name the
// options would give it and, when that name cannot be applied, the reason (or a note on a
// change that does not show).

#include <QAbstractTableModel>
#include <optional>

#include "platform/folder_entry.h"
#include "rename/batch_plan.h"

namespace kelvora {

class BatchPreviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { CurrentName, NewName, Check, ColumnCount };
    // Column CurrentName: the entry's name; NewName: the new name, or a null QString while
    // unchanged or not yet previewed; Check: the reason why the new name cannot be applied,
    // or NOTE_COMPOSED.
    static constexpr int RawRole = Qt::UserRole;
    // Whether the row is tagged as changed (bool); invalid before the first preview.
    static constexpr int ChangedRole = Qt::UserRole + 1;
    // Column NewName: the entry's extension, which an edit of the base name keeps.
    static constexpr int ExtensionRole = Qt::UserRole + 2;
    // Column NewName: whether the new name is one the user typed (bool).
    static constexpr int EditedRole = Qt::UserRole + 3;
    // Column NewName: the new names the row's content candidates give, best first
    // (QStringList; empty unless there are two or more to choose from).
    static constexpr int ChoicesRole = Qt::UserRole + 4;

    // The note in the "확인" column of a row whose old name is in decomposed form (NFD) and
    // whose new name is composed (NFC), however alike the two look.
    static const QString NOTE_COMPOSED;

    explicit BatchPreviewModel(QObject* parent = nullptr);

    // New rows, without previews.
    void set_entries(const FolderEntries& entries);
    // One planned name per row; rows whose preview changed are reported.
    void set_plan(const Plan& plan);

    const FolderEntries& entries() const { return entries_; }
    const FolderEntry& entry(int row) const { return entries_.at(row); }
    // Rows whose new name cannot be applied.
    int problem_count() const;
    // The different texts of the "확인" column, each once.
    QStringList check_texts() const;
    // Selected rows that applying would rename (a new name, nothing refusing it).
    int usable_count(const QList<int>& rows) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // The new name's base can be edited (EditRole: the base shown, without the extension).
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // The user typed a base name for the row (empty: take the typed name away).
    void base_name_edited(int row, const QString& base);

private:
    struct Preview {
        bool shown = false;
        PlannedName planned;
        bool operator==(const Preview&) const = default;
    };

    void report_changes(const QList<Preview>& before);
    QString check_text(int row) const;

    FolderEntries entries_;
    QList<Preview> previews_;
};

}  // namespace kelvora
