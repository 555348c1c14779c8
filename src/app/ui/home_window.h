#pragma once
// The home window: two tool cards, the user line, the language link and the learning
// status of the folder index. Each tool runs in a window of its own while the home window
// is hidden; the home window comes back when the tool's window is gone.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "platform/folder_entry.h"
#include "settings/config.h"

class QFrame;
class QLabel;
class QTimer;

namespace kelvora {

class FolderProfileIndex;

// What the rename settings dialog reports when its window is gone.
struct SettingsOutcome {
    QString result;      // "", "__REOPEN__" or "START"
    QString source_dir;  // the folder the user confirmed
};

// How the home window opens the tools. Each call creates its window under the hidden root
// (the name registration and the language choice: over the home window) and returns once
// that window has been destroyed.
struct ToolWindows {
    std::function<SettingsOutcome(QWidget* root, const QString& start, const std::optional<NameConfig>& name)>
        settings;
    std::function<void(QWidget* root, const QString& folder, const FolderEntries& entries,
                        const std::optional<NameConfig>& name)>
        batch;
    std::function<void(QWidget* root, const OrganizerConfig& settings, FolderProfileIndex* index)> organizer;
    std::function<void(QWidget* home)> name_register;
    std::function<void(QWidget* home)> language;
};

class Journal;

// The program's own windows; renames and moves are journaled in journal (nullptr: each
// tool window keeps a journal in memory of its own).
ToolWindows default_tool_windows(Journal* journal = nullptr);

class HomeWindow : public QWidget {
    Q_OBJECT
public:
    HomeWindow(QWidget* root, FolderProfileIndex* index, ToolWindows tools = default_tool_windows());

    void _run_rename();
    void _run_organize();
    void _change_user();
    void _refresh_user();
    void _quit();
    void _tick_idx();

    // For tests and the screenshot.
    QLabel* status_label() const { return status_; }
    QLabel* user_label() const { return user_; }
    bool polling() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void _build();
    QFrame* _make_card(const QString& icon, const QString& title, const QString& description,
                       void (HomeWindow::*command)());
    void _rename_flow();
    void _organize_flow();
    void show_again();

    QPointer<QWidget> root_;
    FolderProfileIndex* index_;
    ToolWindows tools_;
    QLabel* status_ = nullptr;
    QLabel* user_ = nullptr;
    QTimer* poll_ = nullptr;
};

}  // namespace kelvora
