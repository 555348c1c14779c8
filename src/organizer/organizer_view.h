#pragma once
// What the organizer window shows, decided without a window: the items of the source
// folder, their row texts, the learning status line and the Desktop folder tree.

#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "platform/folder_entry.h"

namespace kelvora {

// Item names the organizer never lists (compared with letter case), besides dot-names and
// the running executable's own name.
const QStringList& EXCLUDE();

// The window's first place on a screen of the given size: at most 1100 x 760, leaving
// 60 px of the width and 100 px of the height free, at least 480 high; centred
// horizontally, 20 px from the top. 1100 x 740 when the screen size is unknown.
QRect organizer_geometry(const std::optional<QSize>& screen);

// The items of the source folder: every entry except dot-names, EXCLUDE and
// own_executable, sorted by code point. Empty when the folder is missing or unreadable.
FolderEntries _scan_source(const QString& source, const QString& own_executable);

// "  📁  name" for a folder, "  📄  name" for a file.
QString item_row_text(const FolderEntry& item);

// "● 폴더 1,234개 · 파일 배치 5,678건 학습 준비됨", "● 폴더 1,234개 준비됨" when nothing
// was learned from files, or "● 폴더/파일 배치 학습 중..." while the index learns.
QString organizer_status_text(bool ready, qint64 count, qint64 files);

// One node of the Desktop folder tree.
struct TreeNode {
    QString text;   // "📁 name", "📁 name    〈추천 폴더〉" or "🔗 name"
    QString path;   // the folder a choice of this node means (a shortcut's target)
    bool rule = false;  // one of the rule folders, drawn in the rule-folder look
    std::vector<TreeNode> children;
};

// The folder a shortcut file points to, or an empty text.
using ShortcutResolver = std::function<QString(const QString& lnk_path)>;

// The Desktop and two levels below it: folders (links followed) and shortcuts to
// folders, sorted by code point; dot-names and every folder named like the source folder's
// last component are left out. rule_names are marked as rule folders. A folder that
// cannot be listed has no children.
TreeNode _build_tree(const QString& desktop, const QString& source, const QSet<QString>& rule_names,
                     const ShortcutResolver& resolve);

// One level of that tree: the nodes directly inside `folder`, without children, by the same
// rules. The window's tree loads a folder's nodes this way only when it is needed.
std::vector<TreeNode> tree_children(const QString& folder, const QString& source, const QSet<QString>& rule_names,
                                    const ShortcutResolver& resolve);

// A top node of the tree: "📁 " and the folder's last component ("Desktop" when it has none).
TreeNode root_node(const QString& folder);

// The top folders of the tree: the Desktop, then the learned roots that exist, without
// repeats.
QStringList tree_roots(const QString& desktop, const QStringList& learned);

// Where a folder is: its parent folder in Windows display form, relative to the innermost
// of roots that holds it and beginning with that root's name ("Documents\거래처\한빛상사");
// the whole parent path when no root holds it.
QString folder_place(const QString& folder, const QStringList& roots);

// The names the recommendation list shows: each folder's last component, followed by
// "  —  " and its place where another folder of the list has the same name.
QStringList destination_labels(const QStringList& folders, const QStringList& roots);

}  // namespace kelvora
