/*
 * Checks the engine that sends file paths to a worker process and collects the suggested names.
 * The engine emits its answers in batches, from a timer, and finished once at the end of a run; a
 * Recorder listens to both while wait_until keeps the event loop running. Some tests use the real
 * worker on generated documents, others a shell script that fails on cue and logs which process
 * got which request. A run that finishes must hold one answer for each path, in the order given,
 * even if the worker crashed or hung on the way.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QProcessEnvironment>
#include <QThread>

#include <memory>
#include <optional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/types.h>
#endif

#include "rename/content_analysis.h"
#include "support/test_support.h"

using namespace kelvora;

namespace kelvora {
// GoogleTest finds PrintTo through the namespace of its argument, so it has to stand in kelvora;
// it makes failed comparisons of results readable.
void PrintTo(const AnalysisResult& r, std::ostream* os) {
    *os << '(' << r.path.toStdString() << ", " << r.suggestion.toStdString() << ", ["
        << r.alternatives.join(", ").toStdString() << "])";
}
}  // namespace kelvora

namespace {

// Sets an environment variable for one scope, or takes it away (value none).
class ScopedEnv {
public:
    // old_ is filled before the body calls set, so it holds the value from before. None is kept
    // apart from an empty value, because the destructor must unset the one and restore the other.
    ScopedEnv(const char* name, const std::optional<QByteArray>& value)
        : name_(name), old_(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt) {
        set(value);
    }
    ~ScopedEnv() { set(old_); }

private:
    void set(const std::optional<QByteArray>& value) {
        if (value)
            qputenv(name_, *value);
        else
            qunsetenv(name_);
    }
    const char* name_;
    std::optional<QByteArray> old_;
};

// The engine's timer and process signals arrive through the event loop, so a plain sleep would
// wait in vain; this one handles events between looks at done. False after ms milliseconds turns a
// hang into a failed test.
template <typename Pred>
bool wait_until(Pred done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// What a window sees of a run.
struct Recorder {
    AnalysisResults results;
    QStringList progress;  // the progress text after every batch
    int finished = 0;
    qint64 first_batch_ms = -1;
    QElapsedTimer clock;

    // The slots capture this but live as long as the engine, so the recorder must stay in place
    // while the engine can still emit. Counts and texts pile up over several runs of one engine.
    explicit Recorder(ContentAnalysis& engine) {
        clock.start();
        QObject::connect(&engine, &ContentAnalysis::results, &engine, [this, &engine](const AnalysisResults& batch) {
            if (first_batch_ms < 0) first_batch_ms = clock.elapsed();
            EXPECT_FALSE(batch.isEmpty());
            results += batch;
            progress.append(analysis_progress_text(engine.done(), engine.total()));
        });
        QObject::connect(&engine, &ContentAnalysis::finished, &engine, [this, &engine] {
            ++finished;
            EXPECT_FALSE(engine.active());
            EXPECT_EQ(engine.done(), engine.total());
        });
    }
    QString suggestion(const QString& path) const {
        for (const AnalysisResult& r : results)
            if (r.path == path) return r.suggestion;
        // Kept apart from the empty text, which is a real answer without a suggestion.
        return "(missing)";
    }
    QStringList paths() const {
        QStringList out;
        for (const AnalysisResult& r : results) out.append(r.path);
        return out;
    }
};

// The CRC-32 that ZIP uses, bit by bit: 0u - (crc & 1u) is all ones when the lowest bit is set and
// zero otherwise, so the polynomial is applied just then. The text 123456789 gives CBF43926.
quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A ZIP archive with stored (uncompressed) members.
QByteArray stored_zip(const QList<QPair<QByteArray, QByteArray>>& members) {
    // Members go to zip as they come, while their directory entries gather in a second buffer that
    // is appended at the end, followed by the end record. Sizes appear twice because stored data
    // has equal packed and unpacked sizes.
    QByteArray zip, directory;
    QDataStream out(&zip, QIODevice::WriteOnly), dir(&directory, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    dir.setByteOrder(QDataStream::LittleEndian);
    for (const auto& [name, data] : members) {
        // The offset is read before the header is written, so it points at the start of this
        // member.
        const quint32 offset = quint32(zip.size()), crc = crc32(data), size = quint32(data.size());
        out << quint32(0x04034b50) << quint16(20) << quint16(0) << quint16(0) << quint32(0) << crc << size
            << size << quint16(name.size()) << quint16(0);
        out.writeRawData(name.constData(), int(name.size()));
        out.writeRawData(data.constData(), int(data.size()));
        dir << quint32(0x02014b50) << quint16(20) << quint16(20) << quint16(0) << quint16(0) << quint32(0) << crc
            << size << size << quint16(name.size()) << quint16(0) << quint16(0) << quint16(0) << quint16(0)
            << quint32(0) << offset;
        dir.writeRawData(name.constData(), int(name.size()));
    }
    const quint32 dir_offset = quint32(zip.size());
    out.writeRawData(directory.constData(), int(directory.size()));
    out << quint32(0x06054b50) << quint16(0) << quint16(0) << quint16(members.size()) << quint16(members.size())
        << quint32(directory.size()) << dir_offset << quint16(0);
    return zip;
}

QByteArray docx(const QString& paragraph) {
    // The paragraph goes in unescaped, so it must hold no & or <.
    const QByteArray document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
        "<w:p><w:r><w:t>" + paragraph.toUtf8() + "</w:t></w:r></w:p></w:body></w:document>";
    return stored_zip({{"word/document.xml", document}});
}

QString write_pdf(const QString& path, const QString& title) {
    return testing_support::write_text_pdf(path, {{title, 24}});
}

#ifdef Q_OS_UNIX
// A stand-in worker: answers "ok" for every path, but takes itself down on a path holding
// "crash", hangs on "hang", ends quietly on "quits" and says some nonsense before answering
// "garbage". On "more" it answers three candidates (one blank, one repeated), on "limit"
// the thread limit it was started with. Every request is logged with the process id that
// got it.
const char* FAKE_WORKER = R"(#!/bin/sh
log="$1"
while IFS= read -r line; do
  echo "$$ $line" >> "$log"
  case "$line" in
    *crash*) kill -KILL $$ ;;
    *hang*) exec sleep 600 ;;
    *quits*) exit 0 ;;
    *garbage*) echo 'not json'; echo '["/elsewhere","x"]' ;;
    *more*) printf '[%s,"best",["second","","best","third"]]\n' "$line"; continue ;;
    *limit*) printf '[%s,"%s"]\n' "$line" "${OMP_THREAD_LIMIT-unset}"; continue ;;
  esac
  printf '[%s,"ok"]\n' "$line"
done
)";

QString write_fake_worker(testing_support::TempDir& dir) {
    const QString path = dir.write("fake-worker.sh", FAKE_WORKER);
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    return path;
}

// Process id that got the request for a path ending in `name`.
QString pid_for(const QString& log, const QString& name) {
    // A log line is the process id, a space and the path as a JSON string, so 4711 "/t/crash.txt"
    // gives 4711 for crash.txt. The first line with that ending wins, so no name in a test may be
    // the end of another.
    for (const QString& line : QString::fromUtf8(testing_support::readFile(log)).split(u'\n'))
        if (line.endsWith(name + u'"')) return line.section(u' ', 0, 0);
    return {};
}

// Signal 0 checks for existence without sending anything. A pid of 0 would mean the caller's own
// process group and look alive, and a missing log entry converts to 0, hence the guard.
bool process_alive(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }
#endif

}  // namespace

TEST(ContentAnalysisTexts, StatusTimeoutsAndCounts) {
    EXPECT_EQ(analysis_progress_text(0, 12), "내용 분석 중… 0/12");
    EXPECT_EQ(analysis_progress_text(7, 12), "내용 분석 중… 7/12");
    EXPECT_EQ(analysis_done_text(3), "분석 완료 · 추천 3개");
    // Only listed content targets count: not an answer for a path no longer listed, nor one
    // for a path that is now a folder.
    const FolderEntries listed = {{"a.pdf", "/a.pdf", false}, {"b.txt", "/b.txt", false},
                                  {"c.png", "/c.png", false}, {"d.pdf", "/d.pdf", true}};
    const SuggestionMap map = {{"/a.pdf", "견적서_한빛상사"}, {"/b.txt", ""}, {"/c.png", "통장사본"},
                               {"/d.pdf", "회의록"}, {"/old.pdf", "계약서"}};
    EXPECT_EQ(count_suggestions(map, listed), 2);
    EXPECT_EQ(count_suggestions({}, listed), 0);
    EXPECT_EQ(count_suggestions(map, {}), 0);

    // Scans and pictures get the long limit. The extension is that of the last path part, in
    // either letter case: a name that is just .pdf has none, nor does a folder called d.pdf lend
    // its own to x.docx.
    for (const char* slow : {"/d/scan.pdf", "/d/SCAN.PDF", "/d/photo.JPG", "/d/a.b/x.webp", "C:\\d\\x.tiff"})
        EXPECT_EQ(analysis_timeout_ms(slow), 90'000) << slow;
    for (const char* quick : {"/d/plan.txt", "/d/plan.hwp", "/d/sheet.xlsx", "/d/pdf", "/d/.pdf", "/d.pdf/x.docx"})
        EXPECT_EQ(analysis_timeout_ms(quick), 25'000) << quick;
}

TEST(ContentAnalysis, RealWorkerAnalysesAFolderInOrder) {
    const QString exe = QStringLiteral(KELVORA_SUGGEST_EXE);
    if (exe.isEmpty()) GTEST_SKIP() << "kelvora-suggest is not built";
#if defined(KELVORA_NO_MUPDF) && defined(KELVORA_NO_POPPLER)
    GTEST_SKIP() << "a build without the PDF engines";
#endif
    testing_support::TempDir dir;
    // Each file tries something else: sheet.xls is plain text under a spreadsheet name and
    // missing.pdf does not exist, so both give an empty suggestion; quotes, backslash and emoji in
    // the fifth name have to survive the request line and its answer.
    const QStringList paths = {
        dir.write("plan.txt", "연구개발계획서\n주관기관: 한빛대학교\n"),
        dir.write("report.docx", docx("2024년 연차실적보고서")),
        write_pdf(dir.path("minutes.pdf"), "운영위원회 회의록"),
        dir.write("sheet.xls", "연구개발계획서\n"),
        dir.write("\"따옴표\" \\ 😀.txt", "연구개발계획서\n"),
        dir.path("missing.pdf"),
    };
    ContentAnalysis engine;
    engine.set_worker(exe);
    Recorder seen(engine);

    ASSERT_TRUE(engine.start(paths));
    EXPECT_TRUE(engine.active());
    EXPECT_EQ(engine.total(), 6);
    EXPECT_EQ(engine.done(), 0);
    EXPECT_FALSE(engine.start(paths));  // one run at a time
    ASSERT_TRUE(wait_until([&] { return seen.finished > 0; }, 120'000));

    EXPECT_EQ(seen.paths(), paths);
    EXPECT_EQ(seen.suggestion(paths[0]), "연구개발계획서");
    EXPECT_TRUE(seen.suggestion(paths[1]).contains("연차실적보고서")) << seen.suggestion(paths[1]).toStdString();
    EXPECT_TRUE(seen.suggestion(paths[2]).contains("회의록")) << seen.suggestion(paths[2]).toStdString();
    EXPECT_EQ(seen.suggestion(paths[3]), "");
    EXPECT_EQ(seen.suggestion(paths[4]), "연구개발계획서");
    EXPECT_EQ(seen.suggestion(paths[5]), "");
    EXPECT_GE(seen.first_batch_ms, 140);  // results are collected by the timer, not on arrival
    ASSERT_FALSE(seen.progress.isEmpty());
    EXPECT_EQ(seen.progress.last(), "내용 분석 중… 6/6");
    EXPECT_EQ(seen.finished, 1);
    EXPECT_EQ(engine.worker_pid(), 0);  // the worker ends with the run

    SuggestionMap map;
    FolderEntries listed;
    for (const AnalysisResult& r : seen.results) {
        map.insert(r.path, r.suggestion);
        listed.append({QFileInfo(r.path).fileName(), r.path, false});
    }
    EXPECT_EQ(analysis_done_text(count_suggestions(map, listed)), "분석 완료 · 추천 4개");

    // A second run over a part of the folder starts a fresh worker.
    ASSERT_TRUE(engine.start({paths[0]}));
    // finished goes on counting from the first run, so the second run is over at 2, while the
    // engine's total starts afresh.
    ASSERT_TRUE(wait_until([&] { return seen.finished > 1; }, 60'000));
    EXPECT_EQ(engine.total(), 1);
    EXPECT_EQ(seen.results.last(), AnalysisResult({paths[0], "연구개발계획서"}));
}

#ifdef Q_OS_UNIX
// A name holding a byte that is no UTF-8 travels to the worker and back, and the worker
// reads that very file, not its twin named with U+FFFD; FIFOs given a document's extension
// are answered at once instead of holding the worker until its time-out.
TEST(ContentAnalysis, RealWorkerReadsTheFileAskedForAndAnswersFifosAtOnce) {
    const QString exe = QStringLiteral(KELVORA_SUGGEST_EXE);
    if (exe.isEmpty()) GTEST_SKIP() << "kelvora-suggest is not built";
    testing_support::TempDir dir;
    // The two files differ in content, so the suggestion tells which one was opened. The byte FF
    // is kept in the text as U+DCFF, that is DC00 + FF.
    const QString lone = testing_support::renameToRawName(dir.write("x", "연구개발계획서\n"), "a\xff.txt");
    const QString twin = testing_support::renameToRawName(dir.write("y", "운영위원회 회의록\n"), "a\xef\xbf\xbd.txt");
    ASSERT_TRUE(lone.contains(QChar(0xDCFF)));
    QStringList fifos;
    for (const char* ext : {"txt", "hwp", "pdf", "png"}) {
        fifos.append(dir.path(QString("pipe.") + ext));
        if (!testing_support::makeFifo(fifos.last())) GTEST_SKIP() << "no FIFOs here";
    }
    ContentAnalysis engine;
    engine.set_worker(exe);
    // The rule of ten minutes exceeds the wait of two, so a stuck worker fails the wait instead of
    // passing with the empty answer of a time-out.
    engine.set_timeout_rule([](const QString&) { return 600'000; });  // a FIFO read would hang the run
    Recorder seen(engine);
    ASSERT_TRUE(engine.start(QStringList{lone, twin} + fifos));
    ASSERT_TRUE(wait_until([&] { return seen.finished > 0; }, 120'000));
    EXPECT_EQ(seen.suggestion(lone), "연구개발계획서");
    EXPECT_TRUE(seen.suggestion(twin).contains("회의록")) << seen.suggestion(twin).toStdString();
    for (const QString& fifo : fifos) EXPECT_EQ(seen.suggestion(fifo), "") << fifo.toStdString();
}
#endif

TEST(ContentAnalysis, NothingToStart) {
    ContentAnalysis engine;
    EXPECT_FALSE(engine.start({}));
    EXPECT_FALSE(engine.active());
    EXPECT_EQ(engine.total(), 0);
}

TEST(ContentAnalysis, MissingWorkerGivesNoSuggestions) {
    testing_support::TempDir dir;
    ContentAnalysis engine;
    engine.set_worker(dir.path("no-such-worker"));
    Recorder seen(engine);
    const QStringList paths = {dir.write("a.txt", "연구개발계획서\n"), dir.write("b.txt", "회의록\n")};
    // A worker that cannot be started is no reason for start to fail; each path gets an empty
    // answer and the run still finishes.
    ASSERT_TRUE(engine.start(paths));
    ASSERT_TRUE(wait_until([&] { return seen.finished > 0; }, 10'000));
    EXPECT_EQ(seen.results, AnalysisResults({{paths[0], ""}, {paths[1], ""}}));
}

#ifdef Q_OS_UNIX
TEST(ContentAnalysis, CrashesAndTimeOutsCostOnlyTheirFile) {
    testing_support::TempDir dir;
    const QString log = dir.path("requests.log");
    ContentAnalysis engine;
    engine.set_worker(write_fake_worker(dir), {log});
    // Only the hanging file gets the short limit; the rest have 20 seconds, so a slow start is not
    // taken for a hang.
    engine.set_timeout_rule([](const QString& path) { return path.contains("hang") ? 500 : 20'000; });
    Recorder seen(engine);
    QStringList paths;
    for (const char* name : {"a.txt", "crash.txt", "b.txt", "hang.pdf", "quits.txt", "garbage.txt", "c.txt"})
        paths.append(dir.path(name));

    ASSERT_TRUE(engine.start(paths));
    ASSERT_TRUE(wait_until([&] { return seen.finished > 0; }, 60'000));
    // quits.txt counts as a failure although the worker left with exit code 0, as no answer came.
    // For garbage.txt the broken line and the answer for another path are skipped and the right
    // answer after them is taken.
    EXPECT_EQ(seen.results, AnalysisResults({{paths[0], "ok"},
                                             {paths[1], ""},
                                             {paths[2], "ok"},
                                             {paths[3], ""},
                                             {paths[4], ""},
                                             {paths[5], "ok"},
                                             {paths[6], "ok"}}));
    EXPECT_EQ(seen.progress.last(), "내용 분석 중… 7/7");

    // One worker until it fails; the file after a failure goes to a fresh one.
    const auto pid = [&](const char* name) { return pid_for(log, name); };
    // Two missing log entries would compare as equal, so this one is checked first. Four workers
    // come out: a and crash, b and hang, quits, then garbage and c.
    EXPECT_FALSE(pid("a.txt").isEmpty());
    EXPECT_EQ(pid("crash.txt"), pid("a.txt"));
    EXPECT_NE(pid("b.txt"), pid("crash.txt"));
    EXPECT_EQ(pid("hang.pdf"), pid("b.txt"));
    EXPECT_NE(pid("quits.txt"), pid("hang.pdf"));
    EXPECT_NE(pid("garbage.txt"), pid("quits.txt"));
    EXPECT_EQ(pid("c.txt"), pid("garbage.txt"));
    // The script replaces itself with sleep through exec, so this is the id of the sleeping
    // process too.
    EXPECT_FALSE(process_alive(pid("hang.pdf").toLongLong()));
}

TEST(ContentAnalysis, AnswersCarryEveryCandidateBestFirst) {
    testing_support::TempDir dir;
    ContentAnalysis engine;
    engine.set_worker(write_fake_worker(dir), {dir.path("requests.log")});
    Recorder seen(engine);
    const QStringList paths = {dir.path("more.pdf"), dir.path("a.txt"), dir.path("crash.txt")};
    ASSERT_TRUE(engine.start(paths));
    ASSERT_TRUE(wait_until([&] { return seen.finished > 0; }, 60'000));
    // The worker sent best with second, an empty text, best and third; the empty one and the
    // repeat are dropped and the order kept.
    EXPECT_EQ(seen.results, AnalysisResults({{paths[0], "best", {"second", "third"}},
                                             {paths[1], "ok", {}},
                                             {paths[2], "", {}}}));
}

// Text recognition in the worker runs on one thread unless the user set a limit himself:
// the OpenMP runtime reads the limit only as the process starts.
TEST(ContentAnalysis, TheWorkerStartsWithOneRecognitionThread) {
    testing_support::TempDir dir;
    const QString worker = write_fake_worker(dir);
    struct Case {
        std::optional<QByteArray> set;
        QString seen_limit;
    };
    // An empty value counts as unset and gives 1, while the user's 3 is left alone.
    for (const auto& [set, seen_limit] : {Case{std::nullopt, "1"}, Case{QByteArray(), "1"}, Case{"3", "3"}}) {
        SCOPED_TRACE(seen_limit.toStdString() + (set ? " set" : " unset"));
        ScopedEnv env("OMP_THREAD_LIMIT", set);
        EXPECT_EQ(worker_environment().value("OMP_THREAD_LIMIT"), seen_limit);
        ContentAnalysis engine;
        engine.set_worker(worker, {dir.path("requests.log")});
        Recorder seen(engine);
        ASSERT_TRUE(engine.start({dir.path("limit.png")}));
        ASSERT_TRUE(wait_until([&] { return seen.finished > 0; }, 60'000));
        EXPECT_EQ(seen.suggestion(dir.path("limit.png")), seen_limit);
    }
}

TEST(ContentAnalysis, DestroyingTheEngineKillsItsWorker) {
    testing_support::TempDir dir;
    const QString log = dir.path("requests.log");
    auto engine = std::make_unique<ContentAnalysis>();
    engine->set_worker(write_fake_worker(dir), {log});
    bool got_results = false;
    QObject::connect(engine.get(), &ContentAnalysis::results, [&] { got_results = true; });
    ASSERT_TRUE(engine->start({dir.path("hang.txt"), dir.path("a.txt")}));
    // The request must have reached the worker first, so that the engine is destroyed in the
    // middle of a file.
    ASSERT_TRUE(wait_until([&] { return !pid_for(log, "hang.txt").isEmpty(); }, 10'000));
    const qint64 pid = engine->worker_pid();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(process_alive(pid));

    engine.reset();
    // The process may need a moment to disappear, hence the wait. No result may come from the
    // destructor, and a.txt must not go to a new worker.
    EXPECT_TRUE(wait_until([&] { return !process_alive(pid); }, 5'000));
    EXPECT_FALSE(got_results);
    EXPECT_TRUE(pid_for(log, "a.txt").isEmpty());
}
#endif
