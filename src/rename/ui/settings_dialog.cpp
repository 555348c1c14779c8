/*
 * Fills a window it is given with the target folder, the user's name and the OCR engine's state,
 * and records how the user leaves it. The slots work on shared state: source_dir and name_config
 * hold the current choices, and result is set to START_MARKER or REOPEN_MARKER just before
 * _close(). Cancelling closes the window without touching result. Registering or changing the name
 * happens in a child window, one of each kind at a time, and a successful one ends in
 * REOPEN_MARKER because the user row is laid out only once, in _build_card. The OCR row may be
 * filled in later, when the shared query answers.
 */
#include "rename/ui/settings_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "i18n/translate.h"
#include "i18n/ui/text_hooks.h"
#include "platform/desktop.h"
#include "look/look.h"
#include "look/ui/style.h"
#include "look/ui/window_util.h"
#include "settings/ui/name_register_dialog.h"

namespace kelvora {

namespace {

// Text set as is (names, paths), not through the translation.
QLabel* plain(const QString& text, const QFont& font, const QString& colour) {
    return style_label(new QLabel(text), font, colour);
}

QFrame* card() {
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("card"));
    // Limited by object name because QLabel is itself a QFrame: a plain QFrame rule would put the
    // border round the labels inside too.
    frame->setStyleSheet(QStringLiteral("QFrame#card { background: %1; border: 1px solid %2; }").arg(CARD_BG, BORDER));
    return frame;
}

// The last component of a folder, or the whole path for a drive root.
QString folder_caption(const QString& path) {
    // cleanPath drops a trailing slash, after which fileName would be empty: "C:/work/" gives
    // "work". A root such as "C:/" has no last component, so the path itself is shown.
    const QString name = QFileInfo(QDir::cleanPath(path)).fileName();
    return name.isEmpty() ? QDir::toNativeSeparators(path) : name;
}

QString flat_button_style(const QString& text, const QString& back, const QString& active,
                          const QString& disabled_back = {}) {
    QString style = QStringLiteral(
                        "QPushButton { color: %1; background: %2; border: none; padding: 10px 0; }"
                        "QPushButton:hover, QPushButton:pressed { background: %3; }")
                        .arg(text, back, active);
    // The disabled rule is added only on request; start_ needs it, as it can be disabled, and
    // cancel_ does not.
    if (!disabled_back.isEmpty())
        style += QStringLiteral("QPushButton:disabled { color: #ffffff; background: %1; }").arg(disabled_back);
    return style;
}

}  // namespace

// The result is empty when the user cancels, which _change_target takes as no change.
QString choose_folder(QWidget* parent, const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, title, start);
}

// The size has to be fixed before _build, which compares the title's width with the window's, and
// centring comes after the content is in place. An empty chooser is accepted; the folder link then
// changes nothing.
SettingsDialog::SettingsDialog(QWidget* window, const QString& dir, const std::optional<NameConfig>& name,
                               FolderChooser chooser, std::optional<OcrStatus> ocr)
    : source_dir(dir), name_config(name), window_(window), chooser_(std::move(chooser)), ocr_status_(ocr) {
    window->setAttribute(Qt::WA_DeleteOnClose);
    set_title(window, "[Kelvora] 파일명 자동 변경");
    window->setFixedSize(520, 430);
    paint_page(window);
    _build();
    centre_over(window, nullptr);
    raise_briefly(window, 500);
    // Focus goes to the window itself, so no control starts out focused.
    window->setFocus();
}

void SettingsDialog::_build() {
    auto* outer = new QVBoxLayout(window_);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* band = new QFrame;
    band->setStyleSheet(QStringLiteral("background: %1;").arg(ACCENT));
    QLabel* title = style_label(tr_label("  ✏️ 파일명 자동 변경"), ui_font(14, true), QStringLiteral("#ffffff"));
    QLabel* subtitle = style_label(tr_label("이니셜·날짜·버전 + 내용 분석 추천  "), ui_font(9), BAND_SUBTITLE);
    // Title and subtitle share one line when they fit; a longer translation puts the
    // subtitle under the title, in line with the title's text.
    constexpr int band_margin = 10, band_gap = 12;
    // With the window 520 wide, the gap of 12 and two margins of 10 leave 488 for both labels; at
    // 489 they are stacked.
    const bool one_line = title->sizeHint().width() + band_gap + subtitle->sizeHint().width() + 2 * band_margin <=
                          window_->width();
    auto* band_row = new QBoxLayout(one_line ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, band);
    band_row->setContentsMargins(band_margin, band_margin, band_margin, band_margin);
    band_row->addWidget(title);
    if (one_line) {
        band_row->addStretch();
    } else {
        band_row->setSpacing(2);
        // The title's caption begins with two spaces, so the indent is their width in the title's
        // font, not in the subtitle's smaller one.
        subtitle->setIndent(QFontMetrics(title->font()).horizontalAdvance(QStringLiteral("  ")));
    }
    band_row->addWidget(subtitle);
    outer->addWidget(band);

    auto* main = new QVBoxLayout;
    main->setContentsMargins(18, 14, 18, 14);
    main->setSpacing(0);
    outer->addLayout(main, 1);
    main->addWidget(_build_card());

    QFrame* info = card();
    auto* info_box = new QVBoxLayout(info);
    info_box->setContentsMargins(14, 10, 14, 10);
    QLabel* info_text = tr_label(
        "· 폴더 전체 파일을 목록으로 보고 여러 개를 선택해 한 번에 변경합니다.\n"
        "· 문서·이미지 파일은 내용을 분석해 알아보기 쉬운 파일명을 추천합니다.\n"
        "· 변경 후에도 [되돌리기]·[처리 내역]으로 언제든 복구할 수 있습니다.");
    info_text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    info_text->setWordWrap(true);  // longer translations take more lines
    info_box->addWidget(style_label(info_text, ui_font(9), MUTED));
    main->addSpacing(10);
    main->addWidget(info);
    main->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 14, 0, 2);
    buttons->setSpacing(8);
    start_ = tr_button("▶  시작");
    start_->setFont(ui_font(13, true));
    set_accent_button(start_);
    start_->setStyleSheet(flat_button_style(QStringLiteral("#ffffff"), ACCENT, ACCENT_PRESSED, QStringLiteral("#aab4c4")));
    // Starting needs a registered name. _confirm tests this again, so no other way of reaching it
    // can start without one.
    start_->setEnabled(name_config.has_value());
    if (name_config) start_->setCursor(Qt::PointingHandCursor);
    cancel_ = tr_button("취소");
    cancel_->setFont(ui_font(11));
    cancel_->setStyleSheet(flat_button_style(INK, NEUTRAL_BUTTON, BORDER));
    cancel_->setCursor(Qt::PointingHandCursor);
    // In a QDialog a focused auto-default button takes Enter for itself; the keys are assigned by
    // set_dialog_keys below instead.
    for (QPushButton* button : {start_, cancel_}) button->setAutoDefault(false);
    buttons->addWidget(start_, 3);
    buttons->addWidget(cancel_, 1);
    main->addLayout(buttons);

    connect(start_, &QPushButton::clicked, this, &SettingsDialog::_confirm);
    connect(cancel_, &QPushButton::clicked, this, &SettingsDialog::_close);
    set_dialog_keys(window_, start_, cancel_);
}

// Lays out three rows of caption, value and optional link. It also sets the members that later
// updates write to: folder_ and ocr_.
QWidget* SettingsDialog::_build_card() {
    QFrame* frame = card();
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(14, 12, 14, 12);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(0);
    grid->setColumnStretch(1, 1);

    const auto add_row = [&](int row, const QString& caption, QLabel* value, ClickableLabel* link) {
        QLabel* head = style_label(tr_label(caption), ui_font(9), MUTED);
        // At least nine characters wide so the captions line up, and wider when a translation
        // needs it, so it is not cut off.
        head->setMinimumWidth(std::max(char_width(head->font(), 9), head->sizeHint().width()));
        head->setContentsMargins(0, 5, 0, 5);
        grid->addWidget(head, row, 0);
        grid->addWidget(value, row, 1);
        if (link) grid->addWidget(link, row, 2, Qt::AlignRight);
    };

    folder_ = plain(folder_caption(source_dir), ui_font(10, true), QStringLiteral("#003399"));
    ClickableLabel* folder_link = make_link("📁 폴더 변경");
    connect(folder_link, &ClickableLabel::clicked, this, &SettingsDialog::_change_target);
    add_row(0, "대상 폴더", folder_, folder_link);

    // The link's slot is chosen here once: a known name leads to the edit form, a missing one to
    // registration. Setting name_config later does not switch it.
    if (name_config) {
        user_ = plain(name_config->korean_name, ui_font(10, true), INK);
        user_link_ = make_link("변경");
        connect(user_link_, &ClickableLabel::clicked, this, &SettingsDialog::_reregister_name);
    } else {
        user_ = style_label(tr_label("미등록 — 오른쪽 [이름 등록]을 눌러주세요"), ui_font(9, true), QStringLiteral("#cc3300"));
        user_->setWordWrap(true);
        user_link_ = make_link("이름 등록");
        connect(user_link_, &ClickableLabel::clicked, this, &SettingsDialog::_register_name_first);
    }
    add_row(1, "사용자", user_, user_link_);

    ocr_ = new QLabel;
    ocr_->setWordWrap(true);  // a long translation of the engine line takes two lines
    add_row(2, "OCR 엔진", ocr_, nullptr);
    // The status comes from the constructor, from a result the shared query already holds, or from
    // its later answer; until then the row shows the pending line.
    if (!ocr_status_) {
        // The worker knows the engines; the row fills in when it answers.
        OcrStatusQuery& query = OcrStatusQuery::shared();
        ocr_status_ = query.result();
        if (!ocr_status_) {
            // Connected before start() so that an answer cannot be missed. With this object as
            // context the connection ends when it is destroyed.
            connect(&query, &OcrStatusQuery::answered, this, [this](const OcrStatus& status) {
                ocr_status_ = status;
                _show_ocr_status();
            });
            query.start();
        }
    }
    _show_ocr_status();
    return frame;
}

// Runs once while the card is built and again when the query answers, so it sets both text and
// colour each time.
void SettingsDialog::_show_ocr_status() {
    if (!ocr_) return;
    const OcrStatusLine line = ocr_status_ ? ocr_status_line(*ocr_status_) : ocr_status_pending_line();
    set_caption(ocr_, line.text);
    style_label(ocr_, ui_font(9), line.colour);
}

void SettingsDialog::_change_target() {
    // The stored folder may have been removed or renamed since; the chooser then starts in the
    // home folder.
    const QString start = QFileInfo(source_dir).isDir() ? source_dir : home_folder();
    const QString chosen = chooser_ ? chooser_(window_, T(QStringLiteral("이름을 변경할 파일들이 있는 폴더를 선택하세요")), start)
                                    : QString();
    if (chosen.isEmpty()) return;
    // Held in memory cleaned and with forward slashes, and saved below with native ones: on
    // Windows "D:\work\" is kept as "D:/work" and stored as "D:\work".
    source_dir = QDir::cleanPath(QDir::fromNativeSeparators(chosen));
    if (folder_) folder_->setText(folder_caption(source_dir));
    // Options are loaded afresh and only the last folder is changed, so the others are saved as
    // they were loaded.
    RenameOptions options = load_options_config();
    options.set_last_folder(QDir::toNativeSeparators(source_dir));
    save_options_config(options);  // a failure only costs the start folder of the next run
}

// Opens the registration window, or raises the one already open. Its outcome is read only once
// that window is destroyed, whichever way it was closed.
void SettingsDialog::_register_name_first() {
    if (!window_) return;
    if (register_window_) {
        register_window_->raise();
        return;
    }
    QWidget* child = new_owned_dialog(window_);
    auto* registration = new NameRegisterDialog(child);
    // Owned by this object and not by the child window, so it is still alive when the destroyed
    // handler reads its result.
    registration->setParent(this);
    register_window_ = child;
    connect(child, &QObject::destroyed, this, [this, registration] {
        const std::optional<NameConfig> record = registration->result;
        registration->deleteLater();
        // Closed without registering: the settings window stays open as it was.
        if (!record) return;
        name_config = record;
        result = REOPEN_MARKER;
        _close();
    });
}

// Builds a small form for changing the registered name, or raises the open one. Nothing changes
// until _save_new_name has saved; closing the form drops the input.
void SettingsDialog::_reregister_name() {
    if (!window_ || !name_config) return;
    if (rename_window_) {
        rename_window_->raise();
        return;
    }
    QWidget* child = new_owned_dialog(window_);
    child->setAttribute(Qt::WA_DeleteOnClose);
    set_title(child, "이름 변경");
    child->setFixedSize(430, 290);
    paint_page(child);
    rename_window_ = child;

    auto* column = new QVBoxLayout(child);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);
    QLabel* heading = tr_label("이름 변경");
    heading->setFont(ui_font(12, true));
    column->addWidget(heading);
    column->addSpacing(12);

    // Adds one line of caption, field and optional hint to the column and returns the field. Each
    // call appends at the bottom, so the order of calls is the order on screen.
    const auto entry_row = [&](const QString& caption, const QString& value, int chars, QLabel* hint) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        QLabel* label = tr_label(caption);
        label->setFont(ui_font(10));
        label->setMinimumWidth(char_width(label->font(), 10));
        row->addWidget(label);
        auto* edit = new QLineEdit(value);
        edit->setFont(ui_font(12));
        // The width holds the given number of characters plus 12 px for the field's own frame and
        // padding.
        edit->setFixedWidth(char_width(edit->font(), chars) + 12);
        row->addWidget(edit);
        if (hint) row->addWidget(hint);
        row->addStretch();
        column->addLayout(row);
        return edit;
    };
    new_name_ = entry_row("한글 이름:", name_config->korean_name, 14, nullptr);
    column->addSpacing(8);
    QLabel* hint = tr_label("(비우면 한글 이름에서 자동 생성)");
    hint->setFont(ui_font(8));
    hint->setStyleSheet(QStringLiteral("color: #999;"));
    hint->setWordWrap(true);
    new_initials_ = entry_row("영문 이니셜:", name_config->initials_upper, 8, hint);

    QGroupBox* example = tr_group("  예시  ");
    auto* example_lines = new QVBoxLayout(example);
    example_lines->setContentsMargins(10, 6, 10, 6);
    for (const char* text : {"한글 이름:  오세진", "영문 이니셜:  OSJ"}) {
        QLabel* line = tr_label(QString::fromUtf8(text));
        line->setFont(ui_font(9));
        line->setStyleSheet(QStringLiteral("color: #444;"));
        example_lines->addWidget(line);
    }
    column->addSpacing(10);
    column->addWidget(example);

    save_ = tr_button("저장");
    save_->setObjectName(QStringLiteral("Action"));
    save_->setAutoDefault(false);
    column->addSpacing(14);
    column->addWidget(save_, 0, Qt::AlignHCenter);
    column->addStretch();
    connect(save_, &QPushButton::clicked, this, &SettingsDialog::_save_new_name);
    // The form has no cancel button, hence the null.
    set_dialog_keys(child, save_, nullptr);

    centre_over(child, window_);
    raise_briefly(child, 300);
    new_name_->setFocus();
    new_name_->selectAll();
}

// Checks and saves the form's input. On a name that is too short or a failed save it returns with
// the form still open, so the user can try again.
void SettingsDialog::_save_new_name() {
    if (!rename_window_) return;
    const QString name = new_name_->text().trimmed();
    // Counts code points after trimming, so a rare character stored as two UTF-16 units counts as
    // one. " 김 " has length 1 and is refused.
    if (name.toUcs4().size() < 2) {
        show_warning(rename_window_, "입력 확인", "한글 이름을 2글자 이상 입력해주세요.");
        return;
    }
    const std::optional<NameConfig> saved = save_name_or_report(rename_window_, name, new_initials_->text());
    if (!saved) return;
    name_config = saved;
    // The message has the form as its parent, so it comes before the form is closed. The
    // three-value arg() replaces all places in one pass, so a "%2" within a name stays as typed.
    show_info(rename_window_, "변경 완료",
              QStringLiteral("이름: %1\n이니셜: %2 / %3").arg(saved->korean_name, saved->initials_upper,
                                                            saved->initials_lower));
    rename_window_->close();
    // Set before _close(), since closing also deletes the window and whoever reacts to that must
    // find the result in place.
    result = REOPEN_MARKER;
    _close();
}

void SettingsDialog::_confirm() {
    if (!name_config) return;
    result = START_MARKER;
    _close();
}

// Also the cancel button's slot, so it leaves result alone; the slots that mean something else set
// it first.
void SettingsDialog::_close() {
    if (window_) window_->close();
}

}  // namespace kelvora
