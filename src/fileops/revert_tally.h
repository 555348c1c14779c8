#pragma once
// What undoing a set of renames or moves came to.

#include <QList>
#include <QStringList>

namespace kelvora {

struct RevertTally {
    int done = 0;
    int errors = 0;
    QStringList error_lines;
    // Items put back, but under another name than the one they had: what they are called now.
    QStringList notes = {};
    QList<qint64> restored = {};  // the journal's steps that were undone
};

}  // namespace kelvora
