#pragma once
// The rename tool's main window: every entry of the target folder with the name the common
// options would give it; selected rows are renamed in place, and batches or single items
// can be undone while the window is open.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "platform/folder_entry.h"
#include "rename/batch_plan.h"
#include "rename/rename_history.h"
#include "settings/config.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QWidget;

namespace kelvora {

class BatchPreviewModel;
class ContentAnalysis;
class ClickableLabel;
class RenameHistoryWindow;
class TaskEditDialog;

class BatchRenameDialog : public QObject {
    Q_OBJECT
public:
    // Opens a folder in the file manager; false with *error when it cannot.
    using FolderOpener = std::function<bool(const QString& folder, QString* error)>;

    // Fills `window` (a top-level window the caller created), shows it and returns. This
    // object is a child of the window and dies with it; the caller waits for the window's
    // destruction. A missing name record counts as one with empty names. worker_program is
    // the document worker for the content analysis (empty: the one beside the program).
    // Renames are journaled in journal (nullptr: a journal in memory that ends with the
    // window); its batches of this folder that can still be undone join the history.
    BatchRenameDialog(QWidget* window, const QString& source_dir, const FolderEntries& file_entries,
                      const std::optional<NameConfig>& name_config, const QString& worker_program = {},
                      Journal* journal = nullptr);

    // ---- options and preview
    std::optional<QString> _compute_new(const FolderEntry& entry) const;
    bool _is_content_target(const FolderEntry& entry) const;
    void _populate_tree();
    void _refresh_previews();
    void _update_count();
    void _save_options();
    void _reset_options();
    // Opens the task list editor over this window; returns it (it deletes itself when closed).
    TaskEditDialog* _open_task_editor();
    void _on_task_edit_close();
    // The content check box's handler: takes the box's state as the option.
    void _on_content_toggle();
    void select_all();
    void clear_selection();
    // A base name typed for a row (empty: the typed name is taken away); kept until the
    // folder is listed again.
    void _on_name_edited(int row, const QString& base);
    // One of the row's choices picked from its drop-down: a hand edit, as if typed.
    void _choose_name(int row, const QString& name);
    const EditedNames& edits() const { return edits_; }

    // ---- content suggestions (filled by the content analysis)
    const SuggestionMap& suggestions() const { return suggestions_; }
    // The further candidates of the suggested files, beside the suggestion map.
    const AlternativeMap& alternatives() const { return alternatives_; }
    // Replace the maps / store the given paths' suggestions (and alternatives); the previews
    // follow while the content option is on (they do not use suggestions otherwise).
    void set_suggestions(const SuggestionMap& suggestions, const AlternativeMap& alternatives = {});
    void merge_suggestions(const SuggestionMap& suggestions, const AlternativeMap& alternatives = {});
    // Starts a run over the content targets not analysed yet, unless one is going on.
    void _start_analysis();
    ContentAnalysis* analysis() const { return analysis_; }
    QCheckBox* content_check() const { return content_check_; }
    QLabel* analysis_status() const { return status_; }

    // ---- apply, undo, history
    RenameOutcome _rename_one(const FolderEntry& entry);
    void _apply_selected();
    void _reload_entries();
    void _update_undo_btn();
    RevertTally _revert_entries(const QList<int>& records);
    void _undo_last();
    // Opens one more history window (or tells that there is nothing yet); returns it.
    RenameHistoryWindow* _show_history();
    void _open_folder();
    // After a history window undid items: the history, the list and the buttons follow.
    void _after_history_undo(const RevertTally& tally);
    Journal* journal() const { return journal_; }
    void set_folder_opener(FolderOpener opener) { opener_ = std::move(opener); }

    // ---- state
    QWidget* window() const { return window_; }
    const QString& source_dir() const { return source_dir_; }
    const FolderEntries& file_entries() const { return file_entries_; }
    const BatchOptions& options() const { return options_; }
    const RenameHistory& history() const { return history_; }
    BatchPreviewModel* model() const { return model_; }
    QList<int> selected_rows() const;

    // ---- controls (tests, the content analysis)
    QTableView* table() const { return table_; }
    QLabel* count_label() const { return count_; }
    ClickableLabel* folder_link() const { return folder_link_; }
    QCheckBox* initials_check() const { return initials_check_; }
    // The radio buttons of the initials choice, in order; the last is "직접:".
    QList<QRadioButton*> initials_radios() const;
    QLineEdit* custom_entry() const { return custom_entry_; }
    QCheckBox* version_check() const { return version_check_; }
    QCheckBox* task_check() const { return task_check_; }
    QComboBox* task_combo() const { return task_combo_; }
    ClickableLabel* task_edit_link() const { return task_edit_link_; }
    QCheckBox* date_check() const { return date_check_; }
    // The four date format radio buttons, in order.
    QList<QRadioButton*> date_radios() const;
    QCheckBox* front_check() const { return front_check_; }
    QPushButton* apply_button() const { return apply_; }
    QPushButton* undo_button() const { return undo_; }
    QPushButton* history_button() const { return history_btn_; }
    QPushButton* reset_button() const { return reset_; }
    QPushButton* close_button() const { return close_; }

private:
    void _build();
    QWidget* build_options();
    QWidget* build_bottom_bar();
    void add_initials_radio(const QString& value, const QString& label);
    void show_options(const QStringList& tasks);
    void fill_task_combo(const QStringList& tasks);
    void option_changed();
    void fit_check_column();

    QPointer<QWidget> window_;
    QString source_dir_;
    FolderEntries file_entries_;
    NameConfig name_;
    BatchOptions options_;
    SuggestionMap suggestions_;
    AlternativeMap alternatives_;
    EditedNames edits_;
    RenameHistory history_;
    std::unique_ptr<Journal> own_journal_;
    Journal* journal_ = nullptr;
    ContentAnalysis* analysis_ = nullptr;
    FolderOpener opener_;

    BatchPreviewModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* status_ = nullptr;
    ClickableLabel* folder_link_ = nullptr;
    QCheckBox* initials_check_ = nullptr;
    QButtonGroup* initials_group_ = nullptr;
    QLineEdit* custom_entry_ = nullptr;
    QCheckBox* version_check_ = nullptr;
    QCheckBox* task_check_ = nullptr;
    QComboBox* task_combo_ = nullptr;
    ClickableLabel* task_edit_link_ = nullptr;
    QCheckBox* date_check_ = nullptr;
    QButtonGroup* date_group_ = nullptr;
    QCheckBox* front_check_ = nullptr;
    QCheckBox* content_check_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* undo_ = nullptr;
    QPushButton* history_btn_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace kelvora
