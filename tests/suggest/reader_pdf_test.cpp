/*
 * Builds small PDF files in a temporary directory and checks what the MuPDF and Poppler readers,
 * and the name extraction on top of them, make of them. The reader tests pin down spans, text,
 * page counts, failure codes, deadlines and image size limits. The title tests fix how spans are
 * ranked by size and position. The extract_from_pdf tests then cover the sources of a name: the
 * large text on the page, the metadata title, the plain text and, for a scanned page, recognition.
 * Where no name can be had, they expect an empty optional.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include "reader_fixtures_test.h"
#include "suggest/name_builder.h"
#include "suggest/pdf_mupdf.h"
#include "suggest/pdf_poppler.h"
#include "suggest/reader_api.h"
#include "support/test_support.h"

using namespace kelvora;
using reader_fixtures::PdfSpec;
using reader_fixtures::write_pdf;

namespace {

// A plan: a 24 pt two-part title near the top, a 12 pt subtitle and body lines.
PdfSpec plan_page() {
    // Each entry gives the text, its size in points, its distance from the top of the page and its
    // left edge. The first two share the top value 80, so they form one title line.
    PdfSpec spec;
    spec.texts = {
        {"2024년도", 24, 80, 72},
        {"연구개발계획서", 24, 80, 200},
        {"한빛연구소 기획조정실", 12, 120, 72},
        {"본 계획은 다음과 같이 추진합니다.", 11, 300, 72},
    };
    return spec;
}

// The first line is the heading that the scanned-page test expects at the start of the recognised
// name, so it has to stay first.
const QStringList QUOTATION_LINES = {
    "견적서", "수신: 한빛상사 귀중", "아래와 같이 견적합니다.", "품명 수량 단가 금액",
    "사무용 의자 10 120,000 1,200,000", "사무용 책상 5 250,000 1,250,000", "회의용 탁자 2 400,000 800,000",
    "합계 금액 3,250,000", "공급자: 주식회사 대한가구", "담당자: 김민수 과장", "유효기간: 발행일로부터 30일",
    "납품 장소: 서울 본사 3층"};

// A one-page PDF whose content stream inflates to `megabytes` MB of filled triangles: a
// few kilobytes on disk that take MuPDF minutes to read and far longer to draw.
QString write_inflating_pdf(const QString& path, int megabytes) {
    const QByteArray block = QByteArray("0 0 m 500 800 l 590 10 l h f\n").repeated(37449);  // 1 MiB
    QByteArray content;
    // Zeroing the struct leaves the allocator fields null, which makes zlib use its default
    // allocator.
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    char out[65536];
    // Runs one pass more than there are blocks: with 20, passes 0 to 19 each feed a block, and
    // pass 20 feeds nothing and only finishes the stream. The input is never held in memory as a
    // whole.
    for (int i = 0; i <= megabytes; ++i) {
        const bool last = i == megabytes;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.constData()));
        z.avail_in = last ? 0 : uInt(block.size());
        int rc;
        // A full output buffer means deflate may hold more output, so it is called again. On the
        // last pass the loop also goes on until Z_STREAM_END, otherwise the stream could lack its
        // end.
        do {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            content.append(out, qsizetype(sizeof out - z.avail_out));
        } while (z.avail_out == 0 || (last && rc != Z_STREAM_END));
    }
    deflateEnd(&z);

    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    // The offset is appended before the number is written, so the list size is the object's own
    // number, starting at 1. The bodies refer to each other by fixed numbers such as 4 0 R, so the
    // order of the calls below matters.
    auto object = [&](const QByteArray& body) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<</Type /Catalog /Pages 2 0 R>>");
    object("<</Type /Pages /Kids [3 0 R] /Count 1>>");
    object("<</Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources <<>> /Contents 4 0 R>>");
    object("<</Length " + QByteArray::number(content.size()) + " /Filter /FlateDecode>>\nstream\n" + content +
           "\nendstream");
    // Taken before the table is appended, because startxref must give the position of the word
    // xref.
    const qsizetype xref = pdf.size();
    // Five entries: the free entry 0 and the four objects above. Each entry must be exactly 20
    // bytes, hence the zero-padded ten-digit offset and the space before each newline.
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    for (qsizetype at : offsets) pdf += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<</Size 5 /Root 1 0 R>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(pdf);
    return path;
}

}  // namespace

// 20 MB of operators take MuPDF about a second to read and minutes to draw, Poppler about
// two seconds to read; the deadlines below cut that short, with room for a busy machine.
TEST(PdfMuPdf, WorkOnAPageStopsAtItsDeadline) {
    testing_support::TempDir dir;
    const QString pdf = write_inflating_pdf(dir.path("inflating.pdf"), 20);
    // Confirms that the cost lies in the inflated content and not in the size of the file on disk.
    ASSERT_LT(QFileInfo(pdf).size(), 100'000);
    using Clock = std::chrono::steady_clock;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(mupdf_read_page1(pdf, Clock::now() + std::chrono::milliseconds(50)).failure, ReadFailure::timed_out);
    // Starts as none, so timed_out below can only come from the render call.
    ReadFailure why = ReadFailure::none;
    EXPECT_TRUE(mupdf_render_page1(pdf, 2.0, 8000, 40'000'000, &why, Clock::now() + std::chrono::milliseconds(500)).isNull());
    EXPECT_EQ(why, ReadFailure::timed_out);
    // One limit for both calls. Their deadlines add up to 550 ms, so only work that runs on far
    // past its deadline reaches 30 seconds.
    EXPECT_LT(timer.elapsed(), 30'000);
}

TEST(PdfReader, GivesUpByItselfOnAPageTooCostlyToRead) {
    testing_support::TempDir dir;
    const QString pdf = write_inflating_pdf(dir.path("inflating.pdf"), 20);
    struct RestoreBudget {
        ~RestoreBudget() { _set_pdf_work_budget(std::chrono::milliseconds(0)); }
    } restore;
    // The budget outlives this call, so the guard declared above sets it to 0 when the test ends,
    // and later tests in the same process do not run under 1500 ms.
    _set_pdf_work_budget(std::chrono::milliseconds(1500));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(extract_from_pdf(pdf), std::nullopt);
    EXPECT_LT(timer.elapsed(), 30'000);
}

TEST(PdfMuPdf, ReadsSpansWithSizeAndBaseline) {
    testing_support::TempDir dir;
    const MuPdfPage1 page = mupdf_read_page1(write_pdf(dir.path("plan.pdf"), plan_page()));
    ASSERT_EQ(page.failure, ReadFailure::none);
    EXPECT_EQ(page.page_count, 1);
    EXPECT_NEAR(page.page_height, 842, 0.5);
    ASSERT_FALSE(page.spans.empty());
    // Without this flag the test would pass when no span holds the title, since the checks in the
    // loop would never run.
    bool saw_title = false;
    for (const PdfSpan& span : page.spans) {
        if (span.text.contains("연구개발계획서")) {
            saw_title = true;
            EXPECT_NEAR(span.size, 24, 0.01);
            EXPECT_GT(span.y, 80);   // the baseline lies below the top of the text
            EXPECT_LT(span.y, 110);
        }
    }
    EXPECT_TRUE(saw_title);
    EXPECT_TRUE(page.plain_text.contains("한빛연구소")) << page.plain_text.toStdString();
    EXPECT_TRUE(page.plain_text.contains("기획조정실"));
}

TEST(PdfMuPdf, FailuresAreNamed) {
    testing_support::TempDir dir;
    EXPECT_EQ(mupdf_read_page1(dir.path("missing.pdf")).failure, ReadFailure::cannot_open);
    EXPECT_EQ(mupdf_read_page1(dir.write("fake.pdf", "just text, not a PDF")).failure, ReadFailure::corrupt);
    const QString plain = write_pdf(dir.path("plain.pdf"), plan_page());
    // An assertion, because the two checks below mean nothing if the locked file was not written.
    // Neither reader is given a password, and both must report encryption rather than a damaged
    // file.
    ASSERT_TRUE(reader_fixtures::encrypt_pdf(plain, dir.path("locked.pdf"), "secret", "owner"));
    EXPECT_EQ(mupdf_read_page1(dir.path("locked.pdf")).failure, ReadFailure::encrypted);
    EXPECT_EQ(poppler_read_page1(dir.path("locked.pdf")).failure, ReadFailure::encrypted);
}

TEST(PdfPoppler, ReadsTitleAndText) {
    testing_support::TempDir dir;
    PdfSpec spec = plan_page();
    spec.title = "2024 연구개발 계획";
    const PopplerPage1 page = poppler_read_page1(write_pdf(dir.path("plan.pdf"), spec));
    ASSERT_EQ(page.failure, ReadFailure::none);
    EXPECT_FALSE(page.encrypted);
    EXPECT_EQ(page.page_count, 1);
    EXPECT_EQ(page.title, "2024 연구개발 계획");
    EXPECT_TRUE(page.text.contains("연구개발계획서"));
}

TEST(PdfTitle, LargestTextNearTheTop) {
    testing_support::TempDir dir;
    // The two 24 pt pieces are joined with a space. The 12 pt subtitle is only half the largest
    // size, below the 0.9 share a span needs to join the title.
    EXPECT_EQ(_extract_title_from_pdf_blocks(write_pdf(dir.path("plan.pdf"), plan_page())),
              std::optional<QString>("2024년도 연구개발계획서"));

    // Large text only in the lower 60 %: then every span counts.
    PdfSpec low;
    // On a page 842 points high the upper 40 % ends near 337, so both texts, at 600 and 700, lie
    // below it.
    low.texts = {{"연구개발계획서", 28, 600, 72}, {"한빛연구소 기획조정실", 11, 700, 72}};
    EXPECT_EQ(_extract_title_from_pdf_blocks(write_pdf(dir.path("low.pdf"), low)),
              std::optional<QString>("연구개발계획서"));
}

TEST(PdfTitle, SpanChoiceRules) {
    const double page = 1000;
    // Spans are written as vertical position, size and text. With a page height of 1000, every
    // position used here is in the upper part, so only size and wording decide.
    struct Case {
        const char* name;
        std::vector<PdfSpan> spans;
        std::optional<QString> expected;
    };
    // In the second case the largest size is 20, so the threshold is 18. The 17 pt span drops out,
    // the two 20 pt spans keep their input order, 19 follows, and the 18 pt span qualifies but
    // comes fourth. In the first case the skipped 30 pt spans must not set the largest size, or
    // the 20 pt title would fall below 27.
    const std::vector<Case> cases = {
        {"noise and one-letter spans are skipped",
         {{50, 30, "2024. 3. 15."}, {60, 30, " 가 "}, {90, 20, "사업 계획서"}},
         QString("사업 계획서")},
        {"at most three spans of at least 0.9 times the largest, largest first",
         {{50, 20, "하나 제목"}, {60, 19, "둘째 제목"}, {70, 18, "셋째 제목"}, {80, 20, "넷째 제목"}, {90, 17, "작은 제목"}},
         QString("하나 제목 넷째 제목 둘째 제목")},
        {"a label that scores below zero is never taken",
         {{50, 30, "성명"}, {90, 12, "사업 계획서"}},
         std::nullopt},
        {"letter-spaced Hangul is joined",
         {{50, 30, "사 업 계 획 서"}},
         QString("사업계획서")},
        {"nothing usable", {{50, 30, "12345"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(_title_from_pdf_spans(c.spans, page), c.expected);
    }
}

TEST(PdfReader, NamesFromTheLargestTitle) {
    testing_support::TempDir dir;
    const std::optional<QString> name = extract_from_pdf(write_pdf(dir.path("scan0001.pdf"), plan_page()));
    ASSERT_TRUE(name.has_value());
    EXPECT_TRUE(name->contains("연구개발계획서")) << name->toStdString();
}

TEST(PdfReader, IgnoresAProgramMetadataTitle) {
    testing_support::TempDir dir;
    // The biggest text is a label that scores below zero, so the page gives no block title
    // and the metadata title is consulted.
    PdfSpec spec;
    spec.texts = {{"성명", 30, 60, 72}, {"2025년 예산 집행 보고서", 12, 200, 72}};
    spec.title = "Microsoft Word - 보고서.docx";
    const QString ignored = write_pdf(dir.path("a.pdf"), spec);
    const std::optional<QString> from_text = extract_from_pdf(ignored);
    ASSERT_TRUE(from_text.has_value());
    // The expected name is computed from the page's plain text rather than spelled out, which
    // shows that the program-made title was passed over and the text used instead.
    EXPECT_EQ(*from_text, _clean_filename_structured(mupdf_read_page1(ignored).plain_text,
                                                     mupdf_read_page1(ignored).plain_text, 50, "a.pdf"));
    EXPECT_FALSE(from_text->contains("Microsoft"));

    // Only the metadata title changes and the page texts stay as they were, so a name containing
    // this wording must come from the metadata.
    spec.title = "하반기 감사 결과";
    const std::optional<QString> from_title = extract_from_pdf(write_pdf(dir.path("b.pdf"), spec));
    ASSERT_TRUE(from_title.has_value());
    EXPECT_TRUE(from_title->contains("감사")) << from_title->toStdString();
}

TEST(PdfReader, EncryptedEmptyAndBrokenFilesGiveNothing) {
    testing_support::TempDir dir;
    const QString plain = write_pdf(dir.path("plain.pdf"), plan_page());
    ASSERT_TRUE(reader_fixtures::encrypt_pdf(plain, dir.path("locked.pdf"), "secret", "owner"));
    EXPECT_EQ(extract_from_pdf(dir.path("locked.pdf")), std::nullopt);

    // A page tree without pages.
    const QByteArray empty =
        "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\n"
        "trailer<</Root 1 0 R>>\n%%EOF\n";
    // The file opens but has no first page, which is reported apart from corrupt. It has no xref
    // table either, so MuPDF must find the objects by scanning.
    EXPECT_EQ(mupdf_read_page1(dir.write("empty.pdf", empty)).failure, ReadFailure::no_pages);
    EXPECT_EQ(extract_from_pdf(dir.path("empty.pdf")), std::nullopt);

    // Starts with the ZIP signature, so the .pdf suffix alone must not be enough to get a name.
    EXPECT_EQ(extract_from_pdf(dir.write("fake.pdf", "PK\x03\x04 not a pdf")), std::nullopt);
    EXPECT_EQ(extract_from_pdf(dir.path("missing.pdf")), std::nullopt);
}

TEST(PdfReader, HugePageRendersWithinBounds) {
    testing_support::TempDir dir;
    const QByteArray huge =
        "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
        "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
        "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200000 200000]>>endobj\n"
        "trailer<</Root 1 0 R>>\n%%EOF\n";
    const QString path = dir.write("huge.pdf", huge);
    // Even at one pixel per point this page would need 200000 x 200000 = 40 billion pixels, a
    // thousand times the limit. Capping the width alone is not enough for a square page: 8000 x
    // 8000 is 64 million, still above 40 million.
    const QImage mu = mupdf_render_page1(path, 2.0, 8000, 40'000'000);
    ASSERT_FALSE(mu.isNull());
    EXPECT_LE(mu.width(), 8000);
    // Widened before multiplying, so an image that broke the limit could not overflow int and slip
    // under it.
    EXPECT_LE(qint64(mu.width()) * mu.height(), 40'000'000);
    const QImage pop = poppler_render_page1(path, 2.0, 8000, 40'000'000);
    ASSERT_FALSE(pop.isNull());
    EXPECT_LE(qint64(pop.width()) * pop.height(), 40'000'000);
}

TEST(PdfReader, ScannedPageGoesToRecognition) {
    testing_support::TempDir dir;
    PdfSpec spec;
    // A page of ordinary 16-pixel text at 144 dpi, as a scanner would deliver it.
    spec.image = reader_fixtures::text_image(QUOTATION_LINES, 16, 1190, 1684);
    const QString path = write_pdf(dir.path("scan.pdf"), spec);
    // Makes sure the page has practically no text layer, so the name checked below has to come
    // from the image.
    ASSERT_LT(mupdf_read_page1(path).plain_text.trimmed().size(), 5);
    const std::optional<QString> name = extract_from_pdf(path);
    ASSERT_TRUE(name.has_value());
    EXPECT_TRUE(name->startsWith("견적서")) << name->toStdString();
}
