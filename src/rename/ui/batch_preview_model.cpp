/*
 * Shows the folder entries beside their planned new names and a check text. entries_ and previews_
 * run in parallel, one preview per row: set_entries() resets both, and set_plan() overlays a plan
 * and signals only the cells that differ. data() answers from the two lists together. An edit is
 * not stored here: setData() only emits base_name_edited(), and the cell changes when a later
 * set_plan() brings the new name.
 */
#include "rename/ui/batch_preview_model.h"

#include <QBrush>
#include <QColor>
#include <algorithm>

#include "i18n/translate.h"
#include "i18n/ui/text_hooks.h"
#include "naming/name_composer.h"
#include "platform/fs_path.h"

namespace kelvora {

namespace {
const QColor CHANGED_COLOUR(QStringLiteral("#0a7d00"));
const QColor UNCHANGED_COLOUR(QStringLiteral("#999999"));
const QColor PROBLEM_COLOUR(QStringLiteral("#c62828"));
const QColor EDITED_COLOUR(QStringLiteral("#6a1b9a"));

// The mark of a name holding bytes that are no text (shown as U+FFFD).
const QString UNDECODABLE_MARK = QStringLiteral("⚠ ");
const QString UNDECODABLE_TIP = QStringLiteral("이름에 글자로 읽을 수 없는 바이트가 있어 �로 표시합니다.");
}  // namespace

const QString BatchPreviewModel::NOTE_COMPOSED = QStringLiteral("유니코드 정규화(NFC)");

BatchPreviewModel::BatchPreviewModel(QObject* parent) : QAbstractTableModel(parent) {}

void BatchPreviewModel::set_entries(const FolderEntries& entries) {
    beginResetModel();
    entries_ = entries;
    // One default preview per entry, replaced within the same reset, because data() indexes both
    // lists with the same row.
    previews_ = QList<Preview>(entries.size());
    endResetModel();
}

void BatchPreviewModel::set_plan(const Plan& plan) {
    const QList<Preview> before = previews_;
    // Rows beyond a shorter plan keep their previous preview, and surplus plan items are ignored.
    const qsizetype n = std::min(plan.size(), previews_.size());
    for (qsizetype row = 0; row < n; ++row) previews_[row] = {true, plan[row]};
    report_changes(before);
}

int BatchPreviewModel::problem_count() const {
    return int(std::count_if(previews_.begin(), previews_.end(),
                             [](const Preview& p) { return p.shown && !p.planned.problem.isEmpty(); }));
}

// The row must be in range. A problem takes precedence over the normalization note, and a row
// without a new name gives no text even if it has a problem. The text is untranslated; data()
// passes it through T() for display.
QString BatchPreviewModel::check_text(int row) const {
    const Preview& preview = previews_[row];
    if (!preview.shown || !preview.planned.new_name) return {};
    if (!preview.planned.problem.isEmpty()) return preview.planned.problem;
    const QString& old_name = entries_[row].name;
    // True only if the old name was not in NFC and the new one is: "e" followed by U+0301 becoming
    // the single U+00E9 earns the note, while a name already composed does not.
    const bool composed = old_name.normalized(QString::NormalizationForm_C) != old_name &&
                          preview.planned.new_name->normalized(QString::NormalizationForm_C) == *preview.planned.new_name;
    return composed ? NOTE_COMPOSED : QString();
}

// Each distinct text once, in the order of the first row that has it.
QStringList BatchPreviewModel::check_texts() const {
    QStringList texts;
    for (int row = 0; row < previews_.size(); ++row)
        if (const QString text = check_text(row); !text.isEmpty() && !texts.contains(text)) texts.append(text);
    return texts;
}

int BatchPreviewModel::usable_count(const QList<int>& rows) const {
    // Rows out of range are skipped, so a stale selection does no harm; a row listed twice counts
    // twice.
    return int(std::count_if(rows.begin(), rows.end(), [this](int row) {
        return row >= 0 && row < previews_.size() && previews_[row].shown && previews_[row].planned.usable();
    }));
}

// `before` must have as many rows as previews_, which holds because set_plan() changes previews in
// place and never their number.
void BatchPreviewModel::report_changes(const QList<Preview>& before) {
    // One signal per run of neighbouring rows, naming only the cells and roles that changed:
    // the new name's and the reason's cells when the preview changed, the current name's
    // only for its colour.
    auto tag = [](const Preview& p) { return p.shown ? (p.planned.new_name ? 2 : 1) : 0; };
    auto emit_runs = [&](int first_column, int last_column, const QList<int>& roles, auto&& differs) {
        int start = -1;
        // Runs one step past the last row to close a run that reaches the end. With rows 1, 2 and
        // 4 of 5 changed, it signals 1 to 2 at row 3 and 4 to 4 at row 5. The size test comes
        // first, so differs() never sees row 5.
        for (int row = 0; row <= previews_.size(); ++row) {
            const bool changed = row < previews_.size() && differs(row);
            if (changed && start < 0) start = row;
            if (!changed && start >= 0) {
                Q_EMIT dataChanged(index(start, first_column), index(row - 1, last_column), roles);
                start = -1;
            }
        }
    };
    emit_runs(NewName, Check,
              {Qt::DisplayRole, Qt::EditRole, RawRole, Qt::ForegroundRole, Qt::ToolTipRole, ChangedRole, EditedRole,
               ChoicesRole},
              [&](int row) { return !(previews_[row] == before[row]); });
    // Swapping one new name for another keeps the tag at 2, so the current name's cell is not
    // signalled; its colour depends only on whether a preview is shown and has a new name.
    emit_runs(CurrentName, CurrentName, {Qt::ForegroundRole, ChangedRole},
              [&](int row) { return tag(previews_[row]) != tag(before[row]); });
}

int BatchPreviewModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(entries_.size());
}

int BatchPreviewModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant BatchPreviewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= entries_.size()) return {};
    const FolderEntry& entry = entries_[index.row()];
    const Preview& preview = previews_[index.row()];
    const PlannedName& planned = preview.planned;
    const bool refused = preview.shown && !planned.problem.isEmpty();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (column == CurrentName)
            return (entry.is_dir ? QStringLiteral("📁 ") : QStringLiteral("📄 ")) +
                   (has_undecodable_bytes(entry.name) ? UNDECODABLE_MARK : QString()) + display_name(entry.name);
        if (!preview.shown) return QString();
        if (column == Check) {
            const QString check = check_text(index.row());
            // Empty text is returned as it is and never reaches the translation lookup.
            return check.isEmpty() ? check : T(check);
        }
        return planned.new_name ? display_name(*planned.new_name) : T(QStringLiteral("(변경 없음)"));
    // The values without icons, marks or translation, for code that needs the real names.
    case RawRole:
        if (column == CurrentName) return entry.name;
        if (column == Check) return check_text(index.row());
        return planned.new_name.value_or(QString());
    case Qt::EditRole:
        if (column != NewName) return {};
        // The editor gets the base name only: "photo.jpg" is edited as "photo", and ExtensionRole
        // supplies ".jpg". Without a new name, editing starts from the current one.
        return split_name(planned.new_name.value_or(entry.name), entry.is_dir).base;
    case ExtensionRole:
        return column == NewName ? split_name(entry.name, entry.is_dir).ext : QVariant();
    case EditedRole:
        return planned.edited;
    case ChoicesRole:
        return column == NewName ? planned.choices : QVariant();
    case ChangedRole:
        // Three states: invalid while there is no preview, false for no new name, true for a new
        // one.
        return preview.shown ? QVariant(planned.new_name.has_value()) : QVariant();
    case Qt::ToolTipRole:
        if (column == CurrentName && has_undecodable_bytes(entry.name)) return T(UNDECODABLE_TIP);
        if (column == CurrentName) return {};
        if (const QString text = check_text(index.row()); !text.isEmpty()) return T(text);
        return {};
    case Qt::ForegroundRole:
        if (!preview.shown) return {};
        // The order sets the priority: a problem outranks a manual edit, which outranks changed or
        // unchanged. The current name's cell skips the first two, so it can be green beside a red
        // new name.
        if (refused && column != CurrentName) return QBrush(PROBLEM_COLOUR);
        if (planned.edited && column == NewName) return QBrush(EDITED_COLOUR);
        return QBrush(planned.new_name ? CHANGED_COLOUR : UNCHANGED_COLOUR);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

Qt::ItemFlags BatchPreviewModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == NewName) flags |= Qt::ItemIsEditable;
    return flags;
}

bool BatchPreviewModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() != NewName || index.row() >= entries_.size())
        return false;
    const QString base = value.toString();
    // Confirming the name shown, untouched, types nothing.
    if (base == data(index, Qt::EditRole).toString()) return false;
    // Blank input is sent as a null string, which tells it apart from a typed name. Other input
    // goes out untrimmed, with any outer spaces.
    Q_EMIT base_name_edited(index.row(), base.trimmed().isEmpty() ? QString() : base);
    return true;
}

QVariant BatchPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Rows get no header text, in place of the row numbers Qt would show by default.
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (section) {
    case CurrentName: return tr_heading("현재 이름");
    case NewName: return tr_heading("변경 후");
    case Check: return tr_heading("확인");
    default: return {};
    }
}

}  // namespace kelvora
