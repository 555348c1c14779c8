/*
 * Checks how images are loaded and named, how extensions map to readers, and that sample documents
 * get an answer in time. Small images are made on the spot, with Qt, by hand or as a PNG whose
 * header lies, and go through load_image_bounded and extract_from_image. The tests that need
 * Korean language data or the sample folder skip themselves when these are absent.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageWriter>

#include <zlib.h>

#include "reader_fixtures_test.h"
#include "suggest/ocr.h"
#include "suggest/reader_api.h"
#include "support/test_support.h"

using namespace kelvora;

namespace {

// A PNG whose header claims width x height; its pixel data is a single empty row.
QByteArray png_claiming(quint32 width, quint32 height) {
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    one.save(&buffer, "PNG");
    // IHDR data begins after the signature (8), length (4) and type (4).
    auto put32 = [&](qsizetype at, quint32 v) {
        // PNG stores its numbers with the highest byte first.
        for (int i = 0; i < 4; ++i) png[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
    };
    put32(16, width);
    put32(20, height);
    // The checksum covers the chunk type and the 13 data bytes, 17 from offset 12, and is stored
    // right after them at 29. Without a fresh one a decoder could refuse the file as damaged, and
    // the claimed size would go untested.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17);
    put32(29, quint32(crc));
    return png;
}

}  // namespace

TEST(ImageReader, OpensEveryImageFormat) {
    testing_support::TempDir dir;
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QStringList formats = {"bmp", "jpg", "jpeg", "tif", "tiff", "webp", "png"};
    for (const QString& ext : formats) {
        SCOPED_TRACE(ext.toStdString());
        const QString path = dir.path("img." + ext);
        ASSERT_TRUE(image.save(path)) << "no writer for " << ext.toStdString();
        // Sizes are compared and not pixels, since JPEG does not keep them exactly.
        EXPECT_EQ(load_image_bounded(path).size(), image.size());
        EXPECT_EQ(reader_for_extension("." + ext), &extract_from_image);
    }
    // Qt reads GIF but does not write it: a 1x1 GIF by hand.
    const QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00"
                         ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
                         43);
    EXPECT_EQ(load_image_bounded(dir.write("img.gif", gif)).size(), QSize(1, 1));
    EXPECT_EQ(reader_for_extension(".gif"), &extract_from_image);
}

TEST(ImageReader, HostileAndOversizedImages) {
    testing_support::TempDir dir;
    QElapsedTimer timer;
    timer.start();
    // At four bytes a pixel this claim would take 10 GB, from a file of a few dozen bytes.
    const QString huge = dir.write("huge.png", png_claiming(50000, 50000));
    EXPECT_TRUE(load_image_bounded(huge).isNull());
    EXPECT_EQ(extract_from_image(huge), std::nullopt);
    EXPECT_TRUE(load_image_bounded(dir.write("fake.png", "not an image")).isNull());
    EXPECT_EQ(extract_from_image(dir.path("fake.png")), std::nullopt);
    EXPECT_EQ(extract_from_image(dir.path("missing.png")), std::nullopt);

    // Wider than recognition takes: decoded at a reduced size.
    QImage wide(12000, 600, QImage::Format_RGB32);
    wide.fill(Qt::white);
    ASSERT_TRUE(wide.save(dir.path("wide.png")));
    const QImage loaded = load_image_bounded(dir.path("wide.png"));
    ASSERT_FALSE(loaded.isNull());
    EXPECT_LE(loaded.width(), MAX_OCR_WIDTH);
}

TEST(ImageReader, RecognizesAScan) {
    if (!ocr_engine_status().tesseract_kor) GTEST_SKIP() << "no Korean language data";
    testing_support::TempDir dir;
    const QStringList lines = {"영수증", "가맹점명: 한빛마트", "사업자번호: 123-45-67890", "품목 수량 금액",
                               "생수 2 1,800", "합계 1,800", "카드 승인 완료"};
    const QString path = dir.path("receipt.png");
    ASSERT_TRUE(reader_fixtures::text_image(lines, 20, 700, 500).save(path));
    const std::optional<QString> name = extract_from_image(path);
    ASSERT_TRUE(name.has_value());
    // Just the first line is required; recognition of the smaller details may vary.
    EXPECT_TRUE(name->startsWith("영수증")) << name->toStdString();

    QImage blank(400, 300, QImage::Format_RGB32);
    blank.fill(Qt::white);
    ASSERT_TRUE(blank.save(dir.path("blank.png")));
    // An image that loads but holds no text gives no name.
    EXPECT_EQ(extract_from_image(dir.path("blank.png")), std::nullopt);
}

TEST(ReaderDispatch, ExtensionsAndReaders) {
    EXPECT_EQ(reader_for_extension(".pdf"), &extract_from_pdf);
    EXPECT_EQ(reader_for_extension(".hwp"), &extract_from_hwp);
    EXPECT_EQ(reader_for_extension(".ppt"), &extract_from_pptx);
    EXPECT_EQ(reader_for_extension(".xls"), nullptr);
    EXPECT_EQ(reader_for_extension(".doc"), nullptr);
    EXPECT_EQ(reader_for_extension(".PDF"), nullptr);  // callers lower-case first
    // Pins the size of the list, so adding or removing an extension means changing this number
    // too.
    EXPECT_EQ(reader_extensions().size(), 16);
}

// Every sample document through its reader: no crash, an answer within the time the batch
// window allows, and a line saying what it gave.
TEST(ReaderCorpus, EveryFileAnswers) {
    const QString corpus = testing_support::corpusDir();
    if (corpus.isEmpty()) GTEST_SKIP() << "no sample documents";
    const QFileInfoList files = QDir(corpus).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        // The lookup knows lower-case extensions only, so "A.PDF" would otherwise be passed over.
        const QString ext = "." + file.suffix().toLower();
        const DocumentReader reader = reader_for_extension(ext);
        if (!reader) continue;
        // PDFs and images get 90 seconds, since they may need recognition; the others get 25.
        const bool slow_kind = ext == ".pdf" || reader == &extract_from_image;
        QElapsedTimer timer;
        timer.start();
        const std::optional<QString> name = reader(file.filePath());
        const qint64 ms = timer.elapsed();
        // Printed before the checks, so a file that fails them still shows its time and answer.
        std::printf("  %-58s %6lld ms  %s\n", qPrintable(file.fileName()), ms, name ? qPrintable(*name) : "(nothing)");
        EXPECT_LT(ms, slow_kind ? 90'000 : 25'000) << file.fileName().toStdString();
        if (name) {
            EXPECT_FALSE(name->isEmpty());
            // Counts UTF-16 units, not bytes: a Hangul syllable counts as one.
            EXPECT_LE(name->size(), 60);
        }
    }
}
