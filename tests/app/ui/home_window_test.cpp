/*
 * Drives the home window's rename, organizer and name flows with fake tool windows that record
 * their arguments and return prepared answers. Settings and folders live in a temporary home, and
 * message boxes go to a handler that stores them, so the flows run without waiting for a user.
 * Tests prepare disk and answers, call a flow directly or press its button, then compare the
 * recorded calls with the window's labels and visibility. The last test covers the window icon and
 * needs no home window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include "app/startup.h"
#include "app/ui/home_window.h"
#include "i18n/ui/text_hooks.h"
#include "look/look.h"
#include "look/ui/style.h"
#include "look/ui/window_util.h"
#include "organizer/folder_profile_index.h"
#include "rename/ui/settings_dialog.h"
#include "settings/config.h"
#include "support/test_support.h"
#include "support/widget_support.h"

using namespace kelvora;
using testing_support::ScopedHome;

namespace {

// A home window over fake tools that record what the flows hand them.
struct HomeFixture : ::testing::Test {
    ScopedHome home;
    // Becomes null when the widget is destroyed. That lets a test see the root go, and makes the
    // delete in TearDown harmless after it has.
    QPointer<QWidget> root = new QWidget;
    FolderProfileIndex index;
    ToolWindows tools;
    QList<BoxRequest> boxes;
    QList<QPair<QString, QString>> settingsCalls;  // start folder, name shown
    // Handed out from the front, one for each opening of the settings dialog; when the list is
    // empty a default outcome is returned.
    QList<SettingsOutcome> settingsAnswers;
    QList<FolderEntries> batchCalls;
    QList<OrganizerConfig> organizerCalls;
    // Starts as true, so a test expecting false also fails when no tool was opened at all.
    bool homeVisibleDuringTool = true;
    HomeWindow* window = nullptr;

    void SetUp() override {
        // Answers at once; a real modal box would block the test.
        set_message_box_handler([this](const BoxRequest& r) {
            boxes << r;
            return QMessageBox::Ok;
        });
        tools.settings = [this](QWidget*, const QString& start, const std::optional<NameConfig>& name) {
            homeVisibleDuringTool = window->isVisible();
            settingsCalls.append({start, name ? name->korean_name : QString()});
            return settingsAnswers.isEmpty() ? SettingsOutcome{} : settingsAnswers.takeFirst();
        };
        tools.batch = [this](QWidget*, const QString&, const FolderEntries& entries, const std::optional<NameConfig>&) {
            batchCalls << entries;
        };
        tools.organizer = [this](QWidget*, const OrganizerConfig& settings, FolderProfileIndex* idx) {
            // Compares addresses: the organizer must get the very index the window was given, not
            // another one.
            EXPECT_EQ(idx, &index);
            homeVisibleDuringTool = window->isVisible();
            organizerCalls << settings;
        };
    }
    void TearDown() override {
        // The handler captures this fixture, so it has to go before the fixture does.
        set_message_box_handler({});
        delete root;
    }
    // The window receives the tools here, so a test that replaces one does so before calling
    // open().
    void open() { window = new HomeWindow(root, &index, tools); }
};

}  // namespace

TEST_F(HomeFixture, UserLineShowsUnregisteredThenTheNewName) {
    // Stands in for the name dialog by saving a name, which the window has to read back
    // afterwards.
    tools.name_register = [](QWidget*) { ASSERT_TRUE(save_rename_config("오세진", std::nullopt).has_value()); };
    open();
    EXPECT_EQ(window->user_label()->text(), "사용자: 미등록");
    window->_change_user();
    EXPECT_EQ(window->user_label()->text(), "사용자: 오세진");
}

TEST_F(HomeFixture, NameDialogStandsOverTheHomeWindowAndClosesWithIt) {
    tools.name_register = default_tool_windows().name_register;
    open();
    QPointer<QWidget> dialog;
    bool owned = false, centred = false, in_front = false, escaped = false;
    // _change_user doesn't return while the dialog is open, so the checks are queued first and run
    // inside the dialog's own event loop. They only set flags, which are compared after the call
    // returns.
    QTimer::singleShot(0, window, [&] {
        for (QWidget* shown : QApplication::topLevelWidgets())
            if (shown->isVisible() && shown->windowTitle() == "이름 등록") dialog = shown;
        // Without a dialog the flags stay false and the expectations below fail.
        if (!dialog) return;
        owned = dialog->parentWidget() == window;
        const QPoint offset = dialog->frameGeometry().center() - window->frameGeometry().center();
        // The centres may differ by up to 4 pixels, horizontal and vertical offsets added
        // together.
        centred = offset.manhattanLength() <= 4;
        in_front = dialog->windowHandle() && dialog->windowHandle()->transientParent() == window->windowHandle();
        QTest::keyClick(dialog, Qt::Key_Escape);
        escaped = !dialog->isVisible();
        // If Escape did not close the dialog, Cancel does, so that the test fails on the flag
        // instead of hanging.
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (!escaped && button->text() == "취소") button->click();
    });
    window->_change_user();
    EXPECT_TRUE(owned);
    EXPECT_TRUE(centred);
    EXPECT_TRUE(in_front);
    EXPECT_TRUE(escaped);
    EXPECT_EQ(window->user_label()->text(), "사용자: 미등록");
}

TEST_F(HomeFixture, StatusShowsLearningUntilReadyThenStopsPolling) {
    // The index has not been started yet, so the window has to poll for it.
    open();
    EXPECT_EQ(window->status_label()->text(), "내 PC 폴더 학습 중…");
    EXPECT_TRUE(window->polling());
    home.dir().mkdir("Desktop/보고서");
    home.dir().write("Desktop/보고서/회의록.hwp", "x");
    index.start({home.path("Desktop")}, 8);
    ASSERT_TRUE(index.wait(10000));
    // Runs one polling step directly instead of waiting for the window's timer.
    window->_tick_idx();
    EXPECT_TRUE(window->status_label()->text().startsWith("폴더 ")) << window->status_label()->text().toStdString();
    EXPECT_FALSE(window->polling());
}

// The index is ready before the window opens, so the counts must be there from the start and no
// polling begins.
TEST_F(HomeFixture, ReadyIndexShowsCountsAtOnceWithoutPolling) {
    index.start({home.dir().mkdir("Desktop")}, 8);
    ASSERT_TRUE(index.wait(10000));
    open();
    EXPECT_EQ(window->status_label()->text(), learning_status_text(true, index.count(), index.files()));
    EXPECT_FALSE(window->polling());
}

TEST_F(HomeFixture, StatusFollowsFoldersCreatedLaterWithoutPolling) {
    index.start({home.dir().mkdir("Desktop")}, 8);
    ASSERT_TRUE(index.wait(10000));
    open();
    // Created after the window opened. Nothing here calls _tick_idx, so the new count has to
    // arrive through the index's own signal.
    home.dir().mkdir("Desktop/거래처");
    QElapsedTimer timer;
    timer.start();
    while (index.count() != 1 && timer.elapsed() < 20000) QTest::qWait(20);
    QTest::qWait(50);  // the index's signal reaches the window through its event queue
    EXPECT_EQ(window->status_label()->text(), learning_status_text(true, 1, 0));
    EXPECT_FALSE(window->polling());
}

TEST_F(HomeFixture, RenameFlowReopensWithTheSameStartFolderAndListsTheTarget) {
    const QString target = home.dir().mkdir("work");
    home.dir().write("work/b.pdf", "x");
    home.dir().write("work/a.txt", "x");
    // Neither this hidden file nor the codes folder may reach the batch, which is expected to hold
    // two entries.
    home.dir().write("work/.hidden", "x");
    home.dir().mkdir("work/codes");
    const QString desktop = home.dir().mkdir("Desktop");
    ASSERT_TRUE(save_rename_config("김철수", std::nullopt));
    // The first dialog asks to be reopened, the second starts the batch on target.
    settingsAnswers = {{REOPEN_MARKER, ""}, {START_MARKER, target}};
    // Wraps the recording fake from SetUp, which base keeps, so the calls are still recorded.
    tools.settings = [this, base = tools.settings](QWidget* r, const QString& start, const std::optional<NameConfig>& n) {
        // True only during the first call, since base records it afterwards. The first call
        // therefore carries the old name, and the second shows whether the flow reads the saved
        // name again.
        if (settingsCalls.isEmpty()) save_rename_config("이문하", std::nullopt);  // renamed inside the dialog
        return base(r, start, n);
    };
    open();
    window->_run_rename();
    ASSERT_EQ(settingsCalls.size(), 2);
    EXPECT_EQ(settingsCalls[0], qMakePair(desktop, QString("김철수")));
    EXPECT_EQ(settingsCalls[1], qMakePair(desktop, QString("이문하")));
    EXPECT_FALSE(homeVisibleDuringTool);
    ASSERT_EQ(batchCalls.size(), 1);
    ASSERT_EQ(batchCalls[0].size(), 2);
    // The files were written as b, then a; the list comes sorted by name.
    EXPECT_EQ(batchCalls[0][0].name, "a.txt");
    EXPECT_EQ(batchCalls[0][1].path, QDir(target).filePath("b.pdf"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->user_label()->text(), "사용자: 이문하");
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(HomeFixture, RenameFlowEndsQuietlyOnCancelAndWhenTheNameIsGone) {
    open();
    // An outcome with neither marker counts as cancelled.
    settingsAnswers = {{"", ""}};
    window->_run_rename();
    // No name has been saved in this home, so the flow must end rather than open the dialog again.
    // That makes two settings calls in total, one for each run.
    settingsAnswers = {{REOPEN_MARKER, ""}};  // no record after the reopen request
    window->_run_rename();
    EXPECT_EQ(settingsCalls.size(), 2);
    EXPECT_TRUE(batchCalls.isEmpty());
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(HomeFixture, RenameFlowReportsAnEmptyOrUnreadableTarget) {
    const QString empty = home.dir().mkdir("empty");
    // The dot file and the program's own file below are both passed over, so a folder holding just
    // these two counts as empty.
    home.dir().write("empty/.dot", "x");
    home.dir().write("empty/auto_rename_TAV_v1.exe", "x");
    open();
    // The first run finds nothing to process and the second can't read its folder; the two must
    // give different messages.
    settingsAnswers = {{START_MARKER, empty}, {START_MARKER, home.path("missing")}};
    window->_run_rename();
    window->_run_rename();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].title, "알림");
    EXPECT_EQ(boxes[0].text, "처리할 파일/폴더가 없습니다.");
    EXPECT_EQ(boxes[1].title, "오류");
    EXPECT_TRUE(boxes[1].text.startsWith("폴더 스캔 실패:\n")) << boxes[1].text.toStdString();
    EXPECT_TRUE(batchCalls.isEmpty());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(HomeFixture, OrganizerFlowSettlesAndSavesTheFolders) {
    const QString desktop = home.dir().mkdir("Desktop");
    OrganizerConfig stored = default_config();
    // The stored source folder doesn't exist, so the flow has to replace it with the desktop.
    stored.set_source_folder(home.path("gone"));
    ASSERT_TRUE(save_config(stored));
    open();
    window->_run_organize();
    ASSERT_EQ(organizerCalls.size(), 1);
    EXPECT_FALSE(homeVisibleDuringTool);
    EXPECT_EQ(organizerCalls[0].source_folder(), desktop);
    // Read back from disk, to show that the settled folders were saved and not merely passed to
    // the organizer.
    const auto saved = load_config();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->source_folder(), desktop);
    EXPECT_EQ(saved->desktop_path(), desktop);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(HomeFixture, OrganizerIsNotOpenedWhenTheSettingsCannotBeSaved) {
    // A file in the folder's place keeps the settings folder from being created, so saving fails.
    home.dir().write(".auto_organize", "a file where the settings folder should be");
    open();
    window->_run_organize();
    EXPECT_TRUE(organizerCalls.isEmpty());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, "오류");
    EXPECT_TRUE(window->isVisible());
}

TEST_F(HomeFixture, ClosingTheHomeWindowDestroysTheRoot) {
    open();
    window->close();
    // Closing may take several rounds of events; the loop stops early once the root is gone.
    for (int i = 0; i < 20 && root; ++i) QApplication::processEvents();
    // processEvents does not carry out deleteLater requests, so they are delivered explicitly
    // before the check.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(root.isNull());
}

// The blue start buttons from the keyboard: a white focus mark that shows on the blue, and
// Enter, Return or Space on the focused button runs its tool.
TEST_F(HomeFixture, StartButtonsShowAWhiteFocusMarkAndTakeEnter) {
    // Applied before the window opens, because the colours measured below come from this style.
    apply_modern_style(root);
    open();
    const QList<QPushButton*> starts = window->findChildren<QPushButton*>();
    ASSERT_EQ(starts.size(), 2);
    ASSERT_TRUE(widget_support::activate(window));
    for (QPushButton* start : starts) {
        EXPECT_GT(widget_support::focus_mark_pixels(start), 20) << "no visible focus mark";
        // Measured against the button's own blue, so a mark that is present but hardly lighter
        // still fails.
        EXPECT_GT(widget_support::focus_mark_lightness(start), QColor(ACCENT).lightness() + 50) << "the mark is not white";
    }
    const struct {
        // The Enter key of the number pad arrives with KeypadModifier, so it is sent that way
        // here.
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}, {Qt::Key_Space, Qt::NoModifier}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        // Counts are compared with those before the key press, so each key must start each tool
        // exactly once. No settings answers are prepared, so the rename flow ends after one
        // dialog.
        const qsizetype renames = settingsCalls.size(), organizes = organizerCalls.size();
        // Focus is given as if by Tab, the way a keyboard user reaches the button.
        starts[0]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(starts[0], k.key, k.modifiers);
        starts[1]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(starts[1], k.key, k.modifiers);
        EXPECT_EQ(settingsCalls.size(), renames + 1);
        EXPECT_EQ(organizerCalls.size(), organizes + 1);
    }
}

// The program's icon in every size the ICO file holds, read from its PNG images; other
// bytes give none.
TEST(WindowIcon, EverySizeOfTheIcoFile) {
    // Called without a window, the icon is read back from the application.
    apply_window_icon(nullptr);
    const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
    for (const QSize size : {QSize(16, 16), QSize(32, 32), QSize(48, 48), QSize(256, 256)})
        EXPECT_TRUE(sizes.contains(size)) << size.width();

    QFile ico(QStringLiteral(KELVORA_SOURCE_DIR "/resources/Kelvora_official.ico"));
    ASSERT_TRUE(ico.open(QIODevice::ReadOnly));
    const QByteArray bytes = ico.readAll();
    EXPECT_EQ(ico_png_images(bytes).size(), 8);
    // Cutting the file in half must lose images without failing.
    EXPECT_LT(ico_png_images(bytes.left(bytes.size() / 2)).size(), 8);  // a cut file: the images it still holds
    // Empty input, another format's signature and 22 bytes of 0xff must all give an empty list.
    for (const QByteArray& other : {QByteArray(), QByteArray("GIF89a"), QByteArray(22, '\xff')})
        EXPECT_TRUE(ico_png_images(other).isEmpty());
}
