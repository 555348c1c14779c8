/*
 * Checks how the state of two OCR engines is found, worded, passed as one JSON line and fetched
 * from a worker process. The tests share process-wide state: an environment variable that points
 * at the neural models and a flag that a failed load clears, so a test that changes them has to
 * put both back. The status computed in the test process is the yardstick for the worker's answer.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QtTest/QTest>

#include "rename/ocr_status.h"
#include "suggest/ocr_neural.h"
#include "support/test_support.h"

using namespace kelvora;

TEST(OcrStatus, LinePrefersTheNeuralEngineThenTesseract) {
    struct Row {
        OcrStatus status;
        const char* text;
        const char* colour;
    };
    for (const Row& r : std::initializer_list<Row>{
             {{true, "PaddleOCR", true}, "PaddleOCR (한국어+영어) 사용 가능", "#0a7d33"},
             {{false, "PaddleOCR", true}, "Tesseract (기본)", "#cc6600"},
             {{false, {}, false}, "OCR 미설치 — 이미지 내용 추천 제한", "#cc0000"}}) {
        const OcrStatusLine line = ocr_status_line(r.status);
        EXPECT_EQ(line.text.toStdString(), r.text);
        EXPECT_EQ(line.colour.toStdString(), r.colour);
    }
}

// The test machine installs tesseract-ocr-kor and, through scripts/setup, the neural models
// (the test main points KELVORA_OCR_MODELS at them).
TEST(OcrStatus, NeuralEngineWhileItsModelsLoadThenTesseractForGood) {
#if defined(KELVORA_NO_OPENCV) || defined(KELVORA_NO_TESSERACT)
    GTEST_SKIP() << "a build without the recognition engines";
#endif
    const QByteArray installed = qgetenv(NEURAL_OCR_MODELS_ENV);
    _reset_neural_ocr_for_tests();
    EXPECT_EQ(ocr_status_line(ocr_status()).text, "PaddleOCR (한국어+영어) 사용 가능");

    testing_support::TempDir empty;
    // The directory "models" is not created under the fresh temp folder, so the load below finds
    // nothing to read.
    qputenv(NEURAL_OCR_MODELS_ENV, empty.path("models").toLocal8Bit());
    _reset_neural_ocr_for_tests();
    EXPECT_TRUE(neural_ocr_flag());
    // The flag is true until a load is tried; this call is what clears it, so the order of these
    // three checks matters.
    EXPECT_EQ(_get_neural_ocr_reader(), nullptr);
    EXPECT_FALSE(neural_ocr_flag());
    const OcrStatus status = ocr_status();
    EXPECT_FALSE(status.neural_available);
    EXPECT_TRUE(status.tesseract_available);
    EXPECT_EQ(ocr_status_line(status).text, "Tesseract (기본)");

    // Once cleared, the flag stays clear even when the models turn up.
    qputenv(NEURAL_OCR_MODELS_ENV, installed);
    EXPECT_EQ(_get_neural_ocr_reader(), nullptr);
    EXPECT_FALSE(ocr_status().neural_available);
    // With the variable restored, this reset lets later tests see the neural engine again.
    _reset_neural_ocr_for_tests();
}

TEST(OcrStatus, AnswerLineReadsBackAndOtherLinesAreRefused) {
    for (const OcrStatus& s : {OcrStatus{true, "PaddleOCR", true}, OcrStatus{false, {}, true}, OcrStatus{}})
        EXPECT_EQ(parse_ocr_status(ocr_status_json(s) + '\n'), s);
    // In turn: no JSON, no object twice, a number in place of a bool, and a missing key.
    for (const char* line : {"", "null", "[true, true]", "{\"neural\": 1, \"tesseract\": true}", "{\"neural\": true}"})
        EXPECT_FALSE(parse_ocr_status(line).has_value()) << line;
}

// The window process learns the engines from the worker, once; a worker that cannot start
// means no engine, at once.
TEST(OcrStatus, QueryAsksTheWorkerOnce) {
    OcrStatusQuery query;
    QList<OcrStatus> answers;
    QObject::connect(&query, &OcrStatusQuery::answered, [&](const OcrStatus& s) { answers << s; });
    query.start(QStringLiteral(KELVORA_SUGGEST_EXE));
    // ASSERT, since answers.first() needs an entry.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.isEmpty(); }, 120000));
    EXPECT_EQ(answers.first(), ocr_status());
    query.start(QStringLiteral(KELVORA_SUGGEST_EXE));
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.size(), 1);
    EXPECT_EQ(query.result(), answers.first());

    OcrStatusQuery missing;
    missing.start(QStringLiteral("/nonexistent-worker"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return missing.result().has_value(); }, 60000));
    // A default OcrStatus stands for no engine.
    EXPECT_EQ(*missing.result(), OcrStatus{});
}
