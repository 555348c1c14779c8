#include "organizer/shortcut_target.h"

namespace kelvora {

QString lnk_target_folder(QByteArrayView, const FolderCheck&) { return {}; }
QString resolve_lnk(const QString&) { return {}; }

}  // namespace kelvora
