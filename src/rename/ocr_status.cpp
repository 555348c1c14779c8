/*
 * Turns an engine status into a text and a colour, and obtains that status by running the worker
 * once with --ocr-status. Exit, failed start and timeout all lead to finish(), which accepts the
 * first of them, stores result_ and emits answered().
 */
#include "rename/ocr_status.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

#include "rename/content_analysis.h"

namespace kelvora {

OcrStatusLine ocr_status_line(const OcrStatus& status) {
    if (status.neural_available)
        return {status.neural_name + QStringLiteral(" (한국어+영어) 사용 가능"), QStringLiteral("#0a7d33")};
    if (status.tesseract_available) return {QStringLiteral("Tesseract (기본)"), QStringLiteral("#cc6600")};
    return {QStringLiteral("OCR 미설치 — 이미지 내용 추천 제한"), QStringLiteral("#cc0000")};
}

OcrStatusLine ocr_status_pending_line() { return {QStringLiteral("확인 중…"), QStringLiteral("#666666")}; }

OcrStatusQuery& OcrStatusQuery::shared() {
    static OcrStatusQuery* query = new OcrStatusQuery(QCoreApplication::instance());
    return *query;
}

OcrStatusQuery::OcrStatusQuery(QObject* parent) : QObject(parent) {}

void OcrStatusQuery::start(const QString& program, int timeout_ms) {
    // A caller arriving after the answer must read result(), as answered() is not emitted again.
    if (process_ || result_) return;
    process_ = new QProcess(this);
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->setStandardErrorFile(QProcess::nullDevice());
    QProcess* process = process_;
    connect(process, &QProcess::finished, this, [this, process] {
        // The exit code is not looked at; output that does not parse counts as a default
        // OcrStatus.
        finish(parse_ocr_status(process->readAllStandardOutput()).value_or(OcrStatus{}));
    });
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) finish(OcrStatus{});
    });
    // With the process as context, the timer dies with it.
    QTimer::singleShot(timeout_ms, process, [this] { finish(OcrStatus{}); });
    process->start(program.isEmpty() ? default_worker_program() : program, {QStringLiteral("--ocr-status")});
}

void OcrStatusQuery::finish(const OcrStatus& status) {
    if (result_ || !process_) return;
    result_ = status;
    QProcess* process = process_;
    // Disconnected before the kill, so the finished signal it causes does not come back here.
    process->disconnect(this);
    process->kill();
    process->waitForFinished(1000);
    process->deleteLater();
    process_ = nullptr;
    Q_EMIT answered(status);
}

}  // namespace kelvora
