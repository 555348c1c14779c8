#include "naming/ui/name_input.h"

#include <QLineEdit>
#include <QToolTip>
#include <QValidator>

#include "i18n/translate.h"
#include "naming/name_rules.h"

namespace kelvora {

namespace {

int forbidden_count(const QString& text) {
    int n = 0;
    for (const QChar c : text) n += FORBIDDEN_NAME_CHARS.contains(c) ? 1 : 0;
    return n;
}

// Refuses a change that adds a forbidden character. Text the program set may hold some
// (a name stored before): the user can still edit around them and take them out.
class NameCharValidator final : public QValidator {
public:
    explicit NameCharValidator(QLineEdit* edit) : QValidator(edit), edit_(edit) {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { shown_ = text; });
    }

    State validate(QString& input, int&) const override {
        if (forbidden_count(input) <= forbidden_count(shown_)) return Acceptable;
        if (edit_->hasFocus())
            QToolTip::showText(edit_->mapToGlobal(QPoint(0, edit_->height())), T(FORBIDDEN_CHARS_MESSAGE), edit_);
        return Invalid;
    }

private:
    QLineEdit* edit_;
    QString shown_;  // the text before the change being validated
};

}  // namespace

void refuse_forbidden_name_chars(QLineEdit* edit) { edit->setValidator(new NameCharValidator(edit)); }

}  // namespace kelvora
