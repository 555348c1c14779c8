/*
 * Works out which folders to scan and where the two tools start. The scan list begins with the
 * desktop and grows by existing folders beside it, then by extra folders that same_path does not
 * find in it yet. A remembered folder has to pass usable_folder before a tool starts there;
 * otherwise a desktop or home folder is used.
 */
#include "app/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "look/look.h"
#include "platform/desktop.h"

namespace kelvora {

ScanRoots scan_roots_for(const QString& desktop) {
    ScanRoots out{desktop, {desktop}};
    // Cleaning drops a trailing slash, with which dir() would give the desktop itself instead of
    // its parent. C:/Users/me/Desktop/ thus leads to C:/Users/me and the candidate
    // C:/Users/me/Documents.
    const QDir user = QFileInfo(QDir::cleanPath(desktop)).dir();
    for (const char* sub : {"Documents", "Downloads", "OneDrive", "바탕 화면", "문서"}) {
        const QString candidate = user.filePath(QString::fromUtf8(sub));
        if (QFileInfo(candidate).isDir()) out.roots << candidate;
    }
    return out;
}

ScanRoots scan_roots_for(const QString& desktop, const QStringList& more) {
    ScanRoots out = scan_roots_for(desktop);
    // Compares with the growing list, so a folder given twice in more is added once.
    for (const QString& folder : more)
        if (!std::any_of(out.roots.cbegin(), out.roots.cend(), [&](const QString& r) { return same_path(r, folder); }))
            out.roots << folder;
    return out;
}

ScanRoots _scan_roots() { return scan_roots_for(detect_desktop(), media_folders()); }

QString program_folder() {
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

bool same_path(const QString& a, const QString& b) {
    // An empty path equals nothing, so an empty programDir rules out no folder in usable_folder.
    if (a.isEmpty() || b.isEmpty()) return false;
    return QDir::cleanPath(QDir::fromNativeSeparators(QFileInfo(a).absoluteFilePath())) ==
           QDir::cleanPath(QDir::fromNativeSeparators(QFileInfo(b).absoluteFilePath()));
}

static bool usable_folder(const QString& folder, const QString& programDir) {
    return !folder.isEmpty() && QFileInfo(folder).isDir() && !same_path(folder, programDir);
}

QString rename_start_folder(const QString& lastFolder, const QString& programDir) {
    if (usable_folder(lastFolder, programDir)) return lastFolder;
    const QString desktop = QDir(home_folder()).filePath(QStringLiteral("Desktop"));
    return QFileInfo(desktop).isDir() ? desktop : home_folder();
}

QString organizer_source_folder(const QString& stored, const QString& desktop, const QString& programDir) {
    return usable_folder(stored, programDir) ? stored : desktop;
}

QString learning_status_text(bool ready, qint64 count, qint64 files) {
    if (!ready) return QStringLiteral("내 PC 폴더 학습 중…");
    return QStringLiteral("폴더 %1개 · 파일 배치 %2건 학습됨").arg(with_thousands(count), with_thousands(files));
}

}  // namespace kelvora
