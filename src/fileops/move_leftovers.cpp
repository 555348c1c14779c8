/*
 * Tracks the temporary copies of moves across volumes and clears away those that outlive their
 * move. A CopyRecord measures the source, takes a lock and writes a JSON record before the copying
 * starts, and its destructor normally deletes that record. The sweep loads the records that
 * remain, skips those whose lock is held, and deletes a temporary only if its source still has the
 * recorded size and covers its entries. Leftovers it keeps are marked as reported in their
 * records, and their paths can be turned into a message by leftover_notice.
 */
#include "fileops/move_leftovers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "fileops/safe_rename.h"
#include "platform/fs_path.h"
#include "platform/regular_file.h"
#include "settings/config.h"

namespace kelvora {

namespace fs = std::filesystem;

namespace {

constexpr qint64 MAX_RECORD_BYTES = 64 * 1024;

QString records_dir() { return QDir(CONFIG_DIR()).filePath(QStringLiteral("move_copies")); }

// Must match the names safe_move.cpp gives its temporaries: the prefix and 16 lowercase hex
// digits. The sweep deletes only entries with such a name, since load() drops records that name
// anything else.
bool is_temporary_name(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^\\.kelvora-move-[0-9a-f]{16}$"));
    return pattern.match(name).hasMatch();
}

struct Tally {
    qint64 entries = 0;
    qint64 bytes = 0;
};

// Entries and bytes of regular files under (and including) an entry; links are not followed.
std::optional<Tally> tally_of(const fs::path& root) {
    std::error_code ec;
    const fs::file_status root_status = fs::symlink_status(root, ec);
    if (ec || !fs::exists(root_status)) return std::nullopt;
    Tally tally;
    // A folder holding files of 10 and 5 bytes tallies as 3 entries and 15 bytes. An error gives
    // no tally instead of a partial one, so an unreadable source never passes as unchanged.
    const auto count = [&](const fs::path& p, const fs::file_status& status) {
        ++tally.entries;
        if (fs::is_regular_file(status)) tally.bytes += qint64(fs::file_size(p, ec));
        return !ec;
    };
    if (!count(root, root_status)) return std::nullopt;
    if (!fs::is_directory(root_status)) return tally;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (!count(it->path(), it->symlink_status(ec))) return std::nullopt;
    if (ec) return std::nullopt;
    return tally;
}

// Whether every entry under `copy` has an entry of the same type at the same place under
// `original`: the copy holds nothing that the original lacks.
bool covered_by(const fs::path& copy, const fs::path& original) {
    std::error_code ec;
    const auto same_type = [&](const fs::path& a, const fs::path& b) {
        const fs::file_type ta = fs::symlink_status(a, ec).type();
        return !ec && ta == fs::symlink_status(b, ec).type() && !ec;
    };
    if (!same_type(copy, original)) return false;
    if (!fs::is_directory(fs::symlink_status(copy, ec))) return true;
    // copy/sub/a.txt is compared with original/sub/a.txt. Entries that only the original has are
    // not looked at, so a copy cut short halfway can still be covered.
    for (fs::recursive_directory_iterator it(copy, ec), end; !ec && it != end; it.increment(ec))
        if (!same_type(it->path(), original / it->path().lexically_relative(copy))) return false;
    return !ec;
}

struct Record {
    QString file;  // the record's own path
    QString temporary;
    QString source;  // empty: not known (a leftover that nothing recorded)
    // -1 means never measured, and safe_to_remove() refuses such a record.
    qint64 entries = -1;
    qint64 bytes = -1;
    qint64 started = 0;  // seconds since the epoch
    bool reported = false;
};

bool save(const Record& r) {
    if (!QDir().mkpath(records_dir())) return false;
    const QJsonObject json{{"temporary", r.temporary}, {"source", r.source},      {"entries", r.entries},
                           {"bytes", r.bytes},         {"started", r.started},    {"reported", r.reported}};
    // QSaveFile replaces the old record only on commit, so an interrupted write does not leave
    // half a record under this name.
    QSaveFile file(r.file);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(json).toJson()) > 0 && file.commit();
}

std::optional<Record> load(const QString& file) {
    const std::optional<QByteArray> bytes = read_regular_file(file, MAX_RECORD_BYTES);
    if (!bytes) return std::nullopt;
    const QJsonObject json = QJsonDocument::fromJson(*bytes).object();
    Record r{file,
             json.value("temporary").toString(),
             json.value("source").toString(),
             json.value("entries").toInteger(-1),
             json.value("bytes").toInteger(-1),
             json.value("started").toInteger(0),
             json.value("reported").toBool()};
    // Broken JSON gives an empty object and thus an empty name, which fails here too.
    if (!is_temporary_name(QFileInfo(r.temporary).fileName())) return std::nullopt;
    return r;
}

QString new_record_file() {
    return QDir(records_dir())
        .filePath(QStringLiteral("%1.json").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
}

// Callers release the lock first, so the lock file is not deleted while they hold it.
void forget(const Record& r) {
    QFile::remove(r.file);
    QFile::remove(r.file + QStringLiteral(".lock"));
}

// A leftover may go when the program made it and the item it was copied from is still
// there, unchanged in size, holding everything the leftover holds.
bool safe_to_remove(const Record& r) {
    if (r.source.isEmpty() || r.entries < 0) return false;
    const fs::path source = to_fs_path(r.source), temporary = to_fs_path(r.temporary);
    const std::optional<Tally> now = tally_of(source);
    // With 3 entries and 15 bytes recorded, a source that now has 16 bytes fails and the leftover
    // stays.
    return now && now->entries == r.entries && now->bytes == r.bytes && covered_by(temporary, source);
}

std::vector<Record> load_records() {
    std::vector<Record> records;
    const QDir dir(records_dir());
    for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files))
        if (std::optional<Record> r = load(dir.filePath(name))) records.push_back(*r);
    return records;
}

}  // namespace

CopyRecord::CopyRecord(const QString& temporary, const QString& source) {
    const std::optional<Tally> tally = tally_of(to_fs_path(source));
    if (!tally || !QDir().mkpath(records_dir())) return;
    const Record r{new_record_file(), temporary, source, tally->entries, tally->bytes,
                   QDateTime::currentSecsSinceEpoch(), false};
    lock_ = std::make_unique<QLockFile>(r.file + QStringLiteral(".lock"));
    lock_->setStaleLockTime(0);  // held as long as the copy runs, however long that is
    // The lock comes before the record, so a sweep cannot find the record of a starting copy
    // unlocked. path_ is set only once both succeed, and the destructor relies on that before
    // using lock_.
    if (!lock_->tryLock(0) || !save(r)) {
        lock_.reset();
        return;
    }
    path_ = r.file;
}

CopyRecord::~CopyRecord() {
    if (path_.isEmpty()) return;
    // Removed while still locked. A kept record stays and is judged by a later sweep once the lock
    // is free.
    if (!keep_) QFile::remove(path_);
    lock_->unlock();
}

LeftoverSweep sweep_move_leftovers(const QString& folder, qint64 now) {
    LeftoverSweep sweep;
    std::vector<Record> records = load_records();
    if (!folder.isEmpty()) {
        // Leftovers in the folder that nothing records: kept, and listed like the others.
        std::error_code ec;
        for (fs::directory_iterator it(to_fs_path(folder), ec), end; !ec && it != end; it.increment(ec)) {
            const QString path = from_fs_path(it->path());
            if (!is_temporary_name(QFileInfo(path).fileName())) continue;
            const bool known = std::any_of(records.begin(), records.end(),
                                           [&](const Record& r) { return same_entry_path(r.temporary, path); });
            // A start of 0 makes the entry old enough at once, and the empty source rules out
            // removal. Saving it below gives it a record, so later sweeps know it was reported.
            if (!known) records.push_back({new_record_file(), path, QString(), -1, -1, 0, false});
        }
    }
    if (!records.empty()) QDir().mkpath(records_dir());  // for the locks
    for (Record& r : records) {
        if (!folder.isEmpty() && !same_entry_path(QFileInfo(r.temporary).path(), folder)) continue;
        QLockFile lock(r.file + QStringLiteral(".lock"));
        // Zero turns off expiry by age, so a copy that takes hours keeps its lock. QLockFile can
        // still take over a lock whose process has died, which is how leftovers of a crash become
        // reachable.
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0)) continue;  // a copy still running, in this program or another
        // Only the record is left, so it goes whatever its age.
        if (!entry_exists(r.temporary)) {
            lock.unlock();
            forget(r);
            continue;
        }
        // A copy started at second 1000 is left alone until second 4600.
        if (now - r.started < LEFTOVER_AGE_SECS) continue;
        if (safe_to_remove(r)) {
            std::error_code ec;
            fs::remove_all(to_fs_path(r.temporary), ec);
            // A removal that fails partway falls through to the report and keeps its record, so a
            // later sweep can try again.
            if (!ec) {
                ++sweep.removed;
                lock.unlock();
                forget(r);
                continue;
            }
        }
        // This silences only the listing. The removal test above still runs in later sweeps, so a
        // reported leftover can go once its source qualifies.
        if (r.reported) continue;
        r.reported = true;
        if (save(r)) sweep.kept.append(r.temporary);  // listed once: only when that is remembered
    }
    return sweep;
}

QString leftover_notice(const QStringList& kept) {
    if (kept.isEmpty()) return QString();
    QStringList shown;
    for (const QString& path : kept) shown.append(QDir::toNativeSeparators(display_name(path)));
    return QStringLiteral("끝나지 않은 이동이 남긴 임시 복사본을 지우지 않고 두었습니다:\n%1").arg(shown.join(u'\n'));
}

}  // namespace kelvora
