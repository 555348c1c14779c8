/*
 * Picks the font family by platform at compile time, keeps it in FONT, and formats integers with a
 * comma between groups of three digits.
 */
#include "look/look.h"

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

QString with_thousands(qint64 n) {
    QString digits = QString::number(n < 0 ? -n : n);
    // Works from the right, so positions still to come do not shift: 1234567 gets commas at 4,
    // then 1.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, ',');
    return n < 0 ? "-" + digits : digits;
}

}  // namespace kelvora
