#pragma once
// Which image text recognition engines a process can use, and the one-line JSON form in
// which the document worker tells the window process (`kelvora-suggest --ocr-status`), so
// that the window process never loads the engines itself.

#include <QByteArray>
#include <QString>
#include <optional>

namespace kelvora {

struct OcrStatus {
    bool neural_available = false;     // the preferred engine (Korean and English models)
    QString neural_name;               // its display name
    bool tesseract_available = false;  // the fallback engine
    bool operator==(const OcrStatus&) const = default;
};

// The engines in use: the neural engine while its flag is set and its models load, and
// Tesseract when it and its Korean data are found (each probed once per process). Loads the
// engines (suggest/ocr_probe.cpp): for the worker, not for the window process.
OcrStatus ocr_status();

// The worker's answer line and its reading; nothing for a line that is not such an answer.
QByteArray ocr_status_json(const OcrStatus& status);
std::optional<OcrStatus> parse_ocr_status(const QByteArray& line);

}  // namespace kelvora
