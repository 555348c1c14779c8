// The suggestion pipeline over a labelled folder of real documents, as the batch window
// runs it: each file is copied under its original name (the part after "__") into a fresh
// folder and analysed there. Prints one row per file and the totals.
//
//   bench_suggestions [folder holding labels.tsv and the files]
//
// labels.tsv: file, name to aim for, key (a case-insensitive pattern a good name matches;
// "^$" where no name is right), nothing_ok ("yes" when the original name is descriptive
// enough that no suggestion is acceptable). A suggestion is right when it matches the key
// and is not junk, or when there is none and none is acceptable. "cpu s" is the processor
// time of the whole process (recognition threads included); "structure ms" the median time
// of the file's structure step alone (none for PDF and images, whose structure comes with
// recognition).

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <vector>

#include "bench_stats.h"
#include "suggest/format_structure.h"
#include "suggest/name_guard.h"
#include "suggest/suggestion_pipeline.h"

using namespace kelvora;

namespace {

struct Label {
    QString file;
    QString key;
    bool nothing_ok = false;
};

std::vector<Label> read_labels(const QString& path) {
    std::vector<Label> labels;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return labels;
    file.readLine();  // header
    while (!file.atEnd()) {
        const QStringList cols = QString::fromUtf8(file.readLine()).trimmed().split(u'\t');
        if (cols.size() >= 4) labels.push_back({cols[0], cols[2], cols[3].trimmed() == u"yes"});
    }
    return labels;
}

// What the batch window waits for a file before it gives up on it.
double time_limit_s(const QString& name) {
    static const QRegularExpression slow(QStringLiteral("\\.(pdf|bmp|gif|jpe?g|tiff?|webp|png)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    return slow.match(name).hasMatch() ? 90 : 25;
}

double process_cpu_s() { return double(std::clock()) / CLOCKS_PER_SEC; }

constexpr int STRUCTURE_RUNS = 5;

// Median milliseconds of the structure step; negative where the format has none of its own.
double structure_ms(const QString& path) {
    static const QRegularExpression own(QStringLiteral("\\.(hwpx?|docx|xlsx|pptx?|txt)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (!own.match(path).hasMatch()) return -1;
    std::vector<double> times;
    for (int i = 0; i < STRUCTURE_RUNS; ++i) {
        QElapsedTimer clock;
        clock.start();
        structure_title_of(path);
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return bench::percentile(times, 0.5);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(KELVORA_SOURCE_DIR "/../shared/corpus");
    const std::vector<Label> labels = read_labels(folder + QStringLiteral("/labels.tsv"));
    QTemporaryDir work;
    if (labels.empty() || !work.isValid()) {
        std::fprintf(stderr, "no labels in %s\n", qPrintable(folder));
        return 1;
    }
    std::printf("| file | suggestion | alternatives | right | junk | s | cpu s | structure ms |\n"
                "|---|---|---|---|---|---|---|---|\n");
    int right = 0, junk = 0, none = 0, late = 0;
    std::vector<double> seconds, structure;
    for (const Label& label : labels) {
        const qsizetype cut = label.file.indexOf(QStringLiteral("__"));
        const QString original = cut >= 0 ? label.file.mid(cut + 2) : label.file;
        const QString copy = work.filePath(original);
        QFile::remove(copy);
        if (!QFile::copy(QDir(folder).filePath(label.file), copy)) {
            std::printf("| %s | (missing) | | no | | | | |\n", qPrintable(label.file));
            continue;
        }
        QElapsedTimer clock;
        clock.start();
        const double cpu0 = process_cpu_s();
        const std::vector<QString> found = extract_suggestions(copy);
        const double cpu = process_cpu_s() - cpu0;
        const double wall = double(clock.nsecsElapsed()) / 1e9;
        seconds.push_back(wall);

        const QString best = found.empty() ? QString() : found.front();
        const bool is_junk = !best.isEmpty() && _is_junk_name(best);
        const QRegularExpression key(label.key, QRegularExpression::CaseInsensitiveOption |
                                                    QRegularExpression::UseUnicodePropertiesOption);
        const bool ok = best.isEmpty() ? (label.nothing_ok || label.key == u"^$")
                                       : (!is_junk && key.match(best).hasMatch());
        right += ok;
        junk += is_junk;
        none += best.isEmpty();
        const bool over = wall > time_limit_s(original);
        late += over;
        QStringList alternatives;
        for (size_t i = 1; i < found.size(); ++i) alternatives.append(found[i]);
        const double ms = structure_ms(copy);
        if (ms >= 0) structure.push_back(ms);
        std::printf("| %s | %s | %s | %s | %s | %.2f%s | %.2f | %s |\n", qPrintable(label.file),
                    best.isEmpty() ? "—" : qPrintable(best), qPrintable(alternatives.join(QStringLiteral(" / "))),
                    ok ? "yes" : "**no**", is_junk ? "**junk**" : "", wall, over ? " (over time)" : "", cpu,
                    ms >= 0 ? qPrintable(QString::number(ms, 'f', 1)) : "");
        std::fflush(stdout);
    }
    std::printf("\nright %d of %zu, junk %d, no suggestion %d, over the batch window's time-out %d; "
                "median %.2f s, slowest %.2f s per file; structure step median %.1f ms, slowest %.1f ms\n",
                right, labels.size(), junk, none, late, bench::percentile(seconds, 0.5),
                bench::percentile(seconds, 1.0), structure.empty() ? 0.0 : bench::percentile(structure, 0.5),
                structure.empty() ? 0.0 : bench::percentile(structure, 1.0));
    return 0;
}
