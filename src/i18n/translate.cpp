/*
 * Turns Korean interface texts into the running language, by exact lookup first and by patterns
 * second. The tables are read from JSON resources on first use and not changed afterwards, while
 * the language sits in one static string that install() sets from the override file or the system.
 * A text that matches a pattern goes through fill_template(), which may call T() again for parts
 * of it. The override file is read and written separately from that string, so storing a choice
 * leaves the running program as it is.
 */
#include "i18n/translate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTranslator>

#include <algorithm>

#include "platform/desktop.h"
#include "platform/regular_file.h"

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace kelvora {

namespace {

// Writable access to the language in force. LOCALE() hands out the same string as const, so a
// change shows in the next T() call.
QString& locale_ref() {
    static QString locale = QStringLiteral("ko");
    return locale;
}

struct Phrase {
    QRegularExpression re;
    // Groups that go through T() before they are inserted, numbered as in the pattern.
    QList<int> translate;
    QList<int> counts;  // groups that capture a count
};

// The groups of a pattern that capture a count: a run of digits (with or without group
// separators), or any group that the counter word 개 or 건 follows.
QList<int> count_groups(const QString& pattern) {
    QList<int> counts;
    // A stack of the parentheses still open. Non-capturing ones are pushed too, as 0, so that each
    // closing one pops its own partner.
    QList<std::pair<int, qsizetype>> open;  // group number (0: not capturing), position
    int group = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == '\\') {
            // The escaped character is skipped, so \( and \) neither open nor close a group.
            ++i;
        } else if (c == '[') {
            // Parentheses in a character class are literal, so the scan jumps to its closing
            // bracket.
            for (++i; i < pattern.size() && pattern[i] != ']'; ++i)
                if (pattern[i] == '\\') ++i;
        } else if (c == '(') {
            // Whatever starts with (? is taken as non-capturing, so the patterns have to use plain
            // numbered groups.
            const bool capturing = i + 1 >= pattern.size() || pattern[i + 1] != '?';
            open.append({capturing ? ++group : 0, i});
        } else if (c == ')' && !open.isEmpty()) {
            const auto [n, start] = open.takeLast();
            if (n == 0) continue;
            const QString inner = pattern.mid(start + 1, i - start - 1);
            const QChar after = i + 1 < pattern.size() ? pattern[i + 1] : QChar();
            // In "(.+)개 (\d+)" both groups count: group 1 by the counter word after it, group 2 by
            // its digits.
            if (inner == QLatin1String("\\d+") || inner == QLatin1String("[\\d,]+") || after == u'개' || after == u'건')
                counts.append(n);
        }
    }
    return counts;
}

// Numbers written the way the language writes them ("1,046" in English, "1.046" in German).
QLocale number_locale(const QString& code) {
    static const QHash<QString, QString> names = {{"en", "en_US"}, {"ja", "ja_JP"}, {"zh-cn", "zh_CN"},
                                                  {"zh-tw", "zh_TW"}, {"de", "de_DE"}, {"fr", "fr_FR"},
                                                  {"es", "es_ES"}};
    // Codes without an entry get English grouping.
    return QLocale(names.value(code, QStringLiteral("en_US")));
}

// Whether a count takes the singular form of a template's "{N|one|other}" choice.
bool singular(const QString& code, qlonglong n) {
    // French puts zero in the singular, so 0 takes the first word here but the second in English.
    if (code == QLatin1String("fr")) return n == 0 || n == 1;
    if (code == QLatin1String("en") || code == QLatin1String("de") || code == QLatin1String("es")) return n == 1;
    return false;  // Japanese and Chinese nouns have one form
}

// A captured count as a number: digits, optionally grouped with commas; -1 for anything else.
qlonglong count_value(const QString& captured) {
    // Grouping must be exact: "1,046" gives 1046, while "12,34" gives -1, as does a run of digits
    // too long for qlonglong.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,3}(?:,\\d{3})+$|^\\d+$"));
    if (!digits.match(captured).hasMatch()) return -1;
    bool ok = false;
    const qlonglong n = QString(captured).remove(u',').toLongLong(&ok);
    return ok ? n : -1;
}

struct Pack {
    QHash<QString, QString> dict;
    QStringList templates;  // parallel to the phrase patterns; empty = English
    // Blank templates count as no entry, since T() would use the English one in their place.
    bool empty() const {
        return dict.isEmpty() && std::all_of(templates.begin(), templates.end(),
                                             [](const QString& t) { return t.isEmpty(); });
    }
};

// phrases and templatesEn share one index, and the templates of each pack follow it too. Adding or
// moving a pattern means doing the same in every list.
struct Tables {
    QHash<QString, QString> en;
    QList<Phrase> phrases;
    QStringList templatesEn;
    QHash<QString, Pack> packs;
};

QRegularExpression compile(const QString& pattern) {
    // With this option \w and \b treat Hangul letters as word characters; without it they would
    // know only ASCII ones.
    return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption);
}

// A missing file and invalid JSON both give an empty object, which the loaders read as a language
// without entries.
QJsonObject read_json(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

QHash<QString, QString> read_dict(const QJsonObject& obj) {
    QHash<QString, QString> dict;
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (it.value().isString()) dict.insert(it.key(), it.value().toString());
    }
    return dict;
}

QStringList read_strings(const QJsonArray& arr) {
    QStringList out;
    // Unlike read_dict(), this keeps a place for values that are not strings, as empty texts,
    // because the position ties a template to its pattern.
    for (const QJsonValue& v : arr) out.append(v.toString());
    return out;
}

Tables load_tables() {
    Tables t;
    const QJsonObject en = read_json(QStringLiteral(":/i18n/en.json"));
    t.en = read_dict(en.value(QStringLiteral("D")).toObject());
    // No entry is skipped, since dropping one would shift the templates of all later patterns.
    for (const QJsonValue& v : en.value(QStringLiteral("TPL_PATTERNS")).toArray()) {
        const QJsonObject entry = v.toObject();
        const QString source = entry.value(QStringLiteral("re")).toString();
        Phrase p{compile(source), {}, count_groups(source)};
        for (const QJsonValue& g : entry.value(QStringLiteral("translate")).toArray()) p.translate.append(g.toInt());
        t.phrases.append(p);
    }
    t.templatesEn = read_strings(en.value(QStringLiteral("TPL_EN")).toArray());
    for (const QString& code : LANGS()) {
        // Korean is the source text and English is already in t, so neither gets a Pack and
        // has_pack() is false for both.
        if (code == QLatin1String("ko") || code == QLatin1String("en")) continue;
        const QJsonObject obj = read_json(QStringLiteral(":/i18n/%1.json").arg(code));
        Pack pack{read_dict(obj.value(QStringLiteral("D")).toObject()),
                  read_strings(obj.value(QStringLiteral("TPL")).toArray())};
        if (!pack.empty()) t.packs.insert(code, pack);
    }
    return t;
}

const Tables& tables() {
    // Loaded on the first call and shared from then on. load_tables() must not call T() or
    // tables(), which would enter this initialisation again.
    static const Tables t = load_tables();
    return t;
}

// Fills a template: "{N}" is group N; "{N|one|other}" is the word for group N's count in
// the language's singular or plural. Counts are written in the language's number format.
QString fill_template(const QRegularExpressionMatch& m, const QList<int>& translateGroups, const QString& templ,
                      const QString& text, const QList<int>& counts = {}) {
    static const QRegularExpression placeholder(QStringLiteral("\\{(\\d+)(?:\\|([^|{}]*)\\|([^|{}]*))?\\}"));
    const int last = m.lastCapturedIndex();
    QString filled;
    qsizetype pos = 0;
    // One pass, so a captured text that itself reads "{2}" is never substituted again.
    for (auto it = placeholder.globalMatch(templ); it.hasNext();) {
        const QRegularExpressionMatch ph = it.next();
        filled += QStringView(templ).mid(pos, ph.capturedStart() - pos);
        pos = ph.capturedEnd();
        bool ok = false;
        const int n = ph.captured(1).toInt(&ok);
        // A number outside 1 to the last captured group leaves the placeholder in the text as
        // written.
        if (!ok || n < 1 || n > last) {
            filled += ph.captured();
            continue;
        }
        QString group = m.captured(n);  // empty when the group took no part
        const qlonglong count = counts.contains(n) ? count_value(group) : -1;
        // The start is -1 for a plain "{N}", so a choice with an empty word, as in "{1||s}", is
        // still seen as a choice. With "1,046" captured as a count, "{1} {1|file|files}" becomes
        // "1,046 files" in English.
        if (ph.capturedStart(2) >= 0) {  // the word for the count
            // A group that is not a readable count takes the last word.
            filled += count >= 0 && singular(LOCALE(), count) ? ph.captured(2) : ph.captured(3);
            continue;
        }
        if (count >= 0) {
            group = number_locale(LOCALE()).toString(count);
        } else if (translateGroups.contains(n) && group.size() < text.size()) {
            // A group as long as the whole text would only translate itself again.
            group = T(group);
        }
        filled += group;
    }
    filled += QStringView(templ).mid(pos);
    // Patterns are tied to the start of the text only, so whatever follows the match is carried
    // over untranslated.
    filled += QStringView(text).mid(m.capturedEnd());
    return filled;
}

// Matches at offset 0 or not at all, so the patterns need no leading ^. The end stays free.
QRegularExpressionMatch match_start(const QRegularExpression& re, const QString& text) {
    return re.match(text, 0, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
}

}  // namespace

const QStringList& LANGS() {
    static const QStringList langs = {"ko", "en", "ja", "zh-cn", "zh-tw", "de", "fr", "es"};
    return langs;
}

const QString& LOCALE() { return locale_ref(); }

QString lang_from_langid(unsigned langid) {
    // The low ten bits hold the primary language and the rest the region: 0x0407 and 0x0C07 both
    // mask to 0x07 and give "de". Chinese needs the full value to choose its script.
    switch (langid & 0x3FF) {
    case 0x12: return QStringLiteral("ko");
    case 0x11: return QStringLiteral("ja");
    case 0x04:
        // Taiwan, Hong Kong and Macao write traditional characters.
        return (langid == 0x0404 || langid == 0x0C04 || langid == 0x1404) ? QStringLiteral("zh-tw")
                                                                          : QStringLiteral("zh-cn");
    case 0x07: return QStringLiteral("de");
    case 0x0C: return QStringLiteral("fr");
    case 0x0A: return QStringLiteral("es");
    default: return QStringLiteral("en");
    }
}

QString _os_lang() {
#ifdef Q_OS_WIN
    const LANGID id = GetUserDefaultUILanguage();
    return id ? lang_from_langid(id) : QStringLiteral("ko");
#else
    return QStringLiteral("ko");
#endif
}

QString _cfg_path() {
    QString base = qEnvironmentVariable("APPDATA");
    if (base.isEmpty()) base = home_folder();
    const QString folder = QDir::fromNativeSeparators(base) + QStringLiteral("/Kelvora/tools/files");
    // QSaveFile creates no folders, so set_locale() relies on this one. Reading the override
    // creates it as well.
    QDir().mkpath(folder);
    return folder + QStringLiteral("/uilang.txt");
}

QString read_override_code() {
    // A valid code is a few letters; a huge file is not one.
    const std::optional<QByteArray> bytes = read_regular_file(_cfg_path(), 64 * 1024);
    // Trimming and lower-casing let a hand-edited "ZH-CN" with a line break after it match
    // LANGS().
    return bytes ? QString::fromUtf8(*bytes).trimmed().toLower() : QString();
}

QString get_locale() {
    const QString code = read_override_code();
    return LANGS().contains(code) ? code : _os_lang();
}

// LOCALE() is left alone, so open windows keep their language; the file counts when install() next
// runs in a new process.
void set_locale(const QString& code) {
    const QString path = _cfg_path();
    if (LANGS().contains(code)) {
        // The text goes to a temporary file that replaces the old one on commit(), so an
        // interrupted write leaves the previous code in place.
        QSaveFile f(path);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(code.toUtf8());
            f.commit();
        }
    } else if (QFile::exists(path)) {
        QFile::remove(path);
    }
}

QString T(const QString& text) {
    // Under Korean nothing is looked up, and this function does not load the tables.
    if (LOCALE() == QLatin1String("ko") || text.isNull()) return text;
    const Tables& t = tables();
    // There is no pack for English or for a language without entries; pack is then null and the
    // English tables do all the work.
    const auto packIt = t.packs.constFind(LOCALE());
    const Pack* pack = packIt == t.packs.cend() ? nullptr : &*packIt;
    if (pack) {
        if (const auto it = pack->dict.constFind(text); it != pack->dict.cend()) return *it;
    }
    // An exact English entry comes before the pack's own templates, so a text missing from the
    // pack's dictionary can appear in English even where a pattern would match.
    if (const auto it = t.en.constFind(text); it != t.en.cend()) return *it;
    // The first matching pattern that has a template wins, so a specific pattern has to stand
    // before a more general one.
    for (qsizetype i = 0; i < t.phrases.size(); ++i) {
        const QRegularExpressionMatch m = match_start(t.phrases[i].re, text);
        if (!m.hasMatch()) continue;
        // value() gives an empty string past the end of a short list, which leads to the English
        // template.
        QString templ = pack ? pack->templates.value(i) : QString();
        if (templ.isEmpty()) templ = t.templatesEn.value(i);
        if (templ.isEmpty()) continue;  // a pattern without any template would only erase text
        return fill_template(m, t.phrases[i].translate, templ, text, t.phrases[i].counts);
    }
    return text;
}

QStringList T_each(const QStringList& texts) {
    QStringList out;
    out.reserve(texts.size());
    for (const QString& text : texts) out.append(T(text));
    return out;
}

QString _tpl_sub(const QString& pattern, const QList<int>& translateGroups, const QString& templ,
                 const QString& text) {
    // No count groups are passed, so numbers stay as captured and a "{N|one|other}" choice takes
    // its last word.
    const QRegularExpressionMatch m = match_start(compile(pattern), text);
    return m.hasMatch() ? fill_template(m, translateGroups, templ, text) : text;
}

bool has_pack(const QString& code) { return tables().packs.contains(code); }

QString qt_translation_name(const QString& code) {
    const qsizetype dash = code.indexOf(QLatin1Char('-'));
    const QString name = dash < 0 ? code : code.left(dash) + QLatin1Char('_') + code.mid(dash + 1).toUpper();
    return QStringLiteral("qtbase_") + name;
}

void install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // The language has to be settled first: the table load and the name of Qt's file both depend
    // on it.
    locale_ref() = get_locale();
    if (LOCALE() != QLatin1String("ko")) (void)tables();  // patterns compile once, before any window

    // Qt's own texts (standard buttons such as Yes/No) follow the same language, Korean included.
    auto* app = QCoreApplication::instance();
    // Without an application object the language is set but Qt's texts are not, and the flag above
    // keeps a later call from adding them.
    if (!app) return;
    auto* translator = new QTranslator(app);
    const QString name = qt_translation_name(LOCALE());
    // Qt's own translations folder is tried first, then the one beside the program.
    const bool loaded = translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
                        translator->load(name, QCoreApplication::applicationDirPath() + QStringLiteral("/translations"));
    // An installed translator lives as long as app, its parent; one that is of no use is deleted
    // at once.
    if (!loaded || !QCoreApplication::installTranslator(translator)) delete translator;
}

void set_locale_for_tests(const QString& code) { locale_ref() = code; }

}  // namespace kelvora
