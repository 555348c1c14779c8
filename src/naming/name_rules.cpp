#include "naming/name_rules.h"

#include <QDir>

#include "platform/fs_path.h"

namespace kelvora {

namespace {

// Windows' device names, refused with any extension ("NUL.txt", "com1.tar.gz").
bool is_reserved_device_name(const QString& name) {
    const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    if (stem == u"CON" || stem == u"PRN" || stem == u"AUX" || stem == u"NUL") return true;
    return stem.size() == 4 && (stem.startsWith(u"COM") || stem.startsWith(u"LPT")) && stem.at(3) >= u'1' &&
           stem.at(3) <= u'9';
}

// Windows limits a path to 259 UTF-16 units (MAX_PATH less the terminating NUL); this is
// the one length that counts units, because that is what the system counts.
constexpr qsizetype MAX_WINDOWS_PATH = 259;
// Longest name in bytes on the usual Unix file systems.
constexpr qsizetype MAX_NAME_BYTES = 255;

// Length of a name on a Unix file system: its UTF-8 bytes, a kept undecodable byte counting
// one. (Windows' own names are never measured this way; its narrow code page is not UTF-8.)
qsizetype unix_name_bytes(const QString& name) {
#ifdef Q_OS_WIN
    return name.toUtf8().size();
#else
    return encode_native_path(name).size();
#endif
}

}  // namespace

bool has_forbidden_name_char(QStringView text) {
    for (const QChar c : text)
        if (FORBIDDEN_NAME_CHARS.contains(c)) return true;
    return false;
}

QString without_forbidden_name_chars(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!FORBIDDEN_NAME_CHARS.contains(c)) out.append(c);
    return out;
}

NameRules NameRules::native() {
#if defined(Q_OS_WIN)
    return {true, true};
#elif defined(Q_OS_MACOS)
    return {false, true};
#else
    return {false, false};
#endif
}

QString name_problem(const QString& name, const QString& folder, const NameRules& rules) {
    if (name.contains(u'/') || name.contains(u'\\')) return PROBLEM_SEPARATOR;
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(QChar(0))) return PROBLEM_INVALID_NAME;
    if (rules.windows) {
        if (has_forbidden_name_char(name)) return PROBLEM_FORBIDDEN_CHAR;
        for (const QChar c : name)
            if (c.unicode() < 0x20) return PROBLEM_CONTROL_CHAR;
        if (name.endsWith(u'.') || name.endsWith(u' ')) return PROBLEM_TRAILING;
        if (is_reserved_device_name(name)) return PROBLEM_RESERVED;
        const QString path = QDir::toNativeSeparators(QDir(folder).filePath(name));
        if (path.size() > MAX_WINDOWS_PATH) return PROBLEM_PATH_TOO_LONG;
    } else if (name.size() * 3 > MAX_NAME_BYTES && unix_name_bytes(name) > MAX_NAME_BYTES) {
        return PROBLEM_NAME_TOO_LONG;
    }
    return {};
}

QString name_key(const QString& name, const NameRules& rules) {
#ifdef Q_OS_MACOS
    // The Mac file systems also take every Unicode normalization of a name as the same name.
    if (rules.fold_case) return name.normalized(QString::NormalizationForm_C).toCaseFolded();
#endif
    return rules.fold_case ? name.toCaseFolded() : name;
}

}  // namespace kelvora
