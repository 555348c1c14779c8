#include "suggest/ocr.h"
#include "suggest/ocr_neural.h"
#include "suggest/ocr_status.h"

// Apart from ocr_status.cpp: the window process links that file, and only the worker links
// this one, which pulls in the recognition engines.

namespace kelvora {

OcrStatus ocr_status() {
    const OcrEngineStatus& engines = ocr_engine_status();
    return {neural_ocr_available(), QString::fromLatin1(NEURAL_OCR_DISPLAY_NAME), engines.tesseract_kor};
}

}  // namespace kelvora
