// Wires the home window's tool cards and links to the program's windows.
#include "app/ui/home_window.h"
#include "app/ui/window_util.h"
#include "i18n/ui/language_dialog.h"

namespace kelvora {

ToolWindows default_tool_windows() {
    ToolWindows tools;
    tools.language = [](QWidget* home) { _change_language(home); };
    return tools;
}

}  // namespace kelvora
