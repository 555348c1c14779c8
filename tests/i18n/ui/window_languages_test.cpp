// The windows in every language: their texts translated, and nothing cut off.
// With KELVORA_SCREENSHOT_DIR set (see scripts/screenshots), the same windows are also
// saved as pictures for the documentation.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QMenu>
#include <QRegularExpression>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QMenuBar>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTreeWidget>
#include <functional>

#include "app/startup.h"
#include "app/ui/home_window.h"
#include "rename/ui/batch_preview_model.h"
#include "i18n/translate.h"
#include "i18n/ui/language_dialog.h"
#include "i18n/ui/text_hooks.h"
#include "rename/batch_plan.h"
#include "naming/ui/task_edit_dialog.h"
#include "organizer/ui/auto_organize_app.h"
#include "rename/ui/batch_rename_dialog.h"
#include "rename/ui/rename_history_window.h"
#include "rename/ui/settings_dialog.h"
#include "settings/ui/name_register_dialog.h"
#include "update/ui/update_notice.h"
#include "settings/config.h"
#include "look/ui/window_util.h"
#include "support/test_support.h"

using namespace kelvora;
using testing_support::ScopedHome;
using testing_support::TempDir;

namespace {

// Korean is included although its texts are the keys themselves: the windows must fit there too,
// and checks that a text differs from its key are skipped for it.
const QStringList LANGUAGES = {"ko", "en", "ja", "zh-cn", "zh-tw", "de", "fr", "es"};

// Brings the window to its final sizes before anything is measured. Activating the layout applies
// pending size changes at once, and the event loop then delivers the resizes to the children.
// Without this, the checks would read sizes from before the texts were laid out.
void settle(QWidget* window) {
    window->show();
    if (window->layout()) window->layout()->activate();
    QApplication::processEvents();
}

// Captions that do not get the room their text needs: "text (needs WxH, has WxH)".
QStringList cut_captions(QWidget* window) {
    QStringList cut;
    const auto report = [&](const QWidget* w, const QString& text, QSize need) {
        // Being short in one direction is enough for a report.
        if (w->width() >= need.width() && w->height() >= need.height()) return;
        cut << QStringLiteral("%1 \"%2\" (needs %3x%4, has %5x%6)")
                   .arg(QString::fromLatin1(w->metaObject()->className()), QString(text).replace('\n', "\\n"))
                   .arg(need.width())
                   .arg(need.height())
                   .arg(w->width())
                   .arg(w->height());
    };
    for (QLabel* label : window->findChildren<QLabel*>()) {
        // isVisibleTo leaves out widgets that are hidden inside the window, whose sizes need not
        // be laid out.
        if (!label->isVisibleTo(window) || label->text().isEmpty()) continue;
        // A wrapping label can live with any width, so only its height at the present width
        // counts. If it is 200 wide and its text then takes 48 in height, the need is 0x48, and a
        // label 40 high is reported.
        const QSize need = label->wordWrap() ? QSize(0, label->heightForWidth(label->width())) : label->sizeHint();
        report(label, label->text(), need);
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(window) || button->text().isEmpty()) continue;
        // Buttons are held to their minimum hint, which covers the caption, and not to any larger
        // size they would prefer.
        report(button, button->text(), button->minimumSizeHint());
    }
    for (QGroupBox* group : window->findChildren<QGroupBox*>()) {
        if (!group->isVisibleTo(window) || group->title().isEmpty()) continue;
        report(group, group->title(), group->minimumSizeHint());
    }
    return cut;
}

// Hidden captions are included and repeats are kept, so callers can also count how often a caption
// occurs.
QStringList caption_texts(QWidget* window) {
    QStringList out;
    for (QLabel* label : window->findChildren<QLabel*>()) out << label->text();
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) out << button->text();
    for (QGroupBox* group : window->findChildren<QGroupBox*>()) out << group->title();
    return out;
}

// Every text the window shows a reader: captions, its title, menus, tooltips, list headings
// and cells (display and tooltip).
QStringList shown_texts(QWidget* window) {
    QStringList out = caption_texts(window);
    out << window->windowTitle();
    // A std::function, because the lambda calls itself for submenus and needs a name to do so.
    const std::function<void(const QList<QAction*>&)> menu_texts = [&](const QList<QAction*>& actions) {
        for (QAction* action : actions) {
            out << action->text() << action->toolTip();
            if (action->menu()) menu_texts(action->menu()->actions());
        }
    };
    for (QMenuBar* bar : window->findChildren<QMenuBar*>()) menu_texts(bar->actions());
    // findChildren does not return the window itself, so this reads the tooltips of the widgets
    // inside it.
    for (QWidget* w : window->findChildren<QWidget*>()) out << w->toolTip();
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
        const QAbstractItemModel* model = view->model();
        if (!model) continue;
        for (int c = 0; c < model->columnCount(); ++c) out << model->headerData(c, Qt::Horizontal).toString();
        // Walks the model and not the view, so rows scrolled out of sight or inside a collapsed
        // branch are read as well.
        const std::function<void(const QModelIndex&)> cells = [&](const QModelIndex& parent) {
            for (int r = 0; r < model->rowCount(parent); ++r)
                for (int c = 0; c < model->columnCount(parent); ++c) {
                    const QModelIndex index = model->index(r, c, parent);
                    out << index.data(Qt::DisplayRole).toString() << index.data(Qt::ToolTipRole).toString();
                    // By Qt's convention children hang on column 0. Going down only there visits
                    // each subtree once and not again for each column.
                    if (c == 0) cells(index);
                }
        };
        // The invalid index stands for the root of the model.
        cells({});
    }
    return out;
}

// The texts that still show Hangul once the given names, paths and contents (which stay as
// they are in every language) are taken out. Empty in Korean.
QStringList korean_left(QWidget* window, const QStringList& kept) {
    static const QRegularExpression hangul(QStringLiteral("[\\x{AC00}-\\x{D7A3}]"));
    // In Korean every text may be Hangul, so there is nothing to look for.
    if (LOCALE() == QLatin1String("ko")) return {};
    QStringList left;
    for (const QString& text : shown_texts(window)) {
        QString rest = text;
        // The words are taken out in list order, so a longer name must come before a shorter one
        // it contains. With "회의록" ahead of "회의록_최종", the file name would leave "_최종" behind and be
        // reported.
        for (const QString& k : kept) rest.remove(k);
        // The full text is reported, not the remainder, so that it can be found in the window.
        if (rest.contains(hangul)) left << text;
    }
    // The same text often appears as both a cell and its tooltip.
    left.removeDuplicates();
    return left;
}

// What the windows below show as it is in every language: the sample folder's names, the
// user's name, the date formats' samples (they go into file names as written) and the
// language names of the language dialog.
const QStringList KEPT = {"업무자료", "회의록_최종", "참고자료", "보고서", "오세진", "미등록", "26년2월5일", "26년02월05일",
                          "한국어", "진행중인_연구", "박막", "증착조건", "회의록"};

// Does nothing unless the variable is set, so ordinary test runs write no pictures. A picture that
// cannot be saved fails the test.
void save_screenshot(QWidget* window, const QString& name) {
    const QString dir = qEnvironmentVariable("KELVORA_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    window->raise();
    QApplication::processEvents();
    EXPECT_TRUE(window->grab().save(dir + "/" + name + ".png")) << name.toStdString();
}

class WindowLanguages : public ::testing::Test {
protected:
    void SetUp() override {
        set_message_box_handler([this](const BoxRequest& r) {
            boxes_ << r;
            return QMessageBox::Ok;
        });
    }
    void TearDown() override {
        set_message_box_handler({});
        set_locale_for_tests("ko");
        // Takes along windows still parented to it, such as those left behind when an ASSERT ended
        // a test before its own delete.
        delete root_.data();
    }

    ScopedHome home_;
    QPointer<QWidget> root_ = new QWidget;
    QList<BoxRequest> boxes_;
};

}  // namespace

TEST_F(WindowLanguages, HomeWindowAndLanguageDialogInEveryLanguage) {
    for (const QString& code : LANGUAGES) {
        SCOPED_TRACE(code.toStdString());
        set_locale_for_tests(code);
        const bool korean = code == "ko";
        // Built anew in each round, after the locale is set, so that its texts are put on the
        // widgets in that language.
        auto* home = new HomeWindow(root_, nullptr, ToolWindows{});
        settle(home);

        EXPECT_EQ(home->windowTitle(), T("[Kelvora] 파일도우미"));
        const QStringList shown = caption_texts(home);
        for (const char* key : {"Kelvora 파일도우미", "파일명 자동 변경", "파일·폴더 자동정리", "[변경]", "[언어(Language)]",
                                "내 PC 폴더 학습 중…"}) {
            EXPECT_TRUE(shown.contains(T(key))) << key;
            if (!korean) {
                // The check above would also pass if T returned the key unchanged and the window
                // showed it. This one shows that the pack really has a translation.
                EXPECT_NE(T(key), key);
            }
        }
        // The window has two start buttons with the same caption.
        EXPECT_EQ(shown.count(T("시  작")), 2);
        // The user line: the template in the language, the Korean placeholder word as it is.
        EXPECT_TRUE(home->user_label()->text().endsWith(korean ? "사용자: 미등록" : ": 미등록") ||
                    home->user_label()->text().endsWith("：미등록"))
            << home->user_label()->text().toStdString();
        EXPECT_EQ(cut_captions(home), QStringList());
        EXPECT_EQ(korean_left(home, KEPT), QStringList());
        save_screenshot(home, "home-" + code);

        LanguageDialog* dialog = _change_language(home);
        settle(dialog);
        EXPECT_EQ(dialog->windowTitle(), T("언어 설정"));
        QStringList names;
        for (QRadioButton* r : dialog->radios()) names << r->text();
        // Only the first entry is translated; the languages carry their own names whatever the
        // locale.
        EXPECT_EQ(names, QStringList({T("자동 (Windows 언어)"), "한국어", "English", "日本語", "简体中文", "繁體中文", "Deutsch",
                                      "Français", "Español"}));
        EXPECT_TRUE(caption_texts(dialog).contains(T("표시 언어를 선택하세요:")));
        EXPECT_EQ(cut_captions(dialog), QStringList());
        EXPECT_EQ(korean_left(dialog, KEPT), QStringList());
        // Drops the box recorded in the previous round, so the count of 1 below belongs to this
        // language.
        boxes_.clear();
        dialog->apply_choice();
        ASSERT_EQ(boxes_.size(), 1);
        EXPECT_EQ(boxes_[0].text, T("언어 설정은 프로그램을 다시 시작하면 적용됩니다."));
        if (!korean) {
            // The Korean sentence contains this word, so its absence shows that the text was
            // translated.
            EXPECT_FALSE(boxes_[0].text.contains("프로그램"));
        }
        delete home;
    }
}

TEST_F(WindowLanguages, BatchRenameWindowFitsInEveryLanguage) {
    TempDir files;
    // A fixed date keeps the date samples the same on any day: 5 February 2026 gives "26년2월5일" and
    // "26년02월05일", the two forms listed in KEPT.
    const QDateTime feb5(QDate(2026, 2, 5), QTime(12, 0));
    const QString folder = files.mkdir("업무자료");
    files.write("업무자료/scan0001.pdf", "x", feb5);
    files.write("업무자료/회의록_최종.hwp", "x", feb5);
    files.mkdir("업무자료/참고자료", feb5);
    // Worked out for a given screen of 1280 by 800, so the result does not depend on the machine
    // running the test.
    const QSize size = batch_window_geometry(QSize(1280, 800)).size();
    for (const QString& code : LANGUAGES) {
        SCOPED_TRACE(code.toStdString());
        set_locale_for_tests(code);
        auto* window = new QWidget(root_, Qt::Window);
        auto* dialog = new BatchRenameDialog(window, folder, list_rename_entries(folder, {}).value_or(FolderEntries{}),
                                             NameConfig{"오세진", "OSJ", "osj", ""}, QStringLiteral("/nonexistent-worker"));
        // Sized before settling, so the captions are measured at the size the window normally
        // opens with.
        window->resize(size);
        settle(window);
        EXPECT_EQ(window->windowTitle(), T("[Kelvora] 파일명 일괄 변경"));
        const QStringList shown = caption_texts(window);
        for (const char* key : {"✔ 선택 항목 일괄 변경", "  옵션 (선택 항목에 공통 적용)  ", "이니셜/이름 추가", "날짜 추가", "[편집]",
                                "전체 선택", "옵션 초기화", "파일/폴더 목록  (Ctrl·Shift 클릭으로 다중 선택)"})
            EXPECT_TRUE(shown.contains(T(key))) << key;
        // Table headings are painted by the header view and are no labels, so they are read from
        // the model.
        EXPECT_EQ(dialog->model()->headerData(BatchPreviewModel::NewName, Qt::Horizontal, Qt::DisplayRole).toString(), T("변경 후"));
        EXPECT_EQ(cut_captions(window), QStringList());
        EXPECT_EQ(korean_left(window, KEPT), QStringList());
        save_screenshot(window, "batch-rename-" + code);
        delete window;
    }
}

// The organizer with an item chosen: its captions, and the longest caption of the
// destination line ("no suggestions", as no index is given). Its documentation pictures
// come from bench/organizer_screenshots, which shows a learned Desktop.
TEST_F(WindowLanguages, OrganizerWindowFitsInEveryLanguage) {
    TempDir files;
    const QString desktop = files.mkdir("Desktop");
    files.mkdir("Desktop/진행중인_연구");
    files.write("Desktop/ALD_박막_증착조건_Report_V3final.docx", "x");
    files.write("Desktop/회의록_0214.hwp", "x");
    OrganizerConfig settings = default_config();
    // Both folders point into the temporary directory, so the window lists the sample files and
    // not the real Desktop.
    settings.set_desktop_path(desktop);
    settings.set_source_folder(desktop);
    // These hooks stand in for the system: no shortcut is resolved and no file manager is opened.
    OrganizerHooks hooks;
    hooks.shortcut_target = [](const QString&) { return QString(); };
    hooks.open_folder = [](const QString&) {};
    hooks.own_executable = QStringLiteral("kelvora");
    for (const QString& code : LANGUAGES) {
        SCOPED_TRACE(code.toStdString());
        set_locale_for_tests(code);
        QPointer<QWidget> window = new_tool_window(root_);
        AutoOrganizeApp app(window, settings, nullptr, hooks);
        // Checks that the window survived the construction of the app, as it is used through the
        // pointer from here on.
        ASSERT_TRUE(window);
        settle(window);
        EXPECT_EQ(window->windowTitle(), T("[Kelvora] 파일 및 폴더 자동정리"));
        // Choosing an item changes the destination line, so the window has to be settled again
        // before its captions are measured.
        app.item_list()->setCurrentItem(app.item_list()->topLevelItem(0));
        settle(window);
        EXPECT_EQ(app.dest_label()->text(), T("(추천 없음 — 우측에서 직접 선택)"));
        const QStringList shown = caption_texts(window);
        for (const char* key : {"  ✔  이동 실행  ", "↩  되돌리기", "📋  처리 내역", "종료", "📂 폴더 열기", "🔄 새로고침",
                                "추천 키워드:", "추천 개수:", "이동할 폴더:", "  폴더 직접 선택  "})
            EXPECT_TRUE(shown.contains(T(key))) << key;
        EXPECT_EQ(cut_captions(window), QStringList());
        // Menus, the folder tree's marks and the list cells too.
        const QMenuBar* menus = window->findChild<QMenuBar*>();
        // Fatal, as the menu bar and its first action are used right below.
        ASSERT_TRUE(menus);
        ASSERT_FALSE(menus->actions().isEmpty());
        EXPECT_EQ(menus->actions().first()->text(), T("설정"));
        EXPECT_EQ(korean_left(window, KEPT), QStringList());
        // The window goes first; app is a local object and is destroyed after it, at the end of
        // the round.
        delete window;
    }
}

// The other windows of fixed size, with the longest texts they can show.
TEST_F(WindowLanguages, FixedSizeWindowsFitInEveryLanguage) {
    const OcrStatus noOcr;
    for (const QString& code : LANGUAGES) {
        SCOPED_TRACE(code.toStdString());
        set_locale_for_tests(code);
        // Settles before measuring and takes the picture last, so it shows the same layout that
        // was checked.
        const auto check = [&](QWidget* window, const QString& which) {
            settle(window);
            EXPECT_EQ(cut_captions(window), QStringList()) << which.toStdString();
            EXPECT_EQ(korean_left(window, KEPT), QStringList()) << which.toStdString();
            save_screenshot(window, which + "-" + code);
        };

        auto* unregistered = new QWidget(root_, Qt::Window);
        // No name is passed, so this is the dialog as an unregistered user meets it.
        SettingsDialog first(unregistered, home_.path(), std::nullopt, {}, noOcr);
        check(unregistered, "rename-settings");
        delete unregistered;

        auto* registered = new QWidget(root_, Qt::Window);
        SettingsDialog settings(registered, home_.path(), NameConfig{"오세진", "OSJ", "osj", ""}, {}, noOcr);
        settings._reregister_name();
        // The check is on the window that re-registering opens, not on the settings window behind
        // it.
        check(settings.rename_window(), "name-change");
        delete registered;

        auto* window = new QWidget(root_, Qt::Window);
        // The pointer is not kept, because the checks work on the window handed to the dialog.
        new NameRegisterDialog(window);
        check(window, "name-register");
        delete window;

        auto* tasks = new TaskEditDialog(root_);
        check(tasks, "task-editor");
        delete tasks;

        // The function that would open the download page only reports success, so no browser
        // starts.
        auto* notice = new UpdateNoticeDialog("2.5.0", "https://example.com/tools", [](const QUrl&) { return true; }, root_);
        check(notice, "update-notice");
        delete notice;
    }
}

// German at the batch window's usual 880 px and at its 720 px minimum: the bottom bar's
// count and buttons get the room their texts need (the actions move under the count when
// one line is too short), and the count has its singular and German thousands.
TEST_F(WindowLanguages, BatchWindowBottomBarInGerman) {
    TempDir files;
    const QString folder = files.mkdir("Ordner");
    // Padded to four digits, from f0000.txt to f1043.txt. With the two PDF files below that makes
    // 1046 entries, enough to need the German thousands dot.
    for (int i = 0; i < 1044; ++i) files.write(QStringLiteral("Ordner/f%1.txt").arg(i, 4, 10, QChar('0')), "x");
    files.write("Ordner/a.pdf", "x");
    files.write("Ordner/보고서.pdf", "x");
    set_locale_for_tests("de");
    auto* window = new QWidget(root_, Qt::Window);
    auto* dialog = new BatchRenameDialog(window, folder, list_rename_entries(folder, {}).value_or(FolderEntries{}),
                                         NameConfig{"오세진", "OSJ", "osj", ""}, QStringLiteral("/nonexistent-worker"));
    // With the date off, the new name comes from the suggestion alone. Clicking, unlike setting
    // the state, also sends the clicked signal.
    if (dialog->date_check()->isChecked()) dialog->date_check()->click();
    dialog->content_check()->click();
    // The suggestion would rename a.pdf to 보고서.pdf, which is already in the folder, so exactly one
    // conflict arises. It is handed in directly, without a worker process.
    dialog->merge_suggestions({{QDir(folder).filePath("a.pdf"), QStringLiteral("보고서")}});  // the name is taken
    // The conflict is counted although nothing is selected yet, and selecting everything below
    // changes only the middle number.
    EXPECT_EQ(dialog->count_label()->text(), "Gesamt 1.046 · Ausgewählt 0 · 1 Konflikt");
    dialog->select_all();
    EXPECT_EQ(dialog->count_label()->text(), "Gesamt 1.046 · Ausgewählt 1.046 · 1 Konflikt");
    // The same window is made narrower in the second round, so the bar also has to rearrange
    // itself after it was laid out wide.
    for (const int width : {880, 720}) {
        SCOPED_TRACE(width);
        window->resize(width, 680);
        settle(window);
        EXPECT_EQ(cut_captions(window), QStringList());
        const QRect inside = window->rect();
        // The casts give the list one element type; the widgets have different classes, and the
        // type could not be deduced otherwise.
        for (QWidget* w : {static_cast<QWidget*>(dialog->count_label()), static_cast<QWidget*>(dialog->apply_button()),
                           static_cast<QWidget*>(dialog->close_button()), static_cast<QWidget*>(dialog->reset_button())}) {
            // Moved into the window's coordinates, since a widget's own position is relative to
            // its parent. The whole rectangle has to lie inside.
            const QRect at(w->mapTo(window, QPoint(0, 0)), w->size());
            EXPECT_TRUE(inside.contains(at)) << w->metaObject()->className();
            // Stricter than cut_captions for the buttons: here they must get their preferred width
            // and not just the minimum.
            EXPECT_GE(w->width(), w->sizeHint().width()) << w->metaObject()->className();
        }
    }
    delete window;
}
