#pragma once
// The translation engine: interface texts are Korean literals at their place of use and
// are translated as they reach the screen, through T().

#include <QList>
#include <QString>
#include <QStringList>

namespace kelvora {

// The eight language codes, in order: ko, en, ja, zh-cn, zh-tw, de, fr, es.
const QStringList& LANGS();

// The language in force for this run ("ko" until install() decides it).
const QString& LOCALE();

// The system's interface language code ("ko" outside Windows or on any failure).
QString _os_lang();
// Pure part of _os_lang(): the code for a Windows UI language identifier (LANGID).
QString lang_from_langid(unsigned langid);

// Full path of the override file "uilang.txt" (under APPDATA, else home, in
// Kelvora/tools/files); creates its folder when missing, ignoring failures.
QString _cfg_path();
// The override file's content, trimmed and lower-cased; empty when missing or unreadable.
QString read_override_code();
// The override code when the file holds a valid one, else _os_lang().
QString get_locale();
// Writes a code of LANGS() to the override file; anything else deletes the file.
// Failures are ignored.
void set_locale(const QString& code);

// The translated text, or the text unchanged. Order: the pack of LOCALE, the English
// dictionary, the phrase patterns (pack template, else English), the text as written.
QString T(const QString& text);
// Each text through T on its own: the lines of a report, each a name and its reason, which
// no pattern of the whole report could reach.
QStringList T_each(const QStringList& texts);

// Replaces the pattern's match at the start of text with the filled template; groups
// listed in translateGroups are passed through T first. No match: text unchanged.
QString _tpl_sub(const QString& pattern, const QList<int>& translateGroups,
                 const QString& templ, const QString& text);

// Whether the language pack of code exists and holds at least one entry.
bool has_pack(const QString& code);

// Base name of Qt's own translation file for a code: "de" -> "qtbase_de",
// "zh-cn" -> "qtbase_zh_CN".
QString qt_translation_name(const QString& code);

// Decides LOCALE once (reading the override file), loads the tables and Qt's own
// translations for the language (standard buttons and dialogs). Call once the application
// object exists and before any window is created; later calls do nothing.
void install();

// Test support: forces the language in force (tables are loaded as needed).
void set_locale_for_tests(const QString& code);

}  // namespace kelvora
