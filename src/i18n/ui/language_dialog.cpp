/*
 * Lets the user pick the interface language from radio buttons and stores the pick for the next
 * start. The constructor builds the window and checks the radio of the stored value. Toggling a
 * radio only updates choice_; nothing is written until apply_choice() hands it to set_locale(), so
 * cancelling leaves the file alone. The dialog deletes itself on closing, so the pointer from
 * _change_language() must not be kept beyond that.
 */
#include "i18n/ui/language_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "i18n/language_choice.h"
#include "i18n/translate.h"
#include "i18n/ui/text_hooks.h"
#include "look/look.h"
#include "look/ui/style.h"

namespace kelvora {

LanguageDialog::LanguageDialog(QWidget* home) : QDialog(home), home_(home), choice_(preselected_language()) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    set_title(this, QStringLiteral("언어 설정"));
    paint_page(this);
    apply_window_icon(this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->setSizeConstraint(QLayout::SetFixedSize);  // not resizable

    auto* content = new QVBoxLayout;
    content->setContentsMargins(24, 16, 24, 8);
    content->setSpacing(2);
    auto* prompt = tr_label(QStringLiteral("표시 언어를 선택하세요:"), this);
    prompt->setFont(ui_font(10, true));
    prompt->setStyleSheet(QStringLiteral("color: %1;").arg(INK));
    content->addWidget(prompt, 0, Qt::AlignLeft);
    content->addSpacing(8);
    for (const LanguageChoice& c : language_choices()) {
        auto* radio = tr_radio(c.text, this);
        radio->setFont(ui_font(10));
        radio->setStyleSheet(QStringLiteral("color: %1; background: %2;").arg(INK, PAGE_BG));
        // Checked before the signal is connected, as choice_ already holds this value. If the
        // stored language is not offered, no radio is checked and choice_ keeps its code until one
        // is picked.
        radio->setChecked(c.value == choice_);
        // The lambda needs its own copy, because c refers into a temporary list that is gone after
        // the loop.
        const QString value = c.value;
        connect(radio, &QRadioButton::toggled, this, [this, value](bool on) {
            // Changing the selection fires toggled twice, off for the old radio and on for the new
            // one; only the second carries the choice.
            if (on) choice_ = value;
        });
        content->addWidget(radio, 0, Qt::AlignLeft);
        radios_.append(radio);
    }
    outer->addLayout(content);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(24, 6, 24, 16);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    cancel_ = tr_button(QStringLiteral("취소"), this);
    cancel_->setFont(ui_font(10));
    cancel_->setCursor(Qt::PointingHandCursor);
    cancel_->setFlat(true);
    cancel_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; padding: 4px 14px; }")
                               .arg(INK, NEUTRAL_BUTTON));
    apply_ = tr_button(QStringLiteral("적용"), this);
    apply_->setFont(ui_font(10, true));
    apply_->setCursor(Qt::PointingHandCursor);
    apply_->setFlat(true);
    apply_->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; padding: 4px 18px;"
                                         " font-weight: bold; }"
                                         "QPushButton:pressed { background: %2; }")
                              .arg(ACCENT, ACCENT_PRESSED));
    buttons->addWidget(cancel_);
    buttons->addWidget(apply_);
    outer->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply_, &QPushButton::clicked, this, &LanguageDialog::apply_choice);

    // The final size must be known before placing, since place_over_home() computes from width()
    // and height().
    adjustSize();
    place_over_home();
}

void LanguageDialog::place_over_home() {
    if (!home_) return;
    // Centred across and a third of the way down: a 300 by 400 dialog over a 900 by 700 window
    // moves 300 right and 100 down. The floor of 0 keeps a dialog larger than the window from
    // starting left of it or above it.
    const int dx = std::max((home_->width() - width()) / 2, 0);
    const int dy = std::max((home_->height() - height()) / 3, 0);
    move(home_->x() + dx, home_->y() + dy);
}

void LanguageDialog::apply_choice() {
    set_locale(choice_);  // "auto" removes the override
    QWidget* home = home_;  // this dialog may be gone once closed
    accept();
    show_info(home, QStringLiteral("언어 설정"), QStringLiteral("언어 설정은 프로그램을 다시 시작하면 적용됩니다."));
}

LanguageDialog* _change_language(QWidget* home) {
    auto* dialog = new LanguageDialog(home);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

}  // namespace kelvora
