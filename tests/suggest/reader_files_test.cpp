// How the readers open their files: by the system's own name, so that a name with a byte
// that is no UTF-8 reads that file and not its U+FFFD twin, and never anything but a
// regular file, so that a FIFO given a document's extension cannot hold them up.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>

#include <functional>

#include "reader_fixtures_test.h"
#include "suggest/reader_api.h"
#include "suggest/suggestion_pipeline.h"
#include "support/test_support.h"

using namespace kelvora;
using namespace reader_fixtures;
using testing_support::TempDir;

namespace {

using Writer = std::function<QString(const QString& path, const QString& title)>;

struct Format {
    const char* ext;
    Writer write;
};

QString hwpx_section(const QString& title) {
    return QString("<hs:sec xmlns:hs=\"h\" xmlns:hp=\"p\"><hp:p><hp:run><hp:t>%1</hp:t></hp:run></hp:p></hs:sec>")
        .arg(title);
}

// One writer per way a reader opens its file: plain reads, compound files, ZIP packages
// and the PDF engines.
const std::vector<Format>& formats() {
    static const std::vector<Format> list = {
        {"txt", [](const QString& p, const QString& t) {
             QFile f(p);
             return f.open(QIODevice::WriteOnly) && f.write((t + "\n").toUtf8()) > 0 ? p : QString();
         }},
        {"hwp", [](const QString& p, const QString& t) { return write_ole(p, {{"PrvText", utf16le(t + " 미리보기 문서")}}); }},
        {"hwpx", [](const QString& p, const QString& t) {
             return write_zip(p, {{"Contents/section0.xml", hwpx_section(t).toUtf8()}});
         }},
        {"pdf", [](const QString& p, const QString& t) {
             PdfSpec spec;
             spec.texts = {{t, 24, 72}};
             return write_pdf(p, spec);
         }},
    };
    return list;
}

}  // namespace

TEST(ReaderFiles, ANameWithAnUndecodableByteReadsThatFileNotItsTwin) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "Windows names are UTF-16";
#else
    for (const Format& f : formats()) {
        SCOPED_TRACE(f.ext);
        TempDir dir;
        const QByteArray ext = QByteArray(".") + f.ext;
        // Alone first: the name with the byte is read, not missed.
        const QString lone = testing_support::renameToRawName(f.write(dir.path("x"), "연구개발계획서"), "a\xff" + ext);
        ASSERT_FALSE(lone.isEmpty());
        const std::optional<QString> alone = extract_suggested_filename(lone);
        ASSERT_TRUE(alone.has_value());
        EXPECT_TRUE(alone->contains("연구개발계획서")) << alone->toStdString();
        // Then beside its twin, whose name holds the character U+FFFD itself.
        const QString twin =
            testing_support::renameToRawName(f.write(dir.path("y"), "운영위원회 회의록"), "a\xef\xbf\xbd" + ext);
        ASSERT_FALSE(twin.isEmpty());
        EXPECT_EQ(extract_suggested_filename(lone), alone);
        const std::optional<QString> other = extract_suggested_filename(twin);
        ASSERT_TRUE(other.has_value());
        EXPECT_TRUE(other->contains("회의록")) << other->toStdString();
    }
    // Images: the twins differ in size.
    TempDir dir;
    QImage(40, 30, QImage::Format_RGB32).save(dir.path("x.png"));
    QImage(20, 10, QImage::Format_RGB32).save(dir.path("y.png"));
    const QString lone = testing_support::renameToRawName(dir.path("x.png"), "a\xff.png");
    const QString twin = testing_support::renameToRawName(dir.path("y.png"), "a\xef\xbf\xbd.png");
    EXPECT_EQ(load_image_bounded(lone).size(), QSize(40, 30));
    EXPECT_EQ(load_image_bounded(twin).size(), QSize(20, 10));
#endif
}

TEST(ReaderFiles, SpecialFilesWithADocumentExtensionAreRefusedAtOnce) {
    TempDir dir;
    const std::vector<std::pair<const char*, DocumentReader>> readers = {
        {"txt", extract_from_txt},   {"hwp", extract_from_hwp},   {"hwpx", extract_from_hwpx},
        {"pdf", extract_from_pdf},   {"png", extract_from_image}, {"jpg", extract_from_image},
        {"docx", extract_from_docx}, {"xlsx", extract_from_xlsx}, {"pptx", extract_from_pptx},
    };
    for (const auto& [ext, reader] : readers) {
        SCOPED_TRACE(ext);
        const QString fifo = dir.path(QString("pipe.") + ext);
        if (!testing_support::makeFifo(fifo)) GTEST_SKIP() << "no FIFOs here";
        std::optional<QString> direct = QString("untouched"), piped = QString("untouched");
        EXPECT_TRUE(testing_support::finishesDespiteFifo([&, r = reader] { direct = r(fifo); }, fifo));
        EXPECT_TRUE(testing_support::finishesDespiteFifo([&] { piped = extract_suggested_filename(fifo); }, fifo));
        EXPECT_EQ(direct, std::nullopt);
        EXPECT_EQ(piped, std::nullopt);
    }
    EXPECT_TRUE(load_image_bounded(dir.path("pipe.png")).isNull());
#ifndef Q_OS_WIN
    EXPECT_EQ(extract_suggested_filename("/dev/zero"), std::nullopt);
    EXPECT_EQ(extract_from_txt("/dev/null"), std::nullopt);
#endif
}
