#include "i18n/translate.h"

namespace kelvora {

namespace {
QString& locale_ref() {
    static QString locale = QStringLiteral("ko");
    return locale;
}
}  // namespace

const QStringList& LANGS() {
    static const QStringList langs = {"ko", "en", "ja", "zh-cn", "zh-tw", "de", "fr", "es"};
    return langs;
}

const QString& LOCALE() { return locale_ref(); }

// Placeholder until the tables land: every text is shown as written.
QString T(const QString& text) { return text; }

void install() {}

void set_locale_for_tests(const QString& code) { locale_ref() = code; }

}  // namespace kelvora
