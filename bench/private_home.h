#pragma once
// Benchmarks and developer programs keep their settings away from the real home folder.

#include <QTemporaryDir>
#include <QtGlobal>

namespace kelvora::bench {

// Points HOME and USERPROFILE at dir (false when dir could not be created) and, with
// offscreen, picks Qt's offscreen platform unless one is chosen already.
inline bool use_private_home(const QTemporaryDir& dir, bool offscreen) {
    if (!dir.isValid()) return false;
    qputenv("HOME", dir.path().toLocal8Bit());
    qputenv("USERPROFILE", dir.path().toLocal8Bit());
    if (offscreen && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}

}  // namespace kelvora::bench
