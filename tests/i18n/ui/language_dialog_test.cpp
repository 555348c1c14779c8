/*
 * Drives the language dialog as a user would and checks what it leaves behind: the override file
 * at _cfg_path(), the message boxes it asks for, and the locale of the running program. The
 * fixture opens the dialog over a home window of known position and records boxes through a
 * handler, so no real box waits for a click. Tests that need an earlier choice write the override
 * file before opening, since the preselected language comes from it. The last test stands outside
 * the fixture and covers the helpers that translate a text as it is put on a widget.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include "i18n/translate.h"
#include "i18n/ui/language_dialog.h"
#include "i18n/ui/text_hooks.h"
#include "support/test_support.h"

using namespace kelvora;
using testing_support::readFile;
using testing_support::ScopedHome;

namespace {

class LanguageDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_.setGeometry(100, 120, 640, 420);
        // The handler holds a pointer to this fixture, so TearDown has to clear it before the
        // fixture is gone.
        set_message_box_handler([this](const BoxRequest& r) {
            boxes_.append(r);
            return QMessageBox::Ok;
        });
    }
    void TearDown() override {
        set_message_box_handler({});
        set_locale_for_tests("ko");
        // The QPointer reads null if the dialog has already been deleted, and deleting null does
        // nothing.
        delete dialog_;
    }
    LanguageDialog* open() {
        dialog_ = _change_language(&home_);
        return dialog_;
    }
    // A failed ASSERT leaves only this helper, not the test. The file is closed on return, so its
    // bytes are written before a dialog reads them.
    void write_override(const QByteArray& bytes) {
        QFile f(_cfg_path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QString checked_text(LanguageDialog* d) {
        for (QRadioButton* r : d->radios())
            if (r->isChecked()) return r->text();
        return {};
    }

    ScopedHome sandbox_;
    QWidget home_;
    QPointer<LanguageDialog> dialog_;
    QList<BoxRequest> boxes_;
};

}  // namespace

TEST_F(LanguageDialogTest, OffersEveryLanguageInOrder) {
    LanguageDialog* d = open();
    EXPECT_EQ(d->windowTitle(), "언어 설정");
    EXPECT_TRUE(d->isModal());
    QStringList texts;
    for (QRadioButton* r : d->radios()) texts << r->text();
    EXPECT_EQ(texts, QStringList({"자동 (Windows 언어)", "한국어", "English", "日本語", "简体中文", "繁體中文", "Deutsch",
                                  "Français", "Español"}));
    EXPECT_EQ(d->apply_button()->text(), "적용");
    EXPECT_EQ(d->cancel_button()->text(), "취소");
    // Centred across the home window, a third of the free height down.
    EXPECT_EQ(d->x(), 100 + std::max((640 - d->width()) / 2, 0));
    // A dialog of 300 by 200 would sit at x = 100 + 170 = 270 and y = 120 + 73 = 193. The max
    // keeps a larger dialog at the home window's corner.
    EXPECT_EQ(d->y(), 120 + std::max((420 - d->height()) / 3, 0));
}

TEST_F(LanguageDialogTest, PreselectsFromOverrideFile) {
    // Case and surrounding blanks in the file do not matter, and an unknown code falls back to
    // automatic.
    const struct {
        QByteArray content;  // empty: no file
        const char* checked;
    } rows[] = {
        {{}, "자동 (Windows 언어)"},
        {" EN\n", "English"},
        {"zh-tw", "繁體中文"},
        {"xx", "자동 (Windows 언어)"},
    };
    for (const auto& r : rows) {
        // The file of the previous row would otherwise still be there for a row that needs none.
        QFile::remove(_cfg_path());
        if (!r.content.isEmpty()) write_override(r.content);
        LanguageDialog* d = open();
        EXPECT_EQ(checked_text(d), r.checked) << r.content.toStdString();
        delete d;
    }
}

TEST_F(LanguageDialogTest, ApplyStoresChoiceAndTellsAboutRestart) {
    LanguageDialog* d = open();
    d->radios().at(2)->click();  // English
    d->apply_button()->click();
    QApplication::processEvents();
    EXPECT_EQ(readFile(_cfg_path()), QByteArray("en"));
    // Closing may hide the dialog or delete it; both are accepted.
    EXPECT_TRUE(!dialog_ || !dialog_->isVisible());
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_EQ(boxes_[0].kind, BoxKind::Information);
    EXPECT_EQ(boxes_[0].title, "언어 설정");
    EXPECT_EQ(boxes_[0].text, "언어 설정은 프로그램을 다시 시작하면 적용됩니다.");
    // The running program keeps its language.
    EXPECT_EQ(LOCALE(), "ko");
}

TEST_F(LanguageDialogTest, ApplyingAutoRemovesOverride) {
    write_override("de");
    LanguageDialog* d = open();
    d->radios().at(0)->click();
    d->apply_button()->click();
    // Automatic is stored as the absence of the file.
    EXPECT_FALSE(QFile::exists(_cfg_path()));
    EXPECT_EQ(boxes_.size(), 1);
}

TEST_F(LanguageDialogTest, CancelStoresNothing) {
    open()->radios().at(3)->click();
    dialog_->cancel_button()->click();
    EXPECT_FALSE(QFile::exists(_cfg_path()));

    // An earlier choice must survive a cancel unchanged.
    write_override("fr");
    open()->radios().at(2)->click();
    dialog_->cancel_button()->click();
    EXPECT_EQ(readFile(_cfg_path()), QByteArray("fr"));
    EXPECT_TRUE(boxes_.isEmpty());
}

TEST_F(LanguageDialogTest, TranslatedInEnglishExceptLanguageNames) {
    set_locale_for_tests("en");
    LanguageDialog* d = open();
    EXPECT_EQ(d->windowTitle(), "Language");
    EXPECT_EQ(d->radios().at(0)->text(), "Auto (Windows language)");
    EXPECT_EQ(d->radios().at(1)->text(), "한국어");
    // Nothing was clicked before, so applying the preselected choice shows the box too.
    d->apply_button()->click();
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_EQ(boxes_[0].title, "Language");
    EXPECT_EQ(boxes_[0].text, "The language setting takes effect after restarting the program.");
}

TEST(TextHooks, TranslateAtTheWidget) {
    set_locale_for_tests("en");
    QWidget window;
    set_title(&window, "[Kelvora] 파일도우미");
    EXPECT_EQ(window.windowTitle(), "[Kelvora] File Helper");  // asking returns what was shown
    std::unique_ptr<QLabel> user(tr_label("사용자: 홍길동"));
    EXPECT_EQ(user->text(), "User: 홍길동");
    std::unique_ptr<QPushButton> start(tr_button("시  작"));
    EXPECT_EQ(start->text(), "Start");
    set_caption(start.get(), "▶  시작");
    EXPECT_EQ(start->text(), "▶  Start");
    start->setText("시  작");  // set directly: shown as written
    EXPECT_EQ(start->text(), "시  작");

    // No fixture resets the locale here, so the test does it itself.
    set_locale_for_tests("ko");
    set_title(&window, "[Kelvora] 파일도우미");
    EXPECT_EQ(window.windowTitle(), "[Kelvora] 파일도우미");
}
