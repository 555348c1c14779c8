#pragma once
// The first window of the rename tool: target folder, registered user, recognition engine,
// and the start button.

#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "rename/ocr_status.h"
#include "settings/config.h"

class QWidget;

namespace kelvora {

class ClickableLabel;

// What the dialog leaves in `result`: open it again, or start the batch window.
inline const QString REOPEN_MARKER = QStringLiteral("__REOPEN__");
inline const QString START_MARKER = QStringLiteral("START");

// Opens the folder chooser; returns the chosen folder, or an empty text on cancel.
using FolderChooser = std::function<QString(QWidget* parent, const QString& title, const QString& start)>;
// QFileDialog's folder chooser.
QString choose_folder(QWidget* parent, const QString& title, const QString& start);

// Fills a top-level window that the caller created, shows it and returns. The caller waits
// until the window is destroyed and then reads `result` and `source_dir`. This object is
// the caller's; it does not die with the window.
class SettingsDialog : public QObject {
    Q_OBJECT
public:
    SettingsDialog(QWidget* window, const QString& source_dir, const std::optional<NameConfig>& name_config,
                   FolderChooser chooser = choose_folder, std::optional<OcrStatus> ocr = std::nullopt);

    // Empty after cancel or the close box; "START" to rename in source_dir; "__REOPEN__"
    // after a name was registered or changed (the caller reads the record again and opens
    // a fresh dialog).
    QString result;
    QString source_dir;
    std::optional<NameConfig> name_config;

    void _change_target();
    void _register_name_first();
    void _reregister_name();
    void _confirm();
    void _save_new_name();  // "저장" of the name change window

    QWidget* window() const { return window_; }
    QLabel* folder_label() const { return folder_; }
    QLabel* user_label() const { return user_; }
    QLabel* ocr_label() const { return ocr_; }
    QPushButton* start_button() const { return start_; }
    QPushButton* cancel_button() const { return cancel_; }
    ClickableLabel* user_link() const { return user_link_; }
    // The open registration or name change window, if any.
    QWidget* register_window() const { return register_window_; }
    QWidget* rename_window() const { return rename_window_; }
    QLineEdit* new_name_field() const { return new_name_; }
    QLineEdit* new_initials_field() const { return new_initials_; }
    QPushButton* save_button() const { return save_; }

private:
    void _build();
    QWidget* _build_card();
    void _close();
    void _show_ocr_status();

    QPointer<QWidget> window_;
    FolderChooser chooser_;
    std::optional<OcrStatus> ocr_status_;  // none: asked of the worker (OcrStatusQuery)
    QLabel* folder_ = nullptr;
    QLabel* user_ = nullptr;
    QPointer<QLabel> ocr_;  // an answer of the worker may come after the window is gone
    ClickableLabel* user_link_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPointer<QWidget> register_window_;
    QPointer<QWidget> rename_window_;
    QPointer<QLineEdit> new_name_;
    QPointer<QLineEdit> new_initials_;
    QPointer<QPushButton> save_;
};

}  // namespace kelvora
