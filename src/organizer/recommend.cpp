#include "organizer/folder_profile_index.h"

namespace kelvora {

QList<Recommendation> recommend_in_tables(const IndexTables&, const QString&, int, double, const FolderCheck&) {
    return {};
}

QList<Recommendation> FolderProfileIndex::recommend(const QString&, int) const { return {}; }

QList<Recommendation> FolderProfileIndex::recommend(const QString&, int, double, const FolderCheck&) const {
    return {};
}

}  // namespace kelvora
