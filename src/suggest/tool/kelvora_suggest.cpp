// kelvora-suggest: the document worker.
//
//   kelvora-suggest FILE...   prints "FILE<TAB>suggestion" per file (empty suggestion: none).
//   kelvora-suggest --serve   answers requests on standard input, one at a time, until EOF.
//   kelvora-suggest --explain FILE...
//                             prints each file's suggestions, best first, and what the
//                             document's structure said (the paragraphs weighed with their
//                             type sizes, the title chosen or why the step abstained).
//
// Serve protocol (UTF-8, one line each way): a request is the file's path as a JSON string;
// the answer is a JSON array [path, suggestion] where suggestion is null when there is none,
// or [null, null] for a request line that is not a JSON string. Blank lines are ignored.
// Nothing else is written to standard output; library chatter goes to standard error.

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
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
#include "suggest/reader_api.h"
#include "suggest/suggestion_pipeline.h"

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

std::optional<QString> parse_request(const std::string& line) {
    const QByteArray wrapped = '[' + QByteArray::fromStdString(line) + ']';
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
    const QJsonArray items = doc.array();
    if (items.size() != 1 || !items.at(0).isString()) return std::nullopt;
    return items.at(0).toString();
}

QByteArray answer_line(const std::optional<QString>& path, const std::optional<QString>& suggestion) {
    const auto value = [](const std::optional<QString>& text) {
        return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
    };
    return QJsonDocument(QJsonArray{value(path), value(suggestion)}).toJson(QJsonDocument::Compact) + '\n';
}

int serve(FILE* out) {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        const std::optional<QString> path = parse_request(line);
        const std::optional<QString> suggestion = path ? extract_suggested_filename(*path) : std::nullopt;
        const QByteArray answer = answer_line(path, suggestion);
        std::fwrite(answer.constData(), 1, size_t(answer.size()), out);
        std::fflush(out);
    }
    return 0;
}

// Each answer is written as soon as it is known: a later file that takes long, or brings
// the process down, costs no earlier answer.
int suggest_files(const QStringList& files, FILE* out) {
    for (const QString& file : files) {
        const QByteArray line =
            (file + u'\t' + extract_suggested_filename(file).value_or(QString()) + u'\n').toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), out);
        std::fflush(out);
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
    for (const QString& file : files) {
        const QByteArray text = (file + u'\n' + explain(file) + u'\n').toUtf8();
        std::fwrite(text.constData(), 1, size_t(text.size()), out);
        std::fflush(out);
    }
    return 0;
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
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool serve = args == QStringList{QStringLiteral("--serve")};
    const bool explain = !args.isEmpty() && args.first() == QStringLiteral("--explain");
    if (explain) args.removeFirst();
    if (!args.isEmpty() && args.first() == QStringLiteral("--")) args.removeFirst();
    if (args.isEmpty()) {
        std::fputs("usage: kelvora-suggest FILE...\n       kelvora-suggest --explain FILE...\n"
                   "       kelvora-suggest --serve\n",
                   stderr);
        return 2;
    }
    FILE* out = kelvora::private_answer_stream();
    if (serve) return kelvora::serve(out);
    return explain ? kelvora::explain_files(args, out) : kelvora::suggest_files(args, out);
}
