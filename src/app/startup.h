#pragma once
// Start-up facts and the file-system steps of the two tool flows, kept free of windows.

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/folder_entry.h"

namespace kelvora {

inline const QString APP_TITLE = QStringLiteral("Kelvora 파일도우미");
inline const QString APP_TAGLINE = QStringLiteral("파일 이름변경 · 폴더 자동정리를 한 곳에서");
inline const QString HOME_TITLE = QStringLiteral("[Kelvora] 파일도우미");

struct ScanRoots {
    QString desktop;
    QStringList roots;  // the desktop first
};
// The desktop, then those of Documents, Downloads, OneDrive, 바탕 화면 and 문서 that exist
// beside it (under the desktop's parent, which follows a redirected desktop).
// Then the user's Pictures, Videos and Music folders (media_folders).
ScanRoots _scan_roots();
ScanRoots scan_roots_for(const QString& desktop);
// The same followed by the given folders that are not there already.
ScanRoots scan_roots_for(const QString& desktop, const QStringList& more);

// The folder that holds the running executable.
QString program_folder();
// Path comparison after normalisation (letter case as stored).
bool same_path(const QString& a, const QString& b);

// Where the rename settings dialog opens: the stored folder when it is an existing
// directory other than the program folder, else Desktop under home, else home.
QString rename_start_folder(const QString& lastFolder, const QString& programDir);
// The organizer's source folder: the stored one when usable, else the desktop.
QString organizer_source_folder(const QString& stored, const QString& desktop, const QString& programDir);

// The home window's learning status line.
QString learning_status_text(bool ready, qint64 count, qint64 files);

}  // namespace kelvora
