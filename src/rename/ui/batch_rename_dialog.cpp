/*
 * Builds the batch rename window and runs its cycle of options, preview, apply and undo. The
 * option controls' handlers write into options_, save it and call _refresh_previews, which plans
 * the whole list anew from the entries, options, content suggestions and typed names and hands the
 * plan to the table's model. Applying and undoing change names on disk, then list the folder
 * again, which drops the suggestions and typed names because both are keyed by path. A content
 * analysis runs beside this and feeds the suggestion maps batch by batch. The controls and the
 * model are made in _build, so it must run before options or rows are shown.
 */
#include "rename/ui/batch_rename_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <system_error>

#include "i18n/translate.h"
#include "i18n/ui/text_hooks.h"
#include "look/look.h"
#include "look/ui/style.h"
#include "look/ui/widgets.h"
#include "look/ui/window_util.h"
#include "naming/ui/name_input.h"
#include "naming/ui/task_edit_dialog.h"
#include "platform/desktop.h"
#include "platform/folder_entry.h"
#include "rename/content_analysis.h"
#include "rename/ui/batch_preview_model.h"
#include "rename/ui/new_name_editing.h"
#include "rename/ui/rename_history_window.h"

namespace kelvora {

namespace {

constexpr int ON_TOP_MS = 400;
constexpr int MIN_WIDTH = 720;
constexpr int MIN_HEIGHT = 460;
// Sets the table's minimum height only: the header plus eight rows of the default height. With
// more room the table grows.
constexpr int VISIBLE_ROWS = 8;

// The four date formats with their sample labels (5 February 2026).
struct DateChoice {
    // A reference, so the constant must outlive this table. build_options copies the string into
    // the button's property and its click handler.
    const QString& code;
    // UTF-8 text, decoded with fromUtf8 and shown as it is, without translation.
    const char* sample;
};
const DateChoice DATE_CHOICES[] = {
    {DATE_FMT_YYMMDD, "260205"},
    {DATE_FMT_KOREAN_SHORT, "26년2월5일"},
    {DATE_FMT_KOREAN_LONG, "26년02월05일"},
    {DATE_FMT_DOTTED, "26.02.05"},
};

// The dynamic property that ties a radio button to its option value. It is set when the button is
// made and read by check_by_value, so the value never has to be recovered from a label that may be
// translated.
const char* const VALUE_PROPERTY = "choiceValue";


// Each button carries its own style: a sheet on the window would also style (and reset the
// background of) the history windows opened over it.
QString batch_apply_style() {
    // The selectors name the object "BatchApply", so build_bottom_bar must give the button that
    // object name or the colours do not apply. %1 is the normal background, %2 the one for hover
    // and press.
    return QStringLiteral(
               "QPushButton#BatchApply { padding: 8px 16px; color: #ffffff; background: %1; border: none; }"
               "QPushButton#BatchApply:hover, QPushButton#BatchApply:pressed { background: %2; }")
        .arg(QLatin1String(ACCENT), QLatin1String(ACCENT_PRESSED));
}

// Checks the button of `group` that carries `value`, or none when no button does.
void check_by_value(QButtonGroup* group, const QString& value) {
    // An exclusive group refuses to uncheck its checked button, so "none checked" could not be
    // reached without switching this off for the loop. setChecked does not emit clicked, so the
    // handlers that save options stay quiet.
    group->setExclusive(false);
    bool found = false;
    for (QAbstractButton* button : group->buttons()) {
        // Only the first match is checked. If two buttons carry the same value, as when two name
        // forms are spelled alike, a second checked one would break the group's exclusivity.
        const bool match = !found && button->property(VALUE_PROPERTY).toString() == value;
        button->setChecked(match);
        found = found || match;
    }
    group->setExclusive(true);
}

QStringList combo_items(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items.append(combo->itemText(i));
    return items;
}

}  // namespace

BatchRenameDialog::BatchRenameDialog(QWidget* window, const QString& source_dir, const FolderEntries& file_entries,
                                     const std::optional<NameConfig>& name_config, const QString& worker_program,
                                     Journal* journal)
    : QObject(window),
      window_(window),
      source_dir_(source_dir),
      file_entries_(file_entries),
      name_(name_config.value_or(NameConfig{})),
      own_journal_(journal ? nullptr : Journal::in_memory()),
      journal_(journal ? journal : own_journal_.get()),
      analysis_(new ContentAnalysis(this)),
      opener_(open_folder) {
    // journal_ is the caller's journal or the one own_journal_ holds. The initializer may read
    // own_journal_ because the class declares it before journal_; swapping those two members would
    // read it before it is constructed.
    history_.attach_journal(journal_);
    const QList<JournalBatch> earlier = journal_->batches(StepKind::Rename, source_dir_);
    for (auto it = earlier.rbegin(); it != earlier.rend(); ++it)
        history_.add_earlier_batch(rename_records(journal_->steps(it->id)));
    // The task list is read before the options because the stored batch options are resolved
    // against it. The same list later fills the combo box, so the choice and the offered tasks
    // come from one reading.
    const QStringList tasks = load_task_config();
    options_ = load_options_config().batch(name_, tasks);
    if (!worker_program.isEmpty()) analysis_->set_worker(worker_program);
    // Results are stored even while the content option is off, since a run is not stopped when the
    // box is cleared. Only the status and the previews are skipped then, and switching the option
    // on again finds these paths already analysed.
    connect(analysis_, &ContentAnalysis::results, this, [this](const AnalysisResults& batch) {
        for (const AnalysisResult& result : batch) {
            suggestions_.insert(result.path, result.suggestion);
            if (result.alternatives.isEmpty())
                alternatives_.remove(result.path);
            else
                alternatives_.insert(result.path, result.alternatives);
        }
        if (!options_.use_content) return;
        set_caption(status_, analysis_progress_text(analysis_->done(), analysis_->total()));
        _refresh_previews();
    });
    connect(analysis_, &ContentAnalysis::finished, this,
            [this] { set_caption(status_, analysis_done_text(count_suggestions(suggestions_, model_->entries()))); });

    // Closing deletes the window, and with it this object, which is its child. Code that can run
    // after a close must therefore not assume that the dialog still exists.
    window->setAttribute(Qt::WA_DeleteOnClose);
    set_title(window, "[Kelvora] 파일명 일괄 변경");
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // Without any screen the geometry helper gets nullopt instead of a size.
    window->setGeometry(batch_window_geometry(screen ? std::optional<QSize>(screen->geometry().size()) : std::nullopt));
    window->setMinimumSize(MIN_WIDTH, MIN_HEIGHT);

    // The order matters: _build makes the controls and the model, show_options fills the controls
    // from options_, _populate_tree gives the model its rows, and only then can a plan with one
    // name per row be set.
    _build();
    show_options(tasks);
    _populate_tree();
    _refresh_previews();
    _update_undo_btn();  // earlier windows' renames can be undone here too
    raise_briefly(window, ON_TOP_MS);
    apply_window_icon(window);
    table_->setFocus();  // arrows, Space and Ctrl+A pick rows at once
    // Comes last because it reads the model's rows to find pending files and writes to the status
    // label.
    if (options_.use_content) _start_analysis();
}

// ---- layout

void BatchRenameDialog::_build() {
    apply_modern_style(window_);

    auto* outer = new QVBoxLayout(window_);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(header_band("  Kelvora  ·  파일명 일괄 변경", 13, 9));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 12, 12, 12);
    body->setSpacing(0);
    outer->addLayout(body, 1);

    auto* folder_line = new QHBoxLayout;
    folder_line->setSpacing(6);
    folder_line->addWidget(styled_label("대상 폴더:", ui_font(9), "#666666"));
    folder_link_ = new ClickableLabel(source_dir_);
    QFont link_font = ui_font(9);
    link_font.setUnderline(true);
    folder_link_->setFont(link_font);
    folder_link_->setStyleSheet(QStringLiteral("color: #003399;"));
    connect(folder_link_, &ClickableLabel::clicked, this, &BatchRenameDialog::_open_folder);
    folder_line->addWidget(folder_link_);
    folder_line->addWidget(styled_label("(클릭 시 폴더 열기)", ui_font(8), "#999999"));
    folder_line->addStretch(1);
    body->addLayout(folder_line);
    body->addSpacing(8);

    body->addWidget(build_options());
    body->addSpacing(6);

    content_check_ = tr_check("🔎 내용 기반 자동 추천 사용 (문서·이미지 파일만, 폴더 제외)");
    status_ = new QLabel;
    status_->setFont(ui_font(8));
    status_->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(LINK)));
    body->addSpacing(4);
    // The status goes under the check box when a translation leaves no room beside it.
    body->addWidget(wrapping_pair(content_check_, status_, SecondPlace::AfterFirst, 8));
    // clicked comes from the user, not from setChecked, so show_options can set the box without
    // saving the options or starting an analysis.
    connect(content_check_, &QCheckBox::clicked, this, &BatchRenameDialog::_on_content_toggle);

    auto* list_header = new QHBoxLayout;
    list_header->addWidget(styled_label("파일/폴더 목록  (Ctrl·Shift 클릭으로 다중 선택)", ui_font(9, true)));
    list_header->addStretch(1);
    QPushButton* none = tr_button("전체 해제");
    QPushButton* all = tr_button("전체 선택");
    list_header->addWidget(none);
    list_header->addWidget(all);
    connect(all, &QPushButton::clicked, this, &BatchRenameDialog::select_all);
    connect(none, &QPushButton::clicked, this, &BatchRenameDialog::clear_selection);
    body->addLayout(list_header);

    // The model is set on the table before the selection is connected below, because setModel
    // creates the selection model. A later setModel would replace it and leave the count connected
    // to the old one.
    model_ = new BatchPreviewModel(this);
    table_ = new QTableView;
    table_->setModel(model_);
    set_up_list_view(table_);
    // The new name takes the room the reasons leave; the "확인" column is as wide as they are
    // (fit_check_column), and its tooltips hold the reason translated.
    table_->setColumnWidth(BatchPreviewModel::CurrentName, 360);
    table_->horizontalHeader()->setStretchLastSection(false);
    table_->horizontalHeader()->setSectionResizeMode(BatchPreviewModel::NewName, QHeaderView::Stretch);
    enable_new_name_editing(table_, BatchPreviewModel::NewName,
                            [this](int row, const QString& name) { _choose_name(row, name); });
    connect(model_, &BatchPreviewModel::base_name_edited, this, &BatchRenameDialog::_on_name_edited);
    table_->setMinimumHeight(table_->horizontalHeader()->sizeHint().height() +
                             VISIBLE_ROWS * table_->verticalHeader()->defaultSectionSize());
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &BatchRenameDialog::_update_count);
    body->addSpacing(4);
    body->addWidget(table_, 1);
    body->addSpacing(6);

    body->addWidget(build_bottom_bar());
}

QWidget* BatchRenameDialog::build_options() {
    QGroupBox* group = tr_group("  옵션 (선택 항목에 공통 적용)  ");
    auto* rows = new QVBoxLayout(group);
    rows->setContentsMargins(8, 8, 8, 8);
    rows->setSpacing(6);

    // One handler serves every plain on/off option. The pointer to member says which field of
    // options_ to write, so the version box, for example, sets options_.bump_version. It is
    // captured by value because the handler outlives this call.
    auto connect_check = [this](QCheckBox* check, bool BatchOptions::*field) {
        connect(check, &QCheckBox::clicked, this, [this, field](bool on) {
            options_.*field = on;
            option_changed();
        });
    };

    // Initials or name: one radio button per non-empty value, then the custom text.
    auto* initials_row = new QHBoxLayout;
    initials_check_ = tr_check("이니셜/이름 추가");
    connect_check(initials_check_, &BatchOptions::use_initials);
    initials_row->addWidget(initials_check_);
    initials_group_ = new QButtonGroup(this);
    // Empty name forms get no button. With only korean_name filled in, the row has two buttons:
    // that name and the custom choice, which is added last whatever the record holds.
    for (const QString& value : {name_.korean_name, name_.initials_upper, name_.initials_lower})
        if (!value.isEmpty()) add_initials_radio(value, value);
    add_initials_radio(CUSTOM_INITIALS_CHOICE, {});
    for (QAbstractButton* radio : initials_group_->buttons()) initials_row->addWidget(radio);
    custom_entry_ = new QLineEdit;
    custom_entry_->setFixedWidth(char_width(custom_entry_->font(), 10) + 12);
    refuse_forbidden_name_chars(custom_entry_);
    // textEdited is emitted for typing but not for setText, so show_options can fill the field
    // without writing the text back and saving it.
    connect(custom_entry_, &QLineEdit::textEdited, this, [this](const QString& text) {
        options_.custom_text = text;
        option_changed();
    });
    initials_row->addWidget(custom_entry_);
    initials_row->addStretch(1);
    rows->addLayout(initials_row);

    // Version and task prefix.
    auto* task_row = new QHBoxLayout;
    version_check_ = tr_check("버전 올리기(v1/UP)");
    connect_check(version_check_, &BatchOptions::bump_version);
    task_row->addWidget(version_check_);
    task_row->addSpacing(16);
    task_check_ = tr_check("업무/과제명");
    connect_check(task_check_, &BatchOptions::use_task);
    task_row->addWidget(task_check_);
    task_combo_ = new QComboBox;
    task_combo_->setEditable(false);
    task_combo_->setFont(ui_font(9));
    task_combo_->setFixedWidth(char_width(task_combo_->font(), 18) + 28);
    // activated is emitted only when the user picks an item. Refilling the box in fill_task_combo
    // changes the current index several times, and currentIndexChanged would let those steps
    // overwrite task_choice.
    connect(task_combo_, &QComboBox::activated, this, [this](int index) {
        options_.task_choice = task_combo_->itemText(index);
        option_changed();
    });
    task_row->addWidget(task_combo_);
    task_edit_link_ = make_link("[편집]", nullptr, 9);
    connect(task_edit_link_, &ClickableLabel::clicked, this, [this] { _open_task_editor(); });
    task_row->addWidget(task_edit_link_);
    task_row->addStretch(1);
    rows->addLayout(task_row);

    // Date: the four formats by their samples, and the place.
    auto* date_row = new QHBoxLayout;
    date_check_ = tr_check("날짜 추가");
    connect_check(date_check_, &BatchOptions::add_date);
    date_row->addWidget(date_check_);
    date_group_ = new QButtonGroup(this);
    for (const DateChoice& choice : DATE_CHOICES) {
        auto* radio = new QRadioButton(QString::fromUtf8(choice.sample));
        radio->setProperty(VALUE_PROPERTY, choice.code);
        date_group_->addButton(radio);
        date_row->addWidget(radio);
        // The init capture copies the format string, so the handler does not depend on the loop
        // variable.
        connect(radio, &QRadioButton::clicked, this, [this, code = choice.code] {
            options_.date_format = code;
            option_changed();
        });
    }
    date_row->addSpacing(10);
    front_check_ = tr_check("맨 앞");
    connect_check(front_check_, &BatchOptions::date_at_front);
    date_row->addWidget(front_check_);
    date_row->addStretch(1);
    rows->addLayout(date_row);
    return group;
}

void BatchRenameDialog::add_initials_radio(const QString& value, const QString& label) {
    // The label is used only for the name values and is shown untranslated. The custom button
    // takes its caption from tr_radio, so its caller passes an empty label.
    QRadioButton* radio = value == CUSTOM_INITIALS_CHOICE ? tr_radio("직접:") : new QRadioButton(label);
    radio->setProperty(VALUE_PROPERTY, value);
    initials_group_->addButton(radio);
    connect(radio, &QRadioButton::clicked, this, [this, value] {
        options_.initials_choice = value;
        option_changed();
    });
}

QWidget* BatchRenameDialog::build_bottom_bar() {
    // The count and the reset button at the left, the actions at the right; when a
    // translation makes them too wide for the window, the actions take a line of their own.
    const auto side = [](QHBoxLayout*& row) {
        // Returns the holder widget and hands its layout back through `row`. The holder is needed
        // because wrapping_pair arranges widgets, not layouts.
        auto* widget = new QWidget;
        row = new QHBoxLayout(widget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        return widget;
    };
    QHBoxLayout* left_row = nullptr;
    QWidget* left = side(left_row);
    count_ = new QLabel;
    count_->setFont(ui_font(9));
    count_->setStyleSheet(QStringLiteral("color: #444444;"));
    left_row->addWidget(count_);
    left_row->addSpacing(12);
    reset_ = tr_button("옵션 초기화");
    left_row->addWidget(reset_);

    QHBoxLayout* row = nullptr;
    QWidget* right = side(row);
    close_ = tr_button("닫기");
    history_btn_ = tr_button("📋 처리 내역");
    undo_ = tr_button("↩ 되돌리기");
    apply_ = tr_button("✔ 선택 항목 일괄 변경");
    apply_->setObjectName(QStringLiteral("BatchApply"));
    apply_->setFont(ui_font(11, true));
    apply_->setStyleSheet(batch_apply_style());
    set_accent_button(apply_);
    // Both buttons share the object name "Undo" so that one style rule fits both. They start
    // disabled; the constructor calls _update_undo_btn once the history is loaded and the window
    // is built.
    for (QPushButton* button : {undo_, history_btn_}) {
        button->setObjectName(QStringLiteral("Undo"));
        button->setStyleSheet(QStringLiteral("QPushButton#Undo { padding: 8px 10px; }"));
        button->setFont(ui_font(10));
        button->setEnabled(false);
    }
    for (QPushButton* button : {close_, history_btn_, undo_, apply_}) row->addWidget(button);
    QWidget* bar = wrapping_pair(left, right, SecondPlace::RightEnd);

    connect(reset_, &QPushButton::clicked, this, &BatchRenameDialog::_reset_options);
    connect(apply_, &QPushButton::clicked, this, &BatchRenameDialog::_apply_selected);
    connect(undo_, &QPushButton::clicked, this, &BatchRenameDialog::_undo_last);
    connect(history_btn_, &QPushButton::clicked, this, [this] { _show_history(); });
    connect(close_, &QPushButton::clicked, window_.data(), &QWidget::close);
    set_dialog_keys(window_, apply_, close_);
    return bar;
}

// ---- options

void BatchRenameDialog::show_options(const QStringList& tasks) {
    // Copies options_ into the controls, never the other way. The setters used here do not emit
    // the signals the option handlers listen to, so nothing is saved and no preview is computed;
    // callers refresh the previews themselves.
    initials_check_->setChecked(options_.use_initials);
    check_by_value(initials_group_, options_.initials_choice);
    custom_entry_->setText(options_.custom_text);
    version_check_->setChecked(options_.bump_version);
    task_check_->setChecked(options_.use_task);
    fill_task_combo(tasks);
    date_check_->setChecked(options_.add_date);
    check_by_value(date_group_, options_.date_format);
    front_check_->setChecked(options_.date_at_front);
    content_check_->setChecked(options_.use_content);
}

void BatchRenameDialog::fill_task_combo(const QStringList& tasks) {
    task_combo_->clear();
    task_combo_->addItems(tasks);
    // indexOf gives -1 for a choice that is not in the list. With tasks A and B and the choice C,
    // the box then has no current item and shows C as its placeholder. The index must be set even
    // then, because adding items to an empty box selects the first one.
    const int index = int(tasks.indexOf(options_.task_choice));
    // A choice outside the list stays in effect and in sight.
    task_combo_->setPlaceholderText(index < 0 ? options_.task_choice : QString());
    task_combo_->setCurrentIndex(index);
}

void BatchRenameDialog::option_changed() {
    _save_options();
    _refresh_previews();
}

void BatchRenameDialog::_save_options() {
    // The stored options are read again and only their batch part is replaced, so settings saved
    // elsewhere since this window opened are kept.
    RenameOptions stored = load_options_config();
    stored.set_batch(options_);
    save_options_config(stored);
}

void BatchRenameDialog::_reset_options() {
    if (!ask_yes_no(window_, "옵션 초기화", "모든 옵션을 기본값으로 되돌리시겠습니까?")) return;
    // Taken from the box, so the defaults are chosen from the tasks the user sees at this moment.
    const QStringList tasks = combo_items(task_combo_);
    BatchOptions defaults = default_batch_options(name_, tasks);
    // With no tasks there is nothing to pick a default from, so the current choice survives the
    // reset.
    if (tasks.isEmpty()) defaults.task_choice = options_.task_choice;
    options_ = defaults;
    show_options(tasks);

    // The stored batch part is removed first and then written anew from options_, which already
    // holds the defaults.
    RenameOptions stored = load_options_config();
    stored.remove_batch();
    save_options_config(stored);
    _save_options();
    status_->clear();
    _refresh_previews();
}

TaskEditDialog* BatchRenameDialog::_open_task_editor() {
    // The editor's callback holds a guarded pointer, so a callback that comes after this dialog is
    // gone does nothing.
    QPointer<BatchRenameDialog> self(this);
    return new TaskEditDialog(window_, [self] {
        if (self) self->_on_task_edit_close();
    });
}

void BatchRenameDialog::_on_task_edit_close() {
    const QStringList tasks = load_task_config();
    // A choice that was deleted in the editor falls back to the first task: with C chosen and the
    // list now A, B, it becomes A. An empty list leaves the choice alone.
    if (!tasks.isEmpty() && !tasks.contains(options_.task_choice)) options_.task_choice = tasks.first();
    fill_task_combo(tasks);
    _refresh_previews();
}

void BatchRenameDialog::_on_content_toggle() {
    // Reads the box instead of taking the signal's argument, so the handler also works when it is
    // called directly after the box was set in code.
    options_.use_content = content_check_->isChecked();
    _save_options();
    if (options_.use_content)
        _start_analysis();
    else
        status_->clear();
    _refresh_previews();
}

// ---- preview

std::optional<QString> BatchRenameDialog::_compute_new(const FolderEntry& entry) const {
    // The kelvora:: prefix is required: inside the class the plain name finds this member and
    // hides the free function. The same holds for _is_content_target and selected_rows.
    return kelvora::_compute_new(entry, options_, suggestions_, edits_);
}

bool BatchRenameDialog::_is_content_target(const FolderEntry& entry) const { return kelvora::_is_content_target(entry); }

// The new rows carry no previews, so _refresh_previews has to follow.
void BatchRenameDialog::_populate_tree() { model_->set_entries(file_entries_); }

void BatchRenameDialog::_refresh_previews() {
    // The plan must reach the model first, since the column width and the conflict count below are
    // both read from it.
    model_->set_plan(compute_plan(source_dir_, model_->entries(), options_, suggestions_, edits_, alternatives_));
    fit_check_column();
    _update_count();
}

void BatchRenameDialog::fit_check_column() {
    constexpr int PADDING = 16;
    const QFontMetrics metrics(table_->font());
    // Starts from the header's own width, so the heading stays readable when no row has a text.
    // With a header of 60 pixels and a longest text of 150, the column becomes 166 wide.
    int width = table_->horizontalHeader()->sectionSizeHint(BatchPreviewModel::Check);
    for (const QString& text : model_->check_texts()) width = std::max(width, metrics.horizontalAdvance(text) + PADDING);
    table_->setColumnWidth(BatchPreviewModel::Check, width);
}

QList<int> BatchRenameDialog::selected_rows() const { return kelvora::selected_rows(table_); }

void BatchRenameDialog::_update_count() {
    // Replaces the whole caption, so the conflict part added below cannot pile up from one call to
    // the next. Conflicts are counted over all rows, not just the selected ones.
    set_caption(count_, QStringLiteral("전체 %1개 · 선택 %2개")
                            .arg(model_->rowCount())
                            .arg(table_->selectionModel()->selectedRows().size()));
    // Translated on its own: phrase patterns match the start of a text only.
    if (const int conflicts = model_->problem_count(); conflicts > 0)
        count_->setText(count_->text() + T(QStringLiteral(" · 충돌 %1개").arg(conflicts)));
}

void BatchRenameDialog::_on_name_edited(int row, const QString& base) {
    // Edits are kept by path, as suggestions are. Removing an edit lets the name from the options
    // show again at the next refresh. The row must exist in the model.
    const QString& path = model_->entry(row).path;
    if (base.isEmpty())
        edits_.remove(path);
    else
        edits_.insert(path, base);
    _refresh_previews();
}

void BatchRenameDialog::_choose_name(int row, const QString& name) {
    const QModelIndex cell = model_->index(row, BatchPreviewModel::NewName);
    // Picking the name already shown is not an edit. Storing it would pin the name, and later
    // option changes would no longer show in this row.
    if (!cell.isValid() || name == cell.data(BatchPreviewModel::RawRole).toString()) return;
    // Only the base is stored, as for typed names: for a file, "report.pdf" is kept as "report".
    _on_name_edited(row, split_name(name, model_->entry(row).is_dir).base);
}

void BatchRenameDialog::select_all() {
    table_->selectAll();
    // Called directly as well, so the count is right even when the selection did not change and no
    // signal came.
    _update_count();
}

void BatchRenameDialog::clear_selection() {
    table_->clearSelection();
    _update_count();
}

QList<QRadioButton*> BatchRenameDialog::initials_radios() const {
    QList<QRadioButton*> radios;
    // The cast holds because add_initials_radio is the only place that fills this group, and it
    // adds nothing but radio buttons. Another kind of button in the group would make it invalid.
    for (QAbstractButton* button : initials_group_->buttons()) radios.append(static_cast<QRadioButton*>(button));
    return radios;
}

QList<QRadioButton*> BatchRenameDialog::date_radios() const {
    QList<QRadioButton*> radios;
    for (QAbstractButton* button : date_group_->buttons()) radios.append(static_cast<QRadioButton*>(button));
    return radios;
}

// ---- content suggestions

void BatchRenameDialog::set_suggestions(const SuggestionMap& suggestions, const AlternativeMap& alternatives) {
    suggestions_ = suggestions;
    alternatives_ = alternatives;
    if (options_.use_content) _refresh_previews();
}

void BatchRenameDialog::merge_suggestions(const SuggestionMap& suggestions, const AlternativeMap& alternatives) {
    suggestions_.insert(suggestions);
    // Old alternatives of every given path go first. Otherwise a path that now has a suggestion
    // but no alternatives would keep offering candidates from its earlier result.
    for (auto it = suggestions.begin(); it != suggestions.end(); ++it) alternatives_.remove(it.key());
    alternatives_.insert(alternatives);
    if (options_.use_content) _refresh_previews();
}

void BatchRenameDialog::_start_analysis() {
    // One run at a time; a call during a run changes nothing.
    if (analysis_->active()) return;
    QStringList pending;
    for (const FolderEntry& entry : model_->entries())
        if (_is_content_target(entry) && !suggestions_.contains(entry.path)) pending.append(entry.path);
    // When no run starts, the status goes straight to the closing text, counted from the
    // suggestions already held.
    if (!analysis_->start(pending)) {
        set_caption(status_, analysis_done_text(count_suggestions(suggestions_, model_->entries())));
        return;
    }
    set_caption(status_, analysis_progress_text(0, analysis_->total()));
}

// ---- apply, undo, history

RenameOutcome BatchRenameDialog::_rename_one(const FolderEntry& entry) {
    // The name is computed from the same options, suggestions and edits as the preview. Nothing is
    // added to history_ here.
    return rename_one(source_dir_, entry, _compute_new(entry));
}

void BatchRenameDialog::_apply_selected() {
    const QList<int> rows = selected_rows();
    if (rows.isEmpty()) {
        show_info(window_, "알림", "변경할 항목을 먼저 선택하세요.\n(Ctrl·Shift 클릭 또는 [전체 선택])");
        return;
    }
    // The question counts the rows that will change, not the ones that keep their name or
    // would be refused.
    const int changing = model_->usable_count(rows);
    if (!ask_yes_no(window_, "일괄 변경 확인", QStringLiteral("선택한 %1개 항목의 이름을 변경하시겠습니까?").arg(changing)))
        return;
    // All selected rows are passed on, not just those counted in the question. With ten selected,
    // two unchanged and one refused, the question says seven but rename_entries gets ten.
    const ApplyTally tally =
        rename_entries(source_dir_, model_->entries(), rows, options_, suggestions_, edits_, journal_);
    history_.add_batch(tally.renamed);
    // The list and buttons are brought up to date before the result message, so the window behind
    // it already shows the new names.
    _reload_entries();
    _update_undo_btn();
    // A copy for display; the tally itself keeps the untranslated lines.
    ApplyTally shown = tally;
    shown.error_lines = T_each(tally.error_lines);  // each line's reason translated on its own
    show_info(window_, "일괄 변경 결과", shown.summary());
}

void BatchRenameDialog::_reload_entries() {
    const std::optional<FolderEntries> listed = list_rename_entries(source_dir_, {});
    // If the folder cannot be listed, the old rows, suggestions and typed names all stay as they
    // were.
    if (!listed) return;
    file_entries_ = *listed;
    // All three maps are keyed by path, and a rename changes paths, so none is carried over to the
    // new list. With the content option on, the files are analysed again below.
    suggestions_.clear();
    alternatives_.clear();
    edits_.clear();
    _populate_tree();
    _refresh_previews();
    if (options_.use_content) _start_analysis();
}

void BatchRenameDialog::_update_undo_btn() {
    // The two buttons follow different rules: undo needs something in this window's history that
    // can still be undone, while the history button is also enabled when the journal holds any
    // rename history.
    undo_->setEnabled(history_.undoable_count() > 0);
    history_btn_->setEnabled(!history_.empty() || journal_->has_history(StepKind::Rename));
}

RevertTally BatchRenameDialog::_revert_entries(const QList<int>& records) {
    // The records are numbers that refer to history_, such as those latest_batch returns, not
    // table rows.
    return history_._revert_entries(source_dir_, records);
}

void BatchRenameDialog::_undo_last() {
    const QList<int> batch = history_.latest_batch();
    if (batch.isEmpty()) return;
    if (!ask_yes_no(window_, "되돌리기 확인",
                    QStringLiteral("가장 최근 일괄 변경(%1개)을 원래 이름으로 되돌리시겠습니까?").arg(batch.size())))
        return;
    RevertTally tally = _revert_entries(batch);
    tally.error_lines = T_each(tally.error_lines);
    _reload_entries();
    _update_undo_btn();
    show_info(window_, "되돌리기 결과", undo_last_summary(tally));
}

RenameHistoryWindow* BatchRenameDialog::_show_history() {
    // The same condition that disables the button, checked again for callers that come here
    // without it. They must expect nullptr.
    if (history_.empty() && !journal_->has_history(StepKind::Rename)) {
        show_info(window_, "처리 내역", "아직 처리된 파일이 없습니다.");
        return nullptr;
    }
    return new RenameHistoryWindow(this);
}

void BatchRenameDialog::_after_history_undo(const RevertTally& tally) {
    // The records are marked before _update_undo_btn counts what can still be undone; the other
    // way round, the undo button could stay enabled with nothing left.
    history_.mark_restored(tally.restored);
    _reload_entries();
    _update_undo_btn();
}

void BatchRenameDialog::_open_folder() {
    QString error;
    // The opener is tested first because calling an empty std::function throws. In that case the
    // message is shown without a reason after it.
    if (!opener_ || !opener_(source_dir_, &error)) show_error(window_, "오류", "폴더를 열 수 없습니다:\n" + error);
}

}  // namespace kelvora
