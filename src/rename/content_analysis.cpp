/*
 * Works through a run's paths one at a time by writing each to a child process and pairing the
 * line that comes back with the path still waiting. start() resets the run and calls send_next().
 * An answer, the worker's death or an expired deadline then ends in complete_current(), which
 * queues one result in ready_ and lets send_next() go on. Each path therefore yields exactly one
 * result, and done_ reaches total_ even if the worker cannot start. Only poll() hands results out
 * and ends the run.
 */
#include "rename/content_analysis.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <optional>
#include <utility>

#include "naming/name_composer.h"
#include "suggest/worker_protocol.h"

namespace kelvora {

namespace {

constexpr int kFirstPollMs = 150;
constexpr int kPollMs = 200;

}  // namespace

int analysis_timeout_ms(const QString& path) {
    // Both separators count on every platform. Without one, both searches give -1 and mid(0) keeps
    // the whole string; "C:\a\b.PDF" gives sep 4, then ".pdf" and 90 s.
    const qsizetype sep = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const QString ext = split_name(path.mid(sep + 1), false).ext.toLower();
    return (IMAGE_EXTS().contains(ext) || ext == QStringLiteral(".pdf")) ? 90'000 : 25'000;
}

QString analysis_progress_text(int done, int total) {
    return QStringLiteral("내용 분석 중… %1/%2").arg(done).arg(total);
}

QString analysis_done_text(int suggestions) {
    return QStringLiteral("분석 완료 · 추천 %1개").arg(suggestions);
}

int count_suggestions(const SuggestionMap& suggestions, const FolderEntries& listed) {
    int n = 0;
    for (const FolderEntry& entry : listed)
        if (_is_content_target(entry) && !suggestions.value(entry.path).isEmpty()) ++n;
    return n;
}

QString default_worker_program() {
#ifdef Q_OS_WIN
    return QCoreApplication::applicationDirPath() + QStringLiteral("/kelvora-suggest.exe");
#else
    return QCoreApplication::applicationDirPath() + QStringLiteral("/kelvora-suggest");
#endif
}

QProcessEnvironment worker_environment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (environment.value(QStringLiteral("OMP_THREAD_LIMIT")).isEmpty())
        environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    return environment;
}

ContentAnalysis::ContentAnalysis(QObject* parent)
    : QObject(parent), arguments_{QStringLiteral("--serve")}, timeout_(analysis_timeout_ms) {
    // applicationDirPath() needs an application object. Without one program_ stays empty, and
    // launch_worker() treats that as a failed start.
    if (QCoreApplication::instance()) program_ = default_worker_program();
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, &ContentAnalysis::on_deadline);
    connect(&poll_, &QTimer::timeout, this, &ContentAnalysis::poll);
}

ContentAnalysis::~ContentAnalysis() { retire_worker(true); }

void ContentAnalysis::set_worker(const QString& program, const QStringList& arguments) {
    program_ = program;
    arguments_ = arguments;
}

void ContentAnalysis::set_timeout_rule(TimeoutRule rule) {
    // An empty function would throw when send_next() calls it, so it is replaced by the default
    // rule.
    timeout_ = rule ? std::move(rule) : TimeoutRule(analysis_timeout_ms);
}

qint64 ContentAnalysis::worker_pid() const { return worker_ ? worker_->processId() : 0; }

bool ContentAnalysis::start(const QStringList& paths) {
    if (active_ || paths.isEmpty()) return false;
    paths_ = paths;
    next_ = 0;
    total_ = int(paths.size());
    done_ = 0;
    ready_.clear();
    worker_unavailable_ = false;
    active_ = true;
    poll_.start(kFirstPollMs);
    send_next();
    return true;
}

void ContentAnalysis::send_next() {
    if (!active_ || in_flight_) return;
    // Without a worker the loop never waits: the remaining paths get empty results here, and the
    // next poll hands them out together.
    while (next_ < paths_.size()) {
        const QString path = paths_.at(next_++);
        if (!worker_ && !worker_unavailable_) launch_worker();
        if (!worker_) {
            ready_.append(AnalysisResult{path});
            continue;
        }
        current_ = path;
        in_flight_ = true;
        worker_->write(request_line(current_));
        // The limit also covers the start-up of a worker launched just above.
        deadline_.start(timeout_(current_));
        return;
    }
}

void ContentAnalysis::launch_worker() {
    if (program_.isEmpty()) {
        worker_unavailable_ = true;
        return;
    }
    auto* process = new QProcess(this);
    const unsigned generation = ++generation_;
    // Must be set before process->start(): a failure reported from inside that call reaches
    // retire_worker(), which finds the process through worker_.
    worker_ = process;
    process->setProgram(program_);
    process->setArguments(arguments_);
    process->setProcessEnvironment(worker_environment());
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, &QProcess::readyReadStandardOutput, this, [this, generation] { on_output(generation); });
    connect(process, &QProcess::finished, this, [this, generation] { on_worker_gone(generation, false); });
    connect(process, &QProcess::errorOccurred, this, [this, generation](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) on_worker_gone(generation, true);
    });
    process->start();  // a start that fails at once retires the worker before returning
}

void ContentAnalysis::retire_worker(bool kill) {
    if (!worker_) return;
    QProcess* process = std::exchange(worker_, nullptr);
    // Makes handlers that still hold the old number stop, including a loop running in on_output().
    ++generation_;
    process->disconnect(this);
    if (!kill || process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // Deleting a running QProcess waits for it; let it go and clean up after itself instead.
    process->setParent(nullptr);
    // The process is its own context object here, so this connection outlives the ContentAnalysis
    // and deletes the process once it has ended.
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->kill();
}

void ContentAnalysis::complete_current(const QStringList& candidates) {
    deadline_.stop();
    in_flight_ = false;
    // An empty list gives an empty suggestion and no alternatives; "a", "b", "c" gives "a" with
    // "b" and "c" as alternatives.
    ready_.append(AnalysisResult{current_, candidates.value(0), candidates.mid(1)});
}

void ContentAnalysis::on_output(unsigned generation) {
    // The generation is tested first because worker_ is null once the worker has been retired.
    while (generation == generation_ && worker_->canReadLine()) {
        const QByteArray line = worker_->readLine();
        if (!in_flight_) continue;
        if (const std::optional<QStringList> candidates = parse_answer(line, current_)) {
            complete_current(*candidates);
            // Queued so that this loop first drains the lines already buffered. They are dropped
            // while nothing is in flight, instead of being parsed against the next path.
            QMetaObject::invokeMethod(this, &ContentAnalysis::send_next, Qt::QueuedConnection);
        }
    }
}

void ContentAnalysis::on_worker_gone(unsigned generation, bool failed_to_start) {
    if (generation != generation_) return;
    if (failed_to_start) worker_unavailable_ = true;
    retire_worker(false);
    // A worker that dies between requests owes no result; send_next() launches another when a path
    // needs it.
    if (!in_flight_) return;
    complete_current();
    QMetaObject::invokeMethod(this, &ContentAnalysis::send_next, Qt::QueuedConnection);
}

void ContentAnalysis::on_deadline() {
    if (!in_flight_) return;
    // Retiring comes first, so a late answer cannot be taken for the next path's.
    retire_worker(true);
    complete_current();
    send_next();
}

void ContentAnalysis::poll() {
    poll_.setInterval(kPollMs);
    const AnalysisResults batch = std::exchange(ready_, {});
    done_ += int(batch.size());
    if (!batch.isEmpty()) Q_EMIT results(batch);
    if (done_ < total_) return;
    poll_.stop();
    active_ = false;
    // Before finished(), because a slot may call start() there and its new worker must not be the
    // one killed.
    retire_worker(true);
    Q_EMIT finished();
}

}  // namespace kelvora
