#include "organizer/destinations.h"

#include <QFileInfo>

#include "organizer/folder_profile_index.h"

namespace kelvora {

bool is_existing_folder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

QStringList extract_keywords(const QString&, int) { return {}; }
QList<Destination> merge_destinations(const QList<DestinationCandidate>&, const QString&, int, const FolderCheck&) {
    return {};
}
DestinationRanking rank_destinations(const QString&, const QStringList&, const QStringList&,
                                     const FolderProfileIndex& index, const QString&, const QString&, int,
                                     const FolderCheck&) {
    return {{}, !index.ready()};
}

}  // namespace kelvora
