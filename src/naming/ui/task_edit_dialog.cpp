/*
 * Runs an application-modal window that edits a list of names and stores it. The rows on screen
 * are the working copy: adding, changing and deleting each check the input, alter the rows first,
 * and then pass the whole list to _save(). Picking a row by hand fills the entry field, while
 * changes made by the code block the list's signals so that the field is left alone. Closing runs
 * the caller's callback once, before the window is destroyed.
 */
#include "naming/ui/task_edit_dialog.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "i18n/ui/text_hooks.h"
#include "look/look.h"
#include "look/ui/style.h"
#include "look/ui/window_util.h"
#include "naming/name_rules.h"
#include "naming/ui/name_input.h"
#include "settings/config.h"

namespace kelvora {

TaskEditDialog::TaskEditDialog(QWidget* parent, std::function<void()> on_close)
    : QWidget(parent, Qt::Dialog), on_close_(std::move(on_close)) {
    // Qt deletes the window after an accepted close, so it must be created with new and its
    // pointer not used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    set_title(this, "업무/과제명 등록 및 편집");
    setFixedSize(380, 430);
    paint_page(this);
    // Has to come first: the calls below use list_, close_ and entry_, which are null until it has
    // run.
    _build();
    _load_list();
    set_dialog_keys(this, nullptr, close_);  // Enter in the name field adds (below)
    centre_over(this, parent ? parent->window() : nullptr);
    raise_briefly(this, 300);
    entry_->setFocus();
}

void TaskEditDialog::_build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);

    QLabel* heading = tr_label("업무/과제명 목록");
    heading->setFont(ui_font(12, true));
    column->addWidget(heading);
    column->addSpacing(8);

    list_ = new QListWidget;
    list_->setFont(ui_font(11));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setMinimumHeight(QFontMetrics(list_->font()).height() * 10);
    column->addWidget(list_, 1);
    // The signal also comes when the selection becomes empty; selected_row() is then -1 and the
    // typed text stays.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        const int row = selected_row();
        if (row >= 0) entry_->setText(list_->item(row)->text());
    });

    auto* entry_row = new QHBoxLayout;
    entry_row->setSpacing(6);
    QLabel* caption = tr_label("이름:");
    caption->setFont(ui_font(10));
    entry_row->addWidget(caption);
    entry_ = new QLineEdit;
    entry_->setFont(ui_font(11));
    entry_->setMinimumWidth(QFontMetrics(entry_->font()).horizontalAdvance(QLatin1Char('0')) * 22);
    refuse_forbidden_name_chars(entry_);
    entry_row->addWidget(entry_, 1);
    column->addSpacing(10);
    // Widgets in the row get this window as parent only here, when the row joins the window's
    // layout.
    column->addLayout(entry_row);
    connect(entry_, &QLineEdit::returnPressed, this, &TaskEditDialog::_add);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    add_ = tr_button("추가");
    edit_ = tr_button("수정");
    delete_ = tr_button("삭제");
    close_ = tr_button("닫기");
    for (QPushButton* button : {add_, edit_, delete_}) buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(close_);
    for (QPushButton* button : {add_, edit_, delete_, close_}) button->setAutoDefault(false);
    column->addSpacing(10);
    column->addLayout(buttons);
    connect(add_, &QPushButton::clicked, this, &TaskEditDialog::_add);
    connect(edit_, &QPushButton::clicked, this, &TaskEditDialog::_edit);
    connect(delete_, &QPushButton::clicked, this, &TaskEditDialog::_delete);
    connect(close_, &QPushButton::clicked, this, &TaskEditDialog::_close);

    QLabel* note = tr_label("※ 등록한 목록은 프로그램 재실행 후에도 유지됩니다.");
    note->setFont(ui_font(8));
    note->setStyleSheet(QStringLiteral("color: #999;"));
    column->addSpacing(10);
    column->addWidget(note, 0, Qt::AlignLeft);
}

void TaskEditDialog::_load_list() {
    // Blocks the list's own signals but not its model's, so the view still refreshes while the
    // entry field keeps its text for another try after a failed save.
    const QSignalBlocker quiet(list_);
    list_->clear();
    list_->addItems(load_task_config());
}

// Texts come in row order, so an index here is also a row number; _edit() relies on that.
QStringList TaskEditDialog::tasks() const {
    QStringList out;
    for (int i = 0; i < list_->count(); ++i) out << list_->item(i)->text();
    return out;
}

// Reads the selection rather than the current row, because clearSelection() can leave a current
// row behind. Gives -1 when nothing is selected.
int TaskEditDialog::selected_row() const {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    return selected.isEmpty() ? -1 : list_->row(selected.first());
}

// Selecting from the program does not copy the name into the entry field.
void TaskEditDialog::select_row(int row) {
    const QSignalBlocker quiet(list_);
    list_->clearSelection();
    if (row < 0 || row >= list_->count()) return;
    list_->setCurrentRow(row);
    list_->scrollToItem(list_->item(row));
}

// Writes the list as shown. On failure the user is told and the list goes back to what
// the file holds, so that screen and file never disagree.
bool TaskEditDialog::_save() {
    QString error;
    if (save_task_config(tasks(), &error)) return true;
    show_error(this, "오류", QStringLiteral("목록 저장 실패:\n") + error);
    // Reloading replaces every row, so row numbers and item pointers taken before a failed save no
    // longer hold.
    _load_list();
    return false;
}

// A task name becomes part of file names: the characters Windows forbids there are refused.
bool TaskEditDialog::usable_task_name(const QString& name) {
    // The field's validator does not check text set by the program, so a stored name copied in
    // from the list can still hold such a character.
    if (!has_forbidden_name_char(name)) return true;
    show_warning(this, "입력 확인", FORBIDDEN_CHARS_MESSAGE);
    return false;
}

void TaskEditDialog::_add() {
    const QString name = entry_->text().trimmed();
    if (name.isEmpty()) {
        show_warning(this, "입력 필요", "추가할 이름을 입력해주세요.");
        return;
    }
    if (!usable_task_name(name)) return;
    // The comparison is exact: with "Report" listed, " Report " is trimmed and refused, but
    // "report" is accepted.
    if (tasks().contains(name)) {
        show_warning(this, "중복", "이미 등록된 이름입니다.");
        return;
    }
    list_->addItem(name);
    if (!_save()) return;
    entry_->clear();
    select_row(list_->count() - 1);
}

void TaskEditDialog::_edit() {
    const int row = selected_row();
    if (row < 0) {
        show_warning(this, "선택 필요", "수정할 항목을 먼저 선택해주세요.");
        return;
    }
    const QString name = entry_->text().trimmed();
    if (name.isEmpty()) {
        show_warning(this, "입력 필요", "새 이름을 입력해주세요.");
        return;
    }
    if (!usable_task_name(name)) return;
    const QStringList current = tasks();
    for (int i = 0; i < current.size(); ++i) {
        // The edited row is skipped, so saving a name unchanged is not reported as a duplicate.
        if (i != row && current[i] == name) {
            show_warning(this, "중복", "이미 등록된 이름입니다.");
            return;
        }
    }
    list_->item(row)->setText(name);
    // Done before saving, since a failed save reloads the rows and this number may then mean
    // another entry.
    select_row(row);
    _save();
}

void TaskEditDialog::_delete() {
    const int row = selected_row();
    if (row < 0) {
        show_warning(this, "선택 필요", "삭제할 항목을 먼저 선택해주세요.");
        return;
    }
    const QString name = list_->item(row)->text();
    if (!ask_yes_no(this, "삭제 확인", QStringLiteral("'%1'을(를) 삭제하시겠습니까?").arg(name))) return;
    {
        // Removing the current row can make Qt select a neighbour; blocked signals keep that name
        // out of the entry field, and clearing the selection means the next deletion needs a new
        // choice.
        const QSignalBlocker quiet(list_);
        // takeItem() hands ownership to the caller, so the item must be deleted here.
        delete list_->takeItem(row);
        list_->clearSelection();
    }
    if (_save()) entry_->clear();
}

void TaskEditDialog::_close() { close(); }

void TaskEditDialog::closeEvent(QCloseEvent* event) {
    if (on_close_) {
        // The callback is moved out and the member emptied before the call, so a second close
        // event, even one caused by the callback itself, does not run it again.
        const auto callback = std::move(on_close_);
        on_close_ = {};
        callback();
    }
    event->accept();
}

}  // namespace kelvora
