// The organizer over the program's journal: moves of an earlier window stay in the history
// and can be moved back from the next one.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>

#include "fileops/journal.h"
#include "i18n/ui/text_hooks.h"
#include "look/ui/window_util.h"
#include "organizer/move_history.h"
#include "organizer/ui/auto_organize_app.h"
#include "organizer/ui/organizer_history_window.h"
#include "settings/config.h"
#include "support/test_support.h"

using namespace kelvora;

TEST(OrganizerJournal, EarlierMovesAreInTheHistoryAndGoBackUnderTheirOldName) {
    testing_support::ScopedHome home;
    QList<BoxRequest> boxes;
    // The handler answers each box with Yes, so the undo goes ahead without a user, and keeps the
    // request for the check on its text. It captures boxes by reference, which is why the last
    // line of the test takes it away again.
    set_message_box_handler([&](const BoxRequest& r) {
        boxes << r;
        return QMessageBox::Yes;
    });
    const QString desktop = home.dir().mkdir("Desktop");
    const QString dest = home.dir().mkdir("Desktop/보관");
    home.dir().write("Desktop/보고서.hwp", "mine");
    home.dir().write("Desktop/보관/보고서.hwp", "theirs");
    home.dir().write("Desktop/메모.txt", "memo");
    const QString path = home.path("journal.sqlite");

    {  // An earlier organizer window's move, journaled.
        auto journal = std::move(Journal::open(path).journal);
        // The history is handed a bare pointer, so it is declared after the journal and destroyed
        // before it at the closing brace.
        MoveHistory earlier;
        earlier.attach_journal(journal.get());
        ASSERT_TRUE(earlier.move(desktop + "/보고서.hwp", desktop, dest).arrived());
        // dest already holds a 보고서.hwp with other content, so the moved file takes the suffix _1.
        EXPECT_EQ(earlier.records()[0].dest, dest + "/보고서_1.hwp");
    }

    auto journal = std::move(Journal::open(path).journal);
    OrganizerConfig settings = default_config();
    settings.set_desktop_path(desktop);
    settings.set_source_folder(desktop);
    OrganizerHooks hooks;
    hooks.shortcut_target = [](const QString&) { return QString(); };
    hooks.open_folder = [](const QString&) {};
    hooks.own_executable = QStringLiteral("kelvora");
    hooks.journal = journal.get();
    QPointer<QWidget> window = new_tool_window(nullptr);
    auto app = std::make_unique<AutoOrganizeApp>(window, settings, nullptr, hooks);
    ASSERT_TRUE(window);
    EXPECT_TRUE(app->history_button()->isEnabled()) << "from the journal";
    // This run has moved nothing, so its own history is empty and the enabled button can rest on
    // the journal alone.
    EXPECT_TRUE(app->history().empty());

    QPointer<OrganizerHistoryWindow> history = app->_show_history();
    ASSERT_TRUE(history);
    // The model is a tree: the moved file is the first child of the first top-level row, with its
    // old name in column 0 and the target folder in column 2.
    const QModelIndex item = history->model()->index(0, 0, history->model()->index(0, 0));
    EXPECT_EQ(item.data().toString(), "보고서.hwp");
    EXPECT_EQ(history->model()->index(0, 2, history->model()->index(0, 0)).data().toString(), to_win_path(dest));
    history->table()->selectionModel()->select(item, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    history->undo_button()->click();
    EXPECT_EQ(boxes.last().text, "되돌리기 완료: 1개 · 오류 0개");
    EXPECT_EQ(testing_support::readFile(desktop + "/보고서.hwp"), "mine") << "back under the name it had";
    EXPECT_FALSE(QFile::exists(dest + "/보고서_1.hwp"));
    EXPECT_EQ(history->info_label()->text(), "전체 1개 · 되돌리기 가능 0개");
    // Three items: the folder 보관, 메모.txt and the returned 보고서.hwp. A listing from before the undo
    // would hold two.
    EXPECT_EQ(app->items().size(), 3) << "the source folder listed again";

    delete window;
    EXPECT_FALSE(history) << "closed with the organizer";
    set_message_box_handler({});
}
