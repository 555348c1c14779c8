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

// The engines of this build: Tesseract when it and its Korean data are found (probed once
// per process); the neural engine is not part of this build.
OcrStatus ocr_status();

struct OcrStatusLine {
    QString text;
    QString colour;
};
// The "OCR 엔진" row: the preferred engine when available, else the fallback, else a
// warning that image suggestions are limited.
OcrStatusLine ocr_status_line(const OcrStatus& status);

}  // namespace kelvora
