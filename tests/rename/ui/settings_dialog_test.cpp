/*
 * Drives the settings dialog as a user would, by clicks, keys and its child windows, and checks
 * what it leaves behind. The outcome is read from the dialog object after its window is gone: an
 * empty result for cancelling, START for going on, __REOPEN__ after a name was registered or
 * changed. The fixture stands in for the folder chooser and the message boxes and records what
 * they were asked. Windows are deleted through posted events, so a test calls settle() before it
 * looks whether one has closed. Names and folders are also checked in the stored configuration.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWindow>
#include <memory>
#include <ostream>

#include "i18n/ui/text_hooks.h"
#include "look/look.h"
#include "look/ui/style.h"
#include "look/ui/window_util.h"
#include "platform/desktop.h"
#include "rename/ui/settings_dialog.h"
#include "settings/config.h"
#include "support/test_support.h"
#include "support/widget_support.h"

using namespace kelvora;


namespace {

struct ChooserCall {
    QString title, start;
};

// The window and the dialog have separate lives here: the window deletes itself on closing, while
// the dialog object stays with the fixture so that its result can still be read.
class SettingsDialogTest : public ::testing::Test {
protected:
    testing_support::ScopedHome home;
    QList<BoxRequest> boxes;
    QList<ChooserCall> chooser_calls;
    QString chooser_answer;
    QPointer<QWidget> window;
    std::unique_ptr<SettingsDialog> dialog;

    void SetUp() override {
        set_message_box_handler([this](const BoxRequest& r) {
            boxes << r;
            return QMessageBox::Ok;
        });
    }
    void TearDown() override {
        // The window goes first, while the dialog behind it still exists. If the test already
        // closed it, the pointer is null and the delete does nothing.
        delete window.data();
        set_message_box_handler({});
    }

    // Does not delete an earlier window, so a test that opens twice must have closed the first one
    // before. The default OcrStatus reads as not installed.
    void open(const QString& folder, const std::optional<NameConfig>& name,
              const OcrStatus& ocr = {}) {
        window = new QWidget(nullptr, Qt::Window);
        dialog = std::make_unique<SettingsDialog>(
            window, folder, name,
            [this](QWidget*, const QString& title, const QString& start) {
                chooser_calls << ChooserCall{title, start};
                return chooser_answer;
            },
            ocr);
    }
    static NameConfig registered() { return {"오세진", "OSJ", "osj", "OSJ"}; }

    // Runs the deferred deletions of closed windows.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Searches nested children too and wants the exact text. Returns null when no button carries
    // it.
    static QPushButton* button(QWidget* parent, const QString& text) {
        for (QPushButton* b : parent->findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }
};

// Reads the JSON file itself, so the test sees the bytes on disk and not a value held in memory. A
// missing key gives an empty string.
QString stored_last_folder() {
    const QByteArray bytes = testing_support::readFile(OPTIONS_CONFIG_FILE());
    return QJsonDocument::fromJson(bytes).object().value("last_folder").toString();
}

}  // namespace

TEST_F(SettingsDialogTest, WithoutANameOnlyRegisteringOrCancellingGoesOn) {
    open(home.path(), std::nullopt);
    EXPECT_EQ(window->windowTitle(), "[Kelvora] 파일명 자동 변경");
    EXPECT_EQ(window->size(), QSize(520, 430));
    EXPECT_FALSE(dialog->start_button()->isEnabled());
    EXPECT_EQ(dialog->user_label()->text(), "미등록 — 오른쪽 [이름 등록]을 눌러주세요");
    EXPECT_EQ(dialog->user_link()->text(), "이름 등록");
    EXPECT_EQ(dialog->ocr_label()->text(), "OCR 미설치 — 이미지 내용 추천 제한");

    dialog->start_button()->click();  // greyed: nothing happens
    // Carries out any pending deletion, so a wrongly accepted click would show as a closed window.
    settle();
    ASSERT_FALSE(window.isNull());

    dialog->cancel_button()->click();
    settle();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(dialog->result.isEmpty());
    // Cancelling leaves the folder as it was given.
    EXPECT_EQ(dialog->source_dir, home.path());
}

TEST_F(SettingsDialogTest, StartReportsTheFolder) {
    open(home.path(), registered(), {false, {}, true});
    EXPECT_EQ(dialog->user_label()->text(), "오세진");
    EXPECT_EQ(dialog->user_link()->text(), "변경");
    EXPECT_EQ(dialog->ocr_label()->text(), "Tesseract (기본)");
    // The label shows the last part of the path, while source_dir keeps the whole.
    EXPECT_EQ(dialog->folder_label()->text(), QDir(home.path()).dirName());
    ASSERT_TRUE(dialog->start_button()->isEnabled());

    dialog->start_button()->click();
    settle();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(dialog->result, "START");
    EXPECT_EQ(dialog->source_dir, home.path());
}

TEST_F(SettingsDialogTest, TheCloseBoxLeavesNoResult) {
    open(home.path(), registered());
    // The same way out as cancelling: no button is pressed, and the result must stay empty.
    window->close();
    settle();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(dialog->result.isEmpty());
}

TEST_F(SettingsDialogTest, ChangingTheFolderStoresIt) {
    const QString target = home.dir().mkdir("문서/보고서");
    // The starting folder does not exist, so the chooser has to fall back to the home folder.
    open(home.path("없는 폴더"), registered());

    // Cancelled: nothing changes, nothing is written.
    dialog->_change_target();
    ASSERT_EQ(chooser_calls.size(), 1);
    EXPECT_EQ(chooser_calls[0].title, "이름을 변경할 파일들이 있는 폴더를 선택하세요");
    EXPECT_EQ(chooser_calls[0].start, kelvora::home_folder());
    EXPECT_EQ(dialog->source_dir, home.path("없는 폴더"));
    // The options file appears with the first real change and not merely by opening the dialog or
    // the chooser.
    EXPECT_FALSE(QFileInfo::exists(OPTIONS_CONFIG_FILE()));

    // The dot and the trailing slash must be cleaned away: the dialog is expected to hold the
    // plain path of 문서/보고서.
    chooser_answer = home.path("문서/./보고서/");
    dialog->_change_target();
    EXPECT_EQ(dialog->source_dir, target);
    EXPECT_EQ(dialog->folder_label()->text(), "보고서");
    // The file stores native separators, while source_dir keeps Qt's forward slashes. On Windows
    // the two spellings differ.
    EXPECT_EQ(stored_last_folder(), QDir::toNativeSeparators(target));

    // The next chooser starts in the folder now chosen.
    chooser_answer.clear();
    dialog->_change_target();
    EXPECT_EQ(chooser_calls.last().start, target);
}

TEST_F(SettingsDialogTest, ADriveRootShowsTheWholePath) {
    // A root has no last part to show, so the label would be empty if it used the folder name
    // alone.
    open(QDir::rootPath(), registered());
    EXPECT_EQ(dialog->folder_label()->text(), QDir::toNativeSeparators(QDir::rootPath()));
}

TEST_F(SettingsDialogTest, FirstRegistrationReopens) {
    open(home.path(), std::nullopt);

    // Cancelled registration: the dialog stays as it was.
    dialog->_register_name_first();
    QPointer<QWidget> child = dialog->register_window();
    ASSERT_FALSE(child.isNull());
    EXPECT_TRUE(child->isModal());
    // Closing the child by its cancel button must leave the parent open and still without a name,
    // so start stays greyed.
    button(child, "취소")->click();
    settle();
    EXPECT_TRUE(child.isNull());
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(dialog->result.isEmpty());
    EXPECT_FALSE(dialog->start_button()->isEnabled());

    dialog->_register_name_first();
    child = dialog->register_window();
    ASSERT_FALSE(child.isNull());
    const QList<QLineEdit*> fields = child->findChildren<QLineEdit*>();
    ASSERT_GE(fields.size(), 1);
    // The first field is the Korean name. The others are left as they are, so a name alone is
    // enough to register.
    fields[0]->setText("오세진");
    button(child, "등록")->click();
    settle();
    // A second pass catches a deletion that was posted too late for the first, so that both the
    // child and the dialog's window are gone.
    settle();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(dialog->result, "__REOPEN__");
    ASSERT_TRUE(dialog->name_config.has_value());
    EXPECT_EQ(dialog->name_config->korean_name, "오세진");
    // The dialog's own copy must equal what is read back from disk, so whoever reads name_config
    // gets the stored values.
    EXPECT_EQ(load_rename_config(), dialog->name_config);
}

TEST_F(SettingsDialogTest, NameChangeValidatesSavesAndReopens) {
    // The initials are saved with punctuation, and the field below shows OSJ: the dot and the
    // hyphen are dropped.
    ASSERT_TRUE(save_rename_config("오세진", QString("O.S-J")).has_value());
    open(home.path(), load_rename_config());

    dialog->_reregister_name();
    QPointer<QWidget> child = dialog->rename_window();
    ASSERT_FALSE(child.isNull());
    EXPECT_EQ(child->windowTitle(), "이름 변경");
    EXPECT_EQ(dialog->new_name_field()->text(), "오세진");
    // The old name is selected, so typing replaces it at once.
    EXPECT_EQ(dialog->new_name_field()->selectedText(), "오세진");
    EXPECT_EQ(dialog->new_initials_field()->text(), "OSJ");

    // Two spaces and one syllable make three characters, but one is left after trimming, which is
    // below the minimum of two.
    dialog->new_name_field()->setText(" 김 ");
    dialog->save_button()->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, "입력 확인");
    EXPECT_EQ(boxes[0].text, "한글 이름을 2글자 이상 입력해주세요.");
    settle();
    // A refused name keeps the window open, so the input can be corrected.
    ASSERT_FALSE(child.isNull());
    EXPECT_TRUE(dialog->result.isEmpty());

    dialog->new_name_field()->setText(" 김철수 ");
    // Blank initials do not erase the preference: OSJ from the first save must survive next to the
    // new name.
    dialog->new_initials_field()->setText("  ");
    dialog->save_button()->click();
    const std::optional<NameConfig> stored = load_rename_config();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->korean_name, "김철수");
    EXPECT_EQ(stored->initials_pref, "OSJ");  // kept from the first registration
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1].title, "변경 완료");
    // Built from the stored record, so the message must agree with what was saved, whichever
    // initials result.
    EXPECT_EQ(boxes[1].text, "이름: 김철수\n이니셜: " + stored->initials_upper + " / " + stored->initials_lower);
    settle();
    EXPECT_TRUE(child.isNull());
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(dialog->result, "__REOPEN__");
    EXPECT_EQ(dialog->name_config, stored);
}

TEST_F(SettingsDialogTest, NameChangeClosedOrFailedChangesNothing) {
    open(home.path(), registered());
    dialog->_reregister_name();
    QPointer<QWidget> child = dialog->rename_window();
    ASSERT_FALSE(child.isNull());
    // Closing the child window is a cancel and must not take the parent with it.
    child->close();
    settle();
    EXPECT_TRUE(child.isNull());
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(dialog->result.isEmpty());

    // A folder where the record should be: the save fails and the window stays.
    ASSERT_TRUE(QDir().mkpath(RENAME_CONFIG_FILE()));
    dialog->_reregister_name();
    child = dialog->rename_window();
    ASSERT_FALSE(child.isNull());
    dialog->new_name_field()->setText("김철수");
    dialog->save_button()->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, BoxKind::Error);
    settle();
    EXPECT_FALSE(child.isNull());
    EXPECT_FALSE(window.isNull());
    EXPECT_TRUE(dialog->result.isEmpty());
    // The name in memory must not run ahead of the disk: after a failed save it is still the one
    // the dialog was opened with.
    EXPECT_EQ(dialog->name_config, registered());
}

TEST_F(SettingsDialogTest, KeyboardAlone) {
    // One key press on a fresh dialog and the result it must leave. The label names the failing
    // case in the trace.
    struct Case {
        const char* label;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* result;
    };
    const Case cases[] = {
        {"Return starts", Qt::Key_Return, Qt::NoModifier, "START"},
        {"Enter starts", Qt::Key_Enter, Qt::KeypadModifier, "START"},
        {"Escape cancels", Qt::Key_Escape, Qt::NoModifier, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        open(home.path(), registered());
        // No button holds the focus at opening, so the window itself handles the key in these
        // cases.
        EXPECT_EQ(window->focusWidget(), window.data());
        QTest::keyClick(window, c.key, c.modifiers);
        settle();
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(dialog->result, c.result);
    }

    // Without a name Return does nothing; the focused cancel button is what Enter presses.
    open(home.path(), std::nullopt);
    // The start button is disabled without a name, so the window's Return has nothing to start.
    QTest::keyClick(window, Qt::Key_Return);
    settle();
    ASSERT_FALSE(window.isNull());
    // With the focus on cancel, the same key now presses that button, and the window closes with
    // an empty result.
    dialog->cancel_button()->setFocus();
    QTest::keyClick(dialog->cancel_button(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(dialog->result.isEmpty());
}

TEST_F(SettingsDialogTest, TabReachesTheLinksAndTheButtons) {
    open(home.path(), registered());
    const QList<QWidget*> walk = widget_support::tab_walk(dialog->user_link());
    // The stops in the window and the steps of the walk must agree in number, so no stop is left
    // out of the Tab order.
    EXPECT_EQ(widget_support::tab_stops(window).size(), walk.size());
    ASSERT_EQ(walk.size(), 4);
    EXPECT_EQ(walk[1], dialog->start_button());
    EXPECT_EQ(walk[2], dialog->cancel_button());
    // Read as a property because the walk returns plain widgets, whatever class the link has.
    EXPECT_EQ(walk[3]->property("text").toString(), "📁 폴더 변경");

    chooser_answer = home.dir().mkdir("보고서");
    // The links are tried with both keys, Return on the folder link and Space on the name link.
    QTest::keyClick(walk[3], Qt::Key_Return);
    EXPECT_EQ(dialog->folder_label()->text(), "보고서");
    QTest::keyClick(dialog->user_link(), Qt::Key_Space);
    EXPECT_TRUE(dialog->rename_window());
}

TEST_F(SettingsDialogTest, NameChangeWindowStandsOverTheDialogAndTakesTheKeys) {
    open(home.path(), registered());
    dialog->_reregister_name();
    QPointer<QWidget> child = dialog->rename_window();
    ASSERT_TRUE(child);
    EXPECT_EQ(child->parentWidget(), window.data());
    // The native handle exists only once the window has been created on screen, and the next check
    // needs it.
    ASSERT_TRUE(child->windowHandle());
    // The transient parent is what tells the window system to keep the child above the dialog.
    EXPECT_EQ(child->windowHandle()->transientParent(), window->windowHandle());
    const QPoint offset = child->frameGeometry().center() - window->frameGeometry().center();
    // Horizontal and vertical distance added together: 2 and 2 pass, 3 and 2 do not. The small
    // margin allows for rounding and window frames.
    EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();

    // The key goes to the field inside the child, so Esc must stop there. If it reached the dialog
    // as well, the window below would be gone.
    QTest::keyClick(dialog->new_name_field(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(child.isNull());
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(dialog->result.isEmpty());

    dialog->_reregister_name();
    dialog->new_name_field()->setText("김철수");
    // Return in the field saves just as the save button does.
    QTest::keyClick(dialog->new_name_field(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(dialog->result, "__REOPEN__");
    EXPECT_EQ(load_rename_config()->korean_name, "김철수");
}

TEST_F(SettingsDialogTest, TheBlueStartButtonShowsTheFocus) {
    apply_modern_style(nullptr);  // as at start-up, on the hidden root
    open(home.path(), registered());
    // A widget shows its focus only in an active window, so without this step there would be no
    // mark to count.
    ASSERT_TRUE(widget_support::activate(window));
    EXPECT_GT(widget_support::focus_mark_pixels(dialog->start_button()), 20);
    EXPECT_GT(widget_support::focus_mark_pixels(dialog->cancel_button()), 20);
}

// The blue start button: a white focus mark on the blue, and Enter on it when it has the
// focus starts, as Space does.
TEST_F(SettingsDialogTest, StartButtonShowsAWhiteFocusMarkAndTakesEnter) {
    apply_modern_style(nullptr);
    for (const Qt::Key key : {Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(key);
        open(home.path(), registered());
        ASSERT_TRUE(widget_support::activate(window));
        EXPECT_GT(widget_support::focus_mark_pixels(dialog->start_button()), 20) << "no visible focus mark";
        // The mark has to be at least 51 steps lighter than the accent colour on Qt's scale of 0
        // to 255. A mark in the accent colour itself would differ by 0 and fail.
        EXPECT_GT(widget_support::focus_mark_lightness(dialog->start_button()), QColor(ACCENT).lightness() + 50)
            << "the mark is not white";
        // The Enter key of the number pad carries the keypad modifier in Qt, while Space comes
        // with none.
        QTest::keyClick(dialog->start_button(), key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        settle();
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(dialog->result, START_MARKER);
    }
}

// Without a status given, the row asks the worker: it reads "확인 중…" until the answer
// comes, then the engine (here the worker is missing: no engine).
TEST_F(SettingsDialogTest, OcrRowWaitsForTheWorkersAnswer) {
    // Built without open(), which would pass a status and so keep the dialog from asking. The
    // empty chooser is enough because the folder is not changed here.
    window = new QWidget(nullptr, Qt::Window);
    dialog = std::make_unique<SettingsDialog>(window, home.path(), registered(), FolderChooser{});
    const QString first = dialog->ocr_label()->text();
    // The query is shared by the whole process, so an earlier test may already have its answer.
    // The waiting text is then not required.
    const bool answered = OcrStatusQuery::shared().result().has_value();
    if (!answered) {
        EXPECT_EQ(first, "확인 중…");
    }
    // Waits up to two minutes with the event loop running, so the answer can arrive and the label
    // can follow it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return OcrStatusQuery::shared().result().has_value(); }, 120000));
    // Compared with the shared formatter's text for the actual answer, so the check holds
    // whichever engine is reported.
    EXPECT_EQ(dialog->ocr_label()->text(), ocr_status_line(*OcrStatusQuery::shared().result()).text);
}
