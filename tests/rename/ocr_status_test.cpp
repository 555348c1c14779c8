#include <gtest/gtest.h>

#include "rename/ocr_status.h"

using namespace kelvora;

TEST(OcrStatus, LinePrefersTheNeuralEngineThenTesseract) {
    struct Row {
        OcrStatus status;
        const char* text;
        const char* colour;
    };
    for (const Row& r : std::initializer_list<Row>{
             {{true, "EasyOCR", true}, "EasyOCR (한국어+영어) 사용 가능", "#0a7d33"},
             {{false, "EasyOCR", true}, "Tesseract (기본)", "#cc6600"},
             {{false, {}, false}, "OCR 미설치 — 이미지 내용 추천 제한", "#cc0000"}}) {
        const OcrStatusLine line = ocr_status_line(r.status);
        EXPECT_EQ(line.text.toStdString(), r.text);
        EXPECT_EQ(line.colour.toStdString(), r.colour);
    }
}

TEST(OcrStatus, ThisBuildOffersTesseractWhenItsKoreanDataIsInstalled) {
    const OcrStatus status = ocr_status();
    EXPECT_FALSE(status.neural_available);
    // The test machine installs tesseract-ocr-kor.
    EXPECT_TRUE(status.tesseract_available);
    EXPECT_EQ(ocr_status_line(status).text, "Tesseract (기본)");
}
