// The structure step of the HWP and HWPX readers on every such file of a folder: median
// time per file over repeated runs, and the median over the files.
//
//   bench_hwp_structure [folder of sample documents]

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "suggest/hwp_structure.h"

using namespace kelvora;

namespace {

// Picks a reader for each document, runs it 15 times and prints one row per file, then a summary
// over all rows. The summary is the median of the per-file medians, so a single slow document
// hardly moves it. A folder without matching files ends the program with code 1 before a table is
// printed.
constexpr int RUNS = 15;

// Sorts its own copy and takes the element at size / 2: the 8th of 15 values, or the upper of the
// two middle ones for an even count.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// A .hwpx name decides without opening the file. Otherwise the first four bytes are compared with
// the ZIP signature, so a package named .hwp still goes to the HWPX reader, and a file that can't
// be opened counts as no package.
bool is_package(const QString& path) {
    QFile file(path);
    return path.endsWith(QStringLiteral(".hwpx"), Qt::CaseInsensitive) ||
           (file.open(QIODevice::ReadOnly) && file.read(4) == QByteArray("PK\x03\x04"));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(KELVORA_SOURCE_DIR "/../shared/corpus");
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.hwp"), QStringLiteral("*.hwpx")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        std::fprintf(stderr, "no .hwp or .hwpx files in %s\n", qPrintable(folder));
        return 1;
    }
    std::printf("%9s %9s  %-10s %s\n", "median ms", "max ms", "outcome", "file");
    std::vector<double> medians;
    for (const QFileInfo& info : files) {
        const QString path = info.absoluteFilePath();
        const bool package = is_package(path);
        std::vector<double> times;
        StructTitle last;
        for (int i = 0; i < RUNS; ++i) {
            QElapsedTimer clock;
            clock.start();
            last = package ? hwpx_structure_title(path) : hwp_structure_title(path);
            times.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        const double m = median(times);
        medians.push_back(m);
        // Taken from the last run only; a kind other than title or encrypted is printed as
        // abstained.
        const char* outcome = last.kind == StructTitle::Kind::title       ? "title"
                              : last.kind == StructTitle::Kind::encrypted ? "encrypted"
                                                                          : "abstained";
        std::printf("%9.2f %9.2f  %-10s %s\n", m, *std::max_element(times.begin(), times.end()), outcome,
                    qPrintable(info.fileName()));
    }
    std::printf("median over %zu files: %.2f ms (target: under 20 ms)\n", medians.size(), median(medians));
    return 0;
}
