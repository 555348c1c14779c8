#pragma once
// The year and month that a file or folder name speaks of: "2024", "24년", "03월",
// "2024_03", "202403", "20240315".

#include <QStringView>

namespace kelvora {

struct NameDate {
    int year = 0;   // 0 when the name gives none
    int month = 0;  // 1..12, 0 when the name gives none
    bool operator==(const NameDate&) const = default;
};

// The first year and the first month that the name writes (ASCII digits): a four-digit
// year 1900-2099 or one followed by 년, a two-digit year followed by 년, a month 1-12
// followed by 월 or following a year after one separator ("2024-03", "2024_03"), and
// the digit runs YYYYMM, YYYYMMDD and YYMMDD when they form a valid date.
NameDate name_date(QStringView name);

// A folder's date: its own name's, each part it lacks taken from its parent folder's.
NameDate folder_date(QStringView name, const NameDate& parent);

// A number with a counter ("12주차", "03월", "24년", "3분기", "2차"): a position in a
// calendar or a series, which recurs under every year and project.
bool is_counter_token(QStringView token);

// True when a folder name holds a word, not only dates and counters ("2024", "03월").
bool names_a_kind(const QString& lower_name);

}  // namespace kelvora
