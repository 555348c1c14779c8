// What the organizer window shows: its items, status line, first place and Desktop tree.
#include <gtest/gtest.h>

#include <QFile>

#include "organizer/organizer_view.h"
#include "settings/config.h"
#include "support/test_support.h"

using namespace kelvora;
using testing_support::TempDir;

namespace {

// "text -> children" lines of a tree, one level of indent per depth, for whole-tree checks.
QStringList outline(const TreeNode& node, int depth = 0) {
    // The text, the order, the depth and the rule flag all end up in the lines, so one list
    // comparison checks the whole tree.
    QStringList lines = {QString(depth * 2, ' ') + node.text + (node.rule ? " [rule]" : "")};
    for (const TreeNode& child : node.children) lines += outline(child, depth + 1);
    return lines;
}

TEST(OrganizerView, SourceListingLeavesOutDotNamesExcludedNamesAndTheProgram) {
    TempDir dir;
    for (const char* name : {"b.pdf", "A.txt", ".hidden", "바탕화면_자동정리.bat", "kelvora", "😀.txt", "\xef\xbc\xa1.txt"})
        dir.write(name, "x");
    dir.mkdir("codes");
    dir.mkdir("자료");
    // The second argument is the name of the program's own file, which must not be offered for
    // moving.
    const FolderEntries items = _scan_source(dir.path(), "kelvora");
    QStringList names;
    // QString compares UTF-16 units, and the emoji begins with the surrogate D83D, which is below
    // FF21. A plain comparison would therefore swap the last two names. Folders are sorted in
    // among the files.
    for (const FolderEntry& item : items) names << item.name;
    // Code-point order: the emoji (beyond U+FFFF) after the full-width letter U+FF21.
    EXPECT_EQ(names, QStringList({"A.txt", "b.pdf", "자료", "\xef\xbc\xa1.txt", "😀.txt"}));
    EXPECT_TRUE(items[2].is_dir);
    EXPECT_EQ(items[1].path, dir.path("b.pdf"));
    EXPECT_EQ(item_row_text(items[2]), "  📁  자료");
    EXPECT_EQ(item_row_text(items[0]), "  📄  A.txt");

    // A missing folder, a path to a file and an empty path all give an empty list.
    EXPECT_TRUE(_scan_source(dir.path("missing"), {}).isEmpty());
    EXPECT_TRUE(_scan_source(dir.path("b.pdf"), {}).isEmpty());
    EXPECT_TRUE(_scan_source({}, {}).isEmpty());
}

TEST(OrganizerView, StatusLine) {
    // While learning is not finished the counts are left out, whatever they are. Afterwards the
    // part about files appears only when there are some.
    EXPECT_EQ(organizer_status_text(false, 5, 9), "● 폴더/파일 배치 학습 중...");
    EXPECT_EQ(organizer_status_text(true, 12345, 67890), "● 폴더 12,345개 · 파일 배치 67,890건 학습 준비됨");
    EXPECT_EQ(organizer_status_text(true, 1000, 0), "● 폴더 1,000개 준비됨");
    EXPECT_EQ(organizer_status_text(true, 0, 0), "● 폴더 0개 준비됨");
}

TEST(OrganizerView, FirstPlaceFollowsTheScreen) {
    struct Case {
        std::optional<QSize> screen;
        QRect expected;
    };
    // The width is the screen's less 60, at most 1100, and the window is centred: 1024 gives 964
    // and x = (1024 - 964) / 2 = 30. The height is the screen's less 100, at most 760 and at least
    // 480: 768 gives 668, and 500 would give 400 and is raised to 480. With no screen known a
    // fixed place is used.
    const Case cases[] = {
        {QSize(1920, 1080), {410, 20, 1100, 760}},
        {QSize(1280, 800), {90, 20, 1100, 700}},
        {QSize(1024, 768), {30, 20, 964, 668}},
        {QSize(800, 500), {30, 20, 740, 480}},  // never lower than 480
        {std::nullopt, {0, 20, 1100, 740}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen ? c.screen->width() : 0);
        EXPECT_EQ(organizer_geometry(c.screen), c.expected);
    }
}

TEST(OrganizerView, DesktopTreeTwoLevelsRulesShortcutsAndTheHiddenSourceName) {
    TempDir home;
    const QString desktop = home.mkdir("Desktop");
    home.mkdir("Desktop/진행중인_연구/2024 논문");
    home.mkdir("Desktop/진행중인_연구/Desktop");  // named like the source: hidden here too
    home.mkdir("Desktop/진행중인_연구/깊은/더 깊은");  // third level: not shown
    home.mkdir("Desktop/Desktop");
    home.mkdir("Desktop/.git");
    home.mkdir("Desktop/Alpha");
    home.write("Desktop/note.txt", "x");
    home.mkdir("Projects/프로젝트 A/설계");
    home.mkdir("Projects/프로젝트 B");
    home.write("Desktop/프로젝트.lnk", "shortcut");
    home.write("Desktop/보고서.LNK", "shortcut to a file");
    home.write("Desktop/.숨김.lnk", "hidden shortcut");
    home.write("Desktop/사라짐.lnk", "shortcut to a folder that is gone");
    home.write("Desktop/desktop_link.lnk", "shortcut to a folder named like the source");
    home.write("Desktop/Alpha/안쪽.lnk", "shortcut one level down");
    home.write("report.pdf", "x");
    home.mkdir("Other/Desktop");

    QStringList resolved;
    // Stands in for reading real shortcuts: the .lnk files here hold plain text, and their names
    // decide the target. Each name asked for is noted, so the test can tell which shortcuts were
    // looked at.
    const ShortcutResolver resolve = [&](const QString& lnk) -> QString {
        resolved << QFileInfo(lnk).fileName();
        const QString name = QFileInfo(lnk).fileName();
        if (name == "프로젝트.lnk" || name == "안쪽.lnk") return home.path("Projects");
        if (name == "보고서.LNK") return home.path("report.pdf");
        if (name == "사라짐.lnk") return home.path("gone");
        if (name == "desktop_link.lnk") return home.path("Other/Desktop");
        return {};
    };
    const TreeNode root = _build_tree(desktop, desktop, {"진행중인_연구", "개인자료"}, resolve);

    // Subfolders come before shortcuts. A shortcut appears only if its target is an existing
    // folder not named like the source, which drops 보고서, 사라짐 and desktop_link. 안쪽 leads to
    // Projects too but sits on the second level, so it has no children, and 설계 would be a third
    // level. The rule name 개인자료 has no folder and adds no node.
    EXPECT_EQ(outline(root), QStringList({
                                 "📁 Desktop",
                                 "  📁 Alpha",
                                 "    🔗 안쪽",
                                 "  📁 진행중인_연구    〈추천 폴더〉 [rule]",
                                 "    📁 2024 논문",
                                 "    📁 깊은",
                                 "  🔗 프로젝트",
                                 "    📁 프로젝트 A",
                                 "    📁 프로젝트 B",
                             }));
    EXPECT_EQ(root.path, desktop);
    ASSERT_EQ(root.children.size(), 3u);
    EXPECT_EQ(root.children[2].path, home.path("Projects"));  // a shortcut node means its target
    // Children of a shortcut also carry paths below its target, not below the .lnk file.
    EXPECT_EQ(root.children[2].children[0].path, home.path("Projects/프로젝트 A"));
    // Names with a leading dot are sorted out before the resolver is asked.
    EXPECT_FALSE(resolved.contains(".숨김.lnk"));
}

TEST(OrganizerView, DesktopTreeOfAMissingDesktopIsTheRootAlone) {
    TempDir home;
    const TreeNode root = _build_tree(home.path("nowhere"), home.path("src"), {}, {});
    EXPECT_EQ(root.text, "📁 nowhere");
    EXPECT_TRUE(root.children.empty());
    // An empty path has no folder name to show, so the label falls back to Desktop.
    EXPECT_EQ(_build_tree({}, home.path("src"), {}, {}).text, "📁 Desktop");
}

}  // namespace

namespace {

TEST(OrganizerView, TreeRootsOneLevelAtATimeAndWhereAFolderIs) {
    TempDir dir;
    const QString desktop = dir.mkdir("Desktop"), documents = dir.mkdir("Documents"), pictures = dir.mkdir("Pictures");
    dir.mkdir("Documents/급여/2024/03월");
    dir.mkdir("Documents/급여/2024/.숨김");
    dir.write("Documents/급여/2024/명세서.pdf", "x");
    dir.mkdir("Documents/급여/2024/Desktop");  // named like the source: left out

    // The Desktop first (even unreadable), then the learned roots that exist, once each.
    EXPECT_EQ(tree_roots(desktop, {desktop, documents, dir.path("Missing"), pictures, documents + "/"}),
              QStringList({desktop, documents, pictures}));
    EXPECT_EQ(tree_roots(dir.path("gone"), {documents}), QStringList({dir.path("gone"), documents}));
    EXPECT_EQ(root_node(documents).text, "📁 Documents");

    // One level, no grandchildren: what the window makes when a node opens.
    const std::vector<TreeNode> level = tree_children(documents + "/급여/2024", desktop, {"03월"}, {});
    // The folder holds four entries. The dot name, the file and the folder named like the source
    // drop out, which leaves 03월.
    ASSERT_EQ(level.size(), 1u);
    EXPECT_EQ(level[0].text, "📁 03월    〈추천 폴더〉");
    EXPECT_TRUE(level[0].rule);
    EXPECT_TRUE(level[0].children.empty());

    // 급여 lies inside Documents, so a folder below it belongs to two roots at once.
    const QStringList roots = {desktop, documents, documents + "/급여"};
    struct Case {
        QString folder, place;
    };
    // The place describes the parent, so a root such as 급여 is placed in Documents and not in
    // itself. Below a root the place starts with the root's name: 03월 gives 급여 and then 2024. A
    // folder under no root gets its parent's full path in Windows form. No 견적서 folder is made in
    // this test, so the place has to come from the paths.
    const Case cases[] = {
        {documents + "/급여/2024/03월", "급여\\2024"},  // the innermost root that holds it
        {documents + "/급여", "Documents"},
        {desktop + "/견적서", "Desktop"},
        {dir.path("elsewhere/견적서"), to_win_path(dir.path("elsewhere"))},
    };
    for (const Case& c : cases) EXPECT_EQ(folder_place(c.folder, roots), c.place) << c.folder.toStdString();

    // Same-named folders are told apart by their place; a lone name stays bare.
    EXPECT_EQ(destination_labels({documents + "/A/견적서", desktop + "/견적서", documents + "/급여"}, roots),
              QStringList({"견적서  —  Documents\\A", "견적서  —  Desktop", "급여"}));
}

}  // namespace
