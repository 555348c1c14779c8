/*
 * Builds the name registration form inside a window supplied by the caller, shows it and returns
 * without waiting. The register button checks the name, saves it through save_name_or_report and
 * puts the record in `result`. Cancel, a rejected dialog and a successful registration all end in
 * close_window, which hides the window and schedules its deletion.
 */
#include "settings/ui/name_register_dialog.h"

#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "i18n/ui/text_hooks.h"
#include "look/ui/style.h"
#include "look/ui/window_util.h"
#include "naming/name_rules.h"
#include "naming/ui/name_input.h"

namespace kelvora {

namespace {

constexpr int ON_TOP_MS = 500;

// The font must be set before the width, which is measured with it: room for `chars` characters
// plus 12 pixels.
QLineEdit* field(int chars) {
    auto* edit = new QLineEdit;
    edit->setFont(ui_font(12));
    edit->setFixedWidth(char_width(edit->font(), chars) + 12);
    return edit;
}

}  // namespace

NameRegisterDialog::NameRegisterDialog(QWidget* window) : window_(window) {
    window->setAttribute(Qt::WA_DeleteOnClose);
    set_title(window, "이름 등록");
    // QDialog reports Esc and its close box through `rejected`, so both take the same way out as
    // the cancel button. For a plain QWidget the cast gives null and this link is left out.
    if (auto* dialog = qobject_cast<QDialog*>(window))
        connect(dialog, &QDialog::rejected, this, &NameRegisterDialog::_cancel);

    // The layout belongs to the window, and widgets added to it become the window's children, so
    // they are deleted along with it.
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame;
    outer->addWidget(frame);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);

    column->addWidget(styled_label("이름 등록 (최초 1회)", ui_font(14, true)));
    column->addSpacing(4);
    column->addWidget(styled_label("한글 이름 입력 시 이니셜 자동 생성  |  직접 입력도 가능", ui_font(9), "#666"));
    column->addSpacing(12);

    const auto row_label = [](const QString& text) {
        QLabel* label = styled_label(text, ui_font(10));
        // The shared minimum width makes both input fields start at the same column, as long as
        // neither label is wider.
        label->setMinimumWidth(char_width(label->font(), 10));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return label;
    };
    auto* name_row = new QHBoxLayout;
    name_row->setSpacing(8);
    name_row->addWidget(row_label("한글 이름:"));
    name_ = field(14);
    // The initials field gets no such filter; save_rename_config reduces what is typed there to
    // Latin letters.
    refuse_forbidden_name_chars(name_);
    name_row->addWidget(name_);
    name_row->addStretch();
    column->addLayout(name_row);
    column->addSpacing(8);

    auto* initials_row = new QHBoxLayout;
    initials_row->setSpacing(8);
    initials_row->addWidget(row_label("영문 이니셜:"));
    initials_ = field(8);
    initials_row->addWidget(initials_);
    initials_row->addWidget(styled_label("(비우면 한글 이름에서 자동 생성)", ui_font(8), "#999"));
    initials_row->addStretch();
    column->addLayout(initials_row);
    column->addSpacing(4 + 10);

    QGroupBox* example = tr_group("  예시  ");
    auto* example_lines = new QVBoxLayout(example);
    example_lines->setContentsMargins(10, 6, 10, 6);
    for (const char* line : {"한글 이름:  오세진", "영문 이니셜:  OSJ"})
        example_lines->addWidget(styled_label(QString::fromUtf8(line), ui_font(9), "#444"));
    column->addWidget(example);
    column->addSpacing(14);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch();
    register_ = tr_button("등록");
    register_->setObjectName(QStringLiteral("Action"));
    cancel_ = tr_button("취소");
    for (QPushButton* button : {register_, cancel_}) {
        // Push buttons in a QDialog are auto-default and would claim Enter on their own.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    column->addLayout(buttons);
    column->addStretch();

    // 430 x 290, or larger when the platform font needs more room than that.
    const QSize needed = window->minimumSizeHint();
    // Has to follow the last row, since the hint is taken from the finished layout. A hint of 460
    // x 280 gives 460 x 290.
    window->setFixedSize(qMax(430, needed.width()), qMax(290, needed.height()));

    connect(register_, &QPushButton::clicked, this, &NameRegisterDialog::_register);
    connect(cancel_, &QPushButton::clicked, this, &NameRegisterDialog::_cancel);

    set_dialog_keys(window, register_, cancel_);
    centre_over(window, window->parentWidget());
    set_stays_on_top(window, true);
    window->show();
    window->raise();
    window->activateWindow();
    name_->setFocus();
    // Ends the time on top after half a second, so the window does not keep covering others. With
    // the window as context, the call is dropped if the window is gone by then, and the captured
    // pointer is not used.
    QTimer::singleShot(ON_TOP_MS, window, [window] { set_stays_on_top(window, false); });
}

// Blank initials are passed on as nothing, which makes save_rename_config derive them from the
// name. On failure the user has already been told when the empty result comes back, so the caller
// need not report it again.
std::optional<NameConfig> save_name_or_report(QWidget* parent, const QString& name, const QString& typedInitials) {
    const QString typed = typedInitials.trimmed();
    QString error;
    std::optional<NameConfig> saved =
        save_rename_config(name, typed.isEmpty() ? std::nullopt : std::optional<QString>(typed), &error);
    if (!saved) show_error(parent, "오류", QStringLiteral("이름 저장 실패:\n") + error);
    return saved;
}

void NameRegisterDialog::_register() {
    if (!window_) return;
    const QString name = name_->text().trimmed();
    if (name.isEmpty()) {
        show_warning(window_, "입력 필요", "한글 이름을 입력해주세요.");
        return;
    }
    // Counts code points, not UTF-16 units, so a rare character stored as a surrogate pair counts
    // as one.
    if (name.toUcs4().size() < 2) {
        show_warning(window_, "입력 확인", "이름을 2글자 이상 입력해주세요.");
        return;
    }
    // The name goes into file names.
    if (has_forbidden_name_char(name)) {
        show_warning(window_, "입력 확인", FORBIDDEN_CHARS_MESSAGE);
        return;
    }
    const std::optional<NameConfig> saved = save_name_or_report(window_, name, initials_->text());
    // The window stays open with its input after a failed save, so the user can try again.
    if (!saved) return;
    // Set before the window closes, so code that runs on its destruction already finds the record.
    result = saved;
    // The three texts go into one arg() call, which replaces the markers in a single pass; a name
    // containing "%2" is shown as typed.
    show_info(window_, "등록 완료",
              QStringLiteral("이름: %1\n이니셜(대문자): %2\n이니셜(소문자): %3\n\n"
                             "다음 실행부터 3가지 옵션으로 선택할 수 있습니다.")
                  .arg(name, saved->initials_upper, saved->initials_lower));
    close_window();
}

// Leaves `result` as it is.
void NameRegisterDialog::_cancel() { close_window(); }

// Runs inside signals of the window or its buttons, so deletion waits for the event loop; deleting
// at once would destroy the sender in the middle of its signal. Hiding first makes the window
// vanish immediately.
void NameRegisterDialog::close_window() {
    if (!window_) return;
    window_->hide();
    window_->deleteLater();
}

}  // namespace kelvora
