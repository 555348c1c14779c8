/*
 * Defines the move functions without touching any file or record: free_name returns the name
 * unchanged, moves return default-constructed results, and the history reports nothing active (0
 * and -1).
 */
#include "organizer/organizer_moves.h"

namespace kelvora {

QString free_name(const QString&, const QString& name, bool) { return name; }
MoveResult move_item(const QString&, const QString&, const QString&, const MoveHooks&) { return {}; }
int MoveHistory::active_count() const { return 0; }
int MoveHistory::last_active() const { return -1; }
MoveResult MoveHistory::move(const QString&, const QString&, const QString&, const MoveHooks&) { return {}; }
RevertTally MoveHistory::_revert_hist(const QList<int>&, const MoveHooks&) { return {}; }

}  // namespace kelvora
