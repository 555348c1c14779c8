/*
 * Reads a year and month out of a name by walking its runs of ASCII digits and judging each by its
 * length and the character after it. The first year and first month found win, since the setters
 * ignore later ones. A folder's date then borrows missing parts from its parent, while the counter
 * and word tests tell calendar-like names from descriptive ones.
 */
#include "organizer/name_dates.h"

#include <limits>

#include "organizer/name_tokens.h"

namespace kelvora {

namespace {

bool is_ascii_digit(QChar c) { return c >= u'0' && c <= u'9'; }
bool valid_month(int m) { return m >= 1 && m <= 12; }
bool valid_day(int d) { return d >= 1 && d <= 31; }
bool valid_year(int y) { return y >= 1900 && y <= 2099; }

int number(QStringView digits) {
    int value = 0;
    for (QChar c : digits) value = value * 10 + (c.unicode() - u'0');
    return value;
}

}  // namespace

NameDate name_date(QStringView name) {
    NameDate out;
    const auto set_year = [&](int y) {
        if (out.year == 0) out.year = y;
    };
    const auto set_month = [&](int m) {
        if (out.month == 0) out.month = m;
    };
    qsizetype year_end = -1;  // where the last plain four-digit year ended
    for (qsizetype i = 0; i < name.size();) {
        if (!is_ascii_digit(name[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < name.size() && is_ascii_digit(name[i])) ++i;
        const QStringView run = name.sliced(start, i - start);
        const QChar next = i < name.size() ? name[i] : QChar();
        const qsizetype n = run.size();
        // Nine digits always fit an int; a longer run becomes 0, which no range check accepts.
        const int value = n <= 9 ? number(run) : 0;
        if (next == u'년') {
            if (n == 4 && valid_year(value)) set_year(value);
            if (n == 2) set_year(2000 + value);
        } else if (next == u'월') {
            if (n <= 2 && valid_month(value)) set_month(value);
        } else if (n == 4 && valid_year(value)) {
            set_year(value);
            // Skips the reset at the loop's end, so only the very next run can be this year's
            // month. In "2024-03-15" the year ends at 4 and "03" starts at 5, giving month 3; "15"
            // then finds year_end at -1 and is ignored.
            year_end = i;
            continue;
        } else if (n <= 2 && year_end >= 0 && start == year_end + 1 && QStringView(u"-_. ").contains(name[year_end])) {
            if (valid_month(value)) set_month(value);
        } else if (n == 6 || n == 8) {
            // Year-first wins for six digits: "201203" is March 2012. "240315" fails that reading,
            // as 2403 is out of range, and becomes March 2024.
            const int head = number(run.first(4)), mid = number(run.sliced(4, 2));
            if (valid_year(head) && valid_month(mid) && (n == 6 || valid_day(number(run.sliced(6, 2))))) {
                set_year(head);
                set_month(mid);
            } else if (n == 6 && valid_month(number(run.sliced(2, 2))) && valid_day(number(run.sliced(4, 2)))) {
                set_year(2000 + number(run.first(2)));
                set_month(number(run.sliced(2, 2)));
            }
        }
        year_end = -1;
    }
    return out;
}

NameDate folder_date(QStringView name, const NameDate& parent) {
    NameDate own = name_date(name);
    if (own.year == 0) own.year = parent.year;
    if (own.month == 0) own.month = parent.month;
    return own;
}

bool is_counter_token(QStringView token) {
    qsizetype digits = 0;
    while (digits < token.size() && is_ascii_digit(token[digits])) ++digits;
    if (digits == 0) return false;
    const QStringView counter = token.sliced(digits);
    // The whole rest must match: "12주차" leaves "주차" and counts, "3차원" leaves "차원" and does not.
    for (const char16_t* c : {u"년", u"월", u"일", u"주", u"주차", u"분기", u"차", u"회", u"회차", u"편", u"호", u"기"})
        if (counter == QStringView(c)) return true;
    return false;
}

bool names_a_kind(const QString& lower_name) {
    NameTokenizer tokenizer;
    bool word = false;
    // The tokenizer already drops plain numbers, so "2024" yields no token and the result stays
    // false; "03월" does arrive but is a counter.
    tokenizer.tokens(lower_name, false, std::numeric_limits<int>::max(),
                     [&](QStringView t) { word = word || !is_counter_token(t); });
    return word;
}

}  // namespace kelvora
