#pragma once
// Temporary copies left behind by moves across volumes that never finished (the program was
// killed, the machine went down). While a copy runs, a small record beside the settings
// names its temporary, the item it copies and that item's size; the sweep later removes a
// leftover only when its record shows it is the program's own and the item it came from is
// still there in full, so that a leftover that might be the only copy of something is kept.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

class QLockFile;

namespace kelvora {

// A leftover is old enough to be swept after this long.
inline constexpr qint64 LEFTOVER_AGE_SECS = 60 * 60;

// Records one copy while it runs; the record goes with the object unless keep() was called
// (the temporary could not be removed and stays behind). Recording is best effort: a
// record that cannot be written only means a leftover is never removed by itself.
class CopyRecord {
public:
    // Records that `temporary` is being copied from `source`, with the size `source` has now.
    CopyRecord(const QString& temporary, const QString& source);
    ~CopyRecord();
    CopyRecord(const CopyRecord&) = delete;
    CopyRecord& operator=(const CopyRecord&) = delete;
    void keep() { keep_ = true; }

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;  // held while the copy runs: the sweep leaves it alone
    bool keep_ = false;
};

struct LeftoverSweep {
    int removed = 0;
    QStringList kept;  // leftovers kept and not reported before (full paths)
};

// Sweeps the leftovers older than an hour: the recorded ones everywhere, or only those in
// `folder` when given (there also a `.kelvora-move-<hex>` entry that nothing records, which
// is kept). Each kept leftover is listed once, in the first sweep that keeps it.
// `now` is the time against which ages are judged.
LeftoverSweep sweep_move_leftovers(const QString& folder = QString(), qint64 now = QDateTime::currentSecsSinceEpoch());

// The message that tells the user about kept leftovers; empty when there are none.
QString leftover_notice(const QStringList& kept);

}  // namespace kelvora
