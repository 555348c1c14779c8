/*
 * Helpers that differ by platform: the default font, resource lookup, opening a folder in the file
 * manager and finding the desktop. On Windows the desktop path comes from the registry, with its
 * references filled in by expand_env_refs; elsewhere, or when that gives no existing folder, it is
 * Desktop under home.
 */
#include "app/look.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>

namespace kelvora {

QString get_default_font() {
#if defined(Q_OS_WIN)
    return QStringLiteral("맑은 고딕");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("Apple SD Gothic Neo");
#else
    return QStringLiteral("Noto Sans CJK KR");
#endif
}

const QString FONT = get_default_font();

QString _resource_path(const QString& name) {
    // applicationDirPath needs an application object, so without one the lookup goes straight to
    // the source tree, whose path is returned without checking that the file exists.
    if (QCoreApplication::instance()) {
        const QDir exeDir(QCoreApplication::applicationDirPath());
        for (const QString& candidate : {exeDir.filePath(name), exeDir.filePath("_internal/" + name)}) {
            if (QFileInfo::exists(candidate)) return candidate;
        }
    }
    return QDir(QStringLiteral(KELVORA_SOURCE_DIR "/resources")).filePath(name);
}

void open_in_explorer(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isDir()) return;
#if defined(Q_OS_WIN)
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
#elif defined(Q_OS_MACOS)
    QProcess::startDetached(QStringLiteral("open"), {path});
#else
    QProcess::startDetached(QStringLiteral("xdg-open"), {path});
#endif
}

// Copies the text between matches and swaps each %NAME% for its value; an unset variable keeps its
// reference as written. With USERPROFILE set to C:\Users\me, "%USERPROFILE%\Desktop" matches
// positions 0 to 13, and the tail from 13 is added at the end, giving C:\Users\me\Desktop.
QString expand_env_refs(const QString& text) {
    static const QRegularExpression ref(QStringLiteral("%([^%]+)%"));
    QString out;
    qsizetype last = 0;
    auto it = ref.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        const QByteArray name = m.captured(1).toLocal8Bit();
        out += qEnvironmentVariableIsSet(name.constData()) ? qEnvironmentVariable(name.constData())
                                                           : m.captured(0);
        last = m.capturedEnd();
    }
    return out + text.mid(last);
}

QString detect_desktop() {
#if defined(Q_OS_WIN)
    QSettings shell(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders"),
        QSettings::NativeFormat);
    const QString raw = shell.value(QStringLiteral("Desktop")).toString();
    if (!raw.isEmpty()) {
        const QString expanded = QDir::fromNativeSeparators(expand_env_refs(raw));
        if (QFileInfo(expanded).isDir()) return QDir::cleanPath(expanded);
    }
#endif
    return QDir(QDir::homePath()).filePath(QStringLiteral("Desktop"));
}

}  // namespace kelvora
