// Wires the home window's tool cards and links to the program's windows.
#include <QPointer>

#include "app/ui/home_window.h"
#include "i18n/ui/language_dialog.h"
#include "look/ui/window_util.h"
#include "organizer/ui/auto_organize_app.h"
#include "rename/ui/batch_rename_dialog.h"
#include "rename/ui/settings_dialog.h"
#include "settings/ui/name_register_dialog.h"

namespace kelvora {

// Except for the language entry, each callback makes a new window and waits in a nested event loop
// until it is destroyed, so the caller regains control once that tool has closed. The journal
// pointer is captured by value and must outlive the batch and organizer callbacks.
ToolWindows default_tool_windows(Journal* journal) {
    ToolWindows tools;
    tools.language = [](QWidget* home) { _change_language(home); };
    tools.batch = [journal](QWidget* root, const QString& folder, const FolderEntries& entries,
                            const std::optional<NameConfig>& name) {
        QWidget* window = new_tool_window(root);
        new BatchRenameDialog(window, folder, entries, name, {}, journal);
        wait_until_destroyed(window);
    };
    tools.settings = [](QWidget* root, const QString& start, const std::optional<NameConfig>& name) {
        QWidget* window = new_tool_window(root);
        // A local that outlasts its window: result and source_dir are still readable once the wait
        // is over.
        SettingsDialog dialog(window, start, name);
        wait_until_destroyed(window);
        return SettingsOutcome{dialog.result, dialog.source_dir};
    };
    tools.organizer = [journal](QWidget* root, const OrganizerConfig& settings, FolderProfileIndex* index) {
        // The organizer destroys an empty window at once.
        QPointer<QWidget> window = new_tool_window(root);
        OrganizerHooks hooks;
        hooks.journal = journal;
        AutoOrganizeApp organizer(window, settings, index, hooks);
        // If the window died during construction, the QPointer now yields null and the wait
        // returns at once instead of using a dangling pointer.
        wait_until_destroyed(window);
    };
    tools.name_register = [](QWidget* owner) {
        QWidget* window = new_owned_dialog(owner);
        NameRegisterDialog dialog(window);
        wait_until_destroyed(window);
    };
    return tools;
}

}  // namespace kelvora
