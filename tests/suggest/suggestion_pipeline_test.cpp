#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <set>

#include "reader_fixtures_test.h"
#include "suggest/suggestion_pipeline.h"
#include "support/test_support.h"

using namespace kelvora;

namespace {

struct Row {
    const char* suggested;
    const char* path;
    std::optional<QString> expected;
};

const std::optional<QString> NOTHING;

std::optional<QString> name(const char* text) { return QString::fromUtf8(text); }

}  // namespace

TEST(SuggestionPipeline, CorrectionAndBareTypeCheck) {
    const Row rows[] = {
        // The file's name says quotation: the organization from the name, else the suggestion.
        {"Invoice_Acme", "/docs/quotation_hanbit.pdf", name("견적서_hanbit")},
        {"Invoice_Acme", "/docs/QUOTATION_2024.pdf", name("견적서_Invoice_Acme")},
        {"견적서_대한가구", "/docs/quotation_hanbit.pdf", name("견적서_대한가구")},
        // The organization is looked for in the stem, never in the extension or a dotted tail.
        {"안내문", "C:/d/공문 quotation.tar.gz", name("견적서_안내문")},
        {"영수증_한빛마트_(인)_2024", "/d/2025.01.01_-_2025.01.01_-_QUOTATION vv2.txt",
         name("견적서_영수증_한빛마트_(인)_2024")},
        // A doubled type.
        {"통장사본_통장사본", "/scans/국민은행_사본.jpg", name("통장사본_국민은행")},
        {"통장사본_통장사본", "/scans/scan.jpg", name("통장사본_scan")},
        {"통장사본_통장사본", "/scans/2024.hanbit.jpg", name("통장사본")},
        {"통장사본_통장사본", "/scans/통장사본.jpg", NOTHING},  // bare type the name already holds
        // A trailing address, then a bare type judged by the name's words.
        {"거래명세서_서울특별시_강남구_테헤란로", "/scans/scan.pdf", name("거래명세서")},
        {"거래명세서_서울특별시_강남구_테헤란로", "/scans/2024_3분기_정산.pdf", NOTHING},
        {"거래명세서_한빛상사_부산광역시_해운대구", "/scans/2024_3분기_정산.pdf", name("거래명세서_한빛상사")},
        // A trailing seal mark, kept when too little would remain.
        {"거래명세서_홍길동_(인)", "/scans/scan.pdf", name("거래명세서")},
        {"영수증_홍길동_(인)", "/scans/2024_3분기_정산.pdf", name("영수증_홍길동_(인)")},
        // Bare types.
        {"견적서", "/docs/견적서_최종.pdf", NOTHING},
        {"견적서", "/docs/스캔.pdf", name("견적서")},
        {"Invoice", "/docs/inv.pdf", name("Invoice")},
        {"_Invoice_", "/docs/INVOICE-March.pdf", NOTHING},
        {"인보이스", "/docs/march_2024_sheet.pdf", NOTHING},
        {"회의록", "C:\\Users\\kim\\회의 3월.hwp", NOTHING},  // Windows separators, a blank between words
        {"회의록", "/docs/1_2_3.hwp", name("회의록")},       // digits and one-letter pieces say nothing
        // Anything else passes unchanged.
        {"연구개발계획서_한빛대학교", "/docs/2024_3분기_정산.pdf", name("연구개발계획서_한빛대학교")},
        {"", "/docs/scan.pdf", NOTHING},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.suggested) + " | " + row.path);
        EXPECT_EQ(finish_suggestion(QString::fromUtf8(row.suggested), QString::fromUtf8(row.path)),
                  row.expected);
    }
}

TEST(SuggestionPipeline, CorrectionAllowsAPrefixBeyondTheBaseLimit) {
    const QString fifty(50, u'가');
    EXPECT_EQ(_v6_postprocess_filename(fifty, "/docs/quotation.pdf"), "견적서_" + fifty);
}

TEST(SuggestionPipeline, ReadsByExtensionInAnyCase) {
    testing_support::TempDir dir;
    reader_fixtures::PdfSpec plan;
    plan.texts = {{"연구개발계획서", 24, 80}, {"한빛연구소 기획조정실", 12, 140}};
    const std::optional<QString> pdf = extract_suggested_filename(reader_fixtures::write_pdf(dir.path("a.PDF"), plan));
    ASSERT_TRUE(pdf.has_value());
    EXPECT_TRUE(pdf->contains("연구개발계획서")) << pdf->toStdString();

    const QByteArray text = "연구개발계획서\n주관기관: 한빛대학교\n";
    EXPECT_EQ(extract_suggested_filename(dir.write("plan.TXT", text)), name("연구개발계획서"));
    // Readable text in a format without a reader is never looked at.
    EXPECT_EQ(extract_suggested_filename(dir.write("plan.xls", text)), NOTHING);
    EXPECT_EQ(extract_suggested_filename(dir.write("plan.zip", text)), NOTHING);
    EXPECT_EQ(extract_suggested_filename(dir.write("plan", text)), NOTHING);
    EXPECT_EQ(extract_suggested_filename(dir.write(".txt", text)), NOTHING);  // a dot name has no extension
}

TEST(SuggestionPipeline, ReaderResultPassesTheBareTypeCheck) {
    testing_support::TempDir dir;
    const QByteArray text = "회의록\n";
    EXPECT_EQ(extract_suggested_filename(dir.write("스캔.txt", text)), name("회의록"));
    EXPECT_EQ(extract_suggested_filename(dir.write("회의록_최종.txt", text)), NOTHING);
    EXPECT_EQ(extract_suggested_filename(dir.write("3월 운영위원회.txt", text)), NOTHING);
}

TEST(SuggestionPipeline, HwpxPackageUnderTheHwpExtension) {
    testing_support::TempDir dir;
    const QByteArray section =
        "<hs:sec xmlns:hs=\"http://www.hancom.co.kr/hwpml/2011/section\" "
        "xmlns:hp=\"http://www.hancom.co.kr/hwpml/2011/paragraph\"><hp:p><hp:run><hp:t>2025년 시설관리 용역 입찰"
        "</hp:t></hp:run></hp:p><hp:p><hp:run><hp:t>다음과 같이 입찰을 공고합니다.</hp:t></hp:run></hp:p></hs:sec>";
    const QString path = reader_fixtures::write_zip(
        dir.path("공지.hwp"), {{"mimetype", "application/hwp+zip"}, {"Contents/section0.xml", section}});
    const std::optional<QString> name = extract_suggested_filename(path);
    ASSERT_TRUE(name.has_value());
    EXPECT_TRUE(name->contains("시설관리")) << name->toStdString();
}

TEST(SuggestionPipeline, UpToThreeDistinctSuggestionsBestFirst) {
    testing_support::TempDir dir;
    // A headline in large type, a core-properties title and a body: the structure's title first,
    // the text steps' name after it.
    const QByteArray w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    const QByteArray body = "<w:document " + w + "><w:body>"
                            "<w:p><w:r><w:rPr><w:sz w:val=\"48\"/></w:rPr><w:t>청년 주거 지원 확대</w:t></w:r></w:p>"
                            "<w:p><w:r><w:t>지원 대상과 절차는 붙임과 같으며 신청은 다음 달부터 받습니다.</w:t></w:r></w:p>"
                            "<w:p><w:r><w:t>관계 부서는 일정에 맞추어 협조하여 주시기 바랍니다.</w:t></w:r></w:p>"
                            "</w:body></w:document>";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const QString path = reader_fixtures::write_zip(
        dir.path("scan0001.docx"),
        {{"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                         "<Relationship Id=\"r1\" Type=\"" + rel + "/officeDocument\" Target=\"word/document.xml\"/>"
                         "<Relationship Id=\"r2\" Type=\"" + rel + "/metadata/core-properties\" Target=\"docProps/core.xml\"/>"
                         "</Relationships>"},
         {"docProps/core.xml", "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
                               "core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                               "<dc:title>2025년 주거복지 사업 안내</dc:title></cp:coreProperties>"},
         {"word/document.xml", body}});
    const std::vector<QString> all = extract_suggestions(path);
    ASSERT_GE(all.size(), 2u);
    EXPECT_LE(all.size(), 3u);
    EXPECT_TRUE(all[0].contains("청년_주거_지원")) << all[0].toStdString();
    EXPECT_TRUE(all[1].contains("주거복지")) << all[1].toStdString();
    EXPECT_EQ(extract_suggested_filename(path), all.front());
    EXPECT_EQ(std::set<QString>(all.begin(), all.end()).size(), all.size());
}

TEST(SuggestionPipeline, JunkGivesWayToTheNextCandidateOrNothing) {
    testing_support::TempDir dir;
    // The marked title is a phone number: the text steps answer instead, without it.
    const QString phone = dir.write("a.txt", "# 문의 02-2100-1234\n\n청년 주거 지원 확대 계획\n지원 대상은 다음과 같다.\n");
    for (const QString& s : extract_suggestions(phone)) EXPECT_FALSE(s.contains("2100")) << s.toStdString();
    // A list of terms is no name, and nothing else is offered.
    EXPECT_EQ(extract_suggested_filename(dir.write("b.txt", "연관키워드: 자연어 처리, 검색 알고리즘, 데이터 마이닝\n")),
              NOTHING);
    // A suggestion that only repeats the file's own words is dropped.
    EXPECT_EQ(extract_suggested_filename(dir.write("2022년 국립국어원 업무계획.txt", "# 국립국어원 업무계획\n\n본문\n")),
              NOTHING);
}

TEST(SuggestionPipeline, NothingForEmptyDamagedOrMissingFiles) {
    testing_support::TempDir dir;
    const QByteArray zero_pages =
        "%PDF-1.4\n1 0 obj <</Type /Catalog /Pages 2 0 R>> endobj\n"
        "2 0 obj <</Type /Pages /Kids [] /Count 0>> endobj\n"
        "trailer <</Root 1 0 R>>\n%%EOF\n";
    for (const QString& path : {dir.write("empty.txt"), dir.write("blank.txt", " \n\t\n"),
                                dir.write("zero.pdf", zero_pages), dir.write("junk.pdf", "not a pdf"),
                                dir.write("junk.docx", "not a zip"), dir.write("junk.png", "not an image"),
                                dir.path("missing.pdf"), dir.path("missing.hwp"), QString()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(extract_suggested_filename(path), NOTHING);
    }
}

// The worker program, run once to its end.
class SuggestTool : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStringLiteral(KELVORA_SUGGEST_EXE).isEmpty()) GTEST_SKIP() << "kelvora-suggest is not built";
    }
    // Standard output of a normal run with these arguments and this input.
    static QByteArray run(const QStringList& arguments, const QByteArray& input = {}) {
        QProcess tool;
        tool.start(QStringLiteral(KELVORA_SUGGEST_EXE), arguments);
        tool.write(input);
        tool.closeWriteChannel();
        EXPECT_TRUE(tool.waitForFinished(60'000));
        EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tool.exitCode(), 0);
        return tool.readAllStandardOutput();
    }
    testing_support::TempDir dir;
    const QByteArray plan = "연구개발계획서\n주관기관: 한빛대학교\n";
};

TEST_F(SuggestTool, PrintsOneLinePerFile) {
    const QString txt = dir.write("plan.txt", plan);
    const QString xls = dir.write("plan.xls", plan);
    const QString missing = dir.path("없는 파일.pdf");
    const QStringList lines = QString::fromUtf8(run({txt, xls, missing})).split(u'\n');
    EXPECT_EQ(lines, QStringList({txt + "\t연구개발계획서", xls + "\t", missing + "\t", ""}));
}

// "--all" prints every candidate, best first, one per line; with several files each line
// names its file.
TEST_F(SuggestTool, AllPrintsEveryCandidateOnALineOfItsOwn) {
    const QString txt = dir.write("plan.txt", plan);
    const QString xls = dir.write("plan.xls", plan);
    const std::vector<QString> found = extract_suggestions(txt);
    const QStringList expected(found.begin(), found.end());
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(QString::fromUtf8(run({"--all", txt})), expected.join(u'\n') + u'\n');
    EXPECT_EQ(run({"--all", xls}), "");
    const QStringList lines = QString::fromUtf8(run({"--all", xls, txt})).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], txt + u'\t' + expected[i]);
}

// Help goes to standard output; an unknown option is refused with the usage on standard
// error, and a file whose name starts with '-' goes after "--".
TEST_F(SuggestTool, HelpAndUnknownOptions) {
    const QString usage = QString::fromUtf8(run({"--help"}));
    EXPECT_TRUE(usage.startsWith("usage: kelvora-suggest")) << usage.toStdString();
    EXPECT_TRUE(usage.contains("--all")) << usage.toStdString();

    struct Case {
        QStringList arguments;
        QString error;
    };
    const Case refused[] = {{{"--bogus", "a.txt"}, "unknown option: --bogus"},
                            {{"-x"}, "unknown option: -x"},
                            {{"--all"}, "no file given"},
                            {{"--serve", "a.txt"}, "takes no file"},
                            {{}, "no file given"}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess tool;
        tool.start(QStringLiteral(KELVORA_SUGGEST_EXE), c.arguments);
        tool.closeWriteChannel();
        ASSERT_TRUE(tool.waitForFinished(60'000));
        EXPECT_EQ(tool.exitCode(), 2);
        EXPECT_EQ(tool.readAllStandardOutput(), "");
        const QString error = QString::fromUtf8(tool.readAllStandardError());
        EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
        EXPECT_TRUE(error.contains("usage: kelvora-suggest")) << error.toStdString();
    }
    dir.write("-plan.txt", plan);
    QProcess tool;
    tool.setWorkingDirectory(dir.path());
    tool.start(QStringLiteral(KELVORA_SUGGEST_EXE), {"--", "-plan.txt"});
    ASSERT_TRUE(tool.waitForFinished(60'000));
    EXPECT_EQ(QString::fromUtf8(tool.readAllStandardOutput()), "-plan.txt\t연구개발계획서\n");
}

TEST_F(SuggestTool, PrintsEachAnswerAsSoonAsItHasIt) {
    // The first answer is out while thousands of files after it are still being read; a
    // FIFO among them is answered with nothing, without waiting for a writer.
    const QString txt = dir.write("plan.txt", plan);
    const QString fifo = dir.path("stuck.txt");
    if (!testing_support::makeFifo(fifo)) GTEST_SKIP() << "no FIFOs here";
    QProcess tool;
    tool.start(QStringLiteral(KELVORA_SUGGEST_EXE), QStringList{txt, fifo} + QStringList(5000, txt));
    QByteArray out;
    while (!out.contains('\n') && tool.waitForReadyRead(30'000)) out += tool.readAllStandardOutput();
    EXPECT_EQ(tool.state(), QProcess::Running);
    EXPECT_TRUE(out.startsWith((txt + "\t연구개발계획서\n").toUtf8()));
    const bool finished = tool.waitForFinished(120'000);
    if (!finished) testing_support::releaseFifo(fifo);
    EXPECT_TRUE(finished);
    out += tool.readAllStandardOutput();
    const QList<QByteArray> lines = out.split('\n');
    ASSERT_EQ(lines.size(), 5003);
    EXPECT_EQ(lines[1], (fifo + "\t").toUtf8());
    EXPECT_EQ(lines[5001], (txt + "\t연구개발계획서").toUtf8());
}

TEST_F(SuggestTool, ServesJsonRequestsUntilEndOfInput) {
    // Quotes, a backslash, a tab, a line break and an emoji all survive the line protocol.
    const QString odd = dir.write("\"계획\" \\ \t\n😀.txt", plan);
    const QString xls = dir.write("plan.xls", plan);
    const QByteArray odd_json = QJsonDocument(QJsonArray{odd}).toJson(QJsonDocument::Compact);
    const QByteArray requests = odd_json.mid(1, odd_json.size() - 2) + "\n\n"  // a blank line is skipped
                                + "\"" + xls.toUtf8() + "\"\r\n" + "not json\n";
    const QList<QByteArray> lines = run({"--serve"}, requests).split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(QJsonDocument::fromJson(lines[0]).array(), (QJsonArray{odd, "연구개발계획서"}));
    EXPECT_EQ(QJsonDocument::fromJson(lines[1]).array(), (QJsonArray{xls, QJsonValue()}));
    EXPECT_EQ(QJsonDocument::fromJson(lines[2]).array(), (QJsonArray{QJsonValue(), QJsonValue()}));
    EXPECT_EQ(lines[3], "");
}
