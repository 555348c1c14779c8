/*
 * Checks text recognition with the neural engine from image preparation to the title taken from
 * the page. The ordering tests feed hand-made detections to _order_neural_detections, which puts
 * the tall, confident lines first and then repeats each kept line from the top down. The
 * preparation tests check enlargement and contrast on small synthetic images, without the engine.
 * The engine tests draw text with Qt, read it back, and also cover simultaneous calls, the
 * recognition deadline and the choice of a title. They need the installed models and fail when
 * these are missing.
 */
#include <gtest/gtest.h>

#include <QFont>
#include <QPainter>

#include <cmath>
#include <future>
#include <limits>

#include "suggest/format_structure.h"
#include "suggest/ocr.h"
#include "suggest/ocr_neural.h"

using namespace kelvora;

namespace {

NeuralDetection line(double top, double height, const char* text, double confidence, double left = 10) {
    return {{QPointF(left, top), QPointF(left + 200, top), QPointF(left + 200, top + height), QPointF(left, top + height)},
            QString::fromUtf8(text),
            confidence};
}

QStringList ordered(const std::vector<NeuralDetection>& detections) {
    const std::optional<QString> text = _order_neural_detections(detections);
    // An absent result becomes a marker of its own, so a case can tell it from an empty text.
    return text ? text->split('\n') : QStringList{"(nothing)"};
}

}  // namespace

TEST(NeuralOcrOrder, TallestConfidentLinesLeadThenEveryLineFromTheTop) {
    struct Case {
        const char* name;
        std::vector<NeuralDetection> detections;
        QStringList expected;
    };
    // Comparisons such as less-than are false for NaN, so a plain test for confidence below the
    // limit would let this detection through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    NeuralDetection three_corners = line(0, 80, "세 꼭짓점", 0.9);
    three_corners.box.pop_back();
    const std::vector<Case> cases = {
        {"receipt: low-confidence line dropped, title repeated",
         {line(100, 30, "가맹점명 한빛마트", 0.8), line(40, 60, "영수증", 0.9), line(160, 30, "잡음", 0.25)},
         {"영수증", "영수증", "가맹점명 한빛마트"}},
        {"a 0.35 line stays in the body but is no title part",
         {line(10, 60, "흐린 제목", 0.35), line(80, 58, "견적서", 0.9), line(150, 20, "본문", 0.5)},
         {"견적서", "흐린 제목", "견적서", "본문"}},
        {"no confident tall line: the lines alone",
         {line(10, 60, "흐린 제목", 0.35), line(80, 20, "본문", 0.9)},
         {"흐린 제목", "본문"}},
        {"at most three title parts on the first line; equal tops keep the engine's order",
         {line(10, 40, "가", 0.9, 300), line(10, 40, "나", 0.9, 10), line(60, 40, "다", 0.9), line(110, 40, "라", 0.9),
          line(160, 10, "마", 0.9)},
         {"가 나 다", "가", "나", "다", "라", "마"}},
        {"malformed, blank and non-finite detections are skipped; texts are trimmed",
         {three_corners, line(0, 90, "  ", 0.9), line(0, 90, "숫자아님", nan), line(50, 20, "  남는 줄 ", 0.6)},
         {"남는 줄", "남는 줄"}},
        {"nothing kept gives nothing", {line(0, 30, "흐림", 0.29)}, {"(nothing)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ordered(c.detections), c.expected);
    }
}

TEST(NeuralOcrPreparation, EnlargesNarrowImagesWithinBounds) {
    struct Case {
        int width, height, factor;
    };
    // The narrow cases fit 1500 / width rounded down: 400 gives 3 and 10 gives 150. For 799 that
    // would be 1, yet 2 is expected. The strip of 10 by 1000 stops at 4, since 150 would make it
    // 150000 pixels high. A width of 0 must give 1 and not lead to a division by zero.
    for (const Case& c : std::initializer_list<Case>{{400, 300, 3},
                                                     {900, 600, 1},
                                                     {2400, 1800, 1},
                                                     {799, 100, 2},
                                                     {10, 10, 150},
                                                     {10, 1000, 4},  // long side kept within 4000 pixels
                                                     {0, 100, 1}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_EQ(_neural_enlargement(c.width, c.height), c.factor);
    }
}

TEST(NeuralOcrPreparation, TransparencyOnWhiteAndContrastStretchedPerChannel) {
    // Left half transparent, right half a dull grey-blue: the transparent part must come out
    // white, and the 1 % auto-contrast must spread each channel's two levels to 0 and 255.
    QImage img(400, 50, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    for (int y = 0; y < 50; ++y)
        for (int x = 200; x < 400; ++x) img.setPixel(x, y, qRgba(100, 120, 140, 255));
    const QImage out = _preprocess_for_neural_ocr(img);
    ASSERT_EQ(out.format(), QImage::Format_RGB888);
    EXPECT_EQ(out.size(), QSize(1200, 150));
    // Auto-contrast truncates as image libraries do: the top level may come out as 254.
    const QRgb white = out.pixel(10, 75), dark = out.pixel(1190, 75);
    EXPECT_GE(std::min({qRed(white), qGreen(white), qBlue(white)}), 254);
    // Pure black proves that each channel is stretched by itself. One common range from 100 to 255
    // would leave green near 33 and blue near 66.
    EXPECT_EQ(dark, qRgb(0, 0, 0));
    EXPECT_TRUE(_preprocess_for_neural_ocr(QImage()).isNull());
}

TEST(NeuralOcrPreparation, SparseInkOnGrainyPaperIsNotBlownUp) {
    // Less than 1 % ink (a short black stroke) on paper with 1.25 % light-grey grain: a plain
    // 1 % cut-off would turn the grain black. A single uniform line stays as it is too.
    QImage page(800, 200, QImage::Format_RGB32);
    page.fill(Qt::white);
    // The page has 160000 pixels, so 1 % is 1600. The grain covers 1600 + 400 = 2000 and the ink
    // 100. Cutting the darkest 1600 would remove all the ink and part of the grain, leaving 240 as
    // the darkest level.
    for (int x = 0; x < 800; ++x)
        for (int y = 10; y < 12; ++y) page.setPixel(x, y, qRgb(240, 240, 240));
    for (int x = 0; x < 400; ++x) page.setPixel(x, 12, qRgb(240, 240, 240));
    for (int x = 10; x < 110; ++x) page.setPixel(x, 100, qRgb(0, 0, 0));
    const QImage out = _preprocess_for_neural_ocr(page);
    // The width of 800 is not enlarged, so the coordinates used below are still those of the
    // drawing.
    ASSERT_EQ(out.size(), page.size());
    EXPECT_EQ(out.pixel(400, 10), qRgb(240, 240, 240));
    EXPECT_EQ(out.pixel(50, 100), qRgb(0, 0, 0));
    EXPECT_EQ(out.pixel(600, 150), qRgb(255, 255, 255));
}

// The engine itself, on generated images. scripts/setup installs the models; the test main
// points KELVORA_OCR_MODELS at them.
class NeuralOcrEngine : public testing::Test {
protected:
    void SetUp() override {
        // Missing models are a failure, not a skip, so an incomplete setup cannot pass unnoticed.
        // A fatal failure in SetUp also keeps the test body from running.
        if (neural_ocr_models_dir().isEmpty())
            FAIL() << "text-recognition models missing: run scripts/setup (looked in "
                   << qgetenv(NEURAL_OCR_MODELS_ENV).toStdString() << ")";
        ASSERT_TRUE(neural_ocr_available());
    }

    static QImage drawn(QSize size, const std::vector<std::tuple<QString, int, QPoint, int>>& texts) {
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setPen(Qt::black);
        for (const auto& [text, pixels, at, angle] : texts) {
            QFont font(QStringLiteral("Noto Sans CJK KR"));
            font.setPixelSize(pixels);
            p.setFont(font);
            // The text is drawn at the origin of a moved and turned coordinate system, so the
            // given point is the left end of its baseline and the centre of rotation. Without
            // restore, each text would inherit the shifts and turns of those before it.
            p.save();
            p.translate(at);
            p.rotate(angle);
            p.drawText(0, 0, text);
            p.restore();
        }
        return img;
    }
};

TEST_F(NeuralOcrEngine, TallestLineFirstAndEveryLineRead) {
    const QImage page = drawn(QSize(620, 380), {{"사업 계획서", 46, {40, 70}, 0},
                                                {"주식회사 나래정보", 24, {40, 150}, 0},
                                                {"Project Plan 2026", 22, {40, 210}, 0},
                                                {"작성 부서 기획팀", 18, {40, 270}, 0},
                                                {"대외비", 20, {560, 140}, 90}});
    const std::optional<QString> text = _run_neural_ocr(_preprocess_for_neural_ocr(page));
    ASSERT_TRUE(text.has_value());
    const QStringList lines = text->split('\n');
    ASSERT_GE(lines.size(), 5) << text->toStdString();
    // Only the start is compared because the first line may join up to three tall lines.
    EXPECT_TRUE(lines[0].startsWith("사업 계획서")) << text->toStdString();
    for (const char* expected : {"주식회사 나래정보", "Project Plan 2026", "작성 부서 기획팀", "대외비"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(expected))) << expected << " in\n" << text->toStdString();
}

TEST_F(NeuralOcrEngine, ConcurrentCallsOnImagesOfOtherSizesAgree) {
    // Two sizes in turn (the detector once returned empty maps for a second input size), then
    // two calls at once on one engine.
    const QImage small = drawn(QSize(300, 90), {{"청구서", 40, {20, 60}, 0}});
    const QImage wide = drawn(QSize(900, 120), {{"Quarterly Report 견적서", 36, {30, 75}, 0}});
    const QImage prepared_small = _preprocess_for_neural_ocr(small), prepared_wide = _preprocess_for_neural_ocr(wide);
    // The async policy forces a thread for each call. With the default policy both could be
    // deferred until get() and run one after the other.
    auto a = std::async(std::launch::async, [&] { return _run_neural_ocr(prepared_small); });
    auto b = std::async(std::launch::async, [&] { return _run_neural_ocr(prepared_wide); });
    const std::optional<QString> small_text = a.get(), wide_text = b.get();
    ASSERT_TRUE(small_text && wide_text);
    EXPECT_EQ(small_text->split('\n').value(0), "청구서");
    EXPECT_EQ(wide_text->split('\n').value(0), "Quarterly Report 견적서");
    // The whole recognition prefers the neural engine.
    EXPECT_EQ(_run_ocr(small), small_text);
}

TEST_F(NeuralOcrEngine, ReadingEndsAtTheDeadlineWithTheLinesReadSoFar) {
    const QImage page = drawn(QSize(620, 260), {{"사업 계획서", 46, {40, 70}, 0},
                                                {"주식회사 나래정보", 24, {40, 150}, 0},
                                                {"작성 부서 기획팀", 18, {40, 210}, 0}});
    const QImage prepared = _preprocess_for_neural_ocr(page);
    NeuralOcrReader* reader = _get_neural_ocr_reader();
    ASSERT_NE(reader, nullptr);
    // Detection alone outlasts a deadline of a millisecond: no line is read, and nothing hangs.
    _set_recognition_deadline(std::chrono::milliseconds(1));
    const std::vector<NeuralDetection> cut = reader->readtext(prepared);
    // Zero lifts the limit. This has to happen before the second reading, which would otherwise be
    // cut short as well.
    _set_recognition_deadline(std::chrono::milliseconds(0));
    EXPECT_TRUE(cut.empty());
    // With time, every line; the tallest is read first.
    const std::vector<NeuralDetection> all = reader->readtext(prepared);
    ASSERT_GE(all.size(), 3u);
    // Reading the tallest line first means that a reading cut short later still holds the
    // likeliest title.
    EXPECT_EQ(all.front().text, QString("사업 계획서"));
}

TEST_F(NeuralOcrEngine, ImageTitleFromTheTallestConfidentLines) {
    const QImage page = drawn(QSize(700, 700), {{"보도자료", 26, {40, 50}, 0},
                                                {"사업 계획서", 48, {40, 130}, 0},
                                                {"지원 대상과 절차는 붙임과 같습니다", 24, {40, 220}, 0},
                                                {"신청은 다음 달부터 받습니다", 24, {40, 270}, 0}});
    const std::optional<PageRecognition> recognized = _recognize_page(page);
    ASSERT_TRUE(recognized.has_value());
    const StructTitle t = image_structure_title(recognized->lines, recognized->height);
    EXPECT_EQ(t.title, QString("사업 계획서")) << t.why.toStdString();
    // Lines read without confidence never name the file.
    std::vector<NeuralDetection> unsure = recognized->lines;
    for (NeuralDetection& d : unsure) d.confidence = 0.5;
    EXPECT_EQ(image_structure_title(unsure, recognized->height).kind, StructTitle::Kind::abstained);
}
