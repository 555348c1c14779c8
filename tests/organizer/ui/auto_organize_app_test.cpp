// The organizer window on a temporary Desktop: choosing, moving, undoing, the history
// window, the learning index and the keyboard.
#include <gtest/gtest.h>

#include <QBrush>
#include <QItemSelectionModel>
#include <QTreeView>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <future>

#include "app/ui/home_window.h"
#include "i18n/ui/text_hooks.h"
#include "look/ui/window_util.h"
#include "organizer/folder_profile_index.h"
#include "organizer/ui/auto_organize_app.h"
#include "organizer/ui/organizer_history_window.h"
#include "organizer/ui/organizer_widgets.h"
#include "settings/config.h"
#include "support/test_support.h"

using namespace kelvora;
using testing_support::ScopedHome;

namespace {

constexpr int LEARN_TIMEOUT_MS = 20000;

// Opening the folders waits until the test lets the walk go on: the index stays "learning"
// exactly as long as the test wants.
class GatedLister final : public FolderLister {
public:
    std::unique_ptr<FolderHandle> open(const QString& path, FolderStat* status) override {
        gate_.wait();
        return inner_->open(path, status);
    }
    void release() {
        if (!released_.exchange(true)) promise_.set_value();
    }

private:
    std::unique_ptr<FolderLister> inner_ = make_native_lister();
    std::promise<void> promise_;
    std::shared_future<void> gate_ = promise_.get_future().share();
    std::atomic<bool> released_{false};
};

QStringList column(const QTreeWidget* view, int c) {
    QStringList out;
    for (int i = 0; i < view->topLevelItemCount(); ++i) out << view->topLevelItem(i)->text(c);
    return out;
}

// The text colour a widget is drawn with.
QString ink(QWidget* w) {
    w->ensurePolished();
    return w->palette().color(w->foregroundRole()).name();
}

QTreeWidgetItem* find_row(QTreeWidget* view, const QString& ending) {
    for (QTreeWidgetItemIterator it(view); *it; ++it)
        if ((*it)->text(0).endsWith(ending)) return *it;
    return nullptr;
}

// A Desktop with two rule folders, ordinary folders, a shortcut and three items.
struct OrganizerFixture : ::testing::Test {
    ScopedHome home;
    QString desktop, research_money, research, minutes, projects;
    QList<BoxRequest> boxes;
    QList<QMessageBox::StandardButton> answers;  // for questions, in order; Yes when none left
    bool tick = false;                            // the questions' check box ("apply to all")
    QStringList folder_names;                     // what the new-folder box is answered, in order
    std::shared_ptr<GatedLister> gate = std::make_shared<GatedLister>();
    std::unique_ptr<FolderProfileIndex> index;
    QPointer<QWidget> window;
    std::unique_ptr<AutoOrganizeApp> app;
    QStringList opened;  // folders handed to the file manager
    QString chosen;      // what the folder chooser answers
    MoveHooks moves;     // how the window's moves reach the disk

    void SetUp() override {
        desktop = home.dir().mkdir("Desktop");
        research_money = home.dir().mkdir("Desktop/진행중인_연구비처리");
        research = home.dir().mkdir("Desktop/진행중인_연구");
        minutes = home.dir().mkdir("Desktop/회의록");
        home.dir().write("Desktop/회의록/회의록_1월.txt", "x");
        home.dir().write("Desktop/회의록/회의록_2월.txt", "x");
        projects = home.dir().mkdir("Projects");
        home.dir().mkdir("Projects/ALD_공정");
        home.dir().write("Desktop/프로젝트.lnk", "shortcut");
        home.dir().write("Desktop/견적서(파운드잇)_20250101.pdf", "quote");
        home.dir().write("Desktop/ALD_박막_증착조건_Report_V3final_ald.docx", "report");
        home.dir().write("Desktop/잡동사니_회의록.txt", "notes");
        set_message_box_handler([this](const BoxRequest& r) {
            boxes << r;
            if (r.kind != BoxKind::YesNo) return QMessageBox::Ok;
            if (r.checked) *r.checked = tick;
            return answers.isEmpty() ? QMessageBox::Yes : answers.takeFirst();
        });
    }
    void TearDown() override {
        set_message_box_handler({});
        delete window;
        app.reset();
        gate->release();
        index.reset();
    }

    void learn(bool wait = true) {
        index = std::make_unique<FolderProfileIndex>(gate);
        index->start({desktop, projects});
        if (!wait) return;
        gate->release();
        ASSERT_TRUE(index->wait(LEARN_TIMEOUT_MS));
    }
    OrganizerConfig settings(const QString& source, int max_results = 10) {
        OrganizerConfig s = default_config();
        s.set_desktop_path(desktop);
        s.set_source_folder(source);
        s.set_max_results(max_results);
        EXPECT_TRUE(save_config(s));
        return s;
    }
    void open(const OrganizerConfig& s) {
        OrganizerHooks hooks;
        hooks.shortcut_target = [this](const QString& lnk) {
            return QFileInfo(lnk).fileName() == "프로젝트.lnk" ? projects : QString();
        };
        hooks.open_folder = [this](const QString& folder) { opened << folder; };
        hooks.choose_folder = [this](QWidget*, const QString&) { return chosen; };
        hooks.own_executable = QStringLiteral("kelvora");
        hooks.moves = moves;
        hooks.ask_folder_name = [this](QWidget*, const QString&) {
            return folder_names.isEmpty() ? QString() : folder_names.takeFirst();
        };
        window = new_tool_window(nullptr);
        app = std::make_unique<AutoOrganizeApp>(window, s, index.get(), hooks);
    }
    void select_item(const QString& name) {
        QTreeWidgetItem* row = find_row(app->item_list(), name);
        ASSERT_NE(row, nullptr) << name.toStdString();
        app->item_list()->setCurrentItem(row);
    }
    QString last_box_text() const { return boxes.isEmpty() ? QString() : boxes.last().text; }
};

TEST_F(OrganizerFixture, ChooseMoveUndoAndMoveBackFromTheHistoryWindow) {
    learn();
    open(settings(desktop));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "[Kelvora] 파일 및 폴더 자동정리");
    EXPECT_EQ(app->item_card()->title(), "  정리할 파일/폴더  (7개)  ");
    EXPECT_TRUE(app->status_label()->text().startsWith("● 폴더 ")) << app->status_label()->text().toStdString();
    EXPECT_FALSE(app->polling());

    // The tree: root, rule folders marked, the shortcut with its target's folders.
    QTreeWidgetItem* root = app->folder_tree()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), "📁 Desktop");
    QTreeWidgetItem* shortcut = find_row(app->folder_tree(), "🔗 프로젝트");
    ASSERT_NE(shortcut, nullptr);
    ASSERT_EQ(shortcut->childCount(), 1);
    EXPECT_EQ(shortcut->child(0)->text(0), "📁 ALD_공정");
    ASSERT_NE(find_row(app->folder_tree(), "진행중인_연구비처리    〈추천 폴더〉"), nullptr);

    // Desktop items: files, folders and the shortcut, in code-point order.
    EXPECT_EQ(column(app->item_list(), 0).mid(0, 4),
              QStringList({"  📄  ALD_박막_증착조건_Report_V3final_ald.docx", "  📄  견적서(파운드잇)_20250101.pdf",
                           "  📄  잡동사니_회의록.txt", "  📁  진행중인_연구"}));

    // A quotation: chips, the rule folder first with its reason, chosen and shown in the tree.
    select_item("견적서(파운드잇)_20250101.pdf");
    EXPECT_EQ(app->chip_keywords(), QStringList({"파운드잇", "견적서"}));
    EXPECT_EQ(app->chips()[0]->text(), "  파운드잇  ");
    ASSERT_GE(app->rec_list()->topLevelItemCount(), 1);
    EXPECT_EQ(app->rec_list()->topLevelItem(0)->text(0), "1");
    EXPECT_EQ(app->rec_list()->topLevelItem(0)->text(1), "진행중인_연구비처리");
    EXPECT_EQ(app->rec_list()->topLevelItem(0)->text(2), "규칙매칭");
    EXPECT_EQ(app->destination(), research_money);
    EXPECT_EQ(app->dest_label()->text().remove(QChar(0x200B)), to_win_path(research_money));  // breaks after separators
    EXPECT_EQ(ink(app->dest_label()), "#0a7d33");
    ASSERT_NE(app->folder_tree()->currentItem(), nullptr);
    EXPECT_EQ(app->folder_tree()->currentItem()->text(0), "📁 진행중인_연구비처리    〈추천 폴더〉");

    // The learned and searched folder for the notes, with its reason.
    select_item("잡동사니_회의록.txt");
    EXPECT_EQ(column(app->rec_list(), 1).value(0), "회의록");
    EXPECT_TRUE(column(app->rec_list(), 2).value(0).startsWith("학습 · ")) << column(app->rec_list(), 2).join('|').toStdString();

    // A folder is never proposed as its own destination, nor any folder inside it.
    home.dir().mkdir("Desktop/회의록/회의록 2024");
    select_item("  📁  회의록");
    for (const QString& folder : column(app->rec_list(), 1)) EXPECT_FALSE(folder.startsWith("회의록")) << folder.toStdString();

    // A chip on: only its word is the query; the rule still looks at the whole name.
    select_item("ALD_박막_증착조건_Report_V3final_ald.docx");
    EXPECT_EQ(app->chip_keywords(), QStringList({"Report", "증착조건", "ALD", "박막"}));
    app->chips()[2]->click();
    EXPECT_EQ(app->active_keywords(), QStringList({"ALD"}));
    EXPECT_EQ(ink(app->chips()[2]), "#ffffff");
    EXPECT_EQ(ink(app->chips()[1]), "#003399");
    const QStringList reasons = column(app->rec_list(), 2);
    EXPECT_TRUE(reasons.contains("규칙매칭"));
    EXPECT_TRUE(column(app->rec_list(), 1).contains("ALD_공정")) << column(app->rec_list(), 1).join('|').toStdString();

    // The count: stored at once, kept by the chips.
    app->count_box()->setCurrentIndex(0);
    app->_on_max(5);
    EXPECT_EQ(load_config()->max_results(), 5);
    EXPECT_EQ(app->active_keywords(), QStringList({"ALD"}));

    // Choosing in the tree, then moving with the confirmation.
    app->folder_tree()->setCurrentItem(find_row(app->folder_tree(), "📁 회의록"));
    EXPECT_EQ(app->destination(), minutes);
    boxes.clear();
    app->move_button()->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, "이동 확인");
    EXPECT_EQ(boxes[0].text, "[파일] ALD_박막_증착조건_Report_V3final_ald.docx\n\n→ " + to_win_path(minutes) +
                                 "\\\n\n이동하시겠습니까?");
    EXPECT_TRUE(QFile::exists(minutes + "/ALD_박막_증착조건_Report_V3final_ald.docx"));
    EXPECT_FALSE(QFile::exists(desktop + "/ALD_박막_증착조건_Report_V3final_ald.docx"));
    EXPECT_EQ(app->item_card()->title(), "  정리할 파일/폴더  (6개)  ");
    EXPECT_EQ(app->current_item(), desktop + "/견적서(파운드잇)_20250101.pdf");  // the row below (code-point order)
    EXPECT_EQ(app->undo_button()->text(), "↩  되돌리기 (1)");
    EXPECT_TRUE(app->history_button()->isEnabled());

    // Undo: asked, put back, listed again.
    boxes.clear();
    app->undo_button()->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, "되돌리기");
    EXPECT_EQ(boxes[0].text, "'ALD_박막_증착조건_Report_V3final_ald.docx'\n\n→ " + to_win_path(desktop) +
                                 "\n\n원래 위치로 되돌리시겠습니까?");
    EXPECT_TRUE(QFile::exists(desktop + "/ALD_박막_증착조건_Report_V3final_ald.docx"));
    EXPECT_EQ(app->items().size(), 7);
    EXPECT_FALSE(app->undo_button()->isEnabled());
    EXPECT_EQ(app->undo_button()->text(), "↩  되돌리기");
    EXPECT_TRUE(app->history_button()->isEnabled());

    // Two moves, then one moved back from the history window.
    select_item("견적서(파운드잇)_20250101.pdf");
    app->_move();
    select_item("잡동사니_회의록.txt");
    app->_move();
    EXPECT_TRUE(QFile::exists(research_money + "/견적서(파운드잇)_20250101.pdf"));
    EXPECT_TRUE(QFile::exists(minutes + "/잡동사니_회의록.txt"));
    EXPECT_EQ(app->undo_button()->text(), "↩  되돌리기 (2)");

    OrganizerHistoryWindow* history = app->_show_history();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->parentWidget(), window.data());  // in front of the organizer, closed with it
    EXPECT_EQ(history->windowTitle(), "처리 내역 (이동 전/후)");
    // One day, newest move first; each move is a batch of one, shown as its item.
    const auto day_column = [&](int c) {
        QStringList out;
        const QModelIndex day = history->model()->index(0, 0);
        for (int r = 0; r < history->model()->rowCount(day); ++r) out << history->model()->index(r, c, day).data().toString();
        return out;
    };
    const auto row = [&](int r) { return history->model()->index(r, 0, history->model()->index(0, 0)); };
    const auto choose = [&](int r) {
        history->table()->selectionModel()->select(row(r), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    };
    EXPECT_EQ(day_column(3), QStringList({"이동됨", "이동됨", "되돌림"}));
    EXPECT_EQ(day_column(1).value(1), to_win_path(desktop));
    EXPECT_EQ(day_column(2).value(1), to_win_path(research_money));
    EXPECT_EQ(row(2).data(Qt::ForegroundRole).value<QBrush>().color(), QColor("#999999"));
    EXPECT_EQ(history->info_label()->text(), "전체 3개 · 되돌리기 가능 2개");

    choose(2);  // already undone
    boxes.clear();
    history->undo_button()->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "되돌릴 항목(아직 '이동됨')을 선택하세요.");

    choose(1);
    boxes.clear();
    history->undo_button()->click();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].text, "선택한 1개를 원위치로 되돌리시겠습니까?");
    EXPECT_EQ(boxes[1].title, "되돌리기 결과");
    EXPECT_EQ(boxes[1].text, "되돌리기 완료: 1개 · 오류 0개");
    EXPECT_TRUE(QFile::exists(desktop + "/견적서(파운드잇)_20250101.pdf"));
    EXPECT_TRUE(QFile::exists(minutes + "/잡동사니_회의록.txt"));
    EXPECT_EQ(day_column(3), QStringList({"이동됨", "되돌림", "되돌림"}));
    EXPECT_EQ(history->info_label()->text(), "전체 3개 · 되돌리기 가능 1개");
    EXPECT_EQ(app->undo_button()->text(), "↩  되돌리기 (1)");
    EXPECT_EQ(app->items().size(), 6);

    // Esc closes a history window; the others go with the organizer.
    QPointer<OrganizerHistoryWindow> first(history);
    QTest::keyClick(history->table(), Qt::Key_Escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    QPointer<OrganizerHistoryWindow> second(app->_show_history());
    ASSERT_FALSE(second.isNull());
    delete window;
    EXPECT_TRUE(second.isNull());
}

TEST_F(OrganizerFixture, LastMoveCountsUndoneRecordsAndAFailedMoveChangesNothing) {
    learn();
    const QString source = home.dir().mkdir("inbox");
    home.dir().write("inbox/견적서_A.pdf", "a");
    home.dir().write("inbox/견적서_B.pdf", "b");
    open(settings(source));
    ASSERT_TRUE(window);
    EXPECT_EQ(app->destination(), research_money);

    app->_move();
    app->_undo();
    // A failure: the item vanished behind the window's back.
    QFile::remove(source + "/견적서_A.pdf");
    app->_refresh_list();
    home.dir().write("inbox/견적서_A.pdf", "a");
    select_item("견적서_B.pdf");
    QFile::rename(source + "/견적서_B.pdf", source + "/elsewhere.pdf");
    boxes.clear();
    app->_move();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1].title, "오류");
    EXPECT_TRUE(boxes[1].text.startsWith("파일 이동 실패:\n")) << boxes[1].text.toStdString();
    EXPECT_EQ(app->history().records().size(), 1);
    QFile::rename(source + "/elsewhere.pdf", source + "/견적서_B.pdf");

    app->_refresh_list();
    ASSERT_EQ(app->items().size(), 2);
    app->_move();
    app->_move();
    EXPECT_EQ(last_box_text(), "모든 항목 정리 완료!  (3개 이동)");
    EXPECT_EQ(app->item_card()->title(), "  정리할 파일/폴더  (0개)  ");
    EXPECT_EQ(app->dest_label()->text(), "(선택 안 됨)");
    EXPECT_EQ(ink(app->dest_label()), "#cc0000");
    EXPECT_EQ(app->rec_list()->topLevelItemCount(), 0);
    EXPECT_EQ(app->no_keywords_label()->text(), "(추출된 키워드 없음)");

    // With nothing left the move button only warns.
    boxes.clear();
    app->_move();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, "경고");
    EXPECT_EQ(boxes[0].text, "이동할 파일/폴더를 목록에서 선택해주세요.");
}

TEST_F(OrganizerFixture, AMoveIsLearnedAtOnceAndForgottenOnUndo) {
    learn();
    const QString source = home.dir().mkdir("inbox");
    home.dir().write("inbox/거래내역서_A.xlsx", "a");
    home.dir().write("inbox/거래내역서_B.xlsx", "b");
    open(settings(source));
    ASSERT_TRUE(window);
    EXPECT_FALSE(column(app->rec_list(), 2).contains("학습 · 거래내역서"));

    // Filed by hand in the tree; the next item's ranking has learned where such papers go.
    QTreeWidgetItem* node = find_row(app->folder_tree(), "📁 회의록");
    ASSERT_NE(node, nullptr);
    app->folder_tree()->setCurrentItem(node);
    ASSERT_EQ(app->destination(), minutes);
    app->_move();
    ASSERT_EQ(app->current_item(), source + "/거래내역서_B.xlsx");
    EXPECT_EQ(column(app->rec_list(), 1).value(0), "회의록");
    EXPECT_EQ(column(app->rec_list(), 2).value(0), "학습 · 거래내역서");
    EXPECT_EQ(app->destination(), minutes);

    // Moved back: learned no more.
    app->_undo();
    select_item("거래내역서_B.xlsx");
    EXPECT_FALSE(column(app->rec_list(), 2).contains("학습 · 거래내역서")) << column(app->rec_list(), 2).join('|').toStdString();
}

TEST_F(OrganizerFixture, AMoveThatLeavesRemainsIsRecordedAndReported) {
    learn();
    const QString source = home.dir().mkdir("inbox");
    home.dir().write("inbox/자료/견적서_1.pdf", "1");
    home.dir().write("inbox/자료/견적서_2.pdf", "2");
    // As across volumes: copied, then one file of the original can't be removed.
    moves.force_copy = true;
    moves.remove_entry = [](const QString& path) { return !path.endsWith("견적서_2.pdf"); };
    open(settings(source));
    ASSERT_TRUE(window);
    app->folder_tree()->setCurrentItem(find_row(app->folder_tree(), "📁 회의록"));
    boxes.clear();
    app->_move();
    ASSERT_EQ(boxes.size(), 3);  // the question, the warning, and "all done"
    EXPECT_EQ(boxes[1].title, "경고");
    EXPECT_TRUE(boxes[1].text.contains("견적서_2.pdf")) << boxes[1].text.toStdString();
    EXPECT_TRUE(QFile::exists(minutes + "/자료/견적서_1.pdf"));
    EXPECT_TRUE(QFile::exists(minutes + "/자료/견적서_2.pdf"));
    ASSERT_EQ(app->history().records().size(), 1);
    EXPECT_EQ(app->undo_button()->text(), "↩  되돌리기 (1)");
}

TEST_F(OrganizerFixture, AnEmptySourceFolderClosesTheWindowAtOnce) {
    learn();
    const QString empty = home.dir().mkdir("empty");
    home.dir().write("empty/.hidden", "x");
    home.dir().mkdir("empty/codes");
    home.dir().write("empty/kelvora", "the program itself");
    open(settings(empty));
    EXPECT_TRUE(window.isNull());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, "알림");
    EXPECT_EQ(boxes[0].text, "정리할 파일/폴더가 없습니다.\n" + empty);
}

TEST_F(OrganizerFixture, WhileLearningOnlyRuleFoldersThenTheListFillsByItself) {
    learn(false);
    open(settings(desktop));
    ASSERT_TRUE(window);
    EXPECT_EQ(app->status_label()->text(), "● 폴더/파일 배치 학습 중...");
    EXPECT_TRUE(app->polling());

    select_item("견적서(파운드잇)_20250101.pdf");
    EXPECT_EQ(column(app->rec_list(), 2), QStringList({"규칙매칭"}));
    select_item("잡동사니_회의록.txt");
    EXPECT_EQ(app->rec_list()->topLevelItemCount(), 0);
    EXPECT_EQ(app->dest_label()->text(), "⏳ 폴더 인덱싱 중...");
    EXPECT_EQ(ink(app->dest_label()), "#cc6600");
    EXPECT_TRUE(app->retry_pending());

    gate->release();
    ASSERT_TRUE(index->wait(LEARN_TIMEOUT_MS));
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->rec_list()->topLevelItemCount() > 0; }, 15000));  // generous: the machine may be busy
    EXPECT_EQ(column(app->rec_list(), 1).value(0), "회의록");
    EXPECT_EQ(app->destination(), minutes);
    EXPECT_FALSE(app->retry_pending());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app->polling(); }, 15000));  // generous: the machine may be busy
    EXPECT_TRUE(app->status_label()->text().startsWith("● 폴더 ")) << app->status_label()->text().toStdString();
}

TEST_F(OrganizerFixture, KeyboardTabOrderEnterMovesAndFolderActions) {
    learn();
    open(settings(desktop));
    ASSERT_TRUE(window);
    select_item("ALD_박막_증착조건_Report_V3final_ald.docx");

    // Tab from the item list runs through the chips, the count, both lists, the buttons and the
    // source row at the top.
    QList<QWidget*> order;
    QWidget* w = app->item_list();
    do {
        if (w->focusPolicy() & Qt::TabFocus) order << w;
        w = w->nextInFocusChain();
    } while (w != app->item_list() && order.size() < 40);
    QList<QWidget*> expected = {app->item_list()};
    for (QPushButton* chip : app->chips()) expected << chip;
    expected << app->count_box() << app->rec_list() << app->tree_filter() << app->new_folder_button()
             << app->folder_tree() << app->move_button() << app->undo_button()
             << app->history_button() << app->exit_button() << app->source_link() << app->open_button()
             << app->rescan_button();
    EXPECT_EQ(order.mid(0, expected.size()), expected);
    for (QTreeWidget* list : {app->item_list(), app->rec_list(), app->folder_tree()})
        EXPECT_FALSE(list->tabKeyNavigation());

    // The list under the pointer takes the keyboard.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(app->rec_list()->viewport(), &enter);
    EXPECT_EQ(window->focusWidget(), app->rec_list());

    // Enter on the item list asks to move the current item; "no" leaves it.
    answers = {QMessageBox::No};
    boxes.clear();
    QTest::keyClick(app->item_list(), Qt::Key_Return);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, "이동 확인");
    EXPECT_TRUE(QFile::exists(desktop + "/ALD_박막_증착조건_Report_V3final_ald.docx"));

    // Without a destination the move only warns.
    app->_refresh_recs("이름없는것", {});
    EXPECT_EQ(app->dest_label()->text(), "(추천 없음 — 우측에서 직접 선택)");
    boxes.clear();
    app->_move();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "이동할 대상 폴더를 선택해주세요.");

    // Double-click and the source link open folders; no history yet.
    Q_EMIT app->folder_tree()->itemDoubleClicked(app->folder_tree()->topLevelItem(0), 0);
    Q_EMIT app->source_link()->clicked();
    EXPECT_EQ(opened, QStringList({desktop, desktop}));
    boxes.clear();
    EXPECT_EQ(app->_show_history(), nullptr);
    EXPECT_EQ(last_box_text(), "아직 이동한 항목이 없습니다.");
}

TEST_F(OrganizerFixture, SourceChangeRescansAndAnUndoReturnsToTheEarlierSource) {
    learn();
    const QString other = home.dir().mkdir("other");
    home.dir().write("other/견적서_C.pdf", "c");
    open(settings(desktop, 20));
    ASSERT_TRUE(window);
    EXPECT_EQ(app->count_box()->currentText(), "20");
    select_item("견적서(파운드잇)_20250101.pdf");
    app->_move();

    chosen = other;
    app->_change_src();
    EXPECT_EQ(app->source_folder(), other);
    EXPECT_EQ(load_config()->source_folder(), other);
    EXPECT_EQ(app->source_link()->text(), to_win_path(other));
    EXPECT_EQ(app->items().size(), 1);

    app->_undo();
    EXPECT_TRUE(QFile::exists(desktop + "/견적서(파운드잇)_20250101.pdf"));
    EXPECT_EQ(app->items().size(), 1);  // the new source's list does not show it

    chosen.clear();  // the chooser cancelled
    app->_change_src();
    EXPECT_EQ(app->source_folder(), other);
}

TEST_F(OrganizerFixture, EveryRootOpensToAnyDepthAndTheFilterFindsFoldersByName) {
    home.dir().mkdir("Projects/ALD_공정/2024/03월");
    home.dir().mkdir("Projects/급여/2024/03월");
    learn();
    open(settings(desktop));
    ASSERT_TRUE(window);
    QTreeWidget* tree = app->folder_tree();

    // Every learned root at the top; a closed root's folders are made when it opens.
    EXPECT_EQ(app->tree_roots(), QStringList({desktop, projects}));
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem* root = tree->topLevelItem(1);
    EXPECT_EQ(root->text(0), "📁 Projects");
    EXPECT_EQ(root->childCount(), 0);
    root->setExpanded(true);
    ASSERT_EQ(root->childCount(), 2);
    QTreeWidgetItem* node = root->child(0);
    for (const char* name : {"📁 2024", "📁 03월"}) {
        node->setExpanded(true);
        ASSERT_EQ(node->childCount(), 1) << node->text(0).toStdString();
        node = node->child(0);
        EXPECT_EQ(node->text(0), QString::fromUtf8(name));
    }
    tree->setCurrentItem(node);
    EXPECT_EQ(app->destination(), projects + "/ALD_공정/2024/03월");
    EXPECT_EQ(node->toolTip(0), to_win_path(projects + "/ALD_공정/2024/03월"));

    // Typing finds folders by name, each with its place; Down goes to the first and chooses it.
    QTest::keyClicks(app->tree_filter(), "03");
    app->tree_filter()->insert("월");  // as an input method commits it
    QStringList shown = column(tree, 0).filter(QRegularExpression("^📁 03월"));
    shown.sort();
    EXPECT_EQ(shown, QStringList({"📁 03월  —  Projects\\ALD_공정\\2024", "📁 03월  —  Projects\\급여\\2024"}));
    EXPECT_TRUE(tree->topLevelItem(0)->isHidden());  // the browsed tree waits meanwhile
    QTest::keyClick(app->tree_filter(), Qt::Key_Down);
    EXPECT_EQ(app->destination(), tree->topLevelItem(2)->data(0, Qt::UserRole).toString());
    EXPECT_EQ(window->focusWidget(), tree);
    QTreeWidgetItem* found = find_row(tree, "급여\\2024");
    ASSERT_NE(found, nullptr);
    tree->setCurrentItem(found);
    EXPECT_EQ(app->destination(), projects + "/급여/2024/03월");

    app->tree_filter()->setText("없는이름");
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(tree->topLevelItem(2)->text(0), "(찾은 폴더 없음)");
    EXPECT_FALSE(tree->topLevelItem(2)->flags() & Qt::ItemIsSelectable);

    // Esc empties the filter and the tree is back as it was.
    QTest::keyClick(app->tree_filter(), Qt::Key_Escape);
    EXPECT_TRUE(app->tree_filter()->text().isEmpty());
    EXPECT_EQ(column(tree, 0), QStringList({"📁 Desktop", "📁 Projects"}));
    EXPECT_TRUE(root->isExpanded());
}

TEST_F(OrganizerFixture, SameNamedRecommendationsShowWhereTheyAre) {
    home.dir().mkdir("Desktop/회의록/견적서");
    home.dir().mkdir("Projects/견적서");
    home.dir().write("Projects/견적서/견적서_2024.pdf", "x");
    learn();
    const QString source = home.dir().mkdir("inbox");
    home.dir().write("inbox/견적서_한빛.pdf", "q");
    open(settings(source));
    ASSERT_TRUE(window);
    const QStringList names = column(app->rec_list(), 1);
    EXPECT_TRUE(names.contains("견적서  —  Desktop\\회의록")) << names.join('|').toStdString();
    EXPECT_TRUE(names.contains("견적서  —  Projects")) << names.join('|').toStdString();
    EXPECT_TRUE(names.contains("진행중인_연구비처리"));  // a name of its own has no place beside it
    const QTreeWidgetItem* row = app->rec_list()->topLevelItem(int(names.indexOf("견적서  —  Projects")));
    EXPECT_EQ(row->toolTip(1), to_win_path(projects + "/견적서") + "\n" + row->text(2));
    EXPECT_EQ(row->toolTip(2), row->toolTip(1));
}

TEST_F(OrganizerFixture, ANewFolderIsMadeChosenAndMovedInto) {
    learn();
    open(settings(desktop));
    ASSERT_TRUE(window);
    select_item("잡동사니_회의록.txt");
    app->folder_tree()->setCurrentItem(find_row(app->folder_tree(), "📁 회의록"));

    // Bad names and taken names are refused, and nothing is made.
    folder_names = {"a:b", "회의록_1월.txt", ""};
    for (const char* reason : {"이름에 쓸 수 없는 문자", "같은 이름이 이미 존재"}) {
        boxes.clear();
        app->new_folder_button()->click();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].title, "입력 확인");
        EXPECT_TRUE(boxes[0].text.startsWith(QString("폴더를 만들지 못했습니다:\n") + reason)) << boxes[0].text.toStdString();
    }
    boxes.clear();
    app->_new_folder();  // cancelled
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(app->destination(), minutes);

    folder_names = {"2025 정기회의"};
    app->_new_folder();
    const QString made = minutes + "/2025 정기회의";
    EXPECT_TRUE(QFileInfo(made).isDir());
    EXPECT_EQ(app->destination(), made);
    ASSERT_NE(app->folder_tree()->currentItem(), nullptr);
    EXPECT_EQ(app->folder_tree()->currentItem()->text(0), "📁 2025 정기회의");
    EXPECT_EQ(app->folder_tree()->currentItem()->parent()->text(0), "📁 회의록");
    EXPECT_EQ(app->folder_tree()->currentItem()->parent()->child(0), app->folder_tree()->currentItem());  // in name order

    app->_move();
    EXPECT_TRUE(QFile::exists(made + "/잡동사니_회의록.txt"));

    // With no folder chosen there is nowhere to make one.
    app->_refresh_recs("이름없는것", {});
    boxes.clear();
    app->_new_folder();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, "선택 필요");
}

TEST_F(OrganizerFixture, SeveralItemsMoveWithOneConfirmationOrByDragging) {
    learn();
    const QString source = home.dir().mkdir("inbox");
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}) home.dir().write(QString("inbox/") + name, "x");
    open(settings(source));
    ASSERT_TRUE(window);
    QTreeWidget* list = app->item_list();
    for (int row : {0, 2, 3}) list->topLevelItem(row)->setSelected(true);
    EXPECT_EQ(app->current_item(), source + "/a.txt");  // the current row keeps its recommendations
    app->folder_tree()->setCurrentItem(find_row(app->folder_tree(), "📁 회의록"));
    boxes.clear();
    app->_move();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "3개 항목:\n· a.txt\n· c.txt\n· d.txt\n\n→ " + to_win_path(minutes) + "\\\n\n이동하시겠습니까?");
    for (const char* name : {"a.txt", "c.txt", "d.txt"}) EXPECT_TRUE(QFile::exists(minutes + "/" + name)) << name;
    EXPECT_EQ(app->item_card()->title(), "  정리할 파일/폴더  (2개)  ");
    EXPECT_EQ(app->current_item(), source + "/e.txt");  // below the last one moved
    EXPECT_EQ(app->undo_button()->text(), "↩  되돌리기 (3)");

    // "No" moves nothing.
    list->topLevelItem(0)->setSelected(true);
    list->topLevelItem(1)->setSelected(true);
    answers = {QMessageBox::No};
    app->_move();
    EXPECT_EQ(app->items().size(), 2);

    // Dragged from the list onto a folder of the tree: that folder, the same question.
    QTreeWidget* tree = app->folder_tree();
    QTreeWidgetItem* target = find_row(tree, "📁 진행중인_연구    〈추천 폴더〉");
    ASSERT_NE(target, nullptr);
    const QPoint at = tree->visualItemRect(target).center();
    std::unique_ptr<QMimeData> data(dragged_items_data({source + "/b.txt", source + "/e.txt"}));
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(at), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &drop);
    boxes.clear();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.isEmpty(); }, 5000));
    EXPECT_TRUE(boxes[0].text.startsWith("2개 항목:\n· b.txt\n· e.txt")) << boxes[0].text.toStdString();
    EXPECT_TRUE(QFile::exists(research + "/b.txt"));
    EXPECT_TRUE(QFile::exists(research + "/e.txt"));
    EXPECT_EQ(last_box_text(), "모든 항목 정리 완료!  (5개 이동)");
}

TEST_F(OrganizerFixture, AClashIsAskedAboutAndUndoBringsBackTheOriginalName) {
    home.dir().write("Desktop/회의록/메모.txt", "old");
    home.dir().write("Desktop/회의록/표.xlsx", "old");
    home.dir().write("Desktop/회의록/그림.png", "old");
    learn();
    const QString source = home.dir().mkdir("inbox");
    home.dir().write("inbox/메모.txt", "new");
    home.dir().write("inbox/표.xlsx", "new");
    home.dir().write("inbox/그림.png", "new");
    open(settings(source));
    ASSERT_TRUE(window);
    const auto choose_minutes = [&] { app->folder_tree()->setCurrentItem(find_row(app->folder_tree(), "📁 회의록")); };

    // One clash: keep both, under the name the question showed.
    select_item("메모.txt");
    choose_minutes();
    boxes.clear();
    app->_move();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1].title, "중복");
    EXPECT_EQ(boxes[1].text, "같은 이름의 항목이 이미 있습니다:\n" + to_win_path(minutes + "/메모.txt") +
                                 "\n\n둘 다 보관하면 옮기는 항목은 '메모_1.txt'(으)로 저장됩니다.");
    EXPECT_EQ(boxes[1].buttons, QStringList({"둘 다 보관", "건너뛰기"}));
    EXPECT_TRUE(boxes[1].check.isEmpty());  // nothing else to apply it to
    EXPECT_EQ(QFile(minutes + "/메모_1.txt").size(), 3);
    EXPECT_EQ(QFile(minutes + "/메모.txt").size(), 3);
    ASSERT_EQ(app->history().records().size(), 1);

    // Undo: back under its own name, without a word.
    boxes.clear();
    app->_undo();
    EXPECT_EQ(boxes.size(), 1);  // the question only
    EXPECT_TRUE(QFile::exists(source + "/메모.txt"));
    EXPECT_FALSE(QFile::exists(source + "/메모_1.txt"));

    // Two clashes at once: "skip", applied to the rest, is asked once; nothing moves.
    for (const char* name : {"그림.png", "표.xlsx"}) app->item_list()->setCurrentItem(find_row(app->item_list(), name), 0, QItemSelectionModel::Select);
    choose_minutes();
    answers = {QMessageBox::Yes, QMessageBox::No};
    tick = true;
    boxes.clear();
    app->_move();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1].check, "남은 중복에도 같은 선택 적용");
    EXPECT_EQ(app->history().records().size(), 1);
    EXPECT_EQ(app->items().size(), 3);
    tick = false;

    // Moved again as 메모_1.txt; meanwhile a new 메모.txt is where it came from: undo uses the
    // next free name and says so.
    select_item("메모.txt");
    choose_minutes();
    app->_move();
    home.dir().write("inbox/메모.txt", "newer");
    boxes.clear();
    app->_undo();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1].title, "되돌리기");
    EXPECT_EQ(boxes[1].text, "원래 이름이 이미 있어 다른 이름으로 되돌렸습니다:\n· 메모.txt: 원래 이름이 이미 있어 '메모_1.txt'(으)로 되돌림");
    EXPECT_EQ(QFile(source + "/메모_1.txt").size(), 3);
    EXPECT_EQ(QFile(source + "/메모.txt").size(), 5);
}

TEST(OrganizerFromHome, TheCardOpensTheOrganizerAndTheHomeWindowComesBack) {
    ScopedHome home;
    home.dir().write("Desktop/보고서.hwp", "x");
    FolderProfileIndex index;
    QPointer<QWidget> root = new QWidget;
    auto* homeWindow = new HomeWindow(root, &index);
    QString seenTitle;
    bool homeHidden = false;
    // Closes the organizer once it is up, from inside the flow's wait.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == "[Kelvora] 파일 및 폴더 자동정리") {
                seenTitle = w->windowTitle();
                homeHidden = !homeWindow->isVisible();
                w->close();
            }
    });
    homeWindow->_run_organize();
    EXPECT_EQ(seenTitle, "[Kelvora] 파일 및 폴더 자동정리");
    EXPECT_TRUE(homeHidden);
    EXPECT_TRUE(homeWindow->isVisible());
    delete root;
}

}  // namespace
