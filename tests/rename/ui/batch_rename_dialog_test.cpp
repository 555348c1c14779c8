/*
 * Drives the batch rename window through its widgets on real files in a temp folder and checks
 * previews, disk, stored options and message boxes. A test writes files and settings first, then
 * calls open(), which lists the folder once; after that it sets options, feeds suggestions,
 * selects rows and clicks apply or undo. A successful apply lists the folder again and drops the
 * selection, suggestions and hand edits, so row numbers and suggestions have to be set anew for
 * the next one. Message boxes are answered by a handler without blocking, and the document worker
 * is a script that just sleeps.
 */
#include <gtest/gtest.h>

#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QTreeView>
#include <QItemSelectionModel>
#include <QTest>
#include <QKeyEvent>
#include <QWindow>
#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <cstdio>
#ifndef Q_OS_WIN
#include <utime.h>
#endif

#include "i18n/ui/text_hooks.h"
#include "look/look.h"
#include "look/ui/style.h"
#include "look/ui/window_util.h"
#include "naming/name_rules.h"
#include "naming/ui/task_edit_dialog.h"
#include "platform/folder_entry.h"
#include "rename/content_analysis.h"
#include "rename/ui/batch_preview_model.h"
#include "rename/ui/batch_rename_dialog.h"
#include "rename/ui/rename_history_window.h"
#include "settings/config.h"
#include "support/test_support.h"
#include "support/widget_support.h"

using namespace kelvora;
using testing_support::readFile;

namespace {

// Modification time given to the test files. The date parts of the expected names, such as 260205
// or 26.02.05, come from it and not from the day of the run.
const QDateTime FEB_5(QDate(2026, 2, 5), QTime(12, 0));
// The first three values appear as buttons in this order, so index 1 in the checks below means
// "OSJ".
const NameConfig OSJ{"오세진", "OSJ", "osj", ""};

// Records every message box; questions get the queued answers, then Yes.
struct Boxes {
    // In order of appearance: after an accepted action the question is at size() - 2 and the
    // result is last.
    QList<BoxRequest> shown;
    // Taken from the front by the next box of whatever kind, so a notice uses up an answer just as
    // a question does. Queue an answer right before the click it is meant for.
    QList<QMessageBox::StandardButton> answers;
    Boxes() {
        // The handler keeps a pointer to this object, so the object must stay where it is while
        // boxes can appear; the destructor takes the handler away again.
        set_message_box_handler([this](const BoxRequest& r) {
            shown << r;
            return answers.isEmpty() ? QMessageBox::Yes : answers.takeFirst();
        });
    }
    ~Boxes() { set_message_box_handler({}); }
    QString last() const { return shown.isEmpty() ? QString() : shown.last().title + " / " + shown.last().text; }
    // value() gives a default request for an index out of range, also a negative one, so a box
    // that did not appear fails the comparison instead of crashing the test.
    QString at(int i) const { return shown.value(i).title + " / " + shown.value(i).text; }
};

QStringList texts(const QList<QRadioButton*>& radios) {
    QStringList out;
    for (const QRadioButton* r : radios) out << r->text();
    return out;
}

// Gives -1 when no button is checked, a valid state here: stored values that match no button leave
// the group empty.
int checked_index(const QList<QRadioButton*>& radios) {
    for (int i = 0; i < radios.size(); ++i)
        if (radios[i]->isChecked()) return i;
    return -1;
}

// Reads the file anew at every call. Text that is no JSON object gives an empty object, so a
// missing key shows as a failed check.
QJsonObject options_file() { return QJsonDocument::fromJson(readFile(OPTIONS_CONFIG_FILE())).object(); }

// Has to run before open(), as a window takes the stored options when it is built. The home folder
// of a test starts without the configuration folder, hence the mkpath. A failed ASSERT leaves this
// helper but not the test.
void write_options(const QJsonObject& object) {
    QDir().mkpath(CONFIG_DIR());
    QFile f(OPTIONS_CONFIG_FILE());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(object).toJson());
}

// Typing into an entry, one key event per character.
void type(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        // Key code 0 with a text: the entry inserts the character as typed. sendEvent delivers
        // directly, without need of the focus, so the handlers of one character have run before
        // the next is sent. Text goes in at the cursor: " A" followed by "B " gives " AB ".
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
    }
}

// The ranges of every dataChanged of a model.
struct ChangeLog {
    QList<QPair<QModelIndex, QModelIndex>> ranges;
    // The connection has no receiver object that would end it, so the log has to outlive the last
    // change of the model. The indexes it keeps are plain ones and hold until the next listing;
    // compare them before an apply or undo.
    explicit ChangeLog(QAbstractItemModel* model) {
        QObject::connect(model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& a, const QModelIndex& b) { ranges.append({a, b}); });
    }
};

void process_deferred_deletes() {
    QCoreApplication::processEvents();
    // processEvents() leaves deferred deletes of this kind pending when no event loop is running,
    // so they are sent explicitly. Without this line a closed window would still exist and the
    // checks on its QPointer would fail.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The members are destroyed in reverse order, after TearDown: the window goes first, while the
// message box handler, the temp folders and the temporary home still exist.
class BatchRenameDialogTest : public ::testing::Test {
protected:
    testing_support::ScopedHome home;
    testing_support::TempDir dir;
    Boxes boxes;
    // Both pointers turn null when their widget is destroyed. Tests use that to see that a window
    // has closed, and TearDown can then delete a null pointer without effect.
    QPointer<QWidget> window;
    QPointer<BatchRenameDialog> dialog;
    // A document worker that never answers, so the suggestions in these tests are exactly
    // the ones they feed in; runs stay active until the window closes.
    testing_support::TempDir tools;
    QString silent_worker() {
        // exec puts sleep in the place of the shell, so ending the worker process ends the sleep
        // too instead of leaving it behind as an orphan.
        const QString path = tools.write("worker.sh", "#!/bin/sh\nexec sleep 600\n");
        // The script is started as a program, so its owner needs the execute permission.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // Number of documents in the run that is going on, not a number of runs; 0 when none is
    // active. Three listed documents give 3 for as long as the run lasts.
    int runs() const { return dialog->analysis()->active() ? dialog->analysis()->total() : 0; }

    void TearDown() override { delete window.data(); }

    QString add(const QString& name, const QByteArray& bytes = "x") { return dir.write(name, bytes, FEB_5); }
    QString add_folder(const QString& name) { return dir.mkdir(name, FEB_5); }

    // Can be called again within a test: the earlier window is destroyed first, and the new one
    // reads the options and tasks stored by then. An empty folder argument means the test's own
    // folder. Files written after this call are not listed until something reloads the list.
    void open(const std::optional<NameConfig>& name = OSJ, const QString& folder = {}, QWidget* root = nullptr) {
        delete window.data();
        const QString source = folder.isEmpty() ? dir.path() : folder;
        window = new QWidget(root, Qt::Window);
        // A folder that cannot be listed gives an empty list here; a later reload of such a folder
        // keeps the old rows instead.
        dialog = new BatchRenameDialog(window, source, list_rename_entries(source, {}).value_or(FolderEntries{}), name,
                                       silent_worker());
    }

    BatchPreviewModel* model() const { return dialog->model(); }
    QString cell(int row, int column, int role = Qt::DisplayRole) const {
        return model()->data(model()->index(row, column), role).toString();
    }
    // The text as displayed: an unchanged row reads "(변경 없음)". RawRole is empty for such a row.
    QString preview(int row) const { return cell(row, BatchPreviewModel::NewName); }
    QStringList previews() const {
        QStringList out;
        for (int row = 0; row < model()->rowCount(); ++row) out << preview(row);
        return out;
    }
    // Looks at the folder itself, not at the list in the window. Sorted by name, folders included,
    // so an expected list has to follow that order.
    QStringList disk() const { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name); }

    void select(const QList<int>& rows) {
        for (const int row : rows)
            dialog->table()->selectionModel()->select(model()->index(row, 0),
                                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    void select_all() { dialog->select_all(); }
    void apply() { dialog->apply_button()->click(); }
    void undo() { dialog->undo_button()->click(); }
    // Compares the bare name, without the icon or warning mark of the displayed text. Gives -1 for
    // a name that is not listed.
    int row_of(const QString& name) const {
        for (int row = 0; row < model()->rowCount(); ++row)
            if (cell(row, BatchPreviewModel::CurrentName, BatchPreviewModel::RawRole) == name) return row;
        return -1;
    }
    // Content suggestions, as the analysis would deliver them, with the content option on.
    void suggest(const QHash<QString, QString>& by_name, const QHash<QString, QStringList>& others = {}) {
        // Guarded, as a second click would turn the option off again. click() is used so that the
        // dialog reacts as it does to the user.
        if (!dialog->content_check()->isChecked()) dialog->content_check()->click();
        SuggestionMap map;
        // The dialog keys its maps by full path, while tests pass bare names. An empty value means
        // that a document was analysed without a suggestion.
        for (auto it = by_name.begin(); it != by_name.end(); ++it) map.insert(dir.path(it.key()), it.value());
        AlternativeMap alternatives;
        for (auto it = others.begin(); it != others.end(); ++it) alternatives.insert(dir.path(it.key()), it.value());
        // Adds to the suggestions held so far. Row numbers and previews are up to date when this
        // returns.
        dialog->merge_suggestions(map, alternatives);
    }
};

}  // namespace

TEST_F(BatchRenameDialogTest, OpensWithTheStoredDefaultsAndPreviewsEveryRow) {
    add("scan0001.pdf");
    add("보고서_260101.hwp");
    add_folder("자료");
    open();

    EXPECT_EQ(window->windowTitle(), "[Kelvora] 파일명 일괄 변경");
    EXPECT_EQ(window->minimumSize(), QSize(720, 460));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(model()->headerData(0, Qt::Horizontal).toString(), "현재 이름");
    EXPECT_EQ(model()->headerData(1, Qt::Horizontal).toString(), "변경 후");

    EXPECT_EQ(cell(0, 0), "📄 scan0001.pdf");
    EXPECT_EQ(cell(2, 0), "📁 자료");
    // The second file already ends in a date, 260101, and so gets no other one. The folder has no
    // extension, so its date goes at the very end.
    EXPECT_EQ(previews(), (QStringList{"scan0001_260205.pdf", "(변경 없음)", "자료_260205"}));
    EXPECT_TRUE(model()->data(model()->index(0, 1), BatchPreviewModel::ChangedRole).toBool());
    EXPECT_FALSE(model()->data(model()->index(1, 1), BatchPreviewModel::ChangedRole).toBool());
    EXPECT_EQ(cell(1, 1, BatchPreviewModel::RawRole), "");
    // The colour of the current name also depends on whether the row changes, grey or green. A row
    // that switches between the two therefore has to announce its first cell as well.
    EXPECT_EQ(model()->data(model()->index(1, 0), Qt::ForegroundRole).value<QBrush>().color(), QColor("#999999"));
    EXPECT_EQ(model()->data(model()->index(0, 0), Qt::ForegroundRole).value<QBrush>().color(), QColor("#0a7d00"));

    // The switch and the choice are kept apart: the initials are off, yet "OSJ" is already picked
    // for when they are turned on.
    EXPECT_FALSE(dialog->initials_check()->isChecked());
    EXPECT_EQ(texts(dialog->initials_radios()), (QStringList{"오세진", "OSJ", "osj", "직접:"}));
    EXPECT_EQ(checked_index(dialog->initials_radios()), 1);
    EXPECT_TRUE(dialog->date_check()->isChecked());
    EXPECT_EQ(texts(dialog->date_radios()), (QStringList{"260205", "26년2월5일", "26년02월05일", "26.02.05"}));
    EXPECT_EQ(checked_index(dialog->date_radios()), 0);
    EXPECT_FALSE(dialog->front_check()->isChecked());
    EXPECT_FALSE(dialog->content_check()->isChecked());
    EXPECT_FALSE(dialog->analysis()->active());
    EXPECT_FALSE(dialog->undo_button()->isEnabled());
    EXPECT_FALSE(dialog->history_button()->isEnabled());
    EXPECT_FALSE(QFileInfo::exists(OPTIONS_CONFIG_FILE())) << "opening stores nothing";

    EXPECT_EQ(dialog->count_label()->text(), "전체 3개 · 선택 0개");
    select({1});
    EXPECT_EQ(dialog->count_label()->text(), "전체 3개 · 선택 1개");
    select_all();
    EXPECT_EQ(dialog->count_label()->text(), "전체 3개 · 선택 3개");
    dialog->clear_selection();
    EXPECT_EQ(dialog->count_label()->text(), "전체 3개 · 선택 0개");
}

TEST_F(BatchRenameDialogTest, NameButtonsLeaveOutEmptyValues) {
    add("a.txt");
    struct Case {
        const char* label;
        std::optional<NameConfig> name;
        QStringList radios;
        int checked;
    };
    // The letters are picked by default when there are any, else the name. Without a record just
    // the button for custom text is left, and it is not picked, hence -1.
    const Case cases[] = {
        {"full record", OSJ, {"오세진", "OSJ", "osj", "직접:"}, 1},
        {"initials without letters", NameConfig{"오세진", "", "", ""}, {"오세진", "직접:"}, 0},
        {"no record", std::nullopt, {"직접:"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        open(c.name);
        EXPECT_EQ(texts(dialog->initials_radios()), c.radios);
        EXPECT_EQ(checked_index(dialog->initials_radios()), c.checked);
    }
}

TEST_F(BatchRenameDialogTest, StoredOptionsWithStaleOrUnknownValues) {
    add("scan0001.pdf");
    ASSERT_TRUE(save_task_config({"과제A", "과제B"}));
    // Each value is out of step with the window in its own way: the task has left the list, the
    // initials match no button and the date format is none of the offered ones. add_date is left
    // out and takes its default, on.
    write_options({{"batch", QJsonObject{{"use_initials", true},
                                         {"initials_choice", "XYZ"},
                                         {"custom_text", " AB"},
                                         {"use_task", true},
                                         {"task_choice", "끝난 과제"},
                                         {"date_format", "custom"}}}});
    open();

    // A task that is gone gives way to the first in the list, whereas unknown initials are kept
    // and used, with no button checked. The custom text waits in its entry and stays out of the
    // name.
    EXPECT_EQ(dialog->options().task_choice, "과제A");
    EXPECT_EQ(dialog->task_combo()->currentText(), "과제A");
    EXPECT_EQ(dialog->task_combo()->count(), 2);
    EXPECT_EQ(dialog->options().initials_choice, "XYZ");
    EXPECT_EQ(checked_index(dialog->initials_radios()), -1);
    EXPECT_EQ(dialog->custom_entry()->text(), " AB");
    EXPECT_TRUE(dialog->date_check()->isChecked());
    EXPECT_EQ(checked_index(dialog->date_radios()), -1);
    EXPECT_EQ(preview(0), "[과제A]scan0001_XYZ.pdf") << "'custom' adds no date";

    write_options({{"batch", QJsonObject{{"date_format", "DD.MM"}}}});
    open();
    // Here too no button is checked, but an unknown format falls back to the form 260205, while
    // "custom" above left the date out.
    EXPECT_EQ(checked_index(dialog->date_radios()), -1);
    EXPECT_EQ(preview(0), "scan0001_260205.pdf");
}

// A task stored before names were checked: the row shows as refused before apply, apply
// leaves the file in its folder, and the custom text refuses such characters as typed.
TEST_F(BatchRenameDialogTest, ANameThatWouldLeaveTheFolderIsRefusedBeforeApply) {
    add("구버전.xls", "old");
    // This folder makes the name dangerous: "[보고/회의]구버전.xls" is then a valid path, and a plain
    // rename would move the file into "[보고" under the name "회의]구버전.xls". Without the folder the
    // system would refuse the rename by itself and the test would prove nothing.
    add_folder("[보고");
    ASSERT_TRUE(save_task_config({"보고/회의"}));
    write_options({{"batch", QJsonObject{{"use_task", true}, {"task_choice", "보고/회의"}, {"add_date", false}}}});
    open();
    const int row = row_of("구버전.xls");
    EXPECT_EQ(preview(row), "[보고/회의]구버전.xls");
    EXPECT_EQ(cell(row, BatchPreviewModel::Check), PROBLEM_SEPARATOR);
    EXPECT_EQ(cell(row, BatchPreviewModel::NewName, Qt::ToolTipRole), PROBLEM_SEPARATOR);
    EXPECT_EQ(model()->data(model()->index(row, 1), Qt::ForegroundRole).value<QBrush>().color(), QColor("#c62828"));

    select({row});
    // The apply is confirmed by the default Yes, and the row still counts as an error: the check
    // holds while applying and is more than a mark in the list.
    apply();
    EXPECT_EQ(boxes.last(), "일괄 변경 결과 / 완료: 적용 0개 · 변경없음 0개 · 오류 1개\n\n"
                            "· 구버전.xls → 오류: 이름에 경로 구분 문자(/ \\)가 있음");
    EXPECT_EQ(readFile(dir.path("구버전.xls")), "old");
    EXPECT_TRUE(QDir(dir.path("[보고")).isEmpty());

    type(dialog->custom_entry(), "x/y");
    EXPECT_EQ(dialog->custom_entry()->text(), "xy");
    EXPECT_EQ(dialog->options().custom_text, "xy");
}

#ifndef Q_OS_WIN
// "a\xff.txt" beside its twin "a\xef\xbf\xbd.txt" (a real U+FFFD): two rows that tell
// themselves apart, each renaming its own file; undo gives back the exact bytes.
TEST_F(BatchRenameDialogTest, NamesThatAreNoUtf8ActOnTheirOwnFile) {
    const QByteArray folder = QFile::encodeName(dir.path());
    // Uses the C file functions with raw bytes, because a QString cannot carry the single byte ff.
    // The time is set after the file is closed, so that writing does not move it again.
    auto write_raw = [&](const QByteArray& name, const QByteArray& bytes) {
        FILE* raw = std::fopen((folder + "/" + name).constData(), "w");
        ASSERT_NE(raw, nullptr);
        std::fputs(bytes.constData(), raw);
        std::fclose(raw);
        const utimbuf feb_5{FEB_5.toSecsSinceEpoch(), FEB_5.toSecsSinceEpoch()};
        ::utime((folder + "/" + name).constData(), &feb_5);
    };
    write_raw("a\xff.txt", "raw");
    write_raw("a\xef\xbf\xbd.txt", "twin");
    open();
    ASSERT_EQ(model()->rowCount(), 2);
    EXPECT_EQ(cell(0, 0), "📄 a\uFFFD.txt");
    EXPECT_EQ(cell(1, 0), "📄 ⚠ a\uFFFD.txt");
    // Both names display as the same text, so the warning mark and a tooltip tell the second row
    // apart.
    EXPECT_FALSE(cell(1, 0, Qt::ToolTipRole).isEmpty());
    EXPECT_EQ(preview(1), "a\uFFFD_260205.txt");

    select({1});
    apply();
    auto read_raw = [&](const QByteArray& name) {
        FILE* raw = std::fopen((folder + "/" + name).constData(), "r");
        char buffer[16] = {};
        if (!raw) return QByteArray("(missing)");
        const size_t n = std::fread(buffer, 1, sizeof buffer, raw);
        std::fclose(raw);
        return QByteArray(buffer, qsizetype(n));
    };
    // The new name on disk keeps the byte ff, although the preview showed U+FFFD in its place. The
    // hex escape in the literal ends at the underscore; a hex digit in that position would be read
    // as part of it.
    EXPECT_EQ(read_raw("a\xff_260205.txt"), "raw");
    EXPECT_EQ(read_raw("a\xef\xbf\xbd.txt"), "twin");

    undo();
    EXPECT_EQ(read_raw("a\xff.txt"), "raw");
    EXPECT_EQ(read_raw("a\xef\xbf\xbd.txt"), "twin");
    EXPECT_EQ(model()->rowCount(), 2);
}
#endif

TEST_F(BatchRenameDialogTest, EveryChangeStoresTheWholeRecordAndRecomputes) {
    add("scan0001.pdf");
    ASSERT_TRUE(save_task_config({"과제A", "과제B"}));
    open();
    // Goes back to the file for each check, so what counts is what the last click wrote, not what
    // the dialog holds.
    auto stored = [] { return options_file().value("batch").toObject(); };

    dialog->initials_check()->click();
    // One click writes all ten keys of the record, also those the user has not touched.
    EXPECT_EQ(stored().keys().size(), 10);
    EXPECT_TRUE(stored().value("use_initials").toBool());
    EXPECT_EQ(stored().value("initials_choice").toString(), "OSJ");
    EXPECT_EQ(preview(0), "scan0001_OSJ_260205.pdf");

    dialog->initials_radios().last()->click();
    // A fixed marker stands for the choice of custom text; the text itself has its own key.
    // Switching to another button therefore does not lose it.
    EXPECT_EQ(stored().value("initials_choice").toString(), "__CUSTOM__");
    EXPECT_EQ(preview(0), "scan0001_260205.pdf") << "an empty custom text adds no token";
    type(dialog->custom_entry(), " A");
    EXPECT_EQ(stored().value("custom_text").toString(), " A");
    type(dialog->custom_entry(), "B ");
    EXPECT_EQ(stored().value("custom_text").toString(), " AB ") << "stored untrimmed";
    // Trimming happens when the name is built: " AB " on file gives the part "_AB".
    EXPECT_EQ(preview(0), "scan0001_AB_260205.pdf");

    dialog->date_radios()[3]->click();
    dialog->front_check()->click();
    EXPECT_EQ(stored().value("date_format").toString(), "YY.MM.DD");
    EXPECT_TRUE(stored().value("date_at_front").toBool());
    EXPECT_EQ(preview(0), "26.02.05_scan0001_AB.pdf");

    dialog->version_check()->click();
    dialog->task_check()->click();
    // activated is emitted by hand because Qt sends it for a choice by the user and not for
    // setCurrentIndex().
    Q_EMIT dialog->task_combo()->activated(1);  // the user picks the second task
    EXPECT_EQ(stored().value("task_choice").toString(), "과제B");
    // Shows the order of the parts with everything on: date in front, task in brackets, old name,
    // version, initials.
    EXPECT_EQ(preview(0), "26.02.05_[과제B]scan0001_v1_AB.pdf");

    dialog->date_check()->click();
    EXPECT_FALSE(stored().value("add_date").toBool());
    // Without the date its place at the front has no effect, and no separator is left over before
    // the task.
    EXPECT_EQ(preview(0), "[과제B]scan0001_v1_AB.pdf");
    // Loading the file again has to give the options in effect, so no value is changed or lost on
    // its way through the file.
    EXPECT_EQ(load_options_config().batch(OSJ, {"과제A", "과제B"}), dialog->options());
}

TEST_F(BatchRenameDialogTest, ResetAsksThenStoresTheDefaultsLast) {
    add("scan0001.pdf");
    ASSERT_TRUE(save_task_config({"과제A", "과제B"}));
    // QJsonObject writes its keys sorted, so "batch" starts out ahead of "last_folder". The order
    // checks before and after the reset rest on that.
    write_options({{"batch", QJsonObject{{"use_initials", true}, {"task_choice", "과제B"}, {"add_date", false}}},
                   {"last_folder", "/somewhere"}});
    open();
    // Set by hand, as no analysis ran; it gives the reset a text to clear.
    dialog->analysis_status()->setText("분석 완료 · 추천 0개");

    // Just the first click is refused. The second finds the queue empty and gets Yes.
    boxes.answers = {QMessageBox::No};
    dialog->reset_button()->click();
    EXPECT_EQ(boxes.last(), "옵션 초기화 / 모든 옵션을 기본값으로 되돌리시겠습니까?");
    EXPECT_TRUE(dialog->options().use_initials);
    QByteArray raw = readFile(OPTIONS_CONFIG_FILE());
    EXPECT_LT(raw.indexOf("\"batch\""), raw.indexOf("\"last_folder\""));

    dialog->reset_button()->click();
    const BatchOptions defaults = default_batch_options(OSJ, {"과제A", "과제B"});
    EXPECT_EQ(dialog->options(), defaults);
    EXPECT_FALSE(dialog->initials_check()->isChecked());
    EXPECT_TRUE(dialog->date_check()->isChecked());
    EXPECT_EQ(dialog->task_combo()->currentText(), "과제A");
    EXPECT_TRUE(dialog->analysis_status()->text().isEmpty());
    EXPECT_EQ(preview(0), "scan0001_260205.pdf");
    // The reset touches the batch record alone; other keys of the file keep their values.
    EXPECT_EQ(options_file().value("last_folder").toString(), "/somewhere");
    // Removed, written, then stored again: the record moves to the end of the file.
    raw = readFile(OPTIONS_CONFIG_FILE());
    EXPECT_LT(raw.indexOf("\"last_folder\""), raw.indexOf("\"batch\""));
    EXPECT_EQ(load_options_config().batch(OSJ, {"과제A", "과제B"}), defaults);
}

TEST_F(BatchRenameDialogTest, TaskEditorClosingRereadsTheListWithoutStoring) {
    add("scan0001.pdf");
    ASSERT_TRUE(save_task_config({"과제A", "과제B"}));
    open();
    dialog->task_check()->click();
    // Taken after the click, which stored the options. The same bytes are expected once the editor
    // has closed.
    const QByteArray stored = readFile(OPTIONS_CONFIG_FILE());

    Q_EMIT dialog->task_edit_link()->clicked();
    QPointer<TaskEditDialog> editor = window->findChild<TaskEditDialog*>();
    ASSERT_TRUE(editor);
    // Stands in for what the editor saves. The dialog does not notice until _close(), which makes
    // it read the list again.
    ASSERT_TRUE(save_task_config({"과제C"}));
    editor->_close();
    EXPECT_EQ(dialog->task_combo()->count(), 1);
    // "과제A" is gone from the list, so the first task takes over, in the window and the preview but
    // not in the options file.
    EXPECT_EQ(dialog->options().task_choice, "과제C");
    EXPECT_EQ(preview(0), "[과제C]scan0001_260205.pdf");
    EXPECT_EQ(readFile(OPTIONS_CONFIG_FILE()), stored);

    // An emptied list keeps the previous choice in effect, also through a reset.
    editor = dialog->_open_task_editor();
    ASSERT_TRUE(save_task_config({}));
    editor->_close();
    EXPECT_EQ(dialog->task_combo()->count(), 0);
    EXPECT_EQ(dialog->options().task_choice, "과제C");
    EXPECT_EQ(preview(0), "[과제C]scan0001_260205.pdf");
    dialog->reset_button()->click();
    EXPECT_EQ(dialog->options().task_choice, "과제C");
}

TEST_F(BatchRenameDialogTest, SuggestionsReachOnlyTheRowsTheyChange) {
    add("a.pdf");
    add("b.pdf");
    add("메모.txt");
    open();
    dialog->content_check()->click();
    EXPECT_EQ(runs(), 3) << "one run over the three documents";
    EXPECT_EQ(dialog->analysis_status()->text(), "내용 분석 중… 0/3");
    EXPECT_TRUE(options_file().value("batch").toObject().value("use_content").toBool());

    // Created after the option was turned on, so the changes of that click are not in the log.
    ChangeLog changed(model());
    dialog->merge_suggestions({{dir.path("b.pdf"), "견적서_한빛상사"}, {dir.path("a.pdf"), ""}});
    // Two answers arrive but one row changes: the empty one for a.pdf leaves its name to the
    // rules. The range covers the new name and the check column and omits the first cell, because
    // b.pdf was already a changed row.
    ASSERT_EQ(changed.ranges.size(), 1);
    EXPECT_EQ(changed.ranges[0].first, model()->index(1, BatchPreviewModel::NewName));
    EXPECT_EQ(changed.ranges[0].second, model()->index(1, BatchPreviewModel::Check));
    EXPECT_EQ(previews(), (QStringList{"a_260205.pdf", "견적서_한빛상사_260205.pdf", "메모_260205.txt"}));

    // Turned off: the rules again, the map kept for later, the progress text hidden.
    dialog->analysis_status()->setText("내용 분석 중… 1/3");
    changed.ranges.clear();
    dialog->content_check()->click();
    EXPECT_EQ(changed.ranges.size(), 1);
    EXPECT_EQ(preview(1), "b_260205.pdf");
    EXPECT_TRUE(dialog->analysis_status()->text().isEmpty());
    // The empty answer is kept as well; it marks a.pdf as done, so that it need not be analysed
    // again.
    EXPECT_EQ(dialog->suggestions().size(), 2);
    EXPECT_EQ(runs(), 3) << "turning the option off does not stop the run";
    dialog->merge_suggestions({{dir.path("메모.txt"), "회의록"}});
    EXPECT_EQ(preview(2), "메모_260205.txt");

    // On again: what arrived meanwhile shows at once.
    dialog->date_check()->click();
    dialog->content_check()->click();
    EXPECT_EQ(runs(), 3) << "no second run while one is going on";
    EXPECT_EQ(preview(2), "회의록.txt");

    // A row that turns from unchanged to changed also recolours its first cell.
    changed.ranges.clear();
    dialog->merge_suggestions({{dir.path("a.pdf"), "계약서"}});
    // First the range with the new name and the check column, then the first cell alone.
    ASSERT_EQ(changed.ranges.size(), 2);
    EXPECT_EQ(changed.ranges[1].first, model()->index(0, BatchPreviewModel::CurrentName));
    EXPECT_EQ(preview(0), "계약서.pdf");
}

TEST_F(BatchRenameDialogTest, DoneCountNamesOnlyListedEntries) {
    add("a.pdf");
    add("b.txt");
    open();
    // What a run that was going on during a reload leaves behind: an answer for a name that
    // is no longer listed.
    dialog->set_suggestions(
        {{dir.path("a.pdf"), "견적서_한빛상사"}, {dir.path("b.txt"), ""}, {dir.path("old.pdf"), "계약서"}});
    // The map has an answer for both listed documents, also the empty one, so turning the option
    // on starts no run and goes straight to the final count.
    dialog->content_check()->click();
    EXPECT_EQ(runs(), 0) << "every listed document has its answer";
    // Of three answers one counts: b.txt has no suggestion and old.pdf is not listed.
    EXPECT_EQ(dialog->analysis_status()->text(), "분석 완료 · 추천 1개");
}

TEST_F(BatchRenameDialogTest, AppliesTheSelectedRowsAndUndoesTheBatch) {
    add("scan0001.pdf", "scan");
    add("메모.txt");
    add("보고서.hwp");
    add_folder("자료");
    open();
    dialog->initials_check()->click();

    // Nothing is selected, so a notice comes up in place of the question.
    apply();
    EXPECT_EQ(boxes.last(), "알림 / 변경할 항목을 먼저 선택하세요.\n(Ctrl·Shift 클릭 또는 [전체 선택])");

    select({0, 3});
    boxes.answers = {QMessageBox::No};
    apply();
    EXPECT_EQ(boxes.last(), "일괄 변경 확인 / 선택한 2개 항목의 이름을 변경하시겠습니까?");
    // A refused question leaves the disk and the selection alone, which is why the next apply
    // works on the same two rows without selecting them again.
    EXPECT_EQ(disk(), (QStringList{"scan0001.pdf", "메모.txt", "보고서.hwp", "자료"}));

    apply();
    EXPECT_EQ(disk(), (QStringList{"scan0001_OSJ_260205.pdf", "메모.txt", "보고서.hwp", "자료_OSJ_260205"}));
    EXPECT_EQ(readFile(dir.path("scan0001_OSJ_260205.pdf")), "scan");
    EXPECT_EQ(boxes.last(), "일괄 변경 결과 / 완료: 적용 2개 · 변경없음 0개 · 오류 0개");
    EXPECT_EQ(cell(0, 0), "📄 scan0001_OSJ_260205.pdf") << "the list shows the folder again";
    // The new name already carries the initials and the date, so applying again would not add them
    // twice.
    EXPECT_EQ(preview(0), "(변경 없음)");
    EXPECT_EQ(dialog->count_label()->text(), "전체 4개 · 선택 0개");
    EXPECT_TRUE(dialog->undo_button()->isEnabled());
    EXPECT_TRUE(dialog->history_button()->isEnabled());
    ASSERT_EQ(dialog->history().records().size(), 2);
    // Records hold bare names, and folders are recorded like files.
    EXPECT_EQ(dialog->history().records()[1].before, "자료");
    EXPECT_EQ(dialog->history().records()[1].after, "자료_OSJ_260205");

    undo();
    EXPECT_EQ(boxes.at(boxes.shown.size() - 2),
              "되돌리기 확인 / 가장 최근 일괄 변경(2개)을 원래 이름으로 되돌리시겠습니까?");
    EXPECT_EQ(boxes.last(), "되돌리기 결과 / 되돌리기 완료: 2개 복구 · 오류 0개");
    EXPECT_EQ(disk(), (QStringList{"scan0001.pdf", "메모.txt", "보고서.hwp", "자료"}));
    EXPECT_EQ(cell(0, 0), "📄 scan0001.pdf");
    // Nothing is left to undo, but undone records remain in the history, so that button stays
    // enabled.
    EXPECT_FALSE(dialog->undo_button()->isEnabled());
    EXPECT_TRUE(dialog->history_button()->isEnabled());
}

// Two scans with the same content preview the same name: the second row is marked before
// apply, apply leaves it and reports why, and the other rows still apply.
TEST_F(BatchRenameDialogTest, ConflictsAreShownBeforeApplyAndReportedByIt) {
    add("a.pdf", "A");
    add("b.pdf", "B");
    add("c.pdf", "C");
    add("보고서.pdf", "R");
    open();
    dialog->date_check()->click();
    suggest({{"a.pdf", "견적서"}, {"b.pdf", "견적서"}, {"c.pdf", "보고서"}});
    // Rows 0 and 1 want the same name: the first keeps it and the second is marked. Row 2 wants a
    // name that row 3 holds and does not give up, so it is marked too, which makes the two
    // conflicts in the count.
    EXPECT_EQ(previews(), (QStringList{"견적서.pdf", "견적서.pdf", "보고서.pdf", "(변경 없음)"}));
    EXPECT_EQ(cell(0, BatchPreviewModel::Check), "");
    EXPECT_EQ(cell(1, BatchPreviewModel::Check), "새 이름이 다른 항목과 같음");
    EXPECT_EQ(cell(2, BatchPreviewModel::Check), "같은 이름 존재");
    EXPECT_EQ(cell(2, BatchPreviewModel::NewName, Qt::ToolTipRole), "같은 이름 존재");
    EXPECT_EQ(model()->data(model()->index(1, 1), Qt::ForegroundRole).value<QBrush>().color(), QColor("#c62828"));
    EXPECT_EQ(model()->data(model()->index(0, 1), Qt::ForegroundRole).value<QBrush>().color(), QColor("#0a7d00"));
    EXPECT_EQ(dialog->count_label()->text(), "전체 4개 · 선택 0개 · 충돌 2개");
    EXPECT_EQ(model()->headerData(BatchPreviewModel::Check, Qt::Horizontal).toString(), "확인");

    // Selecting only the second row: nothing before it takes the name, so it applies.
    select({1});
    apply();
    EXPECT_EQ(boxes.last(), "일괄 변경 결과 / 완료: 적용 1개 · 변경없음 0개 · 오류 0개");
    EXPECT_EQ(readFile(dir.path("견적서.pdf")), "B");

    // The rows are now a.pdf, c.pdf, 견적서.pdf and 보고서.pdf, taken in that order. a.pdf finds 견적서.pdf
    // from the step before, and c.pdf finds 보고서.pdf, which moves away only after its turn. 견적서.pdf
    // has no suggestion and no date, so it counts as unchanged, and one rename is left to succeed.
    suggest({{"a.pdf", "견적서"}, {"c.pdf", "보고서"}, {"보고서.pdf", "회의록"}});
    select_all();
    apply();
    EXPECT_EQ(boxes.last(), "일괄 변경 결과 / 완료: 적용 1개 · 변경없음 1개 · 오류 2개\n\n"
                            "· a.pdf → 오류: 같은 이름 존재\n"
                            "· c.pdf → 오류: 같은 이름 존재");
    EXPECT_EQ(readFile(dir.path("a.pdf")), "A");
    EXPECT_EQ(readFile(dir.path("c.pdf")), "C");
    EXPECT_EQ(readFile(dir.path("회의록.pdf")), "R");
    EXPECT_TRUE(dialog->suggestions().isEmpty()) << "a new listing drops the suggestions";
}

// A nearly right name is touched up in place: F2 (or a double-click) edits the base name,
// the extension stays; the typed name outlives option changes, is applied like any other
// and is forgotten with the new listing. Esc cancels, an empty edit takes it away.
TEST_F(BatchRenameDialogTest, NewNamesCanBeEditedByHand) {
    add("견적서_한빛상사.pdf", "Q");
    add("메모.txt", "M");
    open();
    QTableView* table = dialog->table();
    auto open_editor = [&](int row, bool by_key) -> QLineEdit* {
        // Removes an editor closed before; findChild could otherwise return that one instead of
        // the new.
        process_deferred_deletes();
        if (by_key) {
            // Both ways start at the current name, and still the editor that opens is the one for
            // the new name.
            table->setCurrentIndex(model()->index(row, BatchPreviewModel::CurrentName));
            QTest::keyClick(table, Qt::Key_F2);
        } else {
            const QRect cell = table->visualRect(model()->index(row, BatchPreviewModel::CurrentName));
            QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
            QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        }
        // Null when no editor opened, so callers check before they type.
        return table->viewport()->findChild<QLineEdit*>();
    };
    auto retype = [&](QLineEdit* editor, const QString& text, Qt::Key end) {
        // The old text is deleted first, so an empty new text leaves an empty field. The last key
        // decides: Return takes the edit over, Escape drops it.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        type(editor, text);
        QTest::keyClick(editor, end);
        process_deferred_deletes();
    };

    QLineEdit* editor = open_editor(0, true);
    ASSERT_NE(editor, nullptr);
    // The editor starts from the name shown, date included, with the extension in a label beside
    // the text where it cannot be typed over.
    EXPECT_EQ(editor->text(), "견적서_한빛상사_260205");
    ASSERT_NE(editor->findChild<QLabel*>("ExtensionLabel"), nullptr);
    EXPECT_EQ(editor->findChild<QLabel*>("ExtensionLabel")->text(), ".pdf");
    retype(editor, "견적서_한빛상사_2월분", Qt::Key_Return);
    EXPECT_EQ(preview(0), "견적서_한빛상사_2월분.pdf");
    EXPECT_EQ(model()->data(model()->index(0, 1), Qt::ForegroundRole).value<QBrush>().color(), QColor("#6a1b9a"));

    dialog->initials_check()->click();
    // The hand-edited row ignores the option, the other one follows it.
    EXPECT_EQ(previews(), (QStringList{"견적서_한빛상사_2월분.pdf", "메모_OSJ_260205.txt"}));

    editor = open_editor(1, false);
    ASSERT_NE(editor, nullptr);
    retype(editor, "다른 이름", Qt::Key_Escape);
    EXPECT_EQ(preview(1), "메모_OSJ_260205.txt");
    // The one edit is that of row 0; the cancelled one leaves no entry.
    EXPECT_EQ(dialog->edits().size(), 1);

    select({0});
    apply();
    EXPECT_EQ(readFile(dir.path("견적서_한빛상사_2월분.pdf")), "Q");
    EXPECT_TRUE(dialog->edits().isEmpty()) << "forgotten with the new listing";
    undo();
    EXPECT_EQ(readFile(dir.path("견적서_한빛상사.pdf")), "Q");

    editor = open_editor(0, true);
    ASSERT_NE(editor, nullptr);
    retype(editor, "견적서", Qt::Key_Return);
    // The typed text is the whole base name: neither the initials, which are still on, nor the
    // date is added.
    EXPECT_EQ(preview(0), "견적서.pdf");
    editor = open_editor(0, true);
    ASSERT_NE(editor, nullptr);
    retype(editor, "", Qt::Key_Return);
    EXPECT_TRUE(dialog->edits().isEmpty());
    // With the edit gone the rules apply again, under the options of now: initials and date.
    EXPECT_EQ(preview(0), "견적서_한빛상사_OSJ_260205.pdf");
}

// A row's other candidates are one key away: Alt+Down lists the names they give, the one
// shown marked; picking the second is a hand edit, kept through option changes and applied.
// The arrow in the cell and the context menu open the same list.
TEST_F(BatchRenameDialogTest, AlternativesArePickedWithTheKeyboardAndApplied) {
    add("scan0001.pdf", "Q");
    add("메모.txt", "M");
    open();
    dialog->date_check()->click();
    suggest({{"scan0001.pdf", "견적서_한빛상사"}, {"메모.txt", "회의록"}},
            {{"scan0001.pdf", {"거래명세서_한빛상사", "한빛상사_견적"}}});
    // The best suggestion comes first, the others follow in the order given, each turned into a
    // full file name.
    const QStringList choices{"견적서_한빛상사.pdf", "거래명세서_한빛상사.pdf", "한빛상사_견적.pdf"};
    EXPECT_EQ(preview(0), choices[0]) << "the best shows as before";
    EXPECT_EQ(model()->data(model()->index(0, 1), BatchPreviewModel::ChoicesRole).toStringList(), choices);
    // A row with one suggestion gives an empty list and not a list of one, so it offers no menu.
    EXPECT_TRUE(model()->data(model()->index(1, 1), BatchPreviewModel::ChoicesRole).toStringList().isEmpty());

    QTableView* table = dialog->table();
    // Found by its object name; null when no list is open. close_menu() also sends the deferred
    // deletes, or the closed menu would be found again.
    auto menu = [&] { return table->findChild<QMenu*>("NameChoices"); };
    auto close_menu = [&] {
        if (QMenu* open = menu()) open->close();
        process_deferred_deletes();
    };
    auto entries = [](const QMenu* m) {
        QStringList out;
        for (const QAction* a : m->actions()) out << (a->isSeparator() ? "-" : a->text());
        return out;
    };
    table->setFocus();
    table->setCurrentIndex(model()->index(1, 0));
    QTest::keyClick(table, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(menu(), nullptr) << "a row without alternatives has no list";

    table->setCurrentIndex(model()->index(0, 0));
    QTest::keyClick(table, Qt::Key_Down, Qt::AltModifier);
    QMenu* list = menu();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(entries(list), choices);
    ASSERT_NE(list->activeAction(), nullptr);
    // The list opens on the name shown now, so one Down below reaches the second choice.
    EXPECT_EQ(list->activeAction()->text(), choices[0]);
    EXPECT_TRUE(list->activeAction()->isChecked());
    // With KELVORA_SCREENSHOT_DIR set (run on a real screen), the open list is saved for the docs.
    if (const QString shots = qEnvironmentVariable("KELVORA_SCREENSHOT_DIR"); !shots.isEmpty()) {
        QApplication::processEvents();
        QGuiApplication::primaryScreen()->grabWindow(0).save(shots + "/batch-rename-choices.png");
    }
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    process_deferred_deletes();
    EXPECT_EQ(menu(), nullptr);
    EXPECT_EQ(preview(0), choices[1]);
    EXPECT_TRUE(model()->data(model()->index(0, 1), BatchPreviewModel::EditedRole).toBool());
    // Stored like a typed name: full path as key, base name without extension as value.
    EXPECT_EQ(dialog->edits().value(dir.path("scan0001.pdf")), "거래명세서_한빛상사");
    dialog->initials_check()->click();
    EXPECT_EQ(previews(), (QStringList{choices[1], "회의록_OSJ.txt"})) << "a hand edit outlives option changes";

    // The context menu, by keyboard, lists the names under the options of now and offers
    // typing; the arrow at the cell's right end opens the list too.
    QContextMenuEvent by_key(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QCoreApplication::sendEvent(table, &by_key);
    ASSERT_NE(menu(), nullptr);
    // The initials are on, so each choice carries them. The name picked earlier has none and so
    // matches no entry, which leaves the first one active.
    EXPECT_EQ(entries(menu()), (QStringList{"견적서_한빛상사_OSJ.pdf", "거래명세서_한빛상사_OSJ.pdf",
                                            "한빛상사_견적_OSJ.pdf", "-", "이름 직접 입력 (F2)"}));
    EXPECT_EQ(menu()->activeAction()->text(), "견적서_한빛상사_OSJ.pdf") << "none is shown: the first is active";
    close_menu();
    const QRect cell = table->visualRect(model()->index(0, BatchPreviewModel::NewName));
    // Six pixels from the right edge of the cell lies on the arrow. A press alone opens the list.
    QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(cell.right() - 6, cell.center().y()));
    ASSERT_NE(menu(), nullptr);
    // Just the three names: the separator and the entry for typing belong to the context menu.
    EXPECT_EQ(entries(menu()).size(), 3);
    close_menu();
    dialog->initials_check()->click();

    select({0});
    apply();
    EXPECT_EQ(boxes.at(boxes.shown.size() - 2), "일괄 변경 확인 / 선택한 1개 항목의 이름을 변경하시겠습니까?");
    // The picked name is applied, and not the best suggestion that the rules would give.
    EXPECT_EQ(readFile(dir.path("거래명세서_한빛상사.pdf")), "Q");
    EXPECT_TRUE(dialog->alternatives().isEmpty()) << "forgotten with the new listing";
}

// The "확인" column is as wide as its texts; a decomposed name says why it changes, a name
// that would hide the file is refused, and the apply question counts what will change.
TEST_F(BatchRenameDialogTest, CheckColumnExplainsAndTheQuestionCountsChanges) {
    // Decomposed form: each Hangul syllable is split into its letters. It looks the same on screen
    // but is another string, so the file counts as one to rename.
    const QString nfd = QStringLiteral("결재문서.hwp").normalized(QString::NormalizationForm_D);
    add(nfd, "N");
    add("a.txt", "A");
    add("메모.txt", "M");
    open();
    dialog->date_check()->click();
    // Looked up by name, as the place of the decomposed name in the sort order is hard to foresee.
    const int composed = row_of(nfd), plain = row_of("a.txt"), memo = row_of("메모.txt");
    EXPECT_EQ(cell(composed, BatchPreviewModel::NewName, BatchPreviewModel::RawRole), "결재문서.hwp");
    EXPECT_EQ(cell(composed, BatchPreviewModel::Check), "유니코드 정규화(NFC)");
    EXPECT_EQ(cell(composed, BatchPreviewModel::Check, Qt::ToolTipRole), "유니코드 정규화(NFC)");
    EXPECT_EQ(cell(plain, BatchPreviewModel::Check), "");

    // Only the base name is passed: ".." plus ".txt" gives "...txt", which starts with a dot and
    // would be hidden.
    dialog->_on_name_edited(memo, "..");
    EXPECT_EQ(preview(memo), "...txt");
    EXPECT_EQ(cell(memo, BatchPreviewModel::Check), PROBLEM_HIDDEN);
    EXPECT_EQ(cell(memo, BatchPreviewModel::Check, Qt::ToolTipRole), PROBLEM_HIDDEN);
    const QFontMetrics metrics(dialog->table()->font());
    // Measured in the font of the table, so the check holds for whatever font the machine uses.
    EXPECT_GE(dialog->table()->columnWidth(BatchPreviewModel::Check), metrics.horizontalAdvance(PROBLEM_HIDDEN));

    select_all();
    boxes.answers = {QMessageBox::No};
    apply();
    // Three rows are selected and one counts: a.txt stays as it is and 메모.txt is refused. The
    // result further down still reports all three.
    EXPECT_EQ(boxes.last(), "일괄 변경 확인 / 선택한 1개 항목의 이름을 변경하시겠습니까?");
    // Needs no new selection, since the refused question kept it.
    apply();
    EXPECT_EQ(boxes.last(), "일괄 변경 결과 / 완료: 적용 1개 · 변경없음 1개 · 오류 1개\n\n"
                            "· 메모.txt → 오류: " + PROBLEM_HIDDEN);
    EXPECT_EQ(disk(), (QStringList{"a.txt", "결재문서.hwp", "메모.txt"}));
}

TEST_F(BatchRenameDialogTest, UndoGoesInApplyingOrderBatchByBatch) {
    add("a.pdf", "A");
    add("b.pdf", "B");
    add("c.pdf", "C");
    open();
    dialog->date_check()->click();

    suggest({{"c.pdf", "e"}});
    select({2});
    apply();  // batch 1: c -> e
    // The listing after batch 1 has a.pdf, b.pdf and e.pdf, so rows 0 and 1 are the two named
    // here. The suggestion for c.pdf is gone with the old listing.
    suggest({{"a.pdf", "d"}, {"b.pdf", "a"}});
    select({0, 1});
    apply();  // batch 2: a -> d, then b takes a's old name
    EXPECT_EQ(disk(), (QStringList{"a.pdf", "d.pdf", "e.pdf"}));
    EXPECT_EQ(readFile(dir.path("a.pdf")), "B");

    // Record by record: d.pdf cannot go back to a.pdf, which holds B; then a.pdf goes back to
    // b.pdf and frees the name for the next undo.
    undo();
    EXPECT_EQ(boxes.last(), "되돌리기 결과 / 되돌리기 완료: 1개 복구 · 오류 1개\n\n· a.pdf: 같은 이름이 이미 존재");
    EXPECT_EQ(disk(), (QStringList{"b.pdf", "d.pdf", "e.pdf"}));
    // Still enabled for two reasons: the failed record and batch 1.
    EXPECT_TRUE(dialog->undo_button()->isEnabled());

    undo();  // the failed record of batch 2 first
    EXPECT_EQ(boxes.at(boxes.shown.size() - 2),
              "되돌리기 확인 / 가장 최근 일괄 변경(1개)을 원래 이름으로 되돌리시겠습니까?");
    EXPECT_EQ(boxes.last(), "되돌리기 결과 / 되돌리기 완료: 1개 복구 · 오류 0개");
    EXPECT_EQ(disk(), (QStringList{"a.pdf", "b.pdf", "e.pdf"}));

    undo();  // then batch 1
    EXPECT_EQ(disk(), (QStringList{"a.pdf", "b.pdf", "c.pdf"}));
    EXPECT_EQ(readFile(dir.path("a.pdf")), "A");
    EXPECT_EQ(readFile(dir.path("c.pdf")), "C");
    EXPECT_FALSE(dialog->undo_button()->isEnabled());
}

TEST_F(BatchRenameDialogTest, VanishedEntriesTakenNamesAndRunsThatRenameNothing) {
    add("a.txt", "mine");
    add("b.txt");
    open();
    // Gives both rows a change to make; the list still shows b.txt after it is deleted below.
    dialog->initials_check()->click();
    QFile::remove(dir.path("b.txt"));  // deleted outside the program after the listing

    select_all();
    apply();
    // The missing file is found at its turn and does not stop the run: a.txt is renamed all the
    // same.
    EXPECT_EQ(boxes.last(), "일괄 변경 결과 / 완료: 적용 1개 · 변경없음 0개 · 오류 1개\n\n· b.txt → 오류: 파일 없음");
    EXPECT_EQ(disk(), QStringList{"a_OSJ_260205.txt"});

    // Nothing to change: no batch, the undo button as it was.
    dialog->initials_check()->click();
    dialog->date_check()->click();
    select_all();
    apply();
    EXPECT_EQ(boxes.last(), "일괄 변경 결과 / 완료: 적용 0개 · 변경없음 1개 · 오류 0개");
    // A run that renames nothing takes no batch number, so the undo below still means the first
    // batch.
    EXPECT_EQ(dialog->history().batch_seq(), 1);
    EXPECT_TRUE(dialog->undo_button()->isEnabled());

    add("a.txt", "someone else's");  // the old name is taken before the undo
    undo();
    EXPECT_EQ(boxes.last(), "되돌리기 결과 / 되돌리기 완료: 0개 복구 · 오류 1개\n\n· a.txt: 같은 이름이 이미 존재");
    EXPECT_EQ(readFile(dir.path("a.txt")), "someone else's");
    EXPECT_EQ(readFile(dir.path("a_OSJ_260205.txt")), "mine");
    // The failed undo can be tried again, which works once the name is free.
    EXPECT_TRUE(dialog->undo_button()->isEnabled());

    QFile::remove(dir.path("a.txt"));
    undo();
    EXPECT_EQ(boxes.last(), "되돌리기 결과 / 되돌리기 완료: 1개 복구 · 오류 0개");
    EXPECT_EQ(readFile(dir.path("a.txt")), "mine");
}

TEST_F(BatchRenameDialogTest, HistoryWindowsShowAndUndoChosenRecords) {
    add("a.txt");
    add("b.txt");
    add("c.txt");
    open();
    // With no records there is a notice and no window, so the result is null.
    EXPECT_EQ(dialog->_show_history(), nullptr);
    EXPECT_EQ(boxes.last(), "처리 내역 / 아직 처리된 파일이 없습니다.");

    select({0});
    apply();  // batch 1: a
    // The new name a_260205.txt still sorts first, so rows 1 and 2 remain b.txt and c.txt after
    // the new listing.
    select({1, 2});
    apply();  // batch 2: b, c
    QPointer<RenameHistoryWindow> first = dialog->_show_history();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), "처리 내역 (처리 전/후)");
    EXPECT_EQ(first->parentWidget(), window.data());
    EXPECT_FALSE(first->isModal());
    EXPECT_EQ(first->minimumSize(), QSize(600, 360));
    // Grouped by day, newest batch first; a batch of one shows as its item.
    JournalHistoryModel* rows = first->model();
    ASSERT_EQ(rows->rowCount(), 1);
    // Functions and not stored indexes: an undo changes the model, and an index taken before it
    // may no longer hold. The outer parent is the day; under it batch 2 is row 0 and the single
    // item of batch 1 is row 1.
    const auto batch_2 = [&] { return rows->index(0, 0, rows->index(0, 0)); };
    const auto item_a = [&](int column) { return rows->index(1, column, rows->index(0, 0)); };
    ASSERT_EQ(rows->rowCount(batch_2()), 2);
    EXPECT_EQ(rows->index(0, 0, batch_2()).data().toString(), "b.txt");
    EXPECT_EQ(rows->index(0, 1, batch_2()).data().toString(), "b_260205.txt");
    EXPECT_EQ(rows->index(0, 2, batch_2()).data().toString(), "적용");
    EXPECT_EQ(item_a(0).data().toString(), "a.txt");
    EXPECT_EQ(first->info_label()->text(), "전체 3개 · 되돌리기 가능 3개");

    // Nothing is selected, so the window asks for a selection and changes nothing.
    first->undo_button()->click();
    EXPECT_EQ(boxes.last(), "처리 내역 / 되돌릴 항목(아직 '적용' 상태)을 선택하세요.");

    first->table()->selectionModel()->select(item_a(0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    first->undo_button()->click();
    EXPECT_EQ(boxes.at(boxes.shown.size() - 2), "되돌리기 / 선택한 1개를 원래 이름으로 되돌리시겠습니까?");
    EXPECT_EQ(boxes.last(), "되돌리기 결과 / 되돌리기 완료: 1개 · 오류 0개");
    EXPECT_EQ(item_a(2).data().toString(), "되돌림");
    EXPECT_EQ(item_a(0).data(Qt::ForegroundRole).value<QBrush>().color(), QColor("#999999"));
    // The undone record stays in the total of 3 and leaves the undoable count.
    EXPECT_EQ(first->info_label()->text(), "전체 3개 · 되돌리기 가능 2개");
    EXPECT_EQ(cell(0, 0), "📄 a.txt") << "the batch window lists the folder again";
    EXPECT_TRUE(dialog->history().records()[0].undone) << "the batch window's history follows";

    // Each call opens another window; one that is open is not reused.
    QPointer<RenameHistoryWindow> second = dialog->_show_history();
    ASSERT_TRUE(second);
    EXPECT_NE(second.data(), first.data());

    // An undo in the batch window reaches the history windows only at their own next undo.
    undo();
    EXPECT_EQ(rows->index(0, 2, batch_2()).data().toString(), "적용");
    first->table()->selectionModel()->select(rows->index(0, 0, batch_2()),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    first->undo_button()->click();
    EXPECT_EQ(boxes.last(), "처리 내역 / 되돌릴 항목(아직 '적용' 상태)을 선택하세요.");
    EXPECT_EQ(disk(), (QStringList{"a.txt", "b.txt", "c.txt"}));

    first->close_button()->click();
    process_deferred_deletes();
    // Closing one history window leaves the other one open.
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
}

TEST_F(BatchRenameDialogTest, FolderLinkOpensTheFolderOrSaysWhyNot) {
    const QString folder = dir.mkdir("target");
    dir.write("target/a.txt");
    open(OSJ, folder);
    EXPECT_EQ(dialog->folder_link()->text(), folder);

    QStringList opened;
    // Replaces the file manager, so no program starts. An opener returns whether it worked and
    // puts the reason for a failure into its second argument.
    dialog->set_folder_opener([&](const QString& path, QString*) {
        opened << path;
        return true;
    });
    Q_EMIT dialog->folder_link()->clicked();
    EXPECT_EQ(opened, QStringList{folder});
    // Taken before the failing click, so that exactly one new box can be asked for.
    const qsizetype shown = boxes.shown.size();

    dialog->set_folder_opener([](const QString&, QString* error) {
        *error = "no file manager";
        return false;
    });
    Q_EMIT dialog->folder_link()->clicked();
    ASSERT_EQ(boxes.shown.size(), shown + 1);
    EXPECT_EQ(boxes.shown.last().kind, BoxKind::Error);
    EXPECT_EQ(boxes.last(), "오류 / 폴더를 열 수 없습니다:\nno file manager");

    // The folder has gone: the real opener says so, and a new listing leaves the window as it was.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    open(OSJ, folder);
    EXPECT_EQ(model()->rowCount(), 0);
    // The opener set above went with its window; this new one uses its default.
    dialog->_open_folder();
    EXPECT_TRUE(boxes.last().startsWith("오류 / 폴더를 열 수 없습니다:\n")) << boxes.last().toStdString();
    EXPECT_TRUE(boxes.last().contains(QDir::toNativeSeparators(folder)));
}

TEST_F(BatchRenameDialogTest, ReloadOfAnUnlistableFolderKeepsTheList) {
    const QString folder = dir.mkdir("target");
    dir.write("target/a.txt", {}, FEB_5);
    open(OSJ, folder);
    // The folder goes away after it was listed, so the reload has nothing it could list. The one
    // row must survive, as an empty table would look like an empty folder.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    dialog->_reload_entries();
    ASSERT_EQ(model()->rowCount(), 1);
    EXPECT_EQ(cell(0, 0), "📄 a.txt");
}

TEST_F(BatchRenameDialogTest, TabVisitsEveryControlInReadingOrderAndLeavesTheList) {
    add("a.txt");
    add("b.txt");
    open();
    EXPECT_EQ(window->focusWidget(), dialog->table()) << "the list has the focus at first";

    // Follows Tab from the first control. The loops below then check that no stop is left out and
    // that each one reads after the one before it.
    const QList<QWidget*> walk = widget_support::tab_walk(dialog->folder_link());
    for (QWidget* stop : widget_support::tab_stops(window)) EXPECT_TRUE(walk.contains(stop)) << stop->metaObject()->className();
    for (QWidget* link : {static_cast<QWidget*>(dialog->folder_link()), static_cast<QWidget*>(dialog->task_edit_link())})
        EXPECT_TRUE(walk.contains(link));
    for (qsizetype i = 1; i < walk.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(widget_support::reads_after(walk[i - 1], walk[i]))
            << walk[i - 1]->metaObject()->className() << " -> " << walk[i]->metaObject()->className();
    }
    const qsizetype list = walk.indexOf(dialog->table());
    // Guards the access at list + 1: the table must have been found and must not be the last stop.
    ASSERT_GT(list, 0);
    ASSERT_LT(list + 1, walk.size());
    EXPECT_EQ(walk[list + 1], dialog->reset_button()) << "Tab leaves the list";

    // Rows are picked with arrows, Space and Ctrl+A.
    dialog->table()->setFocus();
    QTest::keyClick(dialog->table(), Qt::Key_Down);
    EXPECT_EQ(dialog->selected_rows(), QList<int>{0});
    // Ctrl+Down moves the current row without selecting it, and Space adds it. Ctrl+Space then
    // takes the same row out, leaving row 0.
    QTest::keyClick(dialog->table(), Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(dialog->table(), Qt::Key_Space);
    EXPECT_EQ(dialog->selected_rows(), (QList<int>{0, 1}));
    QTest::keyClick(dialog->table(), Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(dialog->selected_rows(), QList<int>{0});
    QTest::keyClick(dialog->table(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(dialog->count_label()->text(), "전체 2개 · 선택 2개");
}

TEST_F(BatchRenameDialogTest, EnterPressesTheFocusedOrTheDefaultButtonAndEscapeCloses) {
    add("a.txt");
    open();
    dialog->table()->setFocus();
    QTest::keyClick(dialog->table(), Qt::Key_A, Qt::ControlModifier);
    // Enter in the table presses apply, the default button, and Yes answers the question.
    QTest::keyClick(dialog->table(), Qt::Key_Return);
    EXPECT_EQ(boxes.at(boxes.shown.size() - 2), "일괄 변경 확인 / 선택한 1개 항목의 이름을 변경하시겠습니까?");
    EXPECT_EQ(disk(), QStringList{"a_260205.txt"});

    // A focused button is the one Enter means; the links take Enter and Space themselves.
    boxes.answers = {QMessageBox::No};
    dialog->reset_button()->setFocus();
    QTest::keyClick(dialog->reset_button(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(boxes.last(), "옵션 초기화 / 모든 옵션을 기본값으로 되돌리시겠습니까?");
    QStringList opened;
    dialog->set_folder_opener([&](const QString& path, QString*) {
        opened << path;
        return true;
    });
    dialog->folder_link()->setFocus();
    QTest::keyClick(dialog->folder_link(), Qt::Key_Return);
    QTest::keyClick(dialog->folder_link(), Qt::Key_Space);
    EXPECT_EQ(opened, (QStringList{dir.path(), dir.path()}));
    QTest::keyClick(dialog->task_edit_link(), Qt::Key_Return);
    QPointer<TaskEditDialog> editor = window->findChild<TaskEditDialog*>();
    ASSERT_TRUE(editor);
    // Compares the centres with the window frames included; four pixels in total are allowed for
    // rounding.
    const QPoint offset = editor->frameGeometry().center() - window->frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 4) << "the editor stands over the window";
    editor->_close();

    dialog->custom_entry()->setFocus();
    // Escape works from inside a text entry too. The window is destroyed later, so the deferred
    // deletes have to be sent before the check.
    QTest::keyClick(dialog->custom_entry(), Qt::Key_Escape);
    process_deferred_deletes();
    EXPECT_FALSE(window) << "Escape closes the window like 닫기";
}

TEST_F(BatchRenameDialogTest, ButtonsAndLinksShowTheFocus) {
    add("a.txt");
    open();
    // The window has to be active, since a style may draw the focus mark only in an active window.
    ASSERT_TRUE(widget_support::activate(window));
    for (QWidget* button : {static_cast<QWidget*>(dialog->apply_button()), static_cast<QWidget*>(dialog->close_button()),
                            static_cast<QWidget*>(dialog->folder_link())}) {
        SCOPED_TRACE(button->metaObject()->className());
        // More than 20 pixels must differ with the focus, so a stray pixel does not pass for a
        // mark.
        EXPECT_GT(widget_support::focus_mark_pixels(button), 20) << "no visible focus mark";
    }
}

TEST_F(BatchRenameDialogTest, DisabledButtonsLookGreyed) {
    add("a.txt");
    open();
    QPushButton* undo = dialog->undo_button();
    ASSERT_FALSE(undo->isEnabled());
    const QColor enabled = undo->palette().color(QPalette::Active, QPalette::ButtonText);
    const QColor disabled = undo->palette().color(QPalette::Disabled, QPalette::ButtonText);
    // Lightness runs from 0 to 255. A gap above 60 asks for a difference that can be seen, without
    // fixing either colour.
    EXPECT_GT(disabled.lightness(), enabled.lightness() + 60)
        << enabled.name().toStdString() << " / " << disabled.name().toStdString();
}

TEST_F(BatchRenameDialogTest, PageColourBehindEveryLabel) {
    // As in the program: the window under the hidden root, which has the shared style.
    const std::unique_ptr<QWidget> root(new QWidget);
    apply_modern_style(root.get());
    add("a.txt");
    QEventLoop running;  // windows open while the program's event loop runs
    // With a delay of 0 this runs once exec() has started, so the window is built inside a running
    // loop as in the program.
    QTimer::singleShot(0, &running, [&] {
        open(OSJ, {}, root.get());
        running.quit();
    });
    running.exec();
    select({0});
    apply();
    const auto check = [&](QWidget* shown) {
        // Lets pending layout and paint work finish, so that the picture shows the final state.
        QCoreApplication::processEvents();
        const QImage shot = shown->grab().toImage();
        const QColor page(PAGE_BG);
        // The body's margin, and the top-right corner of every label outside the header band.
        QList<QPoint> points = {{4, shot.height() / 2}, {shot.width() - 4, shot.height() / 2}, {4, shot.height() - 4}};
        for (QLabel* label : shown->findChildren<QLabel*>()) {
            // findChildren also goes into child windows such as the history window. Their labels
            // are not in this picture and are skipped, as are hidden labels and those on the
            // header band, which has its own colour.
            if (label->window() != shown || !label->isVisible() || label->parentWidget()->objectName() == "HeaderBand")
                continue;
            // One pixel inside the corner, where a label with a background of its own would show
            // it.
            points.append(widget_support::rect_in_window(label).topRight() + QPoint(-1, 1));
        }
        for (const QPoint& at : points)
            EXPECT_EQ(shot.pixelColor(at).name(), page.name()) << at.x() << "," << at.y();
    };
    check(window);
    // A history window restyles the program; the batch window keeps its colours.
    RenameHistoryWindow* history = dialog->_show_history();
    ASSERT_TRUE(history);
    // Repeated with the history window open, because that is when the colours could have changed.
    check(window);
    check(history);
}

TEST_F(BatchRenameDialogTest, HistoryWindowStandsCentredOverTheBatchWindowAndClosesWithIt) {
    add("a.txt");
    open();
    select({0});
    apply();
    QPointer<RenameHistoryWindow> history = dialog->_show_history();
    ASSERT_TRUE(history);
    EXPECT_EQ(history->parentWidget(), window.data());
    ASSERT_TRUE(history->windowHandle());
    EXPECT_EQ(history->windowHandle()->transientParent(), window->windowHandle()) << "kept in front of its owner";
    // Centred over its owner, as far as the screen allows (the test screen is narrower than
    // the history window).
    const QRect shown = history->frameGeometry();
    const QRect area = window->screen()->availableGeometry();
    const QPoint offset = shown.center() - window->frameGeometry().center();
    // Four pixels are allowed, or as much as the window is wider than the screen: 640 on a screen
    // of 600 may stand 40 off centre. The same goes for the height.
    EXPECT_LE(std::abs(offset.x()), std::max(4, shown.width() - area.width())) << offset.x();
    EXPECT_LE(std::abs(offset.y()), std::max(4, shown.height() - area.height())) << offset.y();
    // A window larger than the screen must still show its top-left corner.
    EXPECT_GE(shown.left(), area.left());
    EXPECT_GE(shown.top(), area.top());

    // Enter undoes the chosen rows, Escape closes.
    history->table()->setFocus();
    // The inner index is the day. Its single batch has one record and stands there as that record,
    // without a batch row in between.
    const QModelIndex only = history->model()->index(0, 0, history->model()->index(0, 0));
    history->table()->selectionModel()->select(only, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTest::keyClick(history->table(), Qt::Key_Return);
    EXPECT_EQ(boxes.last(), "되돌리기 결과 / 되돌리기 완료: 1개 · 오류 0개");
    QTest::keyClick(history->table(), Qt::Key_Escape);
    process_deferred_deletes();
    EXPECT_FALSE(history);

    // The one record is undone by now, and the window still opens: the history counts undone
    // records too.
    history = dialog->_show_history();
    ASSERT_TRUE(history);
    window->close();
    // Closing just schedules the deletion, so the history window is gone only after this call.
    process_deferred_deletes();
    EXPECT_FALSE(history) << "closed with the batch window";
}

TEST_F(BatchRenameDialogTest, CloseButtonDestroysTheWindow) {
    add("a.txt");
    open();
    dialog->close_button()->click();
    process_deferred_deletes();
    // The dialog is destroyed along with its window, so both pointers are null.
    EXPECT_FALSE(window);
    EXPECT_FALSE(dialog);
}
