#pragma once
// What the language dialog offers and preselects, kept free of widgets.

#include <QList>
#include <QString>

namespace kelvora {

struct LanguageChoice {
    QString value;  // what set_locale() receives; "auto" removes the override
    QString text;   // the radio caption (only "자동 (Windows 언어)" has a translation)
};

// auto, ko and en always, then ja, zh-cn, zh-tw, de, fr, es when their pack has entries.
QList<LanguageChoice> language_choices();

// The override file's code when it is one of LANGS(), else "auto".
QString preselected_language();

}  // namespace kelvora
