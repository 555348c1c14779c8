/*
 * Turns folder listings, paths and counts into plain values that a window can draw, reading the
 * disk afresh on each call and keeping only the constant name list. The tree can be had in two
 * ways: _build_tree fills it at once through the recursive add_children, while root_node and
 * tree_children give it one level at a time. Both ways get their nodes from tree_children, so a
 * rule changed there changes both. The folders from tree_roots can serve as the roots that
 * folder_place and destination_labels measure from. Containment and repeats are tested on
 * entry_path_key forms, but the paths handed back keep the spelling they came with.
 */
#include "organizer/organizer_view.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>

#include "look/look.h"
#include "platform/folder_entry.h"
#include "platform/fs_path.h"
#include "fileops/safe_rename.h"
#include "settings/config.h"

namespace kelvora {

namespace {

// Two levels below the Desktop.
constexpr int TREE_LEVELS = 2;

// Cleaning first drops a trailing slash, which would otherwise leave fileName() empty. A bare root
// such as "/" still gives an empty name, so callers that show it need a fallback.
QString last_component(const QString& path) { return QFileInfo(QDir::cleanPath(path)).fileName(); }

// Names of a folder's entries in code-point order; empty when it cannot be listed.
QStringList sorted_names(const QString& folder) {
    QStringList names;
    std::error_code ec;
    std::filesystem::directory_iterator it(to_fs_path(folder), ec);
    // The error_code forms don't throw. An error part way ends the loop, and the names read so far
    // are kept.
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        names.append(from_fs_path(it->path().filename()));
    std::sort(names.begin(), names.end(), code_point_less);
    return names;
}

// The entries of `folder` as nodes, with `levels` more levels below each.
void add_children(TreeNode& node, const QString& folder, int levels, const QString& source,
                  const QSet<QString>& rule_names, const ShortcutResolver& resolve) {
    // With 2 levels the Desktop's children are filled, with 1 their children, and at 0 the
    // recursion stops. This limit also ends a loop made by links or shortcuts that point back up.
    if (levels <= 0) return;
    node.children = tree_children(folder, source, rule_names, resolve);
    // For a shortcut child.path is its target, so the target's folders appear below it.
    for (TreeNode& child : node.children) add_children(child, child.path, levels - 1, source, rule_names, resolve);
}

// The path with a "/" at its end, for prefix tests.
QString folder_key(const QString& path) {
    // Without the closing slash "/a/b" would count as holding "/a/bc".
    const QString key = entry_path_key(path);
    return key.endsWith(u'/') ? key : key + u'/';
}

}  // namespace

const QStringList& EXCLUDE() {
    // "codes" and the organizer's own script files of earlier versions.
    static const QStringList names = {
        QStringLiteral("codes"),
        QStringLiteral("바탕화면_자동정리.bat"),
        QStringLiteral("바탕화면_자동정리_TAV_v1.exe"),
        QStringLiteral("바탕화면_자동정리.py"),
        QStringLiteral("바탕화면_자동정리_v2.py"),
        QStringLiteral("바탕화면_자동정리_v3.py"),
        QStringLiteral("바탕화면_자동정리_v4.py"),
        QStringLiteral("__pycache__"),
    };
    return names;
}

QRect organizer_geometry(const std::optional<QSize>& screen) {
    if (!screen || screen->isEmpty()) return {0, 20, 1100, 740};
    const int width = std::min(1100, screen->width() - 60);
    // The lower bound is applied last and wins: a screen 500 high gives min(760, 400) = 400,
    // raised to 480. On 1920 x 1080 the window is 1100 x 760 with its left edge at 410.
    const int height = std::max(std::min(760, screen->height() - 100), 480);
    return {std::max((screen->width() - width) / 2, 0), 20, width, height};
}

FolderEntries _scan_source(const QString& source, const QString& own_executable) {
    if (source.isEmpty() || !QFileInfo(source).isDir()) return {};
    return list_folder_entries(source, EXCLUDE(), own_executable).value_or(FolderEntries{});
}

QString item_row_text(const FolderEntry& item) {
    return QStringLiteral("  ") + (item.is_dir ? QStringLiteral("📁") : QStringLiteral("📄")) + QStringLiteral("  ") +
           item.name;
}

QString organizer_status_text(bool ready, qint64 count, qint64 files) {
    if (!ready) return QStringLiteral("● 폴더/파일 배치 학습 중...");
    if (files == 0) return QStringLiteral("● 폴더 %1개 준비됨").arg(with_thousands(count));
    return QStringLiteral("● 폴더 %1개 · 파일 배치 %2건 학습 준비됨").arg(with_thousands(count), with_thousands(files));
}

TreeNode _build_tree(const QString& desktop, const QString& source, const QSet<QString>& rule_names,
                     const ShortcutResolver& resolve) {
    TreeNode root;
    const QString name = last_component(desktop);
    root.text = QStringLiteral("📁 ") + (name.isEmpty() ? QStringLiteral("Desktop") : name);
    root.path = desktop;
    add_children(root, desktop, TREE_LEVELS, source, rule_names, resolve);
    return root;
}

std::vector<TreeNode> tree_children(const QString& folder, const QString& source, const QSet<QString>& rule_names,
                                    const ShortcutResolver& resolve) {
    const QString hidden = last_component(source);
    std::vector<TreeNode> out;
    for (const QString& name : sorted_names(folder)) {
        if (name.startsWith('.')) continue;
        const QString path = QDir(folder).filePath(name);
        TreeNode child;
        // Tested before the ending, so a real folder called "x.lnk" is shown as a folder.
        if (QFileInfo(path).isDir()) {
            if (name == hidden) continue;
            child.path = path;
            // Matched by name alone, at whatever depth the folder lies. Shortcuts keep rule false.
            child.rule = rule_names.contains(name);
            child.text = QStringLiteral("📁 ") + name + (child.rule ? QStringLiteral("    〈추천 폴더〉") : QString());
        } else if (name.endsWith(QStringLiteral(".lnk"), Qt::CaseInsensitive) && resolve) {
            const QString target = resolve(path);
            // Shortcuts to files or missing folders are dropped, and the hidden name is checked on
            // the target, since the shortcut itself may be called something else.
            if (target.isEmpty() || !QFileInfo(target).isDir() || last_component(target) == hidden) continue;
            child.path = target;
            child.text = QStringLiteral("🔗 ") + name.chopped(4);
        } else {
            continue;
        }
        out.push_back(std::move(child));
    }
    return out;
}

TreeNode root_node(const QString& folder) {
    const QString name = last_component(folder);
    return {QStringLiteral("📁 ") + (name.isEmpty() ? QStringLiteral("Desktop") : name), folder, false, {}};
}

QStringList tree_roots(const QString& desktop, const QStringList& learned) {
    // keys runs parallel to out and holds the comparison forms, so two spellings with the same key
    // count as one folder and the first spelling stays.
    QStringList out{desktop}, keys{entry_path_key(desktop)};  // the Desktop even when it can't be read
    for (const QString& folder : learned) {
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) continue;
        const QString key = entry_path_key(folder);
        if (keys.contains(key)) continue;
        keys << key;
        out << folder;
    }
    return out;
}

QString folder_place(const QString& folder, const QStringList& roots) {
    const QString parent = QFileInfo(QDir::cleanPath(folder)).path();
    const QString key = folder_key(parent);
    // The innermost root that holds the parent (a root may lie inside another).
    QString best;
    // Roots that hold the same parent lie inside one another, so the longest is the innermost. A
    // parent that is itself a root matches too, because both keys end in a slash.
    for (const QString& root : roots)
        if (key.startsWith(folder_key(root)) && root.size() > best.size()) best = root;
    if (best.isEmpty()) return to_win_path(parent);
    const QString inside = QDir(best).relativeFilePath(parent);
    // The folder sign takes two UTF-16 units and the space one, hence 3. Changing the prefix in
    // root_node means changing this number.
    const QString root_name = root_node(best).text.mid(3);  // without "📁 "
    return to_win_path(inside == QStringLiteral(".") ? root_name : root_name + u'/' + inside);
}

QStringList destination_labels(const QStringList& folders, const QStringList& roots) {
    QHash<QString, int> seen;
    // Names are counted over the whole list first, so the first of two equal names gets its place
    // as well as the second. Letter case counts, and a folder listed twice is labelled with its
    // place both times.
    for (const QString& folder : folders) ++seen[last_component(folder)];
    QStringList out;
    for (const QString& folder : folders) {
        const QString name = last_component(folder);
        out << (seen.value(name) > 1 ? name + QStringLiteral("  —  ") + folder_place(folder, roots) : name);
    }
    return out;
}

}  // namespace kelvora
