/*
 * Gives a line edit a validator that refuses text with a forbidden name character and explains why
 * in a tooltip under the field.
 */
#include "app/ui/name_input.h"

#include <QLineEdit>
#include <QToolTip>
#include <QValidator>

#include "i18n/translate.h"
#include "naming/name_rules.h"

namespace kelvora {

namespace {

class NameCharValidator final : public QValidator {
public:
    explicit NameCharValidator(QLineEdit* edit) : QValidator(edit), edit_(edit) {}

    State validate(QString& input, int&) const override {
        if (!has_forbidden_name_char(input)) return Acceptable;
        // Invalid makes the line edit undo a typed or pasted change; the tooltip appears only for
        // the field that has focus.
        if (edit_->hasFocus())
            QToolTip::showText(edit_->mapToGlobal(QPoint(0, edit_->height())), T(FORBIDDEN_CHARS_MESSAGE), edit_);
        return Invalid;
    }

private:
    QLineEdit* edit_;
};

}  // namespace

void refuse_forbidden_name_chars(QLineEdit* edit) { edit->setValidator(new NameCharValidator(edit)); }

}  // namespace kelvora
