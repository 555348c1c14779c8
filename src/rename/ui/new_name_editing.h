#pragma once
// Editing a row's new name in place in the batch window's list, and choosing it among the
// names the row's content candidates give.

#include <QString>
#include <functional>

class QMenu;
class QTableView;

namespace kelvora {

// Called with a row and the new name chosen for it from its choices.
using NameChosen = std::function<void(int row, const QString& name)>;

// Double-click on a row, or F2, opens an editor on the row's cell in `column` holding the
// base name (the model's EditRole); the extension (ExtensionRole) is shown beside it and
// cannot be edited. Enter confirms, Esc cancels; characters that file names cannot hold
// are refused as typed.
// A row whose cell has choices (ChoicesRole, two or more names) shows a drop-down arrow at
// the cell's right end; a click on it, Alt+Down or the context menu lists the names, the
// one shown checked, and picking another calls `chosen`. The context menu also offers to
// type a name (as F2 does).
void enable_new_name_editing(QTableView* table, int column, NameChosen chosen = {});

// Opens the list of choices of `row` under its cell, as Alt+Down does; nothing when the row
// has none. The menu deletes itself when it closes.
QMenu* open_name_choices(QTableView* table, int row);

}  // namespace kelvora
