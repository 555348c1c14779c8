/*
 * Checks the Tesseract side of text recognition: preparing the image, running the engine and
 * filtering what it returns. The preparation tests fix the enlargement factor, the black-and-white
 * threshold and the pixel operations with numbers that can be worked out by hand. The validation
 * test decides which recognised lines are worth keeping. The engine tests run real recognition on
 * drawn Korean text and are skipped without its language data, except for the blank page.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include <set>

#include "reader_fixtures_test.h"
#include "suggest/ocr.h"
#include "suggest/ocr_image.h"

using namespace kelvora;

TEST(OcrPreparation, EnlargementFactor) {
    struct Case {
        int width, height, factor;
    };
    const Case cases[] = {
        {400, 300, 5},     // max(2, 2000 / 400)
        {900, 600, 2},     // 2000 / 900 = 2
        {1500, 900, 2},    // at least 2 below 2000 pixels
        {1999, 100, 2},
        {2000, 100, 1},    // wide enough
        {2400, 1800, 1},
        {10, 3000, 36},    // a narrow strip: 200 would exceed 40 megapixels
        {10, 10, 200},
        {1, 1, 2000},
        {1000, 30000, 1},  // already 30 megapixels: doubling would exceed the bound
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const int f = _tesseract_enlargement(c.width, c.height);
        EXPECT_EQ(f, c.factor);
        EXPECT_LE(qint64(c.width) * f, std::max<qint64>(MAX_OCR_WIDTH, c.width));
        // The larger of bound and original size is allowed, because an image already over the
        // bound is not shrunk. For 10 by 3000, factor 36 gives 38.88 million pixels, while 37
        // would give 41.07 million.
        EXPECT_LE(qint64(c.width) * c.height * f * f, std::max<qint64>(MAX_OCR_PIXELS, qint64(c.width) * c.height));
    }
}

TEST(OcrPreparation, Threshold) {
    // The threshold is 85 % of the mean grey, rounded down and at least 100: 200 gives 170, and
    // 250 gives 212.5 and so 212.
    EXPECT_EQ(_ocr_threshold(200.0), 170);
    EXPECT_EQ(_ocr_threshold(250.0), 212);
    EXPECT_EQ(_ocr_threshold(100.0), 100);  // 85 clamped up
    EXPECT_EQ(_ocr_threshold(255.0), 216);
    EXPECT_EQ(_ocr_threshold(0.0), 100);
    EXPECT_EQ(_ocr_threshold(std::nullopt), 150);  // no pixels
}

TEST(OcrPreparation, BlackAndWhiteAndEnlarged) {
    QImage img(400, 100, QImage::Format_ARGB32);
    img.fill(Qt::transparent);  // transparency becomes white paper
    QPainter p(&img);
    // Enlarged by 5, the bar covers x from 250 to 1750 and y from 200 to 300, so the sample at
    // (1000, 250) lies in its middle.
    p.fillRect(50, 40, 300, 20, QColor(60, 60, 60));
    p.end();
    const QImage prepared = _preprocess_for_ocr(img);
    ASSERT_EQ(prepared.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(prepared.size(), QSize(2000, 500));
    std::set<int> values;
    for (int y = 0; y < prepared.height(); ++y)
        for (int x = 0; x < prepared.width(); ++x) values.insert(prepared.constScanLine(y)[x]);
    EXPECT_EQ(values, (std::set<int>{0, 255}));
    EXPECT_EQ(prepared.constScanLine(10)[10], 255);    // paper
    EXPECT_EQ(prepared.constScanLine(250)[1000], 0);   // the bar
    EXPECT_TRUE(_preprocess_for_ocr(QImage()).isNull());
}

TEST(OcrPreparation, PixelOperations) {
    QImage grey(4, 1, QImage::Format_Grayscale8);
    const uchar levels[4] = {50, 100, 150, 200};
    std::copy(levels, levels + 4, grey.scanLine(0));
    const QImage stretched = autocontrast(grey, 0);
    EXPECT_EQ(stretched.constScanLine(0)[0], 0);
    // The range 50 to 200 is spread over 0 to 255: (100 - 50) * 255 / 150 = 85.
    EXPECT_EQ(stretched.constScanLine(0)[1], 85);
    EXPECT_EQ(stretched.constScanLine(0)[3], 255);
    // A flat image stays as it is.
    QImage flat(3, 3, QImage::Format_Grayscale8);
    flat.fill(128);
    EXPECT_EQ(autocontrast(flat, 2), flat);
    EXPECT_EQ(sharpen3x3(flat), flat);

    // The four levels add up to 500, which gives 125. An image without pixels has no mean and must
    // return false instead of dividing by zero.
    double mean = 0;
    ASSERT_TRUE(mean_grey(grey, &mean));
    EXPECT_DOUBLE_EQ(mean, 125.0);
    EXPECT_FALSE(mean_grey(QImage(), &mean));

    // Lanczos keeps flat areas flat and enlarges by whole factors.
    const QImage big = lanczos_enlarge(flat, 3);
    EXPECT_EQ(big.size(), QSize(9, 9));
    EXPECT_EQ(big.constScanLine(4)[4], 128);
}

TEST(OcrValidation, Examples) {
    struct Case {
        const char* text;
        bool usable;
        const char* cleaned;
    };
    // Lines are judged one by one and the good ones joined without blank lines between them. In
    // the receipt row the date and the line of symbols go, while the title and the shop stay. In 견
    // 1 2 3 4 5 6 7 only one of eight visible characters is a letter.
    const Case cases[] = {
        {"", false, ""},
        {"   \n  ", false, ""},
        {"12345", false, ""},
        {"ㅣㅣ ||", false, ""},
        {"Invoice No. 1042", true, "Invoice No. 1042"},
        {"영수증\n\n2024. 3. 15.\n가맹점명 한빛마트\n|| ~~ ::\n", true, "영수증\n가맹점명 한빛마트"},
        {"a\n영수증", true, "영수증"},                     // a one-character line is dropped
        {"견 1 2 3 4 5 6 7\n영수증 발급", true, "영수증 발급"},  // too few letters among the characters
        {"#$%&\n가나", true, "가나"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto [usable, cleaned] = _validate_ocr_text(QString::fromUtf8(c.text));
        EXPECT_EQ(usable, c.usable);
        if (c.usable) {
            EXPECT_EQ(cleaned, QString::fromUtf8(c.cleaned));
        }
    }
}

TEST(OcrEngine, TesseractReadsKoreanText) {
    if (!ocr_engine_status().tesseract_kor) GTEST_SKIP() << "no Korean language data";
    const QImage page = reader_fixtures::text_image({"사업 계획서", "한빛연구소 기획조정실"}, 28, 900, 300);
    // Mode 6 tells Tesseract to expect one uniform block of text, and engine mode 3 selects its
    // default engine.
    const std::optional<QString> text = _run_tesseract_ocr(_preprocess_for_ocr(page), "--psm 6 --oem 3");
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(text->contains("계획서")) << text->toStdString();
    // An unknown page segmentation mode fails and the fallback chain answers.
    EXPECT_TRUE(_run_tesseract_ocr(_preprocess_for_ocr(page), "--psm 99").has_value());
    EXPECT_EQ(_run_tesseract_ocr(QImage()), std::nullopt);
}

TEST(OcrEngine, ARecognitionCutOffAtItsDeadlineLeavesTheNextOneWorking) {
    if (!ocr_engine_status().tesseract_kor) GTEST_SKIP() << "no Korean language data";
    // The destructor lifts the deadline even when an ASSERT leaves the test early. Otherwise the
    // one-millisecond limit could cut off recognitions in later tests.
    struct RestoreDeadline {
        ~RestoreDeadline() { _set_recognition_deadline(std::chrono::milliseconds(0)); }
    } restore;
    // The whole-page Tesseract path is called directly: the neural engine reads line by line.
    const QImage page = _preprocess_for_ocr(reader_fixtures::text_image(
        {"사업 계획서", "한빛연구소 기획조정실", "2024년도 연구개발 추진 현황", "세부 과제별 예산 집행 계획"}, 28, 900, 400));
    // Cut off at the first word, again and again, on whatever engines the process keeps.
    _set_recognition_deadline(std::chrono::milliseconds(1));
    const QString block = QStringLiteral("--psm 6 --oem 3");
    // A run that is cut off must give nothing at all, not the part read so far, and no fallback
    // mode may answer in its place. Repeating it shows that an interrupted engine can be used
    // again.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(_run_tesseract_ocr(page, block), std::nullopt);
    _set_recognition_deadline(std::chrono::milliseconds(0));
    const std::optional<QString> text = _run_tesseract_ocr(page, block);
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(text->contains("계획서")) << text->toStdString();
}

TEST(OcrEngine, BlankImageGivesNothing) {
    QImage blank(600, 400, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_EQ(_run_ocr(blank), std::nullopt);
}
