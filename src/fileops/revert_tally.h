#pragma once
// What undoing a set of renames or moves came to.

#include <QList>
#include <QString>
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

// The note for an item put back under another name than its own, which was taken.
inline QString put_back_note(const QString& name, const QString& now_called) {
    return QStringLiteral("· %1: 원래 이름이 이미 있어 '%2'(으)로 되돌림").arg(name, now_called);
}

}  // namespace kelvora
