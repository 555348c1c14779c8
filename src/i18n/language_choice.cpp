/*
 * Builds the dialog's list from a fixed table, dropping languages whose pack loaded no entries,
 * and maps the stored override to one of its values.
 */
#include "i18n/language_choice.h"

#include "i18n/translate.h"

namespace kelvora {

QList<LanguageChoice> language_choices() {
    static const QList<LanguageChoice> all = {
        {"auto", "자동 (Windows 언어)"}, {"ko", "한국어"},    {"en", "English"},
        {"ja", "日本語"},                {"zh-cn", "简体中文"}, {"zh-tw", "繁體中文"},
        {"de", "Deutsch"},               {"fr", "Français"},  {"es", "Español"},
    };
    QList<LanguageChoice> offered;
    for (const LanguageChoice& c : all) {
        const bool always = c.value == QLatin1String("auto") || c.value == QLatin1String("ko") ||
                            c.value == QLatin1String("en");
        // Under Korean, where install() skips the tables, the first has_pack() call loads them.
        if (always || has_pack(c.value)) offered.append(c);
    }
    return offered;
}

QString preselected_language() {
    const QString code = read_override_code();
    return LANGS().contains(code) ? code : QStringLiteral("auto");
}

}  // namespace kelvora
