/*
 * Shows the journal as a tree of days, batches and steps, and undoes the steps chosen in it. A
 * load fills one flat list of batches and a list of days that hold positions in it; without a
 * search only times and counts are read, and the const accessors fetch batch details and steps
 * into the same lists when the view first needs them. The window reloads the model after a pause
 * in typing, on Enter and after an undo. An undo turns the selected rows into step ids, checks
 * these against the journal again and then hands them to undo_steps.
 */
#include "fileops/ui/journal_history.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "fileops/journal_ops.h"
#include "i18n/translate.h"
#include "i18n/ui/text_hooks.h"
#include "look/ui/style.h"
#include "look/ui/widgets.h"
#include "look/ui/window_util.h"

namespace kelvora {

namespace {
const QString UNDONE_COLOUR = QStringLiteral("#999999");
const QString UNDONE_STATUS = tr_shown_later(QStringLiteral("되돌림"));

// A state in a cell, in the user's language. As a state "적용" reads "applied": it has a key
// of its own, since the bare word is the apply button.
QString status_caption(const QString& status) {
    if (status == QStringLiteral("적용") && LOCALE() != QLatin1String("ko")) return T(QStringLiteral("적용됨"));
    return T(status);
}
// Checked before each batch, not within one, so the total may go over: with 1990 items read, a
// further batch of 50 is still read whole.
constexpr int SNAPSHOT_ITEMS = 2000;
}  // namespace

// look is kept as a pointer, not copied, so it must stay valid for as long as the model is used.
JournalHistoryModel::JournalHistoryModel(Journal* journal, StepKind kind, const HistoryLook* look, QObject* parent)
    : QAbstractItemModel(parent), journal_(journal), kind_(kind), look_(look) {}

void JournalHistoryModel::load(const QString& search) {
    // Indexes carry positions in the two lists cleared below, so the view has to drop all of them
    // before the refill.
    beginResetModel();
    batches_.clear();
    days_.clear();
    total_ = active_ = 0;
    // Local dates are worked out once per day, not once per batch (long journals).
    qint64 day_start = 0, day_end = 0;
    // Appends one batch to the flat list and to the last day, opening a new day when the date
    // changes. Only the last day is compared, so batches must arrive ordered by time; a date that
    // came back later would get a second day row.
    const auto add = [&](qint64 at, JournalBatch info, std::optional<QList<JournalStep>> steps, bool read) {
        if (days_.isEmpty() || at < day_start || at >= day_end) {
            const QDate date = QDateTime::fromMSecsSinceEpoch(at).date();
            day_start = date.startOfDay().toMSecsSinceEpoch();
            // The end is the start of the next date and not 24 hours later, since a day with a
            // clock change is shorter or longer.
            day_end = date.addDays(1).startOfDay().toMSecsSinceEpoch();
            if (days_.isEmpty() || days_.last().date != date) days_.append({date, {}, read});
        }
        // The row is the day's batch count before this one is added, so the third batch of a day
        // gets row 2, its position in the day's list.
        batches_.append({std::move(info), std::move(steps), int(days_.size() - 1), int(days_.last().batches.size())});
        days_.last().batches.append(int(batches_.size() - 1));
    };
    if (search.trimmed().isEmpty()) {
        const QList<Journal::BatchTime> times = journal_->batch_times(kind_);
        batches_.reserve(times.size());
        for (const Journal::BatchTime& t : times) {
            JournalBatch info;
            info.id = t.id;
            info.kind = kind_;
            info.shown = t.shown;
            info.active = t.active;
            // No steps and an unread day: the folder and start time are still missing from info,
            // and read_day has to supply them before they are shown.
            add(t.started, std::move(info), std::nullopt, false);
            total_ += t.shown;
            active_ += t.active;
        }
    } else {
        const QList<JournalStep> found = journal_->search(kind_, search);
        // Groups neighbouring hits of the same batch: hits from batches 9, 9, 7 give two entries
        // with two steps and one. This relies on the search returning the hits of a batch next to
        // each other.
        for (qsizetype i = 0; i < found.size();) {
            qsizetype end = i;
            while (end < found.size() && found[end].batch == found[i].batch) ++end;
            // Only the hits are stored as the batch's steps, so during a search its counts, its
            // child rows and an undo of the whole batch cover the hits and not the batch's other
            // steps.
            const QList<JournalStep> steps = found.mid(i, end - i);
            for (const JournalStep& s : steps) active_ += s.state == StepState::Done ? 1 : 0;
            total_ += int(steps.size());
            JournalBatch info = journal_->batch(found[i].batch);
            // Taken before info is moved from, because the order in which the arguments of a call
            // are evaluated is not fixed.
            const qint64 at = info.started.toMSecsSinceEpoch();
            add(at, std::move(info), steps, true);
            i = end;
        }
    }
    // The newest day's items are read now, so that what the window shows is the journal as
    // it was at this fill (within reason: older days and long days are read when opened).
    int read = 0;
    for (const int batch : days_.isEmpty() ? QList<int>() : days_.first().batches) {
        if (read >= SNAPSHOT_ITEMS) break;
        read += int(steps_of(batch).size());
    }
    endResetModel();
}

// Fetches the details of all batches of a day in one query when one of them is first shown. A day
// is read at most once per load, and days that came from a search are already marked as read.
void JournalHistoryModel::read_day(int day) const {
    Day& d = days_[day];
    if (d.read || d.batches.isEmpty()) return;
    d.read = true;
    // Ids of a day's batches are a range (newest first); others of that range are not the day's.
    const qint64 last = batches_[d.batches.first()].info.id, first = batches_[d.batches.last()].info.id;
    QHash<qint64, JournalBatch> read;
    for (JournalBatch& b : journal_->batches_between(kind_, first, last)) read.insert(b.id, std::move(b));
    for (const int batch : d.batches) {
        auto it = read.find(batches_[batch].info.id);
        // A batch that the journal no longer returns keeps the id and counts it got from load.
        if (it != read.end()) batches_[batch].info = *it;
    }
}

// Uses the steps once they are in memory and the stored count before that, so asking for a count
// does not read the journal.
int JournalHistoryModel::count(int batch) const {
    const Batch& b = batches_[batch];
    return b.steps ? int(b.steps->size()) : b.info.shown;
}

// Reads the steps on first use, leaves out those that did not happen, and keeps the rest until the
// next load. The reference points into batches_, so it must not be held across a load.
const QList<JournalStep>& JournalHistoryModel::steps_of(int batch) const {
    Batch& b = batches_[batch];
    if (!b.steps) {
        QList<JournalStep> happened;
        for (JournalStep& s : journal_->steps(b.info.id))
            if (s.happened()) happened.append(std::move(s));
        b.steps = std::move(happened);
    }
    return *b.steps;
}

// Gives {batch, step}, with -1 for a level the index does not reach. The internal id names the
// parent: 0 for a day row, 1 to D (the number of days) for a batch row under day id - 1, and above
// D for a step row of batch id - D - 1. With 3 days, id 2 at row 4 is the fifth batch of the
// second day, and id 9 at row 1 is the second step of batch 5.
std::pair<int, int> JournalHistoryModel::locate(const QModelIndex& index) const {
    const quintptr id = index.internalId();
    if (id == 0) return {-1, -1};
    if (id <= quintptr(days_.size())) return {days_[int(id - 1)].batches[index.row()], -1};
    return {int(id - days_.size() - 1), index.row()};
}

// Builds the ids that locate and parent take apart, so the three must change together. With 3
// days, the children of batch 5 get 3 + 1 + 5 = 9.
QModelIndex JournalHistoryModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || row >= rowCount(parent) || column >= columnCount()) return {};
    if (!parent.isValid()) return createIndex(row, column, quintptr(0));
    const auto [batch, step] = locate(parent);
    if (batch < 0) return createIndex(row, column, quintptr(parent.row() + 1));
    return createIndex(row, column, quintptr(days_.size() + 1 + batch));
}

// The row and day saved with each batch in load give the parent without a search. Parents are in
// column 0, the only column that has children.
QModelIndex JournalHistoryModel::parent(const QModelIndex& index) const {
    if (!index.isValid() || index.internalId() == 0) return {};
    const quintptr id = index.internalId();
    if (id <= quintptr(days_.size())) return createIndex(int(id - 1), 0, quintptr(0));
    const Batch& b = batches_[int(id - days_.size() - 1)];
    return createIndex(b.row, 0, quintptr(b.day + 1));
}

int JournalHistoryModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return int(days_.size());
    if (parent.column() != 0) return 0;
    const auto [batch, step] = locate(parent);
    if (batch < 0) return int(days_[parent.row()].batches.size());
    // A batch with a single step gets no child row, since data shows that step in the batch's own
    // row.
    if (step >= 0 || count(batch) < 2) return 0;
    return int(steps_of(batch).size());
}

int JournalHistoryModel::columnCount(const QModelIndex&) const { return int(look_->headings.size()); }

// Answers from the counts alone, so the view can mark a batch as expandable without its steps
// being read; rowCount reads them.
bool JournalHistoryModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) return !days_.isEmpty();
    if (parent.column() != 0) return false;
    const auto [batch, step] = locate(parent);
    return batch < 0 || (step < 0 && count(batch) > 1);
}

QVariant JournalHistoryModel::step_data(const JournalStep& step, int column, int role) const {
    const int status = int(look_->headings.size()) - 1;
    const bool undone = step.state == StepState::Undone;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        if (column == status) return status_caption(undone ? UNDONE_STATUS : look_->active_status);
        // value gives an empty text where cells returns fewer entries than there are headings.
        return look_->cells(step).value(column);
    case Qt::ForegroundRole:
        if (undone) return QBrush(QColor(UNDONE_COLOUR));
        if (!look_->active_colour.isEmpty()) return QBrush(QColor(look_->active_colour));
        return {};
    default: return {};
    }
}

// Resolves the row from the outside in: a day, a step, a batch shown as its only step, and last a
// batch summary. The order matters, because days have no batch to look up and the summary needs
// details that the earlier cases do without.
QVariant JournalHistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int status = int(look_->headings.size()) - 1;
    if (role == Qt::TextAlignmentRole)
        return int((index.column() == status ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    const auto [batch, step] = locate(index);
    if (batch < 0) {  // a day
        if (role == Qt::DisplayRole && index.column() == 0) return days_[index.row()].date.toString(Qt::ISODate);
        if (role == Qt::FontRole) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    }
    if (step >= 0) return step_data(steps_of(batch)[step], index.column(), role);
    // The stored count may say 1 while no step passes the filter in steps_of; the second test
    // keeps first() from running on an empty list.
    if (count(batch) == 1 && !steps_of(batch).isEmpty()) return step_data(steps_of(batch).first(), index.column(), role);
    // Must come before info is used: after a load without a search, the start time and folder are
    // filled in only here.
    read_day(batches_[batch].day);
    const JournalBatch& info = batches_[batch].info;
    // Once the steps are in memory they are counted directly, so the summary agrees with the rows
    // below it. Five steps of which three are Done show as 3/5.
    const int active = batches_[batch].steps
                           ? int(std::count_if(batches_[batch].steps->begin(), batches_[batch].steps->end(),
                                               [](const JournalStep& s) { return s.state == StepState::Done; }))
                           : info.active;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        if (index.column() == 0)
            return QStringLiteral("%1  %2").arg(info.started.toLocalTime().toString(QStringLiteral("HH:mm")),
                                                 look_->show_folder(info.folder));
        if (index.column() == status) return QStringLiteral("%1/%2").arg(active).arg(count(batch));
        return {};
    case Qt::ForegroundRole:
        // The batch is greyed only when nothing in it is left to undo; a partly undone one keeps
        // the active colour.
        if (active == 0) return QBrush(QColor(UNDONE_COLOUR));
        if (!look_->active_colour.isEmpty()) return QBrush(QColor(look_->active_colour));
        return {};
    default: return {};
    }
}

QVariant JournalHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= look_->headings.size()) return {};
    if (role == Qt::TextAlignmentRole)
        return int((section == look_->headings.size() - 1 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    if (role == Qt::DisplayRole) return tr_heading(look_->headings[section]);
    return {};
}

// Days cannot be selected, so selecting a range across several days picks up only batches and
// steps.
Qt::ItemFlags JournalHistoryModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return is_day(index) ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// A batch index, with step -1, gives all its steps that are still Done; a step index gives at most
// its own id. This may read the steps from the journal, even for a batch that was never opened.
QList<qint64> JournalHistoryModel::undoable(const QModelIndex& index) {
    QList<qint64> out;
    if (!index.isValid() || is_day(index)) return out;
    const auto [batch, step] = locate(index);
    const QList<JournalStep>& steps = steps_of(batch);
    for (int i = 0; i < steps.size(); ++i)
        if ((step < 0 || step == i) && steps[i].state == StepState::Done) out.append(steps[i].id);
    return out;
}

// The row numbers from the day down, compared from the left. The third step of the second batch of
// the first day is {0, 1, 2}, which sorts right after its batch {0, 1} and before the next batch
// {0, 2}.
QList<int> JournalHistoryModel::order_key(const QModelIndex& index) const {
    QList<int> key;
    for (QModelIndex at = index; at.isValid(); at = parent(at)) key.prepend(at.row());
    return key;
}

// ---- the window

JournalHistoryWindow::JournalHistoryWindow(QWidget* owner, Journal* journal, StepKind kind, HistoryLook look,
                                           MoveHooks hooks)
    : QWidget(owner, Qt::Window), journal_(journal), look_(std::move(look)), hooks_(std::move(hooks)) {
    apply_modern_style(this);
    const HistoryFrame frame = build_history_frame(this, look_.title, look_.caption, look_.size, look_.minimum);

    search_ = new QLineEdit;
    search_->setPlaceholderText(T(QStringLiteral("이름 검색")));
    search_->setClearButtonEnabled(true);
    frame.list_box->addWidget(search_);
    frame.list_box->addSpacing(6);

    // The model gets the address of the member look_; the parameter look has already been moved
    // from.
    model_ = new JournalHistoryModel(journal_, kind, &look_, this);
    table_ = new QTreeView;
    table_->setModel(model_);
    table_->setUniformRowHeights(true);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table_->setAllColumnsShowFocus(true);
    // Widths can be set only after the model, since the header has no columns before that.
    for (int c = 0; c < look_.widths.size(); ++c) table_->setColumnWidth(c, look_.widths[c]);
    table_->header()->setStretchLastSection(false);
    frame.list_box->addWidget(table_);
    info_ = frame.summary;
    info_->setStyleSheet(QStringLiteral("color: #555555;"));
    undo_ = frame.undo;
    close_ = frame.close;

    // Typing searches after a short pause, so long journals are not read at every key.
    search_delay_ = new QTimer(this);
    search_delay_->setSingleShot(true);
    search_delay_->setInterval(250);
    connect(search_delay_, &QTimer::timeout, this, &JournalHistoryWindow::_fill);
    // Each change restarts the 250 ms, so three quick keystrokes lead to one search, 250 ms after
    // the last. qOverload<> picks the start that takes no interval.
    connect(search_, &QLineEdit::textChanged, search_delay_, qOverload<>(&QTimer::start));
    search_->installEventFilter(this);
    connect(undo_, &QPushButton::clicked, this, &JournalHistoryWindow::_undo_selected);
    set_dialog_keys(this, undo_, close_);
    setTabOrder(search_, table_);
    setTabOrder(table_, undo_);
    setTabOrder(undo_, close_);

    // Needs the model, the table and info_ in place, so it comes after all of them are set up.
    _fill();
    show_over_owner(this, owner);
    table_->setFocus();
}

// Enter in the search field searches at once. Returning true uses up the key, so it does not go on
// to the field or to the window's own key handling.
bool JournalHistoryWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            _fill();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void JournalHistoryWindow::_fill() {
    // Cancels a search still waiting from typing, which would otherwise repeat the fill just after
    // Enter.
    search_delay_->stop();
    model_->load(search_->text());
    // The model reset makes the view forget spanned and expanded rows, so both are set again at
    // each fill.
    for (int day = 0; day < model_->rowCount(); ++day) table_->setFirstColumnSpanned(day, {}, true);
    // The newest day open, and everything open while searching.
    if (!search_->text().trimmed().isEmpty())
        table_->expandAll();
    else if (model_->rowCount() > 0)
        table_->expand(model_->index(0, 0));
    set_caption(info_, QStringLiteral("전체 %1개 · 되돌리기 가능 %2개").arg(model_->total()).arg(model_->active()));
}

// The selection comes in no useful order, so rows are first sorted into the order shown. A batch
// may be selected together with one of its own steps, so ids are taken once: a batch holding 12
// and 11 plus the row of 11 gives 12, 11.
QList<qint64> JournalHistoryWindow::chosen_steps() {
    QModelIndexList rows = table_->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [this](const QModelIndex& a, const QModelIndex& b) { return model_->order_key(a) < model_->order_key(b); });
    QList<qint64> steps;
    QSet<qint64> seen;
    for (const QModelIndex& row : rows)
        for (const qint64 step : model_->undoable(row))
            if (!seen.contains(step)) {
                seen.insert(step);
                steps.append(step);
            }
    return steps;
}

void JournalHistoryWindow::_undo_selected() {
    // The journal's state now: items undone elsewhere since the last fill are left out.
    QList<qint64> steps;
    for (const JournalStep& step : journal_->steps_by_id(chosen_steps()))
        if (step.state == StepState::Done) steps.append(step.id);
    // Reached with nothing selected, and also when everything selected has been undone already.
    if (steps.isEmpty()) {
        show_info(this, "처리 내역", look_.none_chosen);
        return;
    }
    if (!ask_yes_no(this, "되돌리기", look_.confirm.arg(steps.size()))) return;
    RevertTally tally = undo_steps(*journal_, steps, hooks_);
    // Translated before the tally is passed on, so the callback and the result message get the
    // same lines.
    tally.error_lines = T_each(tally.error_lines);
    if (after_undo) after_undo(tally);
    // Refilled before the result is shown, so the list already has the new states when the message
    // appears.
    _fill();
    show_info(this, "되돌리기 결과", look_.result(tally));
}

}  // namespace kelvora
