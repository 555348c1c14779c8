#pragma once
// The language dialog opened by the home window's language link. The choice is stored in
// the override file and applies from the next start.

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

class QPushButton;
class QRadioButton;

namespace kelvora {

class LanguageDialog : public QDialog {
    Q_OBJECT
public:
    explicit LanguageDialog(QWidget* home);

    // The value "적용" stores ("auto" or a language code).
    QString choice() const { return choice_; }
    const QList<QRadioButton*>& radios() const { return radios_; }
    QPushButton* apply_button() const { return apply_; }
    QPushButton* cancel_button() const { return cancel_; }

    // "적용": stores the choice, closes, then tells that a restart applies it.
    void apply_choice();

private:
    void place_over_home();

    QPointer<QWidget> home_;
    QString choice_;
    QList<QRadioButton*> radios_;
    QPushButton* apply_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Opens the language dialog over the home window (modal for the whole program, deleted
// when closed) and returns it without waiting.
LanguageDialog* _change_language(QWidget* home);

}  // namespace kelvora
