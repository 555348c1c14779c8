/*
 * Records batches of file operations in an SQLite database, so that they can be listed, searched
 * and marked as undone, and a batch that was cut short can be found later. plan() commits a batch
 * with its steps before the caller touches a file; the marks then report outcomes and share one
 * transaction; close() stores the counts that make the batch visible to the history queries. The
 * marking methods share a pending count and a list of steps done as planned, which plan(),
 * retarget(), close(), prune() and the destructor flush. JournalRun drives this order for one
 * batch and closes it when it is destroyed.
 */
#include "fileops/journal.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <sqlite3.h>

#include "fileops/safe_rename.h"

namespace kelvora {

namespace {

// "KVJN": tells the program's journal from any other SQLite file.
constexpr int APPLICATION_ID = 0x4B564A4E;
// open_checked() refuses a file with a higher number, so a table layout this code does not know is
// left untouched.
constexpr int SCHEMA_VERSION = 1;

// Paths are stored as the program's own UTF-16 text, byte for byte, so names that carry
// undecodable bytes (lone surrogates) come back unchanged.
constexpr const char* SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS batch(
  id INTEGER PRIMARY KEY,
  kind INTEGER NOT NULL,
  folder BLOB NOT NULL,
  started INTEGER NOT NULL,
  closed INTEGER NOT NULL DEFAULT 0,
  undo INTEGER NOT NULL DEFAULT 0,
  planned INTEGER NOT NULL DEFAULT 0,
  shown INTEGER NOT NULL DEFAULT 0,
  active INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS step(
  id INTEGER PRIMARY KEY,
  batch INTEGER NOT NULL,
  kind INTEGER NOT NULL,
  old_path BLOB NOT NULL,
  new_path BLOB NOT NULL,
  state INTEGER NOT NULL DEFAULT 0,
  ident TEXT NOT NULL DEFAULT '',
  reverts INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS step_batch ON step(batch);
CREATE INDEX IF NOT EXISTS batch_kind ON batch(kind, id);
)sql";

// read_batch() picks columns by position, so this order and its indexes must change together.
constexpr const char* BATCH_COLUMNS = "id, kind, folder, started, closed, undo, planned, shown, active";
// The same holds here for read_step().
constexpr const char* STEP_COLUMNS = "id, batch, kind, old_path, new_path, state, ident, reverts";

// Planned steps are written many rows to a statement: most of a one-row insert's cost is
// the statement's own.
constexpr int STEP_ROWS = 64;
// Must equal the number of columns and of question marks per row in insert_steps_sql(). A full
// statement has 64 * 7 = 448 parameters.
constexpr int STEP_COLUMNS_WRITTEN = 7;

// The question marks are numbered from left to right across the rows: row 0 takes parameters 1 to
// 7, row 1 takes 8 to 14.
QString insert_steps_sql(int rows) {
    QString sql = QStringLiteral("INSERT INTO step(id, batch, kind, old_path, new_path, ident, reverts) VALUES");
    for (int r = 0; r < rows; ++r) sql += QLatin1String(r ? ",(?,?,?,?,?,?,?)" : "(?,?,?,?,?,?,?)");
    return sql;
}

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// A prepared statement, reset for the next use whenever a use ends.
class Statement {
public:
    Statement() = default;
    // When preparing fails, st_ stays null: binds then do nothing and run() and next() return
    // false, so calls can be chained without a check after each.
    Statement(sqlite3* db, const QString& sql) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v3(db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &st_, nullptr) !=
            SQLITE_OK)
            st_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    // The swap hands the old statement to the temporary on the right, whose destructor finalizes
    // it.
    Statement& operator=(Statement&& other) noexcept {
        std::swap(st_, other.st_);
        return *this;
    }

    bool ok() const { return st_ != nullptr; }
    Statement& bind(int i, qint64 value) {
        if (st_) sqlite3_bind_int64(st_, i, value);
        return *this;
    }
    Statement& bind(int i, const QString& text) {
        // The length is in bytes, two for each UTF-16 unit. SQLITE_TRANSIENT makes SQLite take its
        // own copy, so the caller's string may go away before the statement runs.
        if (st_) sqlite3_bind_blob(st_, i, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
        return *this;
    }
    // For the planned steps, thousands at a time: the text stays alive until run() ends,
    // so SQLite need not copy it.
    Statement& bind_unchanged(int i, const QString& text) {
        if (st_) sqlite3_bind_blob(st_, i, text.utf16(), int(text.size() * 2), SQLITE_STATIC);
        return *this;
    }
    Statement& bind_text_unchanged(int i, const QString& text) {
        if (st_) sqlite3_bind_text16(st_, i, text.utf16(), int(text.size() * 2), SQLITE_STATIC);
        return *this;
    }
    Statement& bind_text(int i, const QString& text) {
        if (st_) {
            const QByteArray utf8 = text.toUtf8();
            // The UTF-8 buffer dies at the end of this block, so SQLite has to copy it.
            sqlite3_bind_text(st_, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        return *this;
    }
    // Runs a statement that returns no rows.
    bool run() {
        if (!st_) return false;
        const int rc = sqlite3_step(st_);
        // Resetting ends the statement's hold on the database, and clearing the bindings drops
        // pointers to caller-owned text that was bound without a copy.
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }
    // Leaves the statement positioned on a row. A statement that is used again needs done()
    // afterwards; a local one is finalized by its destructor.
    bool next() { return st_ && sqlite3_step(st_) == SQLITE_ROW; }
    void done() {
        if (!st_) return;
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }
    qint64 integer(int column) const { return sqlite3_column_int64(st_, column); }
    QString path(int column) const {
        const void* data = sqlite3_column_blob(st_, column);
        const int bytes = sqlite3_column_bytes(st_, column);
        // The QString constructor copies the characters, which matters because SQLite's buffer is
        // valid only until the next step or reset. An empty blob comes back as a null pointer and
        // gives an empty string.
        return data ? QString(static_cast<const QChar*>(data), bytes / 2) : QString();
    }
    QString text(int column) const {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(st_, column));
        return QString::fromUtf8(data, sqlite3_column_bytes(st_, column));
    }

private:
    sqlite3_stmt* st_ = nullptr;
};

JournalBatch read_batch(const Statement& s) {
    JournalBatch b;
    b.id = s.integer(0);
    b.kind = StepKind(s.integer(1));
    b.folder = s.path(2);
    b.started = QDateTime::fromMSecsSinceEpoch(s.integer(3), Qt::UTC);  // local time only where shown
    b.closed = s.integer(4) != 0;
    b.undo = s.integer(5) != 0;
    b.planned = int(s.integer(6));
    b.shown = int(s.integer(7));
    b.active = int(s.integer(8));
    return b;
}

JournalStep read_step(const Statement& s) {
    JournalStep step;
    step.id = s.integer(0);
    step.batch = s.integer(1);
    step.kind = StepKind(s.integer(2));
    step.old_path = s.path(3);
    step.new_path = s.path(4);
    step.state = StepState(s.integer(5));
    step.ident = s.text(6);
    step.reverts = s.integer(7);
    return step;
}

QString sqlite_reason(sqlite3* db, int rc) {
    // Without a connection there is no message to ask for, so the text for the bare result code is
    // used.
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
}

// Runs a statement that returns one text or number; empty on failure.
QString single_value(sqlite3* db, const char* sql, int* rc) {
    // A query without a row counts as success with an empty value; *rc holds an error only when
    // preparing or stepping failed.
    sqlite3_stmt* st = nullptr;
    *rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    QString value;
    if (*rc == SQLITE_OK) {
        *rc = sqlite3_step(st);
        if (*rc == SQLITE_ROW) {
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            *rc = SQLITE_OK;
        } else if (*rc == SQLITE_DONE) {
            *rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(st);
    return value;
}

// Decides what Journal::open() does with the file: a damaged one is moved aside and replaced,
// while a busy one stays in place because another connection is using it.
enum class OpenFailure { None, Busy, Damaged };

// Opens the file, checks that it is an undamaged journal of this program (or empty), and
// sets it up; nullptr with *reason when it cannot be used.
sqlite3* open_checked(const QString& path, QString* reason, OpenFailure* failure) {
    sqlite3* db = nullptr;
    // One thread uses a connection (see the header), so SQLite need not lock it per call.
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Captures rc by reference, so it judges the latest call. A refusal with its own text while rc
    // is SQLITE_OK counts as Damaged. The message is read before the connection that owns it is
    // closed.
    const auto fail = [&](const QString& why) -> sqlite3* {
        *reason = why.isEmpty() ? sqlite_reason(db, rc) : why;
        *failure = (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) ? OpenFailure::Busy : OpenFailure::Damaged;
        sqlite3_close(db);
        return nullptr;
    };
    if (rc != SQLITE_OK) return fail({});
    // A lock held elsewhere is waited for up to three seconds before a call reports SQLITE_BUSY.
    sqlite3_busy_timeout(db, 3000);
    // The check answers with the single row "ok", or with descriptions of the problems, of which
    // the first becomes the reason.
    const QString check = single_value(db, "PRAGMA quick_check", &rc);
    if (rc != SQLITE_OK) return fail({});
    if (check != QLatin1String("ok")) return fail(check);
    const int id = single_value(db, "PRAGMA application_id", &rc).toInt();
    const int version = single_value(db, "PRAGMA user_version", &rc).toInt();
    const int tables = single_value(db, "SELECT count(*) FROM sqlite_master", &rc).toInt();
    if (rc != SQLITE_OK) return fail({});
    // A new file has id 0 and no tables, and passes. Id 0 with tables present means some other
    // database, which must not receive this schema.
    if ((id == 0 && tables > 0) || (id != 0 && id != APPLICATION_ID) || version > SCHEMA_VERSION)
        return fail(QStringLiteral("not a journal of this program"));
    if (single_value(db, "PRAGMA journal_mode=WAL", &rc).compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0 ||
        rc != SQLITE_OK)
        return fail({});
    const QByteArray setup = QByteArray(SCHEMA) + QByteArray("PRAGMA application_id=") +
                             QByteArray::number(APPLICATION_ID) + ";PRAGMA user_version=" +
                             QByteArray::number(SCHEMA_VERSION) + ";PRAGMA synchronous=NORMAL;PRAGMA wal_autocheckpoint=4000;";
    rc = sqlite3_exec(db, setup.constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail({});
    return db;
}

// Keeps a journal that cannot be used: renamed in its folder with the date, its write-ahead
// log beside it. Returns the new path, or empty when there was nothing to move or it failed.
QString move_aside(const QString& path, const QDateTime& now, QString* reason) {
    if (!entry_exists(path)) return {};
    const QFileInfo info(path);
    // For example journal.db becomes journal.damaged-YYYY-MM-DD.db, with the suffix kept at the
    // end.
    const QString wanted = QStringLiteral("%1.damaged-%2.%3")
                               .arg(info.completeBaseName(), now.date().toString(Qt::ISODate), info.suffix());
    // The chosen name can be taken by someone else before the rename happens; that case picks a
    // new name and tries again, up to 100 times. Other errors end the loop with their reason.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString target = QDir(info.absolutePath()).filePath(free_name(info.absolutePath(), wanted, false));
        const RenameResult moved = rename_no_replace(path, target);
        if (moved.status == RenameStatus::TargetExists) continue;
        if (!moved.ok()) {
            *reason = moved.error;
            return {};
        }
        // The log can hold committed changes that are not yet in the main file, and SQLite finds
        // it by name, so it has to follow under the matching name. The result is ignored because
        // there may be no log.
        rename_no_replace(path + QStringLiteral("-wal"), target + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));  // rebuilt from the log; never holds data of its own
        return target;
    }
    return {};
}

}  // namespace

// Prepared once per connection, since the marking statements run for each file of a batch.
struct Journal::Statements {
    Statement insert_batch, insert_step, insert_steps, retarget, done, done_range, failed, undone, active_down;
    Statement close, close_counted, steps;
};

// The tables must exist by now, or preparing fails. The step states in these statements are 0 for
// planned, 1 for done, 2 for failed and 3 for done and later undone.
Journal::Journal(sqlite3* db, QString path) : db_(db), path_(std::move(path)), st_(std::make_unique<Statements>()) {
    st_->insert_batch = Statement(db, QStringLiteral("INSERT INTO batch(kind, folder, started, undo, planned) VALUES(?1, ?2, ?3, ?4, ?5)"));
    st_->insert_step = Statement(db, insert_steps_sql(1));
    st_->insert_steps = Statement(db, insert_steps_sql(STEP_ROWS));
    st_->retarget = Statement(db, QStringLiteral("UPDATE step SET new_path = ?2 WHERE id = ?1"));
    // An empty ?3 keeps the identity stored with the plan.
    st_->done = Statement(db, QStringLiteral("UPDATE step SET state = 1, new_path = ?2, ident = CASE WHEN ?3 = '' THEN ident ELSE ?3 END WHERE id = ?1"));
    // Changes the state alone, so it fits only steps whose planned path and identity turned out
    // right.
    st_->done_range = Statement(db, QStringLiteral("UPDATE step SET state = 1 WHERE id BETWEEN ?1 AND ?2"));
    st_->failed = Statement(db, QStringLiteral("UPDATE step SET state = 2 WHERE id = ?1"));
    // The state condition makes a second undo of the same step change no row, which mark_done()
    // relies on to keep the active count right.
    st_->undone = Statement(db, QStringLiteral("UPDATE step SET state = 3 WHERE id = ?1 AND state = 1"));
    st_->active_down = Statement(db, QStringLiteral("UPDATE batch SET active = active - 1 WHERE id = (SELECT batch FROM step WHERE id = ?1)"));
    st_->steps = Statement(db, QStringLiteral("SELECT %1 FROM step WHERE batch = ?1 ORDER BY id").arg(QLatin1String(STEP_COLUMNS)));
    st_->close_counted = Statement(db, QStringLiteral("UPDATE batch SET closed = 1, shown = ?2, active = ?2 WHERE id = ?1"));
    // shown counts what happened, including what was undone later; active counts what still
    // stands. With five steps, three done, one undone and one failed, shown is 4 and active is 3.
    st_->close = Statement(db, QStringLiteral(
        "UPDATE batch SET closed = 1, "
        "shown = (SELECT count(*) FROM step WHERE batch = ?1 AND state IN (1, 3)), "
        "active = (SELECT count(*) FROM step WHERE batch = ?1 AND state = 1) WHERE id = ?1"));
}

Journal::~Journal() {
    // Marks still waiting in the open transaction would be rolled back when the connection closes.
    commit_marks();
    st_.reset();  // statements go before the connection
    sqlite3_close(db_);
}

Journal::Opened Journal::open(const QString& path, const QDateTime& now) {
    Opened out;
    // SQLite creates the file but not the folders above it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString reason;
    OpenFailure failure = OpenFailure::None;
    sqlite3* db = open_checked(path, &reason, &failure);
    // A damaged file is moved aside and a new journal is started under the same path. If the move
    // fails, its reason is the one reported when it gives one.
    if (!db && failure == OpenFailure::Damaged) {
        out.moved_aside = move_aside(path, now, &reason);
        if (!out.moved_aside.isEmpty()) db = open_checked(path, &reason, &failure);
    }
    if (!db) {
        // The caller still gets a journal to work with, but its contents last only as long as the
        // object; problem tells why.
        out.journal = in_memory();
        out.problem = reason;
        return out;
    }
    out.journal.reset(new Journal(db, path));
    out.journal->prune(now);
    return out;
}

std::unique_ptr<Journal> Journal::in_memory() {
    sqlite3* db = nullptr;
    sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The schema comes before the constructor, which prepares statements against these tables.
    exec(db, SCHEMA);
    return std::unique_ptr<Journal>(new Journal(db, {}));
}

// Returns the new batch's id, with one step id per planned step in the same order. On failure it
// returns 0 and leaves the list empty, and nothing of the batch is stored.
qint64 Journal::plan(StepKind kind, const QString& folder, const QList<PlannedStep>& steps, QList<qint64>* ids,
                     bool undo, const QDateTime& when) {
    ids->clear();
    // Ends the marks' transaction first: SQLite does not nest transactions, and the synchronous
    // setting cannot be changed inside one.
    commit_marks();
    // The plan must be on the disk before the first file is touched.
    if (durable_plans) exec(db_, "PRAGMA synchronous=FULL");
    qint64 batch = 0;
    // IMMEDIATE takes the write lock now, so the highest step id read below stays the highest
    // until the commit.
    if (exec(db_, "BEGIN IMMEDIATE")) {
        bool ok = st_->insert_batch.bind(1, qint64(kind)).bind(2, folder).bind(3, when.toMSecsSinceEpoch())
                      .bind(4, undo ? 1 : 0).bind(5, steps.size()).run();
        batch = ok ? sqlite3_last_insert_rowid(db_) : 0;
        // The ids are given, as SQLite would choose them: nobody else writes in this
        // transaction.
        int rc = SQLITE_OK;
        // An empty table gives 0 through coalesce, so its first step gets id 1.
        const qint64 first_id = single_value(db_, "SELECT coalesce(max(id), 0) FROM step", &rc).toLongLong() + 1;
        ok = ok && rc == SQLITE_OK;
        ids->reserve(steps.size());
        for (qsizetype first = 0; ok && first < steps.size();) {
            // Full groups of 64 go through the large statement and the rest one by one: 130 steps
            // make two large inserts and two single ones.
            const qsizetype rows = steps.size() - first >= STEP_ROWS ? STEP_ROWS : 1;
            Statement& insert = rows == STEP_ROWS ? st_->insert_steps : st_->insert_step;
            for (qsizetype r = 0; r < rows; ++r) {
                const PlannedStep& s = steps[first + r];
                // Offset of this row's parameters: row 2 starts after 14 and binds 15 to 21.
                const int p = int(r) * STEP_COLUMNS_WRITTEN;
                insert.bind(p + 1, first_id + first + r).bind(p + 2, batch).bind(p + 3, qint64(kind))
                    .bind_unchanged(p + 4, s.old_path).bind_unchanged(p + 5, s.new_path)
                    .bind_text_unchanged(p + 6, s.ident).bind(p + 7, s.reverts);
            }
            ok = insert.run();
            first += rows;
        }
        for (qsizetype i = 0; ok && i < steps.size(); ++i) ids->append(first_id + i);
        // A failed insert or commit takes back the whole batch, so a caller sees either the full
        // plan or none of it.
        if (!ok || !exec(db_, "COMMIT")) {
            exec(db_, "ROLLBACK");
            ids->clear();
            batch = 0;
        }
    }
    // The marks that follow are frequent and do not need a disk sync at each commit.
    if (durable_plans) exec(db_, "PRAGMA synchronous=NORMAL");
    return batch;
}

void Journal::begin_marks() {
    // The first mark opens the transaction and starts the clock; later marks join it until
    // commit_marks() sets the count back to zero.
    if (pending_marks_ == 0) {
        exec(db_, "BEGIN IMMEDIATE");
        first_pending_.start();
    }
}

void Journal::marked() {
    ++pending_marks_;
    // Bounds both how many marks a crash can lose and how long they wait. The clock is looked at
    // only when a mark arrives; no timer commits in between.
    if (pending_marks_ >= 512 || first_pending_.elapsed() >= 500) commit_marks();
}

void Journal::commit_marks() {
    if (pending_marks_ == 0) return;
    // Has to run before COMMIT, so that the collected steps become part of the same transaction.
    write_done_as_planned();
    pending_marks_ = 0;
    exec(db_, "COMMIT");
}

void Journal::write_done_as_planned() {
    // Sorting brings consecutive ids together, and each run then takes one UPDATE: 5, 6, 7 and 9
    // become the ranges 5 to 7 and 9 to 9.
    std::sort(done_as_planned_.begin(), done_as_planned_.end());
    for (qsizetype i = 0; i < done_as_planned_.size();) {
        qsizetype end = i + 1;
        while (end < done_as_planned_.size() && done_as_planned_[end] == done_as_planned_[end - 1] + 1) ++end;
        st_->done_range.bind(1, done_as_planned_[i]).bind(2, done_as_planned_[end - 1]).run();
        i = end;
    }
    done_as_planned_.clear();
}

void Journal::retarget(qint64 step, const QString& new_path) {
    // Before the move it names: written at once.
    commit_marks();
    // With no transaction open, this UPDATE commits by itself instead of waiting for later marks.
    st_->retarget.bind(1, step).bind(2, new_path).run();
}

// Stores the path the entry really got. A nonzero reverts names the earlier step that this one
// takes back.
void Journal::mark_done(qint64 step, const QString& got, const QString& ident, qint64 reverts) {
    if (before_mark_done) before_mark_done(step);
    begin_marks();
    st_->done.bind(1, step).bind(2, got).bind_text(3, ident).run();
    if (reverts) {
        st_->undone.bind(1, reverts).run();
        // The original batch's active count drops only if the step was really switched from done
        // to undone, so a repeated undo cannot lower it twice.
        if (sqlite3_changes(db_) > 0) st_->active_down.bind(1, reverts).run();
    }
    marked();
}

void Journal::mark_done_as_planned(qint64 step) {
    if (before_mark_done) before_mark_done(step);
    begin_marks();
    // The row already holds the right path and identity, so remembering the id is enough;
    // write_done_as_planned() sets the state later, many steps at a time.
    done_as_planned_.append(step);
    marked();
}

void Journal::mark_failed(qint64 step) {
    begin_marks();
    st_->failed.bind(1, step).run();
    marked();
}

// A happened of zero or more is taken as the final count; a negative one has the counts worked out
// from the step rows.
void Journal::close(qint64 batch, int happened) {
    begin_marks();
    // The counting statement reads the step states, so the collected steps must be written before
    // it runs.
    write_done_as_planned();
    if (happened >= 0)
        st_->close_counted.bind(1, batch).bind(2, happened).run();
    else
        st_->close.bind(1, batch).run();
    // commit_marks() does nothing at a count of zero, so a close without earlier marks would leave
    // the transaction just begun open.
    pending_marks_ = std::max(pending_marks_, 1);
    commit_marks();
}

QList<JournalBatch> Journal::batches(StepKind kind, const QString& folder) const {
    // Without a folder, batches that were undone entirely are listed too; with one, only those
    // that still have something to undo. Undo batches themselves are left out in both cases.
    Statement s(db_, QStringLiteral("SELECT %1 FROM batch WHERE kind = ?1 AND closed = 1 AND undo = 0 AND shown > 0 %2 "
                                    "ORDER BY id DESC")
                         .arg(QLatin1String(BATCH_COLUMNS), folder.isEmpty() ? QString() : QStringLiteral("AND active > 0")));
    s.bind(1, qint64(kind));
    QList<JournalBatch> out;
    while (s.next()) {
        JournalBatch b = read_batch(s);
        // Folders are compared here and not in SQL, which would compare the stored bytes and not
        // apply same_entry_path().
        if (folder.isEmpty() || same_entry_path(b.folder, folder)) out.append(std::move(b));
    }
    return out;
}

QList<Journal::BatchTime> Journal::batch_times(StepKind kind) const {
    // Selects the same batches as batches() without a folder, but reads only the numbers and
    // builds no folder text or date.
    Statement s(db_, QStringLiteral("SELECT id, started, shown, active FROM batch "
                                    "WHERE kind = ?1 AND closed = 1 AND undo = 0 AND shown > 0 ORDER BY id DESC"));
    s.bind(1, qint64(kind));
    QList<BatchTime> out;
    while (s.next()) out.append({s.integer(0), s.integer(1), int(s.integer(2)), int(s.integer(3))});
    return out;
}

// Both ends of the id range are included, and the newest batch comes first.
QList<JournalBatch> Journal::batches_between(StepKind kind, qint64 first, qint64 last) const {
    Statement s(db_, QStringLiteral("SELECT %1 FROM batch WHERE kind = ?1 AND closed = 1 AND undo = 0 AND shown > 0 "
                                    "AND id BETWEEN ?2 AND ?3 ORDER BY id DESC")
                         .arg(QLatin1String(BATCH_COLUMNS)));
    s.bind(1, qint64(kind)).bind(2, first).bind(3, last);
    QList<JournalBatch> out;
    while (s.next()) out.append(read_batch(s));
    return out;
}

QList<JournalStep> Journal::steps(qint64 batch) const {
    Statement& s = st_->steps;
    s.bind(1, batch);
    QList<JournalStep> out;
    while (s.next()) out.append(read_step(s));
    // This statement is shared between calls: without the reset it would stay active, and the next
    // bind on it would fail.
    s.done();
    return out;
}

// The result follows the order of the ids given. An id that is no longer stored is skipped, so the
// result can be shorter than the list.
QList<JournalStep> Journal::steps_by_id(const QList<qint64>& ids) const {
    Statement s(db_, QStringLiteral("SELECT %1 FROM step WHERE id = ?1").arg(QLatin1String(STEP_COLUMNS)));
    QList<JournalStep> out;
    for (const qint64 id : ids) {
        s.bind(1, id);
        if (s.next()) out.append(read_step(s));
        s.done();
    }
    return out;
}

// Finds steps that took place, undone or not, in closed batches that are not undo runs; newest
// batch first, steps in their order within it.
QList<JournalStep> Journal::search(StepKind kind, const QString& text) const {
    Statement s(db_, QStringLiteral("SELECT %1 FROM step WHERE kind = ?1 AND state IN (1, 3) "
                                    "AND batch IN (SELECT id FROM batch WHERE undo = 0 AND closed = 1) "
                                    "ORDER BY batch DESC, id")
                         .arg(QLatin1String(STEP_COLUMNS)));
    s.bind(1, qint64(kind));
    const QString wanted = text.trimmed();
    const auto name_has = [&](const QString& path) {
        // Only the last path component is searched: "report" finds /a/report.txt but not
        // /report/a.txt. Without a slash, lastIndexOf() gives -1 and the whole text is searched. A
        // blank search text matches every name.
        return QStringView(path).mid(path.lastIndexOf(u'/') + 1).contains(wanted, Qt::CaseInsensitive);
    };
    QList<JournalStep> out;
    while (s.next()) {
        JournalStep step = read_step(s);
        if (name_has(QDir::fromNativeSeparators(step.old_path)) || name_has(QDir::fromNativeSeparators(step.new_path)))
            out.append(std::move(step));
    }
    return out;
}

QList<JournalBatch> Journal::unfinished() const {
    // A batch counts as unfinished until close() has run, so one that is still in progress appears
    // here as well. The oldest comes first.
    Statement s(db_, QStringLiteral("SELECT %1 FROM batch WHERE closed = 0 ORDER BY id").arg(QLatin1String(BATCH_COLUMNS)));
    QList<JournalBatch> out;
    while (s.next()) out.append(read_batch(s));
    return out;
}

bool Journal::has_history(StepKind kind) const {
    // LIMIT 1 stops at the first match, so the answer does not require reading the whole history.
    Statement s(db_, QStringLiteral("SELECT 1 FROM batch WHERE kind = ?1 AND closed = 1 AND undo = 0 AND shown > 0 LIMIT 1"));
    s.bind(1, qint64(kind));
    return s.next();
}

JournalBatch Journal::batch(qint64 id) const {
    Statement s(db_, QStringLiteral("SELECT %1 FROM batch WHERE id = ?1").arg(QLatin1String(BATCH_COLUMNS)));
    s.bind(1, id);
    // An unknown id gives a default-constructed batch.
    return s.next() ? read_batch(s) : JournalBatch{};
}

// Drops closed batches by age, then by total steps, and returns how many batches went. Unclosed
// ones are kept whatever their age, so that unfinished() still finds them. If the write lock
// cannot be had, nothing is dropped.
int Journal::prune(const QDateTime& now, int max_days, qint64 max_steps) {
    commit_marks();
    if (!exec(db_, "BEGIN IMMEDIATE")) return 0;
    int dropped = 0;
    const auto drop = [&](const char* condition, qint64 value) {
        // Steps go first, because they are selected through the batch rows that the second
        // statement deletes.
        Statement(db_, QStringLiteral("DELETE FROM step WHERE batch IN (SELECT id FROM batch WHERE closed = 1 AND %1)")
                           .arg(QLatin1String(condition)))
            .bind(1, value)
            .run();
        Statement(db_, QStringLiteral("DELETE FROM batch WHERE closed = 1 AND %1").arg(QLatin1String(condition)))
            .bind(1, value)
            .run();
        dropped += sqlite3_changes(db_);
    };
    drop("started < ?1", now.addDays(-max_days).toMSecsSinceEpoch());
    // The newest batch from which on, counting back, the steps exceed the bound.
    Statement over(db_, QStringLiteral("SELECT id FROM (SELECT id, SUM(planned) OVER (ORDER BY id DESC) AS total "
                                       "FROM batch) WHERE total > ?1 ORDER BY id DESC LIMIT 1"));
    // With a bound of 100 and batches of 60, 30, 20 and 40 steps from the newest back, the totals
    // are 60, 90, 110 and 150. The third is the first over the bound, so it and the older one go,
    // leaving 90 steps.
    over.bind(1, max_steps);
    if (over.next()) {
        const qint64 last = over.integer(0);
        // Ends the query before rows of the table it reads are deleted.
        over.done();
        drop("id <= ?1", last);
    }
    exec(db_, "COMMIT");
    return dropped;
}

// ---- JournalRun

JournalRun::JournalRun(Journal* journal, StepKind kind, const QString& folder, bool undo)
    : journal_(journal), kind_(kind), folder_(folder), undo_(undo) {}

JournalRun::~JournalRun() {
    // Closing here covers early returns and exceptions too. The count kept by done() is passed on,
    // so close() need not count rows when it is zero or more.
    if (batch_) journal_->close(batch_, happened_);
}

void JournalRun::plan(const QList<PlannedStep>& steps) {
    // Without a journal or without steps no batch is made, and the destructor then has none to
    // close.
    if (!journal_ || steps.isEmpty()) return;
    batch_ = journal_->plan(kind_, folder_, steps, &ids_, undo_);
    for (const PlannedStep& s : steps) {
        // These two lists are kept in step order, so done() can look up by index what was planned
        // and which earlier step is reverted.
        reverts_.append(s.reverts);
        planned_.append(s.new_path);
    }
}

void JournalRun::done(int i, const QString& got, const QString& ident) {
    const qint64 id = step(i);
    if (!id) return;
    ++happened_;
    // The cheap path needs all three: no new identity, nothing reverted, and the planned path
    // reached. If b.txt was planned but "b (2).txt" resulted, the row has to be rewritten by
    // mark_done().
    if (ident.isEmpty() && reverts_.value(i) == 0 && got == planned_.value(i))
        journal_->mark_done_as_planned(id);
    else
        journal_->mark_done(id, got, ident, reverts_.value(i));
}

void JournalRun::failed(int i) {
    if (const qint64 id = step(i)) journal_->mark_failed(id);
}

MoveHooks JournalRun::hooks(int i, const MoveHooks& hooks) {
    // An unrecorded step keeps the caller's hooks unchanged.
    if (!step(i)) return hooks;
    MoveHooks told = hooks;
    // The new target is written to the journal before the caller's own hook runs. The lambda
    // captures this, so the JournalRun must outlive the hooks it returns.
    told.before_place = [this, i, outer = hooks.before_place](const QString& target) {
        journal_->retarget(step(i), target);
        if (outer) outer(target);
    };
    return told;
}

}  // namespace kelvora
