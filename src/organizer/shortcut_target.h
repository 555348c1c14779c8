#pragma once
// The target folder of a Windows shortcut (.lnk, Shell Link binary format): the local base
// path of its link information, in the ANSI (code page 949) or the Unicode field.

#include <QByteArrayView>
#include <QString>

#include "organizer/folder_check.h"

namespace kelvora {

// The local folder that the shortcut bytes point to when is_folder accepts it; empty for
// anything else: a bad header, no link information, a network or file target, any offset
// or length that points outside data. Reads nothing outside data. Platform-independent.
QString lnk_target_folder(QByteArrayView data, const FolderCheck& is_folder = {});

// The local folder that the shortcut file lnk_path points to, when it exists; empty when
// the file cannot be read or yields none (see lnk_target_folder), and always empty off
// Windows, where shortcut files name Windows paths.
QString resolve_lnk(const QString& lnk_path);

}  // namespace kelvora
