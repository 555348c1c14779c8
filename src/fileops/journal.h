#pragma once
// The journal of renames and moves: one SQLite database in the settings folder that
// records every batch before it touches a file, so that renames and moves can be undone
// after the window that made them is gone, and a batch cut short by a crash can be found
// and put right at the next start.
//
// Writing a batch: plan() stores the batch and each planned step (old path, new path) in
// one durable transaction; each step is then marked done (with the path it really got) or
// failed right after it happened; close() ends the batch. Undoing writes a batch of its own
// whose steps point at the steps they undo. A journal never throws and never stops the
// program: a write that fails leaves the operation unrecorded. Use one Journal per thread
// (the program uses it on the interface thread only).

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "fileops/safe_move.h"

struct sqlite3;

namespace kelvora {

enum class StepKind { Rename = 0, Move = 1 };
enum class StepState { Planned = 0, Done = 1, Failed = 2, Undone = 3 };

// One planned rename or move.
struct PlannedStep {
    QString old_path;
    QString new_path;
    QString ident = {};   // entry_identity of the item, empty when unknown
    qint64 reverts = 0;   // for an undo: the step it undoes
};

struct JournalStep {
    qint64 id = 0;
    qint64 batch = 0;
    StepKind kind = StepKind::Rename;
    QString old_path;
    QString new_path;  // planned, then the path the item really got
    StepState state = StepState::Planned;
    QString ident;
    qint64 reverts = 0;
    bool happened() const { return state == StepState::Done || state == StepState::Undone; }
};

struct JournalBatch {
    qint64 id = 0;
    StepKind kind = StepKind::Rename;
    QString folder;
    QDateTime started;
    bool closed = false;
    bool undo = false;  // a batch that undoes steps of earlier batches
    int planned = 0;    // steps planned
    int shown = 0;      // steps that happened (once closed)
    int active = 0;     // steps that happened and are not undone (once closed)
};

class Journal {
public:
    struct Opened {
        std::unique_ptr<Journal> journal;  // never null: in memory when no file could be used
        QString moved_aside;  // where a damaged or unopenable journal was kept, or empty
        QString problem;      // why no file is used this time (the journal is in memory), or empty
    };
    // Opens (or creates) the journal at path, drops batches beyond the bounds (see prune)
    // and returns it. A file that cannot be opened or is damaged is moved aside under a
    // name with the date, and a new journal is started in its place.
    static Opened open(const QString& path, const QDateTime& now = QDateTime::currentDateTime());
    // A journal that lives in memory only (for windows opened without the program's one).
    static std::unique_ptr<Journal> in_memory();

    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // ---- writing
    // Marks are written as they come and committed in small groups (every 512 marks, or
    // 500 ms after the first one waiting, and whenever a batch is closed): a mark that was
    // not committed when the program was killed is found again on the disk by recovery.
    //
    // Stores a batch and its steps as planned, in one durable transaction; the steps' ids
    // go to *ids in order. Returns the batch id, or 0 (and no ids) when it could not be written.
    qint64 plan(StepKind kind, const QString& folder, const QList<PlannedStep>& steps, QList<qint64>* ids,
                bool undo = false, const QDateTime& when = QDateTime::currentDateTime());
    // A move's step gets the name chosen just before the move (a free name may differ).
    void retarget(qint64 step, const QString& new_path);
    // The step happened: got is the path the item received, ident its identity (empty:
    // unchanged). An undo step (reverts set) marks the step it undoes as undone.
    void mark_done(qint64 step, const QString& got, const QString& ident = {}, qint64 reverts = 0);
    // The same for a step that got exactly its planned path and kept its identity: the
    // cheap form, as most steps of a batch are like that.
    void mark_done_as_planned(qint64 step);
    void mark_failed(qint64 step);
    // Ends a batch and counts what happened in it.
    // `happened`, when known, saves the counting: the number of steps marked done, for a
    // batch written by this journal since plan() (none of its steps can be undone yet).
    void close(qint64 batch, int happened = -1);

    // ---- reading
    // Closed batches of a kind with at least one step that happened, undo batches left
    // out, newest first. With folder set, only those of that folder with steps not undone.
    QList<JournalBatch> batches(StepKind kind, const QString& folder = {}) const;
    // The same batches as batches(kind), only their ids, start times (ms since the epoch)
    // and counts: quick to read for long journals.
    struct BatchTime {
        qint64 id = 0;
        qint64 started = 0;
        int shown = 0;
        int active = 0;
    };
    QList<BatchTime> batch_times(StepKind kind) const;
    // Those of batches(kind) whose ids lie between first and last (both included).
    QList<JournalBatch> batches_between(StepKind kind, qint64 first, qint64 last) const;
    // A batch's steps in planned order.
    QList<JournalStep> steps(qint64 batch) const;
    // The given steps, in the given order (unknown ids left out).
    QList<JournalStep> steps_by_id(const QList<qint64>& ids) const;
    // Steps of a kind that happened and whose old or new name (the last path component)
    // contains text, letter case ignored; newest first.
    QList<JournalStep> search(StepKind kind, const QString& text) const;
    // Batches that were planned but never closed (the program ended in the middle).
    QList<JournalBatch> unfinished() const;
    bool has_history(StepKind kind) const;
    JournalBatch batch(qint64 id) const;

    // Drops closed batches started more than max_days before now, then the oldest closed
    // batches until at most max_steps steps remain. Returns the number of batches dropped.
    int prune(const QDateTime& now, int max_days = 90, qint64 max_steps = 100000);

    bool in_file() const { return !path_.isEmpty(); }
    QString path() const { return path_; }

    // Called before a step is marked done (tests stop a process there).
    std::function<void(qint64 step)> before_mark_done;
    // False: plans are not forced to the disk (benchmarks that fill a journal quickly).
    bool durable_plans = true;

private:
    Journal(sqlite3* db, QString path);
    struct Statements;
    // Opens the transaction that collects marks; commits it when it is full or old.
    void begin_marks();
    void marked();
    void commit_marks();
    void write_done_as_planned();

    sqlite3* db_ = nullptr;
    QString path_;
    std::unique_ptr<Statements> st_;
    int pending_marks_ = 0;
    QElapsedTimer first_pending_;
    // Steps marked done as planned since the last write: written together, one statement
    // per run of consecutive ids, before the marks are committed.
    QList<qint64> done_as_planned_;
};

// Records one batch in a journal (or nothing without one) and closes it when it ends.
class JournalRun {
public:
    JournalRun(Journal* journal, StepKind kind, const QString& folder, bool undo = false);
    ~JournalRun();
    JournalRun(const JournalRun&) = delete;
    JournalRun& operator=(const JournalRun&) = delete;

    // Whether a journal is there to record the batch.
    bool recording() const { return journal_ != nullptr; }
    // Writes the planned steps before anything is touched.
    void plan(const QList<PlannedStep>& steps);
    // The journal's id of planned step i, 0 when it is not journaled.
    qint64 step(int i) const { return i >= 0 && i < ids_.size() ? ids_[i] : 0; }
    void done(int i, const QString& got, const QString& ident = {});
    void failed(int i);
    // hooks with the journal told of every target a move tries for step i.
    MoveHooks hooks(int i, const MoveHooks& hooks);

private:
    Journal* journal_;
    StepKind kind_;
    QString folder_;
    bool undo_;
    qint64 batch_ = 0;
    QList<qint64> ids_;
    QList<qint64> reverts_;
    QStringList planned_;  // each step's planned new path
    int happened_ = 0;
};

}  // namespace kelvora
