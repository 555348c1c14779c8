#pragma once
// Content analysis of the batch rename window. Every file of a run is read by the document
// worker process ("kelvora-suggest --serve"), one file at a time and limited in time, so a
// hostile file can neither freeze nor crash the window. A file that runs over its time or
// takes the worker down counts as analysed without a suggestion, and the next file goes to
// a fresh worker. Answers are collected by a timer on the owner's thread (first after
// 150 ms, then every 200 ms) and handed out in batches. Nothing here ever waits.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

#include "rename/batch_plan.h"

class QProcess;
class QProcessEnvironment;

namespace kelvora {

// The answer for one file: its full path, the suggested base name ("" for none) and the
// further candidates, best first (none without a suggestion).
struct AnalysisResult {
    QString path;
    QString suggestion = {};
    QStringList alternatives = {};
    bool operator==(const AnalysisResult&) const = default;
};
using AnalysisResults = QList<AnalysisResult>;

// How long one file may take: 90 s for images and ".pdf" files, 25 s for the others.
int analysis_timeout_ms(const QString& path);
// "내용 분석 중… {done}/{total}"
QString analysis_progress_text(int done, int total);
// "분석 완료 · 추천 {n}개"
QString analysis_done_text(int suggestions);
// The number of listed content targets with a non-empty suggestion. Answers of a run that
// was going on while the list was read again can name paths no longer listed; they do not
// count.
int count_suggestions(const SuggestionMap& suggestions, const FolderEntries& listed);
// The document worker beside the running program.
QString default_worker_program();
// The environment a worker starts in: the program's own, with the text recognition held to
// one thread (OMP_THREAD_LIMIT=1) unless a limit is set already.
QProcessEnvironment worker_environment();

class ContentAnalysis : public QObject {
    Q_OBJECT
public:
    using TimeoutRule = std::function<int(const QString& path)>;

    explicit ContentAnalysis(QObject* parent = nullptr);
    // Kills a running worker at once; its results are dropped.
    ~ContentAnalysis() override;

    // The worker program and its arguments (default: default_worker_program() --serve). It
    // must speak the serve protocol of kelvora-suggest.
    void set_worker(const QString& program, const QStringList& arguments = {QStringLiteral("--serve")});
    // Time allowed per file in milliseconds (default: analysis_timeout_ms).
    void set_timeout_rule(TimeoutRule rule);

    // Starts a run over `paths`, analysed in this order. False, changing nothing, while a run
    // is going on or when `paths` is empty.
    bool start(const QStringList& paths);

    bool active() const { return active_; }
    int total() const { return total_; }
    // Results handed out in this run.
    int done() const { return done_; }
    // Process id of the current worker, 0 when none runs.
    qint64 worker_pid() const;

Q_SIGNALS:
    // Results taken by one poll, in the order they were analysed; done() already counts them.
    void results(const kelvora::AnalysisResults& batch);
    // After the poll that handed out the last result of the run; active() is false by then.
    void finished();

private:
    void send_next();
    void launch_worker();
    void retire_worker(bool kill);
    void complete_current(const QStringList& candidates = {});
    void on_output(unsigned generation);
    void on_worker_gone(unsigned generation, bool failed_to_start);
    void on_deadline();
    void poll();

    QString program_;
    QStringList arguments_;
    TimeoutRule timeout_;

    QStringList paths_;
    int next_ = 0;
    int total_ = 0;
    int done_ = 0;
    bool active_ = false;
    bool worker_unavailable_ = false;  // the worker failed to start in this run

    QString current_;
    bool in_flight_ = false;
    QProcess* worker_ = nullptr;
    unsigned generation_ = 0;  // tells the current worker's signals from a retired one's

    AnalysisResults ready_;
    QTimer deadline_;
    QTimer poll_;
};

}  // namespace kelvora
