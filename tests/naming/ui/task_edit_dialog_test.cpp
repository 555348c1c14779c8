/*
 * Drives the task name dialog through its fields, keys and slots, and compares its list with the
 * task file on disk. The fixture gives each test a temporary home and catches message boxes, so a
 * question is answered at once instead of waiting for a user. Tests that write the file themselves
 * call _load_list afterwards, because the dialog does not notice such a change.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QKeyEvent>
#include <QApplication>
#include <QtTest/QTest>
#include <ostream>

#include "i18n/ui/text_hooks.h"
#include "naming/name_rules.h"
#include "naming/ui/task_edit_dialog.h"
#include "settings/config.h"
#include "support/test_support.h"

using namespace kelvora;

// googletest finds this by argument-dependent lookup. QStringList is a global type, so the
// overload must stay outside the namespaces.
void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(", ").toStdString() << ']'; }

namespace {

// Records every message box and answers questions with `answer`.
struct Boxes {
    QList<BoxRequest> shown;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    Boxes() {
        // The handler keeps a pointer to this object, so a Boxes must not be copied or moved while
        // it is installed.
        set_message_box_handler([this](const BoxRequest& r) {
            shown << r;
            return answer;
        });
    }
    // Takes the handler out again before the object it points to is gone.
    ~Boxes() { set_message_box_handler({}); }
    QString last() const { return shown.isEmpty() ? QString() : shown.last().title + " / " + shown.last().text; }
};

// Reads the file afresh instead of asking the dialog, so it proves what was stored. Content that
// is not a JSON object with a "tasks" array gives an empty list, since Qt turns each failed step
// into an empty value.
QStringList file_tasks() {
    const QJsonObject object = QJsonDocument::fromJson(testing_support::readFile(TASK_CONFIG_FILE())).object();
    QStringList out;
    for (const QJsonValue& v : object.value("tasks").toArray()) out << v.toString();
    return out;
}

// The dialog is created in SetUp, after the temporary home and the box handler exist, and deleted
// in TearDown while both are still there.
class TaskEditDialogTest : public ::testing::Test {
protected:
    testing_support::ScopedHome home;
    Boxes boxes;
    int closed = 0;
    // Turns null when the dialog deletes itself on closing, so the delete in TearDown then does
    // nothing.
    QPointer<TaskEditDialog> dialog;

    void SetUp() override { dialog = new TaskEditDialog(nullptr, [this] { ++closed; }); }
    void TearDown() override { delete dialog.data(); }

    // setText puts the text in as it is and bypasses the check on typed characters.
    void type(const QString& text) { dialog->entry()->setText(text); }
    // A row chosen by the user: its name goes into the entry field.
    void pick(int row) { dialog->list()->item(row)->setSelected(true); }
};

}  // namespace

TEST_F(TaskEditDialogTest, AddRefusesBlanksAndExactDuplicates) {
    EXPECT_EQ(dialog->windowTitle(), "업무/과제명 등록 및 편집");
    EXPECT_TRUE(dialog->isModal());

    type("   ");
    dialog->_add();
    EXPECT_EQ(boxes.last(), "입력 필요 / 추가할 이름을 입력해주세요.");
    EXPECT_FALSE(QFileInfo::exists(TASK_CONFIG_FILE()));

    type("  과제 A ");
    dialog->_add();
    EXPECT_EQ(file_tasks(), QStringList{"과제 A"});
    EXPECT_TRUE(dialog->entry()->text().isEmpty());
    ASSERT_EQ(dialog->list()->selectedItems().size(), 1);
    EXPECT_EQ(dialog->list()->selectedItems().first()->text(), "과제 A");

    type("과제 A");
    // Emptied so that the next message must come from this attempt.
    boxes.shown.clear();
    dialog->_add();
    EXPECT_EQ(boxes.last(), "중복 / 이미 등록된 이름입니다.");
    // A refused name stays in the field for correction, while an accepted one is cleared.
    EXPECT_EQ(dialog->entry()->text(), "과제 A");

    // Letter case and inner spaces make a different name.
    for (const char* name : {"과제 a", "과제  A"}) {
        type(name);
        dialog->_add();
    }
    // Enter in the field adds as well.
    type("프로젝트");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(dialog->entry(), &enter);
    const QStringList expected{"과제 A", "과제 a", "과제  A", "프로젝트"};
    EXPECT_EQ(file_tasks(), expected);
    EXPECT_EQ(dialog->tasks(), expected);
}

TEST_F(TaskEditDialogTest, ReplaceKeepsThePlace) {
    save_task_config({"가", "나", "다"});
    dialog->_load_list();

    type("라");
    dialog->_edit();
    EXPECT_EQ(boxes.last(), "선택 필요 / 수정할 항목을 먼저 선택해주세요.");

    pick(1);
    EXPECT_EQ(dialog->entry()->text(), "나");
    type(" ");
    dialog->_edit();
    EXPECT_EQ(boxes.last(), "입력 필요 / 새 이름을 입력해주세요.");

    // The name of another row; the selected row is 나.
    type("다");
    boxes.shown.clear();
    dialog->_edit();
    EXPECT_EQ(boxes.last(), "중복 / 이미 등록된 이름입니다.");
    EXPECT_EQ(file_tasks(), (QStringList{"가", "나", "다"}));

    type(" 라 ");
    dialog->_edit();
    EXPECT_EQ(file_tasks(), (QStringList{"가", "라", "다"}));
    ASSERT_EQ(dialog->list()->selectedItems().size(), 1);
    EXPECT_EQ(dialog->list()->row(dialog->list()->selectedItems().first()), 1);

    // Its own name is accepted and written again.
    QFile::remove(TASK_CONFIG_FILE());
    // The file was just removed and the field still holds 라, so its return proves that an
    // unchanged name is written too.
    dialog->_edit();
    EXPECT_EQ(file_tasks(), (QStringList{"가", "라", "다"}));
    // The duplicate warning is the one box since the list was cleared; neither successful change
    // showed any.
    EXPECT_EQ(boxes.shown.size(), 1);
}

TEST_F(TaskEditDialogTest, DeleteAsksFirst) {
    save_task_config({"가", "나"});
    dialog->_load_list();

    dialog->_delete();
    EXPECT_EQ(boxes.last(), "선택 필요 / 삭제할 항목을 먼저 선택해주세요.");

    pick(0);
    boxes.answer = QMessageBox::No;
    dialog->_delete();
    EXPECT_EQ(boxes.last(), "삭제 확인 / '가'을(를) 삭제하시겠습니까?");
    EXPECT_EQ(file_tasks(), (QStringList{"가", "나"}));

    boxes.answer = QMessageBox::Yes;
    // Answering No kept the selection, so the same row can be deleted without picking it again.
    dialog->_delete();
    EXPECT_EQ(file_tasks(), QStringList{"나"});
    EXPECT_TRUE(dialog->entry()->text().isEmpty());
    EXPECT_TRUE(dialog->list()->selectedItems().isEmpty());

    pick(0);
    dialog->_delete();
    EXPECT_EQ(file_tasks(), QStringList{});
    EXPECT_EQ(dialog->list()->count(), 0);
}

TEST_F(TaskEditDialogTest, FailedWriteIsReportedAndTheListFollowsTheFile) {
    type("가");
    dialog->_add();
    ASSERT_EQ(file_tasks(), QStringList{"가"});

    // A folder where the file should be: nothing can be read or written there.
    QFile::remove(TASK_CONFIG_FILE());
    ASSERT_TRUE(QDir().mkpath(TASK_CONFIG_FILE()));
    type("나");
    dialog->_add();
    ASSERT_FALSE(boxes.shown.isEmpty());
    EXPECT_EQ(boxes.shown.last().kind, BoxKind::Error);
    EXPECT_EQ(boxes.shown.last().title, "오류");
    // The list is read again after the failure. The old file is gone, so 가 disappears too and the
    // dialog shows what is stored, not what was attempted.
    EXPECT_EQ(dialog->tasks(), QStringList{});
    EXPECT_EQ(dialog->entry()->text(), "나");  // kept for another try
}

TEST_F(TaskEditDialogTest, CloseRunsTheCallbackOnce) {
    dialog->close_button()->click();
    // The button also closes the window, and closing by itself runs the callback, so the count
    // guards against a second run.
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(TaskEditDialogTest, CloseBoxRunsTheCallback) {
    dialog->close();  // what the window manager's close box does
    EXPECT_EQ(closed, 1);
    // Closing posts the deletion as an event. No event loop runs here, so it is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}

TEST_F(TaskEditDialogTest, EnterAddsOnceAndEscapeCloses) {
    type("과제A");
    QTest::keyClick(dialog->entry(), Qt::Key_Return);
    EXPECT_EQ(dialog->tasks(), QStringList{"과제A"});
    // Return must not also press a button of the dialog: the field is empty after the first add,
    // so a second one would show the "입력 필요" box.
    EXPECT_TRUE(boxes.shown.isEmpty());
    // Sent to the list, not the dialog, so Escape must work wherever the focus is.
    QTest::keyClick(dialog->list(), Qt::Key_Escape);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(dialog->isVisible());
}

// Task names go into file names: the characters Windows forbids there are refused while
// typing and when a name reaches "추가" or "수정" by another way.
TEST_F(TaskEditDialogTest, RefusesCharactersThatFileNamesCannotHold) {
    // Hangul has no key code, so each character travels as the text of an unknown key. The slash
    // is dropped and the rest goes in.
    for (const QChar c : QStringLiteral("보고/회의"))
        QTest::sendKeyEvent(QTest::KeyAction::Click, dialog->entry(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    EXPECT_EQ(dialog->entry()->text(), "보고회의");

    // Set by the program, the slash gets into the field, so _add has to check the name itself.
    type("보고/회의");
    dialog->_add();
    EXPECT_EQ(boxes.last(), "입력 확인 / " + FORBIDDEN_CHARS_MESSAGE);
    EXPECT_FALSE(QFileInfo::exists(TASK_CONFIG_FILE()));
    // A name put there by the program can be edited around its "/" and have it taken out.
    QTest::keyClick(dialog->entry(), Qt::Key_End);
    // The x goes in and the colon is refused, although the text already holds a forbidden slash.
    QTest::keyClicks(dialog->entry(), "x:");
    EXPECT_EQ(dialog->entry()->text(), "보고/회의x");
    // Home and two steps right put the cursor before the slash, which Delete then removes.
    QTest::keyClick(dialog->entry(), Qt::Key_Home);
    QTest::keyClick(dialog->entry(), Qt::Key_Right);
    QTest::keyClick(dialog->entry(), Qt::Key_Right);
    QTest::keyClick(dialog->entry(), Qt::Key_Delete);
    EXPECT_EQ(dialog->entry()->text(), "보고회의x");

    save_task_config({"가"});
    dialog->_load_list();
    pick(0);
    // _edit makes the same check as _add, and the stored name stays as it was.
    type("가:나");
    dialog->_edit();
    EXPECT_EQ(boxes.last(), "입력 확인 / " + FORBIDDEN_CHARS_MESSAGE);
    EXPECT_EQ(file_tasks(), QStringList{"가"});
}
