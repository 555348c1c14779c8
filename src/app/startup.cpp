#include "app/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>

#include "app/fs_path.h"
#include "app/look.h"

namespace kelvora {

const QStringList& EXCLUDE_ITEMS() {
    static const QStringList items = {
        "바탕화면_자동정리.bat",
        "바탕화면_자동정리_TAV_v1.exe",
        "auto_rename_TAV_v1.exe",
        "auto_rename_TAV_v2.exe",
        "auto_rename_TAV_v3.exe",
        "auto_rename_TAV_v4.exe",
        "auto_rename_TAV_v5.exe",
        "auto_rename_TAV_v1.py",
        "auto_rename_TAV_v2.py",
        "auto_rename_TAV_v3.py",
        "auto_rename_TAV_v4.py",
        "auto_rename_TAV_v5.py",
        "바탕화면_자동정리.py",
        "바탕화면_자동정리_v2.py",
        "바탕화면_자동정리_v3.py",
        "바탕화면_자동정리_v4.py",
        "codes",
        "__pycache__",
    };
    return items;
}

ScanRoots scan_roots_for(const QString& desktop) {
    ScanRoots out{desktop, {desktop}};
    const QDir user = QFileInfo(QDir::cleanPath(desktop)).dir();
    for (const char* sub : {"Documents", "Downloads", "OneDrive", "바탕 화면", "문서"}) {
        const QString candidate = user.filePath(QString::fromUtf8(sub));
        if (QFileInfo(candidate).isDir()) out.roots << candidate;
    }
    return out;
}

ScanRoots _scan_roots() { return scan_roots_for(detect_desktop()); }

QString program_folder() {
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

bool same_path(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    return QDir::cleanPath(QDir::fromNativeSeparators(QFileInfo(a).absoluteFilePath())) ==
           QDir::cleanPath(QDir::fromNativeSeparators(QFileInfo(b).absoluteFilePath()));
}

static bool usable_folder(const QString& folder, const QString& programDir) {
    return !folder.isEmpty() && QFileInfo(folder).isDir() && !same_path(folder, programDir);
}

QString rename_start_folder(const QString& lastFolder, const QString& programDir) {
    if (usable_folder(lastFolder, programDir)) return lastFolder;
    const QString desktop = QDir(QDir::homePath()).filePath(QStringLiteral("Desktop"));
    return QFileInfo(desktop).isDir() ? desktop : QDir::homePath();
}

QString organizer_source_folder(const QString& stored, const QString& desktop, const QString& programDir) {
    return usable_folder(stored, programDir) ? stored : desktop;
}

std::optional<FolderEntries> list_rename_entries(const QString& folder, const QString& ownExecutable,
                                                 QString* error) {
    return list_folder_entries(folder, EXCLUDE_ITEMS(), ownExecutable, error);
}

std::optional<FolderEntries> list_folder_entries(const QString& folder, const QStringList& excluded,
                                                 const QString& ownExecutable, QString* error) {
    std::error_code ec;
    std::filesystem::directory_iterator it(to_fs_path(folder), ec);
    FolderEntries entries;
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const QString name = from_fs_path(it->path().filename());
        if (name.startsWith('.') || excluded.contains(name) ||
            (!ownExecutable.isEmpty() && name == ownExecutable))
            continue;
        std::error_code typeError;
        const bool isDir = it->is_directory(typeError);
        entries.append({name, QDir(folder).filePath(name), isDir && !typeError});
    }
    if (ec) {
        if (error) *error = QString::fromLocal8Bit(ec.message().c_str()) + QStringLiteral(": '%1'").arg(folder);
        return std::nullopt;
    }
    sort_entries(entries);
    return entries;
}

bool code_point_less(const QString& a, const QString& b) {
    // Moving surrogates above U+E000..U+FFFF makes UTF-16 order equal code-point order.
    auto key = [](char16_t c) { return c >= 0xE000 ? c - 0x800 : c >= 0xD800 ? c + 0x2000 : int(c); };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a.at(i).unicode(), y = b.at(i).unicode();
        if (x != y) return key(x) < key(y);
    }
    return a.size() < b.size();
}

void sort_entries(FolderEntries& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const FolderEntry& a, const FolderEntry& b) { return code_point_less(a.name, b.name); });
}

QString with_thousands(qint64 n) {
    QString digits = QString::number(n < 0 ? -n : n);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, ',');
    return n < 0 ? "-" + digits : digits;
}

QString learning_status_text(bool ready, qint64 count, qint64 files) {
    if (!ready) return QStringLiteral("내 PC 폴더 학습 중…");
    return QStringLiteral("폴더 %1개 · 파일 배치 %2건 학습됨").arg(with_thousands(count), with_thousands(files));
}

}  // namespace kelvora
