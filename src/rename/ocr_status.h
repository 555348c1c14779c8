#pragma once
// Which image text recognition engine the rename tool can use, and how the rename settings
// dialog words it.

#include <QString>

namespace kelvora {

struct OcrStatus {
    bool neural_available = false;     // the preferred engine (Korean and English models)
    QString neural_name;               // its display name
    bool tesseract_available = false;  // the fallback engine
};

// The engines in use: the neural engine while its flag is set and its models load, and
// Tesseract when it and its Korean data are found (each probed once per process).
OcrStatus ocr_status();

struct OcrStatusLine {
    QString text;
    QString colour;
};
// The "OCR 엔진" row: the preferred engine when available, else the fallback, else a
// warning that image suggestions are limited.
OcrStatusLine ocr_status_line(const OcrStatus& status);

}  // namespace kelvora
