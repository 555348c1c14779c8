#pragma once
// Which image text recognition engine the rename tool can use, and how the rename settings
// dialog words it. The window process never loads the engines: it asks the document
// worker, which probes them (suggest/ocr_status.h).

#include <QObject>
#include <QString>
#include <optional>

#include "suggest/ocr_status.h"

class QProcess;

namespace kelvora {

struct OcrStatusLine {
    QString text;
    QString colour;
};
// The "OCR 엔진" row: the preferred engine when available, else the fallback, else a
// warning that image suggestions are limited.
OcrStatusLine ocr_status_line(const OcrStatus& status);
// The row while the worker has not answered yet.
OcrStatusLine ocr_status_pending_line();

// Asks the worker once per process, in the background; later callers get the answer at
// once. A worker that fails to start, fails or takes longer than the time limit answers
// "no engine" (it could not analyse images either).
class OcrStatusQuery : public QObject {
    Q_OBJECT
public:
    // The query of this process (created on first use, on the interface thread).
    static OcrStatusQuery& shared();

    explicit OcrStatusQuery(QObject* parent = nullptr);
    // Starts the worker unless it runs or has answered. Default: the worker beside the program.
    void start(const QString& program = {}, int timeout_ms = 30000);
    const std::optional<OcrStatus>& result() const { return result_; }

Q_SIGNALS:
    void answered(const kelvora::OcrStatus& status);

private:
    void finish(const OcrStatus& status);

    QProcess* process_ = nullptr;
    std::optional<OcrStatus> result_;
};

}  // namespace kelvora
