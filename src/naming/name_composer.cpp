#include "naming/name_composer.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QStringView>
#include <ctime>
#include <string>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

#include "platform/fs_path.h"

namespace kelvora {

namespace {

constexpr auto UCP = QRegularExpression::UseUnicodePropertiesOption;
constexpr auto UCP_NOCASE = QRegularExpression::UseUnicodePropertiesOption |
                            QRegularExpression::CaseInsensitiveOption;

// Patterns write a separator character (underscore, hyphen, full stop, whitespace) as %S
// and the whitespace inside a class as %W; U+001C..U+001F count as whitespace, which
// PCRE2's \s leaves out.
constexpr QLatin1StringView SEP("[_\\-\\s\\x{1C}-\\x{1F}.]");
constexpr QLatin1StringView WS("\\s\\x{1C}-\\x{1F}");

QString expand(QString pattern) { return pattern.replace(QLatin1StringView("%S"), SEP).replace(QLatin1StringView("%W"), WS); }

QRegularExpression compile(const QString& pattern, QRegularExpression::PatternOptions options) {
    return QRegularExpression(expand(pattern), options);
}

const QRegularExpression& six_digit_date() {
    static const QRegularExpression re = compile(QStringLiteral("(?:^|%S)(\\d{6})(?:$|%S)"), UCP);
    return re;
}

const QRegularExpression& eight_digit_date() {
    static const QRegularExpression re(QStringLiteral("\\b\\d{4}[-./]?\\d{2}[-./]?\\d{2}\\b"), UCP);
    return re;
}

const QRegularExpression& any_version_mark() {
    static const QRegularExpression re = compile(QStringLiteral("(?:^|%S)(?:v|ver[_.%W]?)\\d+"), UCP_NOCASE);
    return re;
}

const QRegularExpression& v_mark() {
    static const QRegularExpression re = compile(QStringLiteral("((?:^|%S)v)(\\d+)"), UCP_NOCASE);
    return re;
}

const QRegularExpression& ver_mark() {
    static const QRegularExpression re = compile(QStringLiteral("((?:^|%S)ver[_.%W]?)(\\d+)"), UCP_NOCASE);
    return re;
}

// A separator and six digits at the end of the base or before a separator.
const QRegularExpression& dated_suffix() {
    static const QRegularExpression re = compile(QStringLiteral("(%S)(\\d{6})(?=$|%S)"), UCP);
    return re;
}

// The whole-token pattern of one initials text. Callers compose many names with the same
// few initials, from the interface thread and the content worker, so each pattern is compiled
// once and shared. (Not thread_local: on Windows a thread-local object with a destructor
// may be destroyed after the thread's storage is gone, and the thread crashes as it ends.)
QRegularExpression initials_token(const QString& initials) {
    static QMutex mutex;
    static QHash<QString, QRegularExpression> compiled;
    const QMutexLocker lock(&mutex);
    auto it = compiled.constFind(initials);
    if (it == compiled.cend()) {
        if (compiled.size() >= 64) compiled.clear();  // typed initials can be anything
        it = compiled.insert(initials,
                             QRegularExpression(expand(QStringLiteral("(?:^|%S)(")) + QRegularExpression::escape(initials) +
                                                    expand(QStringLiteral(")(?:$|%S)")),
                                                UCP_NOCASE));
    }
    return *it;
}

// Any run of decimal digits of any script plus one, in ASCII without leading zeros.
QString increment_digits(QStringView digits) {
    std::string value;
    for (const char32_t c : digits.toUcs4()) value += char('0' + QChar::digitValue(c));
    int i = int(value.size()) - 1;
    for (; i >= 0 && value[i] == '9'; --i) value[i] = '0';
    if (i < 0)
        value.insert(value.begin(), '1');
    else
        ++value[i];
    const auto first = value.find_first_not_of('0');
    return QString::fromLatin1(value.substr(first == std::string::npos ? value.size() - 1 : first));
}

bool replace_first_number(QString& name, const QRegularExpression& re) {
    const QRegularExpressionMatch m = re.match(name);
    if (!m.hasMatch()) return false;
    name.replace(m.capturedStart(2), m.capturedLength(2), increment_digits(m.capturedView(2)));
    return true;
}

// Cheap necessary conditions that spare most names the pattern searches.
bool has_six_digits(const QString& name) {
    int digits = 0;
    for (const char32_t c : QStringView(name).toUcs4())
        if (QChar::isDigit(c) && ++digits == 6) return true;
    return false;
}

bool has_letter_v(const QString& name) {
    return name.contains(QLatin1Char('v')) || name.contains(QLatin1Char('V'));
}

QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

}  // namespace

const QSet<QString>& DOCUMENT_EXTS() {
    static const QSet<QString> exts{".pdf", ".ppt", ".txt", ".docx", ".hwpx", ".pptx", ".xlsx"};
    return exts;
}

const QSet<QString>& IMAGE_EXTS() {
    static const QSet<QString> exts{".bmp", ".gif", ".jpg", ".jpeg", ".tif", ".tiff", ".webp", ".png"};
    return exts;
}

const QString& HWP_EXT() {
    static const QString ext = QStringLiteral(".hwp");
    return ext;
}

const QSet<QString>& CONTENT_SUGGEST_EXTS() {
    static const QSet<QString> exts = DOCUMENT_EXTS() + IMAGE_EXTS() + QSet<QString>{HWP_EXT()};
    return exts;
}

NameParts split_name(const QString& name, bool is_dir) {
    if (is_dir) return {name, {}};
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    for (qsizetype i = 0; i < dot; ++i)
        if (name.at(i) != QLatin1Char('.')) return {name.left(dot), name.mid(dot)};
    return {name, {}};
}

bool has_date_pattern(const QString& name) {
    if (!has_six_digits(name)) return false;
    return six_digit_date().match(name).hasMatch() || eight_digit_date().match(name).hasMatch();
}

bool has_version_pattern(const QString& name) {
    return has_letter_v(name) && any_version_mark().match(name).hasMatch();
}

QString bump_version(const QString& name) {
    QString out = name;
    if (!has_letter_v(name)) return out;
    if (!replace_first_number(out, v_mark())) replace_first_number(out, ver_mark());
    return out;
}

bool has_initials_token(const QString& base, const QString& initials) {
    return !initials.isEmpty() && initials_token(initials).match(base).hasMatch();
}

QString format_date_token(const QString& fmt, const QDate& day, const QString& custom_date) {
    if (fmt == DATE_FMT_CUSTOM) return custom_date.trimmed();
    const QString yy = two(day.year() % 100);
    if (fmt == DATE_FMT_KOREAN_SHORT)
        return QStringLiteral("%1년%2월%3일").arg(yy).arg(day.month()).arg(day.day());
    if (fmt == DATE_FMT_KOREAN_LONG)
        return QStringLiteral("%1년%2월%3일").arg(yy, two(day.month()), two(day.day()));
    if (fmt == DATE_FMT_DOTTED) return yy + '.' + two(day.month()) + '.' + two(day.day());
    return yy + two(day.month()) + two(day.day());
}

namespace {

// One look at the file system per entry; previews ask for thousands of them at a time.
struct EntryStat {
    bool exists = false;
    bool is_dir = false;  // links to folders count as folders
    QDate modified;       // local day of the last modification
};

#ifdef Q_OS_WIN
EntryStat stat_entry(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) return {};
    return {true, info.isDir(), info.lastModified().date()};
}
#else
EntryStat stat_entry(const QString& path) {
    struct stat st;
    if (path.isEmpty() || ::stat(encode_native_path(path).constData(), &st) != 0) return {};
    // localtime_r is far cheaper than QDateTime's local conversion.
    std::tm tm{};
    const std::time_t t = st.st_mtime;
    const QDate day = localtime_r(&t, &tm) ? QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday)
                                           : QDateTime::fromSecsSinceEpoch(t).date();
    return {true, S_ISDIR(st.st_mode), day};
}
#endif

QString date_token_for(const QString& fmt, const EntryStat& entry, const QString& custom_date) {
    if (fmt == DATE_FMT_CUSTOM) return format_date_token(fmt, {}, custom_date);
    return format_date_token(fmt, entry.exists ? entry.modified : QDate::currentDate(), custom_date);
}

}  // namespace

QString format_date_str(const QString& fmt, const QString& filepath, const QString& custom_date) {
    return date_token_for(fmt, fmt == DATE_FMT_CUSTOM ? EntryStat{} : stat_entry(filepath), custom_date);
}

namespace {

// Conjoining Hangul jamo: the decomposed form (NFD) that macOS writes names in.
bool has_conjoining_jamo(const QString& name) {
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if ((u >= 0x1100 && u <= 0x11FF) || (u >= 0xA960 && u <= 0xA97F) || (u >= 0xD7B0 && u <= 0xD7FF)) return true;
    }
    return false;
}

}  // namespace

std::optional<QString> compose_new_name(const QString& original_name, bool is_dir,
                                        const QString& date_token, const NameOptions& options) {
    // Decomposed Hangul is composed first, so that the patterns see syllables; the name then
    // counts as changed even when no option adds anything.
    const QString composed =
        has_conjoining_jamo(original_name) ? original_name.normalized(QString::NormalizationForm_C) : original_name;
    const NameParts parts = split_name(composed, is_dir);
    const bool with_date = !date_token.isEmpty();
    QString base;
    bool dated = false;

    if (!options.suggested_base.isEmpty()) {
        base = options.suggested_base;
        if (!options.initials.isEmpty()) base += '_' + options.initials;
        if (options.do_bump_version) base += QStringLiteral("_v1");
    } else {
        base = parts.base;
        dated = has_date_pattern(base);
        const bool versioned = has_version_pattern(base);
        const bool has_initials = has_initials_token(base, options.initials);
        if (options.do_bump_version) {
            base = versioned ? bump_version(base) : base + QStringLiteral("_v1");
            // A raised version gets a fresh date: the old six-digit one goes.
            if (dated) {
                base.remove(dated_suffix());
                dated = false;
            }
        }
        if (!options.initials.isEmpty() && !has_initials) base += '_' + options.initials;
    }

    if (with_date && !dated && !options.date_at_front) base += '_' + date_token;
    QString name = base + parts.ext;
    if (!options.task_prefix.isEmpty()) name = '[' + options.task_prefix + ']' + name;
    if (with_date && !dated && options.date_at_front) name = date_token + '_' + name;
    if (name == original_name) return std::nullopt;
    return name;
}

std::optional<QString> generate_new_name(const QString& original_name, const QString& filepath,
                                         const NameOptions& options) {
    const EntryStat entry = stat_entry(filepath);
    const QString token =
        options.do_add_date ? date_token_for(options.date_format, entry, options.custom_date) : QString();
    return compose_new_name(original_name, entry.is_dir, token, options);
}

}  // namespace kelvora
