#pragma once
// The editor of the task/project names offered as name prefixes. Every change is written
// to the task file at once.

#include <QStringList>
#include <QWidget>
#include <functional>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace kelvora {

class TaskEditDialog : public QWidget {
    Q_OBJECT
public:
    // Opens the editor centred over `parent`, modal for the application, and returns at once.
    // The window deletes itself when closed; `on_close` runs first (close box and Escape
    // included).
    explicit TaskEditDialog(QWidget* parent, std::function<void()> on_close = {});

    void _load_list();
    void _add();
    void _edit();
    void _delete();
    void _close();

    QStringList tasks() const;  // the list as shown
    QListWidget* list() const { return list_; }
    QLineEdit* entry() const { return entry_; }
    QPushButton* add_button() const { return add_; }
    QPushButton* edit_button() const { return edit_; }
    QPushButton* delete_button() const { return delete_; }
    QPushButton* close_button() const { return close_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void _build();
    int selected_row() const;
    void select_row(int row);
    bool _save();
    bool usable_task_name(const QString& name);

    std::function<void()> on_close_;
    QListWidget* list_ = nullptr;
    QLineEdit* entry_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace kelvora
