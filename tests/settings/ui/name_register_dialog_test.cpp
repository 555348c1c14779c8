/*
 * Drives the name registration form inside a host window by filling its fields and clicking its
 * buttons, then checks the message boxes, the saved record and whether the window is gone. Message
 * boxes go to a handler that records them and answers OK, so nothing waits for a user. The window
 * is deleted through a deferred event, which the tests deliver by hand before looking at it, while
 * the form object outlives the window and still holds the result. The last tests host the form in
 * a QDialog running exec(), where timers do the clicking.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "i18n/ui/text_hooks.h"
#include "naming/name_rules.h"
#include "settings/config.h"
#include "settings/ui/name_register_dialog.h"
#include "support/test_support.h"

using namespace kelvora;
using testing_support::ScopedHome;

namespace {

// Owns what a test needs: a temporary home, the recorded boxes, the host window and the form. The
// form's result can be read after its window has been deleted.
class NameRegisterDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler captures this fixture, so it must not stay installed after the test;
        // TearDown() takes it out.
        set_message_box_handler([this](const BoxRequest& box) {
            boxes.push_back(box);
            return QMessageBox::Ok;
        });
    }
    void TearDown() override {
        set_message_box_handler({});
        // Covers tests that leave the window open. If it has already been deleted, the pointer is
        // null and this does nothing.
        delete window.data();
    }

    // Creates the window without showing it; the form's constructor does that.
    NameRegisterDialog& open() {
        window = new QWidget(nullptr, Qt::Window);
        dialog.emplace(window);
        return *dialog;
    }

    void press_register(const QString& name, const QString& initials) {
        dialog->name_field()->setText(name);
        dialog->initials_field()->setText(initials);
        dialog->register_button()->click();
        // No event loop runs here, so a deferred deletion would stay pending and the window would
        // still seem to exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Declared first and so destroyed last, after the form and the other members.
    ScopedHome home;
    std::vector<BoxRequest> boxes;
    // Turns null by itself when the widget is deleted, which is how the tests see that the window
    // has closed.
    QPointer<QWidget> window;
    // Built on demand, so a test can prepare the settings folder before the form exists.
    std::optional<NameRegisterDialog> dialog;
};

QStringList label_texts(QWidget* window) {
    QStringList texts;
    // The search covers nested children too, so labels inside the example group are found.
    for (QLabel* label : window->findChildren<QLabel*>()) texts << label->text();
    return texts;
}

}  // namespace

TEST_F(NameRegisterDialogTest, WindowShowsTheRegistrationForm) {
    NameRegisterDialog& d = open();
    EXPECT_EQ(window->windowTitle(), "이름 등록");
    // 430 x 290 unless the platform font needs more height; never resizable.
    EXPECT_EQ(window->width(), 430);
    EXPECT_GE(window->height(), 290);
    // Equal minimum and maximum sizes are what makes the window fixed.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(window->size(), window->minimumSize());
    EXPECT_TRUE(window->isVisible());
    // Asks the window for its own focus child, which does not depend on the platform having
    // activated the window.
    EXPECT_EQ(window->focusWidget(), d.name_field());
    const QStringList labels = label_texts(window);
    for (const char* text : {"이름 등록 (최초 1회)", "한글 이름 입력 시 이니셜 자동 생성  |  직접 입력도 가능", "한글 이름:",
                             "영문 이니셜:", "(비우면 한글 이름에서 자동 생성)", "한글 이름:  오세진", "영문 이니셜:  OSJ"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
    const auto groups = window->findChildren<QGroupBox*>();
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0]->title(), "  예시  ");
    EXPECT_EQ(d.register_button()->text(), "등록");
    EXPECT_EQ(d.register_button()->objectName(), "Action");
    EXPECT_EQ(d.cancel_button()->text(), "취소");
}

TEST_F(NameRegisterDialogTest, InputErrorsWarnAndKeepTheDialogOpen) {
    // Blanks are trimmed before the length is judged, and length means characters: "  김  " has
    // five UTF-16 units but counts as one.
    const struct {
        const char* name;
        const char* title;
        const char* text;
    } rows[] = {
        {"", "입력 필요", "한글 이름을 입력해주세요."},
        {" \t ", "입력 필요", "한글 이름을 입력해주세요."},
        {"김", "입력 확인", "이름을 2글자 이상 입력해주세요."},
        {"  김  ", "입력 확인", "이름을 2글자 이상 입력해주세요."},
        {"😀", "입력 확인", "이름을 2글자 이상 입력해주세요."},  // two UTF-16 units, one character
    };
    open();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        boxes.clear();
        // Valid initials are given each time, to show that they do not make up for a bad name.
        press_register(QString::fromUtf8(row.name), "o.s.j");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, BoxKind::Warning);
        EXPECT_EQ(boxes[0].title, QString::fromUtf8(row.title));
        EXPECT_EQ(boxes[0].text, QString::fromUtf8(row.text));
        ASSERT_TRUE(window);
        // The field keeps the text as typed, blanks included, so the user can correct it.
        EXPECT_EQ(dialog->name_field()->text(), QString::fromUtf8(row.name));
        EXPECT_EQ(dialog->initials_field()->text(), "o.s.j");
        EXPECT_FALSE(dialog->result);
    }
    EXPECT_FALSE(QFileInfo::exists(RENAME_CONFIG_FILE()));
}

// The name goes into file names ("홍/길동" would make every rename fail).
TEST_F(NameRegisterDialogTest, RefusesCharactersThatFileNamesCannotHold) {
    open();
    for (const QChar c : QStringLiteral("홍/길동"))
        QTest::sendKeyEvent(QTest::KeyAction::Click, dialog->name_field(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    EXPECT_EQ(dialog->name_field()->text(), "홍길동");

    // setText() gets past what holds the slash back from typed keys, so registration has to check
    // the name again.
    press_register("홍/길동", "");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "입력 확인");
    EXPECT_EQ(boxes[0].text, FORBIDDEN_CHARS_MESSAGE);
    EXPECT_TRUE(window);
    EXPECT_FALSE(QFileInfo::exists(RENAME_CONFIG_FILE()));
}

TEST_F(NameRegisterDialogTest, RegistrationSavesTheRecordAndCloses) {
    open();
    press_register("  오세진 ", "");
    const NameConfig expected{"오세진", "OSJ", "osj", "OSJ"};
    ASSERT_TRUE(dialog->result);
    EXPECT_EQ(*dialog->result, expected);
    // Reads the file back, since the result alone would not prove that anything was saved.
    EXPECT_EQ(load_rename_config(), expected);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, BoxKind::Information);
    EXPECT_EQ(boxes[0].title, "등록 완료");
    EXPECT_EQ(boxes[0].text, "이름: 오세진\n이니셜(대문자): OSJ\n이니셜(소문자): osj\n\n"
                             "다음 실행부터 3가지 옵션으로 선택할 수 있습니다.");
    EXPECT_FALSE(window);
}

TEST_F(NameRegisterDialogTest, TypedInitialsTakePrecedence) {
    open();
    // Derived initials would begin with L, for the surname 이, so OSJ can come only from the typed
    // text, with its dots and blanks dropped.
    press_register("이나", " O.S.J. ");
    ASSERT_TRUE(dialog->result);
    EXPECT_EQ(*dialog->result, (NameConfig{"이나", "OSJ", "osj", "OSJ"}));
    EXPECT_FALSE(window);
}

TEST_F(NameRegisterDialogTest, CancelSavesNothing) {
    open();
    dialog->name_field()->setText("오세진");
    dialog->cancel_button()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    EXPECT_FALSE(dialog->result);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(QFileInfo::exists(RENAME_CONFIG_FILE()));
}

TEST_F(NameRegisterDialogTest, CloseBoxSavesNothing) {
    open();
    dialog->name_field()->setText("오세진");
    // Takes the path of the title bar's close box, which involves no button of the form.
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    EXPECT_FALSE(dialog->result);
    EXPECT_FALSE(QFileInfo::exists(RENAME_CONFIG_FILE()));
}

TEST_F(NameRegisterDialogTest, UnwritableSettingsKeepTheDialogOpenAndSayWhy) {
    // With a plain file in its place the settings folder cannot be created, so the save fails.
    home.dir().write(".auto_organize", "a file where the folder belongs");
    open();
    press_register("오세진", "osj");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, BoxKind::Error);
    EXPECT_EQ(boxes[0].title, "오류");
    EXPECT_TRUE(boxes[0].text.startsWith("이름 저장 실패:\n")) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(".auto_organize")) << boxes[0].text.toStdString();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(dialog->name_field()->text(), "오세진");
    EXPECT_EQ(dialog->initials_field()->text(), "osj");
    EXPECT_FALSE(dialog->result);

    // Once the obstacle is gone the same dialog registers.
    QFile::remove(home.path(".auto_organize"));
    boxes.clear();
    // Clicked directly, because press_register() would fill the fields again and hide a loss of
    // the typed text.
    dialog->register_button()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(dialog->result);
    EXPECT_EQ(dialog->result->initials_upper, "OSJ");
    EXPECT_FALSE(window);
}

TEST_F(NameRegisterDialogTest, ModalDialogWindowReturnsFromExec) {
    // On the heap, because the form deletes its window; a box on the stack would be destroyed
    // twice.
    auto* box = new QDialog;
    box->setWindowModality(Qt::ApplicationModal);
    window = box;
    NameRegisterDialog d(box);
    // exec() blocks, so the input is queued beforehand and runs once its loop has started.
    QTimer::singleShot(0, [&d] {
        d.name_field()->setText("김철수");
        d.register_button()->click();
    });
    // That this call returns is part of the test: a registration that left the loop running would
    // hang here.
    box->exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    ASSERT_TRUE(d.result);
    EXPECT_EQ(d.result->initials_upper, "KCHS");
}

TEST_F(NameRegisterDialogTest, EscapeOnADialogWindowCancels) {
    auto* box = new QDialog;
    window = box;
    NameRegisterDialog d(box);
    QTimer::singleShot(0, [box] {
        // May live on the stack because sendEvent() delivers at once; a posted event would have to
        // be allocated.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &escape);
    });
    box->exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    EXPECT_FALSE(d.result);
}

// Changing the flags of a visible window hides it, and hiding a QDialog ends its exec(). Dropping
// the on-top flag must therefore not close the form under the user.
TEST_F(NameRegisterDialogTest, OnTopHoldEndsWithoutEndingAModalExec) {
    auto* box = new QDialog;
    box->setWindowModality(Qt::ApplicationModal);
    window = box;
    NameRegisterDialog d(box);
    EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    bool releasedWhileOpen = false;
    // Has to fire after the on-top hold has ended; a hold longer than 700 ms would fail the test.
    QTimer::singleShot(700, [&] {
        // Noted while the box still exists, as it is deleted by the time of the checks. If exec()
        // ended early, this would not run and the flag would stay false.
        releasedWhileOpen = box->isVisible() && !box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        d.name_field()->setText("김철수");
        d.register_button()->click();
    });
    box->exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(releasedWhileOpen);
    EXPECT_TRUE(d.result);
}
