// Draws the documentation screenshots of the organizer window and its history window on a
// generated Desktop of Korean names (not a benchmark; it lives here with the other
// developer programs). Run under Xvfb so that the window takes its size from the screen:
//
//   xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb
//       build/bench/organizer_screenshots docs/screenshots
//
// writes organizer-WxH.png, organizer-find-WxH.png (the tree's filter at work) and
// organizer-history-WxH.png for the screen size W x H. With a language code after the folder
// (en, ja, de...) the windows are drawn in that language and saved as organizer-CODE.png,
// organizer-find-CODE.png and organizer-history-CODE.png (scripts/screenshots).
// Shortcut files are read as the folders they stand for (no Windows here to read them).
#include <QApplication>
#include <QItemSelectionModel>
#include <QTreeView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QLineEdit>
#include <QTreeWidget>
#include <cstdio>

#include "i18n/translate.h"
#include "i18n/ui/text_hooks.h"
#include "look/ui/style.h"
#include "look/ui/window_util.h"
#include "organizer/folder_profile_index.h"
#include "organizer/ui/auto_organize_app.h"
#include "organizer/ui/organizer_history_window.h"
#include "settings/config.h"
#include "private_home.h"

using namespace kelvora;

namespace {

void make(const QString& path, bool folder) {
    if (folder) {
        QDir().mkpath(path);
        return;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile(path).open(QIODevice::WriteOnly);
}

// A Desktop with rule folders, ordinary folders, a shortcut and things to put away, and a
// Documents folder whose files the index learns from.
void build_home(const QString& home) {
    const QStringList folders = {
        "Desktop/진행중인_연구비처리/2025_재료비", "Desktop/진행중인_연구/ALD_박막", "Desktop/진행중인_연구/논문_초안",
        "Desktop/진행중인_과제/2025_중견연구", "Desktop/교내업무_관련/교수회의", "Desktop/개인자료",
        "Desktop/Install_SW_250812", "Desktop/회의록/2025", "Desktop/사진 모음/학회", "Desktop/자료 보관함",
        "Documents/연구/ALD_공정/증착조건", "Documents/연구/박막_분석", "Documents/강의/2025_1학기",
        "Documents/행정/출장", "공유폴더/연구실 공용/장비 예약", "공유폴더/연구실 공용/실험 노트",
        "Documents/거래처/한빛상사/견적서", "Documents/거래처/파운드잇/견적서", "Documents/거래처/파운드잇/계약서",
        "Pictures/2025/학회_제주", "Pictures/2024/워크숍",
    };
    for (const QString& f : folders) make(home + "/" + f, true);
    const QStringList files = {
        "Documents/연구/ALD_공정/ALD_증착조건_정리.docx", "Documents/연구/ALD_공정/ALD_박막_두께측정.xlsx",
        "Documents/연구/ALD_공정/증착조건/증착조건_TMA_H2O.docx", "Documents/연구/박막_분석/박막_XPS_분석.pptx",
        "Documents/강의/2025_1학기/강의계획서_반도체공정.hwp", "Documents/행정/출장/출장_신청서.hwp",
        "Desktop/회의록/2025/회의록_0107.hwp", "Desktop/회의록/2025/회의록_0214.hwp",
        "Desktop/견적서(파운드잇)_20250101.pdf", "Desktop/2025_연구비_정산_v2_최종.xlsx",
        "Desktop/ALD_박막_증착조건_Report_V3final.docx", "Desktop/교수회의_안건_0312.hwp",
        "Desktop/setup_vesta.exe", "Desktop/학회_발표자료_초안.pptx", "Desktop/사진_워크숍_001.jpg",
        "Desktop/메모.txt", "Desktop/연구실 공용.lnk", "Desktop/견적서_0612.pdf", "Documents/거래처/파운드잇/견적서/견적서_파운드잇_2024.pdf",
        "Documents/거래처/한빛상사/견적서/견적서_한빛상사_2024.pdf",
    };
    for (const QString& f : files) make(home + "/" + f, false);
    make(home + "/Desktop/받은 자료_2025", true);
}

void settle(int ms = 300) {
    for (int i = 0; i < ms / 20; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
}

QTreeWidgetItem* row_ending(QTreeWidget* view, const QString& ending) {
    for (QTreeWidgetItemIterator it(view); *it; ++it)
        if ((*it)->text(0).endsWith(ending)) return *it;
    return nullptr;
}

bool save(QWidget* window, const QString& file) {
    const bool ok = window->grab().save(file);
    std::printf("%s %s (%dx%d)\n", ok ? "wrote" : "could not write", qPrintable(file), window->width(), window->height());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    if (!bench::use_private_home(home, false)) return 1;
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const QString language = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const QString suffix = language.isEmpty() ? QStringLiteral("-%1x%2.png").arg(screen.width()).arg(screen.height())
                                              : QStringLiteral("-%1.png").arg(language);
    if (!language.isEmpty()) set_locale_for_tests(language);

    build_home(home.path());
    const QString desktop = home.path() + "/Desktop";
    apply_modern_style(nullptr);
    FolderProfileIndex index;
    index.start({desktop, home.path() + "/Documents", home.path() + "/Pictures"});
    if (!index.wait(60000)) return 1;

    set_message_box_handler([](const BoxRequest&) { return QMessageBox::Yes; });
    OrganizerConfig settings = default_config();
    settings.set_desktop_path(desktop);
    settings.set_source_folder(desktop);
    settings.set_max_results(10);
    OrganizerHooks hooks;
    hooks.shortcut_target = [&](const QString& lnk) {
        return QFileInfo(lnk).fileName() == "연구실 공용.lnk" ? home.path() + "/공유폴더/연구실 공용" : QString();
    };
    hooks.open_folder = [](const QString&) {};

    QPointer<QWidget> window = new_tool_window(nullptr);
    AutoOrganizeApp organizer(window, settings, &index, hooks);
    if (!window) return 1;
    settle(1000);  // past the brief stay-on-top

    // Two moves and one undo for the history.
    organizer.item_list()->setCurrentItem(row_ending(organizer.item_list(), "견적서(파운드잇)_20250101.pdf"));
    organizer._move();
    organizer.item_list()->setCurrentItem(row_ending(organizer.item_list(), "교수회의_안건_0312.hwp"));
    organizer._move();
    organizer.item_list()->setCurrentItem(row_ending(organizer.item_list(), "setup_vesta.exe"));
    organizer._move();
    organizer._undo();

    // The window as a user sees it: an item with its recommendations (two same-named folders
    // among them), and the Documents folder opened in the tree.
    organizer.item_list()->setCurrentItem(row_ending(organizer.item_list(), "견적서_0612.pdf"));
    if (QTreeWidgetItem* documents = organizer.folder_tree()->topLevelItem(1)) documents->setExpanded(true);
    settle();
    bool ok = save(window, out + "/organizer" + suffix);

    // Finding a folder by name; three items selected to go together.
    organizer.item_list()->setCurrentItem(row_ending(organizer.item_list(), "ALD_박막_증착조건_Report_V3final.docx"));
    for (const char* name : {"2025_연구비_정산_v2_최종.xlsx", "학회_발표자료_초안.pptx"})
        row_ending(organizer.item_list(), name)->setSelected(true);
    organizer.tree_filter()->setText(QStringLiteral("견적"));
    if (QTreeWidgetItem* found = organizer.folder_tree()->topLevelItem(3)) organizer.folder_tree()->setCurrentItem(found);
    settle();
    ok = save(window, out + "/organizer-find" + suffix) && ok;
    organizer.tree_filter()->clear();

    OrganizerHistoryWindow* history = organizer._show_history();
    if (!history) return 1;
    const QModelIndex second = history->model()->index(1, 0, history->model()->index(0, 0));
    history->table()->selectionModel()->select(second, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    settle();
    ok = save(history, out + "/organizer-history" + suffix) && ok;
    set_message_box_handler({});
    delete window;
    return ok ? 0 : 1;
}
