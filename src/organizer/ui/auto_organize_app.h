#pragma once
// The organizer's main window: the items of the source folder; for the selected one its
// keyword chips and ranked destinations with reasons; a tree of the learned folders (found
// by name as the user types, a new folder made where wanted) for choosing by hand; moving
// one item or several with one click or by dragging them onto a folder, asking before a
// name clash; undo and the move history.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "organizer/move_history.h"
#include "organizer/organizer_view.h"
#include "platform/folder_entry.h"
#include "settings/config.h"

class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QKeyEvent;
class QLineEdit;
class QLabel;
class QPushButton;
class QSplitter;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace kelvora {

class ClickableLabel;
class FolderProfileIndex;
class OrganizerHistoryWindow;

// What the window asks of the system; tests replace these.
struct OrganizerHooks {
    // The folder a shortcut file points to, or empty (default: resolve_lnk).
    ShortcutResolver shortcut_target;
    // A folder chooser opened at start; empty when cancelled (default: the system's).
    std::function<QString(QWidget* parent, const QString& start)> choose_folder;
    // Opens a folder in the file manager (default: open_in_explorer).
    std::function<void(const QString& folder)> open_folder;
    // The running executable's own file name, never listed (default: this program's).
    std::optional<QString> own_executable;
    // How moves and move-backs reach the file system (default: plain moves).
    MoveHooks moves;
    // The name of a new folder inside `folder`; empty when cancelled (default: an input box).
    std::function<QString(QWidget* parent, const QString& folder)> ask_folder_name;
    // Where moves are journaled (default: a journal in memory that ends with the window).
    Journal* journal = nullptr;
};

class AutoOrganizeApp : public QObject {
    Q_OBJECT
public:
    // Fills `window` (a top-level window the caller created) and shows it. When the source
    // folder lists nothing, tells so and destroys the window before returning (hold the
    // window in a QPointer). The window's timers and history windows die with the window;
    // the caller keeps this object until the window is gone.
    AutoOrganizeApp(QWidget* window, const OrganizerConfig& settings, FolderProfileIndex* index,
                    OrganizerHooks hooks = {});
    ~AutoOrganizeApp() override;

    // ---- handlers
    void _on_file_select();
    void _toggle_chip(const QString& keyword);
    void _refresh_recs(const QString& name, const QStringList& keywords);
    void _on_rec_sel();
    void _on_tree_sel();
    void _on_max(int count);
    void _change_src();
    void _refresh_list();
    void _open_src();
    void _update_idx_label();
    // The tree's filter: the learned folders whose names hold the text (the whole tree again
    // when it is blank).
    void _filter_tree(const QString& text);
    // "새 폴더": a folder made inside the chosen destination, which it then becomes.
    void _new_folder();
    // Items of the list dropped on a tree node or a recommendation row: that folder is
    // chosen and the items are moved there, as by the move button.
    void _drop_on(QTreeWidget* view, const QString& folder, const QStringList& paths);

    // ---- move, undo, history
    void _move();
    void _undo();
    OrganizerHistoryWindow* _show_history();
    RevertTally _revert_hist(const QList<int>& records);
    void _update_undo_btn();
    // After a history window moved items back: the history, the list and the buttons follow.
    void _after_history_undo(const RevertTally& tally);
    Journal* journal() const { return history_.journal(); }
    const MoveHooks& move_hooks() const { return hooks_.moves; }

    // ---- state
    QWidget* window() const { return window_; }
    const OrganizerConfig& settings() const { return settings_; }
    const QString& source_folder() const { return source_; }
    const FolderEntries& items() const { return items_; }
    // The current item's path, or empty.
    QString current_item() const { return current_ ? current_->path : QString(); }
    // What the move button moves: the selected items in list order, else the current one.
    FolderEntries selected_items() const;
    // The folders at the top of the tree: the Desktop, then the index's other roots.
    const QStringList& tree_roots() const { return roots_; }
    // The chosen destination folder, or empty.
    const QString& destination() const { return dest_; }
    int max_results() const { return max_n_; }
    const MoveHistory& history() const { return history_; }
    // Chip keywords in order, and those switched on.
    QStringList chip_keywords() const;
    QStringList active_keywords() const;
    bool retry_pending() const;
    bool polling() const;

    // ---- controls (tests, screenshots)
    QTreeWidget* item_list() const { return items_view_; }
    QGroupBox* item_card() const { return item_card_; }
    QTreeWidget* rec_list() const { return recs_view_; }
    QTreeWidget* folder_tree() const { return tree_view_; }
    QLineEdit* tree_filter() const { return filter_; }
    QPushButton* new_folder_button() const { return new_folder_btn_; }
    QWidget* chip_area() const { return chip_area_; }
    QList<QPushButton*> chips() const;
    QLabel* no_keywords_label() const { return no_keywords_; }
    QComboBox* count_box() const { return count_box_; }
    QLabel* dest_label() const { return dest_label_; }
    QLabel* status_label() const { return status_; }
    ClickableLabel* source_link() const { return source_link_; }
    QPushButton* open_button() const { return open_btn_; }
    QPushButton* rescan_button() const { return rescan_btn_; }
    QPushButton* move_button() const { return move_btn_; }
    QPushButton* undo_button() const { return undo_btn_; }
    QPushButton* history_button() const { return history_btn_; }
    QPushButton* exit_button() const { return exit_btn_; }
    QSplitter* splitter() const { return splitter_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Chip {
        QString keyword;
        bool on = false;
        QPushButton* button = nullptr;
    };

    void _build();
    QWidget* build_source_row();
    QWidget* build_action_bar();
    QWidget* build_middle();
    void _populate_file_list();
    void _build_chips(const QStringList& keywords);
    void _build_tree();
    // Tree nodes are made as they come into view: a node's children when it is opened.
    QTreeWidgetItem* add_tree_node(QTreeWidgetItem* parent, const TreeNode& node, bool browse);
    void load_children(QTreeWidgetItem* node);
    QTreeWidgetItem* find_tree_node(const QString& folder) const;
    bool filter_key(QKeyEvent* key);
    bool drag_event(QTreeWidget* view, QEvent* event);
    // Moves the entries into folder after one confirmation, asking about each name clash.
    void move_entries(const FolderEntries& entries, const QString& folder);
    void remove_moved_rows(const QStringList& moved);
    void _select(const QString& folder);
    void set_destination(const QString& folder);
    // state: "none", "computing", "learning" or "chosen" (the colour).
    void set_dest_label(const QString& text, const char* state, bool translate);
    void clear_recommendations();
    void update_caption();
    void update_tab_order();
    void place_divider();
    QString current_name() const;

    QPointer<QWidget> window_;
    OrganizerConfig settings_;
    FolderProfileIndex* index_;
    OrganizerHooks hooks_;
    QString desktop_;
    QString source_;
    int max_n_ = 10;
    FolderEntries items_;
    std::optional<FolderEntry> current_;
    QString dest_;
    QList<Chip> chips_;              // the current item's chips, in keyword order
    QList<QPushButton*> chip_pool_;  // every chip button made so far
    QHash<QString, QTreeWidgetItem*> tree_nodes_;  // folder -> its first node in the browsed tree
    QStringList roots_;
    QTreeWidgetItem* drag_restore_ = nullptr;  // the row current before a drag hovered the view
    MoveHistory history_;
    std::unique_ptr<Journal> own_journal_;
    QString retry_name_;
    QStringList retry_keywords_;
    bool divider_placed_ = false;

    QTimer* poll_ = nullptr;
    QTimer* retry_ = nullptr;
    QLabel* status_ = nullptr;
    ClickableLabel* source_link_ = nullptr;
    QPushButton* open_btn_ = nullptr;
    QPushButton* rescan_btn_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QGroupBox* item_card_ = nullptr;
    QTreeWidget* items_view_ = nullptr;
    QWidget* chip_area_ = nullptr;
    QHBoxLayout* chip_row_ = nullptr;
    QLabel* no_keywords_ = nullptr;
    QComboBox* count_box_ = nullptr;
    QTreeWidget* recs_view_ = nullptr;
    QTreeWidget* tree_view_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QPushButton* new_folder_btn_ = nullptr;
    QLabel* dest_label_ = nullptr;
    QPushButton* move_btn_ = nullptr;
    QPushButton* undo_btn_ = nullptr;
    QPushButton* history_btn_ = nullptr;
    QPushButton* exit_btn_ = nullptr;
};

}  // namespace kelvora
