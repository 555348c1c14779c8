#pragma once
// The start-up sequence, shared by the program's main and the start-up benchmark.

#include <functional>

class QWidget;

namespace kelvora {

struct StartupOptions {
    bool check_updates = true;
    // Called once the home window is on screen (for measurements).
    std::function<void(QWidget* home)> on_home_shown;
};

// Runs the program inside an existing QApplication until the home window is closed.
int run_kelvora(const StartupOptions& options = {});

}  // namespace kelvora
