// Every sample document through the real worker process: it must answer within its time
// and never crash, and a suggestion must never be a piece of the file's container.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QProcess>

#include <iostream>

#include "naming/name_composer.h"
#include "support/test_support.h"

namespace {

QStringList corpus_files() {
    const QString dir = testing_support::corpusDir();
    if (dir.isEmpty()) return {};
    QStringList files;
    for (const QString& name : QDir(dir).entryList(QDir::Files, QDir::Name))
        if (name != QStringLiteral("README.md")) files.append(dir + u'/' + name);
    return files;
}

// The analysis allows 90 s for images and PDF files and 25 s for others. Here the bound only
// tells a worker that hangs from one that answers: other jobs may share the machine's cores
// (an OCR file that takes 25 s alone has taken 95 s beside them), so it is ten times as wide.
int allowed_ms(const QString& path) {
    const QString ext = kelvora::split_name(QFileInfo(path).fileName(), false).ext.toLower();
    const bool slow = kelvora::IMAGE_EXTS().contains(ext) || ext == QStringLiteral(".pdf");
    return (slow ? 90'000 : 25'000) * 10;
}

// Names of streams and storages of OLE2 compound files (HWP and Office).
bool is_container_name(const QString& suggestion) {
    static const QStringList kNames = {
        "Root Entry", "Root_Entry", "JScriptVersion", "DefaultJScript", "_LinkDoc", "ViewText",
        "PrvText", "PrvImage", "BodyText", "DocInfo", "FileHeader", "BinData", "DocOptions",
        "HwpSummaryInformation", "SummaryInformation", "DocumentSummaryInformation", "Scripts"};
    for (const QString& name : kNames)
        if (suggestion.contains(name)) return true;
    static const QRegularExpression section(QStringLiteral("^_?Section\\d+_?$"));
    return section.match(suggestion).hasMatch();
}

}  // namespace

class Corpus : public ::testing::TestWithParam<QString> {};

TEST_P(Corpus, WorkerAnswersInTimeWithoutCrashing) {
    const QString exe = QStringLiteral(KELVORA_SUGGEST_EXE);
    if (exe.isEmpty()) GTEST_SKIP() << "kelvora-suggest is not built";
    const QString file = GetParam();
    QProcess worker;
    worker.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    worker.start(exe, {file});
    const bool in_time = worker.waitForFinished(allowed_ms(file));
    if (!in_time) worker.kill();
    ASSERT_TRUE(in_time) << "no answer within " << allowed_ms(file) << " ms";
    ASSERT_EQ(worker.exitStatus(), QProcess::NormalExit) << "the worker crashed";
    EXPECT_EQ(worker.exitCode(), 0);

    const QString line = QString::fromUtf8(worker.readAllStandardOutput());
    ASSERT_TRUE(line.startsWith(file + u'\t') && line.endsWith(u'\n')) << line.toStdString();
    const QString suggestion = line.mid(file.size() + 1).chopped(1);
    std::cout << "  " << QFileInfo(file).fileName().toStdString() << " -> "
              << (suggestion.isEmpty() ? std::string("(none)") : suggestion.toStdString()) << "  ("
              << clock.elapsed() << " ms)\n";
    EXPECT_FALSE(is_container_name(suggestion)) << suggestion.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Samples, Corpus, ::testing::ValuesIn(corpus_files()),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             return "file" + std::to_string(info.index);
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Corpus);

TEST(CorpusPresence, SamplesAreThere) {
    if (corpus_files().isEmpty()) GTEST_SKIP() << "no sample documents in " << KELVORA_CORPUS_DIR;
    SUCCEED();
}
