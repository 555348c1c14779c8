// kelvora-suggest: the document worker.
//
//   kelvora-suggest FILE...   prints "FILE<TAB>suggestion" per file (empty suggestion: none).
//   kelvora-suggest --all FILE...
//                             prints every candidate name of each file, best first, one per
//                             line; with more than one file each line is "FILE<TAB>candidate".
//   kelvora-suggest --serve   answers requests on standard input, one at a time, until EOF.
//   kelvora-suggest --ocr-status
//                             prints which recognition engines this process can use, as one
//                             JSON line ({"neural": ..., "neural_name": ..., "tesseract": ...}):
//                             the window process asks here instead of loading the engines.
//   kelvora-suggest --explain FILE...
//                             prints each file's suggestions, best first, and what the
//                             document's structure said (the paragraphs weighed with their
//                             type sizes, the title chosen or why the step abstained).
//   kelvora-suggest --help    says so.
//
// Serve protocol: suggest/worker_protocol.h. Nothing else is written to standard output;
// library chatter goes to standard error.

#include <QFileInfo>
#include <QHash>
#include <QGuiApplication>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "suggest/format_structure.h"
#include "suggest/ocr.h"
#include "suggest/ocr_status.h"
#include "suggest/reader_api.h"
#include "suggest/suggestion_pipeline.h"
#include "suggest/worker_protocol.h"

namespace kelvora {
namespace {

// Keeps the real standard output for the answers and points descriptor 1 at standard
// error, so that a library printing to stdout cannot mix with them.
FILE* private_answer_stream() {
    std::fflush(stdout);
#ifdef Q_OS_WIN
    _setmode(_fileno(stdin), _O_BINARY);
    const int fd = _dup(_fileno(stdout));
    if (fd < 0) return stdout;
    _dup2(_fileno(stderr), _fileno(stdout));
    _setmode(fd, _O_BINARY);
    FILE* out = _fdopen(fd, "wb");
#else
    const int fd = dup(STDOUT_FILENO);
    if (fd < 0) return stdout;
    dup2(STDERR_FILENO, STDOUT_FILENO);
    FILE* out = fdopen(fd, "w");
#endif
    return out ? out : stdout;
}

void write_now(FILE* out, const QByteArray& text) {
    std::fwrite(text.constData(), 1, size_t(text.size()), out);
    std::fflush(out);
}

int serve(FILE* out) {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        const std::optional<QString> path = parse_request(QByteArray::fromStdString(line));
        write_now(out, answer_line(path, path ? extract_suggestions(*path) : std::vector<QString>{}));
    }
    return 0;
}

// Each answer is written as soon as it is known: a later file that takes long, or brings
// the process down, costs no earlier answer.
int suggest_files(const QStringList& files, FILE* out) {
    for (const QString& file : files)
        write_now(out, (file + u'\t' + extract_suggested_filename(file).value_or(QString()) + u'\n').toUtf8());
    return 0;
}

int all_candidates(const QStringList& files, FILE* out) {
    for (const QString& file : files) {
        const QString prefix = files.size() > 1 ? file + u'\t' : QString();
        QString lines;
        for (const QString& candidate : extract_suggestions(file)) lines += prefix + candidate + u'\n';
        write_now(out, lines.toUtf8());
    }
    return 0;
}

// What the document's structure said (the paragraphs weighed, their type sizes, the title
// chosen or why the step abstained) and every suggestion, best first.
QString explain(const QString& file) {
    QString lines;
    for (const QString& name : extract_suggestions(file)) lines += QStringLiteral("name: ") + name + u'\n';
    if (lines.isEmpty()) lines = QStringLiteral("name: (none)\n");
    StructTitle structure = structure_title_of(file);
    const QString suffix = file.mid(file.lastIndexOf(u'.') + 1).toLower();
    if (suffix != u"pdf" && reader_for_extension(u'.' + suffix) == extract_from_image) {
        // Recognized lines: box height, confidence, text; then what the structure step made of them.
        if (const std::optional<PageRecognition> page = _recognize_page(load_image_bounded(file))) {
            for (const NeuralDetection& d : page->lines) {
                double top = 1e9, bottom = -1e9;
                for (const QPointF& p : d.box) top = std::min(top, p.y()), bottom = std::max(bottom, p.y());
                lines += QStringLiteral("  line y=%1 h=%2 conf=%3  %4\n")
                             .arg(int(top))
                             .arg(int(bottom - top))
                             .arg(d.confidence, 0, 'f', 2)
                             .arg(d.text.left(60));
            }
            structure = image_structure_title(page->lines, page->height);
        }
    }
    for (const StructParagraph& p : structure.paragraphs) {
        lines += QStringLiteral("  %1 pt%2  %3\n")
                     .arg(p.size / 100.0, 6, 'f', 1)
                     .arg(p.cell >= 0 ? QStringLiteral(" [cell %1]").arg(p.cell) : QString())
                     .arg(p.text.left(60));
    }
    switch (structure.kind) {
    case StructTitle::Kind::encrypted:
        return lines + QStringLiteral("step: none (%1)\n").arg(structure.why);
    case StructTitle::Kind::title:
        if (name_from_structure(structure, file)) return lines + QStringLiteral("step: structure, %1\n").arg(structure.why);
        return lines + QStringLiteral("step: text steps (structure chose %1, which makes no name)\n").arg(structure.why);
    case StructTitle::Kind::abstained:
        break;
    }
    return lines + QStringLiteral("step: text steps (structure abstained: %1)\n").arg(structure.why);
}

int explain_files(const QStringList& files, FILE* out) {
    for (const QString& file : files) write_now(out, (file + u'\n' + explain(file) + u'\n').toUtf8());
    return 0;
}

constexpr char USAGE[] =
    "usage: kelvora-suggest FILE...          the suggested name of each file\n"
    "       kelvora-suggest --all FILE...    every candidate name, best first, one per line\n"
    "       kelvora-suggest --explain FILE...\n"
    "                                        each suggestion and the step that made it\n"
    "       kelvora-suggest --serve          answer JSON requests on standard input\n"
    "       kelvora-suggest --ocr-status     which text recognition engines this machine has, as JSON\n"
    "       kelvora-suggest --help           this text\n"
    "A FILE that begins with '-' goes after \"--\".\n";

enum class Mode { suggest, all, explain, serve, ocr_status, help };

struct Command {
    Mode mode = Mode::suggest;
    QStringList files;
    QString error;  // why the arguments make no command; empty when they do
};

Command parse_command(QStringList args) {
    Command command;
    static const QHash<QString, Mode> options = {{QStringLiteral("--all"), Mode::all},
                                                 {QStringLiteral("--explain"), Mode::explain},
                                                 {QStringLiteral("--serve"), Mode::serve},
                                                 {QStringLiteral("--ocr-status"), Mode::ocr_status},
                                                 {QStringLiteral("--help"), Mode::help},
                                                 {QStringLiteral("-h"), Mode::help}};
    if (!args.isEmpty() && options.contains(args.first())) command.mode = options.value(args.takeFirst());
    if (!args.isEmpty() && args.first() == QStringLiteral("--")) {
        args.removeFirst();
    } else if (!args.isEmpty() && args.first().startsWith(u'-') && args.first() != QStringLiteral("-")) {
        command.error = QStringLiteral("unknown option: %1").arg(args.first());
        return command;
    }
    command.files = args;
    const bool takes_files = command.mode == Mode::suggest || command.mode == Mode::all || command.mode == Mode::explain;
    if (takes_files && command.files.isEmpty()) command.error = QStringLiteral("no file given");
    if (!takes_files && !command.files.isEmpty()) command.error = QStringLiteral("takes no file");
    return command;
}

// The OpenMP runtime under the text recognition reads OMP_THREAD_LIMIT once, as its library
// loads, before main runs. Left to itself it starts several threads per recognized line
// that spin on a busy machine for little gain; a process started without the limit runs
// again as a child that has it, and passes on its exit code.
bool thread_limit_missing() { return qEnvironmentVariableIsEmpty("OMP_THREAD_LIMIT"); }

int run_with_thread_limit() {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.setInputChannelMode(QProcess::ForwardedInputChannel);
    child.start(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    if (!child.waitForFinished(-1)) return 1;
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
}

}  // namespace
}  // namespace kelvora

int main(int argc, char** argv) {
#ifdef Q_OS_WIN
    SetConsoleOutputCP(CP_UTF8);
#else
    // Never ask for a display: nothing here is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QGuiApplication app(argc, argv);
    using kelvora::Mode;
    const kelvora::Command command = kelvora::parse_command(QCoreApplication::arguments().mid(1));
    if (command.mode == Mode::help) {
        std::fputs(kelvora::USAGE, stdout);
        return command.error.isEmpty() ? 0 : 2;
    }
    if (!command.error.isEmpty()) {
        std::fprintf(stderr, "kelvora-suggest: %s\n%s", qUtf8Printable(command.error), kelvora::USAGE);
        return 2;
    }
    if (command.mode == Mode::ocr_status) {
        const QByteArray line = kelvora::ocr_status_json(kelvora::ocr_status()) + '\n';
        kelvora::write_now(kelvora::private_answer_stream(), line);
        return 0;
    }
    if (kelvora::thread_limit_missing()) return kelvora::run_with_thread_limit();
    FILE* out = kelvora::private_answer_stream();
    switch (command.mode) {
    case Mode::serve: return kelvora::serve(out);
    case Mode::all: return kelvora::all_candidates(command.files, out);
    case Mode::explain: return kelvora::explain_files(command.files, out);
    default: return kelvora::suggest_files(command.files, out);
    }
}
