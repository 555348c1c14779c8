#pragma once
// First registration of the user's name and initials.

#include <QObject>
#include <QPointer>
#include <optional>

#include "settings/config.h"

class QLineEdit;
class QPushButton;
class QWidget;

namespace kelvora {

// Fills a top-level window that the caller created (and made modal, when it wants that,
// before handing it over), shows it centred over its parent window and returns. The window
// is destroyed when a registration succeeds, on "취소", Escape and by its close box; Return
// presses "등록".
// Wait for its destroyed() signal, or for exec() to return when it is a QDialog, then
// read `result`. This object is the caller's; it does not die with the window.
class NameRegisterDialog : public QObject {
    Q_OBJECT
public:
    explicit NameRegisterDialog(QWidget* window);

    // The saved record; empty after a cancel or while no registration succeeded.
    std::optional<NameConfig> result;

    QWidget* window() const { return window_; }
    QLineEdit* name_field() const { return name_; }
    QLineEdit* initials_field() const { return initials_; }
    QPushButton* register_button() const { return register_; }
    QPushButton* cancel_button() const { return cancel_; }

public Q_SLOTS:
    void _register();
    void _cancel();

private:
    void close_window();

    QPointer<QWidget> window_;
    QLineEdit* name_ = nullptr;
    QLineEdit* initials_ = nullptr;
    QPushButton* register_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Saves the name record with the typed initials (blank: derived from the name). When the
// record cannot be written, tells the user in an error box over parent and returns nothing.
std::optional<NameConfig> save_name_or_report(QWidget* parent, const QString& name, const QString& typedInitials);

}  // namespace kelvora
