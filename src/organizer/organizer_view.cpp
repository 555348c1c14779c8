#include "organizer/organizer_view.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>

#include "look/look.h"
#include "platform/folder_entry.h"
#include "platform/fs_path.h"

namespace kelvora {

namespace {

// Two levels below the Desktop.
constexpr int TREE_LEVELS = 2;

QString last_component(const QString& path) { return QFileInfo(QDir::cleanPath(path)).fileName(); }

// Names of a folder's entries in code-point order; empty when it cannot be listed.
QStringList sorted_names(const QString& folder) {
    QStringList names;
    std::error_code ec;
    std::filesystem::directory_iterator it(to_fs_path(folder), ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        names.append(from_fs_path(it->path().filename()));
    std::sort(names.begin(), names.end(), code_point_less);
    return names;
}

struct TreeRules {
    QString hidden;  // the source folder's own name
    const QSet<QString>& rule_names;
    const ShortcutResolver& resolve;
};

// The entries of `folder` as nodes, with `levels` more levels below each.
void add_children(TreeNode& node, const QString& folder, int levels, const TreeRules& rules) {
    if (levels <= 0) return;
    for (const QString& name : sorted_names(folder)) {
        if (name.startsWith('.')) continue;
        const QString path = QDir(folder).filePath(name);
        TreeNode child;
        if (QFileInfo(path).isDir()) {
            if (name == rules.hidden) continue;
            child.path = path;
            child.rule = rules.rule_names.contains(name);
            child.text = QStringLiteral("📁 ") + name + (child.rule ? QStringLiteral("    〈추천 폴더〉") : QString());
        } else if (name.endsWith(QStringLiteral(".lnk"), Qt::CaseInsensitive) && rules.resolve) {
            const QString target = rules.resolve(path);
            if (target.isEmpty() || !QFileInfo(target).isDir() || last_component(target) == rules.hidden) continue;
            child.path = target;
            child.text = QStringLiteral("🔗 ") + name.chopped(4);
        } else {
            continue;
        }
        add_children(child, child.path, levels - 1, rules);
        node.children.push_back(std::move(child));
    }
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
    add_children(root, desktop, TREE_LEVELS, {last_component(source), rule_names, resolve});
    return root;
}

}  // namespace kelvora
