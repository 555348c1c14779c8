#pragma once
// Editing a row's new name in place in the batch window's list.

class QTableView;

namespace kelvora {

// Double-click on a row, or F2, opens an editor on the row's cell in `column` holding the
// base name (the model's EditRole); the extension (ExtensionRole) is shown beside it and
// cannot be edited. Enter confirms, Esc cancels; characters that file names cannot hold
// are refused as typed.
void enable_new_name_editing(QTableView* table, int column);

}  // namespace kelvora
