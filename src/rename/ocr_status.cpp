#include "rename/ocr_status.h"

#include "suggest/ocr.h"
#include "suggest/ocr_neural.h"

namespace kelvora {

OcrStatus ocr_status() {
    const OcrEngineStatus& engines = ocr_engine_status();
    return {neural_ocr_available(), QString::fromLatin1(NEURAL_OCR_DISPLAY_NAME), engines.tesseract_kor};
}

OcrStatusLine ocr_status_line(const OcrStatus& status) {
    if (status.neural_available)
        return {status.neural_name + QStringLiteral(" (한국어+영어) 사용 가능"), QStringLiteral("#0a7d33")};
    if (status.tesseract_available) return {QStringLiteral("Tesseract (기본)"), QStringLiteral("#cc6600")};
    return {QStringLiteral("OCR 미설치 — 이미지 내용 추천 제한"), QStringLiteral("#cc0000")};
}

}  // namespace kelvora
