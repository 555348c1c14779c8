#pragma once
// The translation engine: interface texts are Korean literals at their place of use and
// are translated as they reach the screen, through T().

#include <QList>
#include <QString>
#include <QStringList>

namespace kelvora {

// The eight language codes, in order: ko, en, ja, zh-cn, zh-tw, de, fr, es.
const QStringList& LANGS();

// The language in force for this run ("ko" until install_translation() decides it).
const QString& LOCALE();

// The system's interface language code ("ko" outside Windows or on any failure).
QString _os_lang();
// Pure part of _os_lang(): the code for a Windows UI language identifier (LANGID).
QString lang_from_langid(unsigned langid);

// Full path of the override file "uilang.txt"; creates its folder when missing.
QString _cfg_path();
// The override code when the file holds a valid one, else _os_lang().
QString get_locale();
// Writes a code of LANGS() to the override file; anything else deletes the file.
void set_locale(const QString& code);

// The translated text, or the text unchanged.
QString T(const QString& text);

// Replaces the pattern's match in text with the filled template; groups listed in
// translateGroups are passed through T first.
QString _tpl_sub(const QString& pattern, const QList<int>& translateGroups,
                 const QString& templ, const QString& text);

// Decides LOCALE once (reading the override file), loads the tables and, when the
// language is not Korean, turns the hooks on. Call before any window exists.
void install();

// Test support: forces the language in force (tables are loaded as needed).
void set_locale_for_tests(const QString& code);

}  // namespace kelvora
