// Composing preview names for a folder of 10,000 entries, as the batch window does on
// every option change. Target: under 50 ms per pass.
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "naming/name_composer.h"

using namespace kelvora;

namespace {

constexpr int ENTRIES = 10000;

// Six kinds of name in turn. Case 1 yields just v2, v8 and v5 (i = 1, 7, 13, then again from 19),
// so many of its entries share one path and one file on disk.
QString entry_name(int i) {
    switch (i % 6) {
    case 0: return QStringLiteral("회의록_%1.hwp").arg(i);
    case 1: return QStringLiteral("보고서_v%1_250101.pdf").arg(i % 9 + 1);
    case 2: return QStringLiteral("scan%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
    case 3: return QStringLiteral("[과제A]계약서_OSJ_%1.docx").arg(i);
    case 4: return QStringLiteral("견적서 20250101-%1.xlsx").arg(i);
    default: return QStringLiteral("자료 모음 %1").arg(i);
    }
}

struct Entry {
    QString name, path;
};

double pass_ms(const std::vector<Entry>& entries, const NameOptions& options, int& changed) {
    QElapsedTimer timer;
    timer.start();
    changed = 0;
    for (const Entry& e : entries)
        if (generate_new_name(e.name, e.path, options)) ++changed;
    return timer.nsecsElapsed() / 1e6;
}

// The text work alone, without the file-system look-up.
double compose_ms(const std::vector<Entry>& entries, const NameOptions& options) {
    QElapsedTimer timer;
    timer.start();
    // The token is formatted once per pass and shared by all entries. Its date is the same 5
    // February 2026 that main puts on the files.
    const QString token = options.do_add_date ? format_date_token(options.date_format, QDate(2026, 2, 5)) : QString();
    for (const Entry& e : entries) compose_new_name(e.name, false, token, options);
    return timer.nsecsElapsed() / 1e6;
}

}  // namespace

int main() {
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    const QDateTime when(QDate(2026, 2, 5), QTime(12, 0));
    std::vector<Entry> entries;
    entries.reserve(ENTRIES);
    for (int i = 0; i < ENTRIES; ++i) {
        const QString name = entry_name(i);
        const QString path = QDir(dir.path()).filePath(name);
        // Remainder 5 is the default case of entry_name, the name without an extension, so it
        // becomes a folder. The two tests have to change together.
        if (i % 6 == 5) {
            QDir().mkpath(path);
        } else {
            QFile f(path);
            // setFileTime needs an open file, so the date is set before f closes at the end of the
            // block. Folders keep the time at which they were made.
            if (f.open(QIODevice::WriteOnly)) f.setFileTime(when, QFileDevice::FileModificationTime);
        }
        entries.push_back({name, path});
    }

    struct Run {
        const char* label;
        NameOptions options;
    };
    NameOptions initials_date;
    initials_date.initials = QStringLiteral("OSJ");
    // Copied from initials_date, so it has the initials too. Neither set touches do_add_date; both
    // take the NameOptions default for it.
    NameOptions everything = initials_date;
    everything.do_bump_version = true;
    everything.task_prefix = QStringLiteral("과제A");
    everything.date_at_front = true;
    everything.date_format = DATE_FMT_KOREAN_LONG;
    NameOptions nothing;
    nothing.do_add_date = false;
    NameOptions suggested = initials_date;
    suggested.suggested_base = QStringLiteral("견적서_한빛상사");

    std::printf("generate_new_name over %d entries (real files, one stat each)\n", ENTRIES);
    for (const Run& run : {Run{"no option", nothing}, Run{"initials + date", initials_date},
                           Run{"all options", everything}, Run{"suggested base", suggested}}) {
        int changed = 0;
        pass_ms(entries, run.options, changed);  // warm the caches
        // The best of five passes is kept, since other work on the machine can only add time. The
        // target is printed for the reader and does not affect the exit code.
        double best = 1e9, text = 1e9;
        for (int k = 0; k < 5; ++k) {
            best = std::min(best, pass_ms(entries, run.options, changed));
            text = std::min(text, compose_ms(entries, run.options));
        }
        std::printf("  %-16s %7.2f ms  (%d changed; text work alone %.2f ms)  target < 50 ms\n", run.label,
                    best, changed, text);
    }
    return 0;
}
