/*
 * Finds the folders and resource files the program works with and opens folders in the system's
 * file manager. The desktop comes from the Windows shell setting, with its environment references
 * expanded, and falls back to a folder under the home folder. Results use forward slashes, while
 * error texts show native separators.
 */
#include "platform/desktop.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <system_error>

namespace kelvora {

// Looks beside the executable, then in its _internal folder, then falls back to the source tree's
// resources. That last path is returned unchecked, so the file may not exist. Without an
// application object the first two are skipped.
QString _resource_path(const QString& name) {
    if (QCoreApplication::instance()) {
        const QDir exeDir(QCoreApplication::applicationDirPath());
        for (const QString& candidate : {exeDir.filePath(name), exeDir.filePath("_internal/" + name)}) {
            if (QFileInfo::exists(candidate)) return candidate;
        }
    }
    return QDir(QStringLiteral(KELVORA_SOURCE_DIR "/resources")).filePath(name);
}

// error may be null and is written only on failure.
bool open_folder(const QString& path, QString* error) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir()) {
        const auto reason = info.exists() ? std::errc::not_a_directory : std::errc::no_such_file_or_directory;
        if (error) {
            *error = QString::fromLocal8Bit(std::make_error_code(reason).message().c_str()) +
                     QStringLiteral(": '%1'").arg(QDir::toNativeSeparators(path));
        }
        return false;
    }
#if defined(Q_OS_WIN)
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path))) return true;
    if (error) *error = QStringLiteral("ShellExecute: '%1'").arg(QDir::toNativeSeparators(path));
    return false;
#else
    QProcess opener;
#if defined(Q_OS_MACOS)
    opener.setProgram(QStringLiteral("open"));
#else
    opener.setProgram(QStringLiteral("xdg-open"));
#endif
    // The path is passed as one argument without a shell, so spaces need no quoting.
    opener.setArguments({path});
    // True means the opener was started, not that the folder was shown.
    if (opener.startDetached()) return true;
    if (error) *error = opener.errorString();
    return false;
#endif
}

void open_in_explorer(const QString& path) { open_folder(path, nullptr); }

// With USERPROFILE set to C:\Users\me, "%USERPROFILE%\Desktop" becomes "C:\Users\me\Desktop". An
// unset name stays as written, percent signs included, and a set but empty one vanishes. Inserted
// values are not expanded again.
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

QString home_folder() {
#if defined(Q_OS_WIN)
    // Qt asks the process token first; the environment is what the user's session and every
    // %USERPROFILE% reference go by.
    const QString profile = qEnvironmentVariable("USERPROFILE");
    // An empty or relative value is passed over in favour of Qt's answer.
    if (!profile.isEmpty() && QDir::isAbsolutePath(profile)) return QDir::cleanPath(QDir::fromNativeSeparators(profile));
#endif
    return QDir::homePath();
}

QString desktop_from_shell_value(const QString& value) {
    if (!value.isEmpty()) {
        // A Windows path with backslashes, whatever system reads it.
        const QString expanded = QDir::cleanPath(expand_env_refs(value).replace(u'\\', u'/'));
        // A reference left unexpanded, as in "%NOPE%/Desktop", is not absolute and so ends in the
        // fallback, which is returned without checking that it exists.
        if (QDir::isAbsolutePath(expanded) && QFileInfo(expanded).isDir()) return expanded;
    }
    return QDir(home_folder()).filePath(QStringLiteral("Desktop"));
}

QString detect_desktop() {
    QString value;
#if defined(Q_OS_WIN)
    // A REG_EXPAND_SZ value, usually "%USERPROFILE%\Desktop"; expanded below.
    const QSettings shell(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders"),
        QSettings::NativeFormat);
    value = shell.value(QStringLiteral("Desktop")).toString();
#endif
    // On other systems the value is still empty here, which selects the Desktop folder under home.
    return desktop_from_shell_value(value);
}

QStringList media_folders() {
    QStringList out;
    const QString home = QDir::cleanPath(home_folder());
    for (const auto kind : {QStandardPaths::PicturesLocation, QStandardPaths::MoviesLocation, QStandardPaths::MusicLocation}) {
        const QString folder = QDir::cleanPath(QStandardPaths::writableLocation(kind));
        // A media location can be set to the home folder itself, which would bring in everything
        // under it. Both sides are cleaned first so that equal folders compare equal; a folder
        // shared by two kinds is listed once.
        if (!folder.isEmpty() && folder != home && QFileInfo(folder).isDir() && !out.contains(folder)) out << folder;
    }
    return out;
}

}  // namespace kelvora
