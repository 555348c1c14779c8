/*
 * Puts translated texts on widgets and in message boxes, so callers pass Korean literals and T()
 * runs here. The widget helpers translate once, at the call, and keep no link to the source text.
 * The show_ and ask_ functions all go through run_box(), which builds a translated request and
 * either gives it to the installed handler or runs a modal QMessageBox. That handler is one static
 * shared by the whole program, and while it is set no real box appears.
 */
#include "i18n/ui/text_hooks.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "i18n/translate.h"

namespace kelvora {

namespace {
BoxHandler& box_handler() {
    static BoxHandler handler;
    return handler;
}

// Returns the button pressed, or the handler's answer. captions renames Yes and No, so it may only
// come with a kind that has both buttons.
QMessageBox::StandardButton run_box(QWidget* parent, BoxKind kind, const QString& title, const QString& text,
                                    const ChoiceCaptions* captions = nullptr, bool* checked = nullptr) {
    BoxRequest request{kind, T(title), T(text)};
    if (captions) {
        request.buttons = {T(captions->yes), T(captions->no)};
        if (!captions->check.isEmpty()) request.check = T(captions->check);
        request.checked = checked;
        // Cleared first, so the caller reads false when the box has no check line or a handler
        // leaves the flag alone.
        if (checked) *checked = false;
    }
    if (box_handler()) return box_handler()(request);
    QMessageBox::Icon icon = QMessageBox::Question;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    // Kinds that choose no default below keep Ok, so Enter confirms an OkCancel box.
    QMessageBox::StandardButton def = QMessageBox::Ok;
    switch (kind) {
    case BoxKind::Information: icon = QMessageBox::Information; break;
    case BoxKind::Warning: icon = QMessageBox::Warning; break;
    case BoxKind::Error: icon = QMessageBox::Critical; break;
    case BoxKind::YesNo: buttons = QMessageBox::Yes | QMessageBox::No; def = QMessageBox::Yes; break;
    case BoxKind::OkCancel: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case BoxKind::RetryCancel: buttons = QMessageBox::Retry | QMessageBox::Cancel; def = QMessageBox::Retry; break;
    case BoxKind::YesNoCancel:
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        def = QMessageBox::Yes;
        break;
    }
    QMessageBox box(icon, request.title, request.text, buttons, parent);
    box.setDefaultButton(def);
    if (captions) {
        // Taken from the request, so the box shows the same translated words a handler would
        // receive.
        box.button(QMessageBox::Yes)->setText(request.buttons[0]);
        box.button(QMessageBox::No)->setText(request.buttons[1]);
        // Escape and the window's close button answer No.
        box.setEscapeButton(QMessageBox::No);
        if (!request.check.isEmpty()) box.setCheckBox(new QCheckBox(request.check));
    }
    const int answer = box.exec();
    // Read whichever button was pressed, so a tick also counts after No. The box owns the check
    // box, so this has to happen before box goes out of scope.
    if (checked && box.checkBox()) *checked = box.checkBox()->isChecked();
    return static_cast<QMessageBox::StandardButton>(answer);
}
}  // namespace

QLabel* tr_label(const QString& text, QWidget* parent) { return new QLabel(T(text), parent); }
QPushButton* tr_button(const QString& text, QWidget* parent) { return new QPushButton(T(text), parent); }
QCheckBox* tr_check(const QString& text, QWidget* parent) { return new QCheckBox(T(text), parent); }
QRadioButton* tr_radio(const QString& text, QWidget* parent) { return new QRadioButton(T(text), parent); }
QGroupBox* tr_group(const QString& title, QWidget* parent) { return new QGroupBox(T(title), parent); }

void set_caption(QLabel* label, const QString& text) { label->setText(T(text)); }
void set_caption(QAbstractButton* button, const QString& text) { button->setText(T(text)); }
void set_caption(QGroupBox* group, const QString& text) { group->setTitle(T(text)); }
void set_title(QWidget* window, const QString& title) { window->setWindowTitle(T(title)); }
int add_tab(QTabWidget* tabs, QWidget* page, const QString& text) { return tabs->addTab(page, T(text)); }
QString tr_heading(const QString& text) { return T(text); }

void show_info(QWidget* parent, const QString& title, const QString& text) {
    run_box(parent, BoxKind::Information, title, text);
}
void show_warning(QWidget* parent, const QString& title, const QString& text) {
    run_box(parent, BoxKind::Warning, title, text);
}
void show_error(QWidget* parent, const QString& title, const QString& text) {
    run_box(parent, BoxKind::Error, title, text);
}
// Every answer but Yes is false, so closing the box counts as a refusal.
bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) {
    return run_box(parent, BoxKind::YesNo, title, text) == QMessageBox::Yes;
}
bool ask_ok_cancel(QWidget* parent, const QString& title, const QString& text) {
    return run_box(parent, BoxKind::OkCancel, title, text) == QMessageBox::Ok;
}
bool ask_retry_cancel(QWidget* parent, const QString& title, const QString& text) {
    return run_box(parent, BoxKind::RetryCancel, title, text) == QMessageBox::Retry;
}
// Returns the button itself, because callers have to tell No from Cancel; Escape gives Cancel.
QMessageBox::StandardButton ask_yes_no_cancel(QWidget* parent, const QString& title, const QString& text) {
    return run_box(parent, BoxKind::YesNoCancel, title, text);
}

// Yes and No in the result mean the first and second caption, whatever words they show.
QMessageBox::StandardButton ask_choice(QWidget* parent, const QString& title, const QString& text,
                                       const ChoiceCaptions& captions, bool* checked) {
    return run_box(parent, BoxKind::YesNo, title, text, &captions, checked);
}

// Setting an empty handler brings the real boxes back.
void set_message_box_handler(BoxHandler handler) { box_handler() = std::move(handler); }

}  // namespace kelvora
