/*
 * Tests the DOCX, PPTX, XLSX and HWPX readers on packages whose XML is put together from strings
 * and stored with write_zip. Most expectations run the title and context a reader should pick
 * through builder(), which calls the same name cleaning, so they pin the choice of text and not
 * the cleaning rules. Further tests go below the readers, to the size bounds of the ZIP container,
 * entities and relationship targets, and to the structure steps that look for a title by layout
 * and type size.
 */
#include <gtest/gtest.h>

#include "reader_fixtures_test.h"
#include "suggest/format_structure.h"
#include "suggest/name_builder.h"
#include "suggest/ooxml_package.h"
#include "suggest/reader_api.h"
#include "support/test_support.h"

using namespace kelvora;
using reader_fixtures::Members;
using reader_fixtures::write_zip;

namespace {

const char* const W_NS = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
const char* const REL_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

QByteArray xml(const QString& body) { return ("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n" + body).toUtf8(); }

QByteArray rels(const std::vector<std::tuple<QString, QString, QString>>& entries) {
    QString out = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    // All four values go in with one arg call, which does not scan inserted text again. With
    // chained calls the "%20" of a target such as "a%20b.png" would be taken for a placeholder.
    for (const auto& [id, type, target] : entries)
        out += QString("<Relationship Id=\"%1\" Type=\"%2/%3\" Target=\"%4\"/>").arg(id, REL_NS, type, target);
    return xml(out + "</Relationships>");
}

QByteArray core(const QString& title) {
    // The title is inserted as it stands, so it must not contain characters that XML reserves.
    return xml(QString("<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>%1</dc:title></cp:coreProperties>")
                   .arg(title));
}

std::optional<QString> builder(const QString& title, const QString& context, const QString& file) {
    // An empty name becomes nullopt, the form in which the readers say they found nothing, so both
    // sides compare directly.
    const QString name = _clean_filename_structured(title, context, 50, file);
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

// ---- DOCX

struct Para {
    QString text;
    QString style;      // style id
    bool center = false;
    bool bold = false;
    int half_points = 0;  // 0: no size of its own
};

QByteArray docx_document(const std::vector<Para>& paragraphs) {
    QString body;
    for (const Para& p : paragraphs) {
        // Properties that are not set leave no element behind, so the reader sees an absent
        // property and not one switched off.
        QString ppr;
        if (!p.style.isEmpty()) ppr += QString("<w:pStyle w:val=\"%1\"/>").arg(p.style);
        if (p.center) ppr += "<w:jc w:val=\"center\"/>";
        QString rpr;
        if (p.bold) rpr += "<w:b/>";
        // The value is in half points: 40 means 20 pt.
        if (p.half_points) rpr += QString("<w:sz w:val=\"%1\"/>").arg(p.half_points);
        body += QString("<w:p><w:pPr>%1</w:pPr><w:r><w:rPr>%2</w:rPr><w:t xml:space=\"preserve\">%3</w:t></w:r></w:p>")
                    .arg(ppr, rpr, p.text.toHtmlEscaped());
    }
    return xml(QString("<w:document %1><w:body>%2<w:sectPr/></w:body></w:document>").arg(W_NS, body));
}

QString write_docx(const QString& path, const std::vector<Para>& paragraphs, const QString& title = QString()) {
    Members m = {
        {"_rels/.rels", rels({{"rId1", "officeDocument", "word/document.xml"},
                              {"rId2", "metadata/core-properties", "docProps/core.xml"}})},
        {"word/_rels/document.xml.rels", rels({{"rId1", "styles", "styles.xml"}})},
        {"word/styles.xml",
         xml(QString("<w:styles %1>"
                     "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"a\"><w:name w:val=\"Normal\"/></w:style>"
                     "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/></w:style>"
                     "<w:style w:type=\"paragraph\" w:styleId=\"1\"><w:name w:val=\"heading 1\"/></w:style>"
                     "</w:styles>")
                 .arg(W_NS))},
        {"word/document.xml", docx_document(paragraphs)},
    };
    // A null title leaves the core part out, while an empty but non-null one would write a part
    // with an empty title. The package relationships name the part in both cases.
    if (!title.isNull()) m.push_back({"docProps/core.xml", core(title)});
    return write_zip(path, m);
}

QString context_of(const std::vector<Para>& paragraphs) {
    QStringList texts;
    // Keeps empty and blank paragraphs too, so the expected context has one line for each
    // paragraph.
    for (const Para& p : paragraphs) texts.append(p.text);
    return texts.join('\n');
}

// ---- PPTX

struct Box {
    QString text;          // paragraphs separated by '\n'
    QString placeholder;   // "" (a plain text box), or the placeholder's attributes
    int hundredths = 0;    // run font size, 0 for none
};

QByteArray slide(const std::vector<Box>& boxes) {
    QString shapes;
    // Id 1 belongs to the shape group that encloses the boxes.
    int id = 2;
    for (const Box& b : boxes) {
        QString paragraphs;
        // Each line becomes a paragraph of its own with a single run, so one box can hold a title
        // and details below it.
        for (const QString& line : b.text.split('\n')) {
            // Hundredths of a point: 2800 is 28 pt. With 0 the attribute is left out and the run
            // has no size of its own.
            const QString size = b.hundredths ? QString(" sz=\"%1\"").arg(b.hundredths) : QString();
            paragraphs += QString("<a:p><a:r><a:rPr lang=\"ko-KR\"%1/><a:t>%2</a:t></a:r></a:p>").arg(size, line.toHtmlEscaped());
        }
        const QString ph = b.placeholder.isNull() ? QString() : QString("<p:ph %1/>").arg(b.placeholder);
        shapes += QString("<p:sp><p:nvSpPr><p:cNvPr id=\"%1\" name=\"s\"/><p:cNvSpPr/><p:nvPr>%2</p:nvPr></p:nvSpPr>"
                          "<p:spPr/><p:txBody><a:bodyPr/>%3</p:txBody></p:sp>")
                      .arg(QString::number(id++), ph, paragraphs);
    }
    return xml(QString("<p:sld xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" xmlns:r=\"%1\" "
                       "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><p:cSld><p:spTree>"
                       "<p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>%2"
                       "</p:spTree></p:cSld></p:sld>")
                   .arg(REL_NS, shapes));
}

// Slide parts are stored in reverse order of presentation to show that the list decides.
QString write_pptx(const QString& path, const std::vector<std::vector<Box>>& slides) {
    Members m = {{"_rels/.rels", rels({{"rId1", "officeDocument", "ppt/presentation.xml"}})}};
    std::vector<std::tuple<QString, QString, QString>> prels;
    QString ids;
    for (size_t i = 0; i < slides.size(); ++i) {
        // With two slides the first shown is slide2.xml with rId10 and id 256, the second
        // slide1.xml with rId11 and id 257. A reader that went by part names would take the wrong
        // slide first.
        const QString part = QString("slides/slide%1.xml").arg(slides.size() - i);
        prels.emplace_back(QString("rId%1").arg(i + 10), "slide", part);
        ids += QString("<p:sldId id=\"%1\" r:id=\"rId%2\"/>").arg(256 + i).arg(i + 10);
        m.push_back({"ppt/" + part, slide(slides[i])});
    }
    m.push_back({"ppt/_rels/presentation.xml.rels", rels(prels)});
    m.push_back({"ppt/presentation.xml",
                 xml(QString("<p:presentation xmlns:r=\"%1\" xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\">"
                             "<p:sldIdLst>%2</p:sldIdLst></p:presentation>")
                         .arg(REL_NS, ids))});
    return write_zip(path, m);
}

// ---- XLSX

QByteArray sheet(const QStringList& rows) {
    // The rows are XML already; the caller numbers them and escapes their text.
    return xml("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + rows.join("") +
               "</sheetData></worksheet>");
}

QString write_xlsx(const QString& path, const QString& title, const QStringList& shared, const QByteArray& first_sheet,
                   const QByteArray& second_sheet, int active_tab) {
    QString sst = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    // Cells of type "s" refer to these by position, counted from 0, so the order of the list
    // matters.
    for (const QString& s : shared) sst += "<si><t>" + s.toHtmlEscaped() + "</t></si>";
    // No relationship names docProps/core.xml here, yet the tests below expect its title to be
    // used, so the reader has to find that part by its path. active_tab counts from 0: 1 makes
    // sheet B the active one.
    Members m = {
        {"_rels/.rels", rels({{"rId1", "officeDocument", "xl/workbook.xml"}})},
        {"docProps/core.xml", core(title)},
        {"xl/_rels/workbook.xml.rels", rels({{"rId1", "worksheet", "worksheets/sheet1.xml"},
                                             {"rId2", "worksheet", "worksheets/sheet2.xml"},
                                             {"rId3", "sharedStrings", "sharedStrings.xml"}})},
        {"xl/workbook.xml",
         xml(QString("<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"%1\">"
                     "<bookViews><workbookView activeTab=\"%2\"/></bookViews><sheets>"
                     "<sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"B\" sheetId=\"2\" r:id=\"rId2\"/>"
                     "</sheets></workbook>")
                 .arg(REL_NS)
                 .arg(active_tab))},
        {"xl/sharedStrings.xml", xml(sst + "</sst>")},
        {"xl/worksheets/sheet1.xml", first_sheet},
        {"xl/worksheets/sheet2.xml", second_sheet},
    };
    return write_zip(path, m);
}

// ---- HWPX

QByteArray section(const QStringList& texts) {
    QString body;
    // Texts go in unescaped, so that a test can pass an entity such as "&amp;" and check that it
    // is decoded.
    for (const QString& t : texts) body += "<hp:p><hp:run charPrIDRef=\"1\"><hp:t>" + t + "</hp:t></hp:run></hp:p>";
    return xml("<hs:sec xmlns:hs=\"http://www.hancom.co.kr/hwpml/2011/section\" "
               "xmlns:hp=\"http://www.hancom.co.kr/hwpml/2011/paragraph\">" +
               body + "</hs:sec>");
}

}  // namespace

TEST(DocxReader, ScoresParagraphs) {
    testing_support::TempDir dir;
    // Centred, bold, 20 pt: 44 + 5 + 5 + 35 outranks a sentence that ends like one.
    const std::vector<Para> plan = {
        {"연구개발계획서", "", true, true, 40},
        {"이 문서는 다음 연도 연구개발 추진 방향을 설명합니다.", "", false, false, 22},
    };
    // The context is the text of both paragraphs, the chosen one included.
    EXPECT_EQ(extract_from_docx(write_docx(dir.path("a.docx"), plan)),
              builder("연구개발계획서", context_of(plan), "a.docx"));

    // A paragraph of 230 characters is never a candidate, whatever its looks.
    const std::vector<Para> long_first = {
        {QString(230, QChar(u'가')), "", true, true, 56},
        {"사업 추진 현황", "", false, false, 0},
    };
    // The long paragraph is no candidate but still belongs to the context.
    EXPECT_EQ(extract_from_docx(write_docx(dir.path("b.docx"), long_first)),
              builder("사업 추진 현황", context_of(long_first), "b.docx"));

    // A title or heading style outweighs coming first.
    const std::vector<Para> styled = {
        {"사업 추진 현황", "", false, false, 0},
        {"사업 추진 방향", "Title", false, false, 0},
    };
    // The two texts differ in their last word only and carry no other formatting, so the style
    // decides.
    EXPECT_EQ(extract_from_docx(write_docx(dir.path("c.docx"), styled)),
              builder("사업 추진 방향", context_of(styled), "c.docx"));
}

TEST(DocxReader, CoreTitle) {
    testing_support::TempDir dir;
    const std::vector<Para> body = {{"사업 추진 현황", "", false, false, 0}};
    // The name comes from the core title, while the context is still the document's text.
    EXPECT_EQ(extract_from_docx(write_docx(dir.path("a.docx"), body, "2025년 하반기 감사 결과")),
              builder("2025년 하반기 감사 결과", context_of(body), "a.docx"));
    // A title that says nothing is ignored.
    EXPECT_EQ(extract_from_docx(write_docx(dir.path("b.docx"), body, "Untitled")),
              builder("사업 추진 현황", context_of(body), "b.docx"));
    // A usable title that gives no name ends the reader: the paragraphs are not scored.
    ASSERT_EQ(_clean_filename_structured("연락처 및 성명", context_of(body), 50, "c.docx"), QString());
    EXPECT_EQ(extract_from_docx(write_docx(dir.path("c.docx"), body, "연락처 및 성명")), std::nullopt);
}

TEST(DocxReader, EmptyAndBrokenDocuments) {
    testing_support::TempDir dir;
    // Four ways to have nothing: no paragraphs, blank text only, a file that is no ZIP, and a ZIP
    // without the main document part. All end as nullopt and not as an error.
    EXPECT_EQ(extract_from_docx(write_docx(dir.path("empty.docx"), {})), std::nullopt);
    EXPECT_EQ(extract_from_docx(write_docx(dir.path("blank.docx"), {{"   ", "", false, false, 0}})), std::nullopt);
    EXPECT_EQ(extract_from_docx(dir.write("legacy.docx", "\xd0\xcf\x11\xe0 not a zip")), std::nullopt);
    EXPECT_EQ(extract_from_docx(write_zip(dir.path("nodoc.docx"), {{"word/other.xml", "<x/>"}})), std::nullopt);
}

TEST(PptxReader, DateTitleLosesToLargeTextBox) {
    testing_support::TempDir dir;
    const std::vector<Box> first = {
        {"2024. 3. 15.", "type=\"title\"", 0},
        {"사업 추진 현황\n세부 내용", QString(), 2800},
        {"참고 자료", QString(), 1200},
    };
    // At 40 pt in a title placeholder this would win if slides were compared; it must appear
    // neither as the title nor in the context.
    const std::vector<Box> second = {{"둘째 슬라이드 제목", "type=\"title\"", 4000}};
    const QString path = write_pptx(dir.path("deck.pptx"), {first, second});
    // The first line of the 28 pt box wins, not the whole box. The context lists the lines of the
    // first slide in shape order, the date included.
    EXPECT_EQ(extract_from_pptx(path),
              builder("사업 추진 현황", "2024. 3. 15.\n사업 추진 현황\n세부 내용\n참고 자료", "deck.pptx"));
}

TEST(PptxReader, PlaceholderBonus) {
    testing_support::TempDir dir;
    // The text box scores 38, the title 17: the title placeholder's 22 decide.
    const std::vector<Box> boxes = {
        {"연구 추진 현황 정리", QString(), 0},
        {"사업 계획", "type=\"ctrTitle\"", 0},
        {"부제목 설명", "type=\"subTitle\" idx=\"1\"", 0},
    };
    // 17 + 22 = 39 against 38: a margin of one point, so small changes to the scoring can turn
    // this result around.
    EXPECT_EQ(extract_from_pptx(write_pptx(dir.path("t.pptx"), {boxes})),
              builder("사업 계획", "연구 추진 현황 정리\n사업 계획\n부제목 설명", "t.pptx"));
}

TEST(PptxReader, NothingToRead) {
    testing_support::TempDir dir;
    EXPECT_EQ(extract_from_pptx(write_pptx(dir.path("none.pptx"), {})), std::nullopt);
    // A blank box and a box with a single character are both too little for a name.
    EXPECT_EQ(extract_from_pptx(write_pptx(dir.path("blank.pptx"), {{{" ", QString(), 0}, {"가", QString(), 0}}})),
              std::nullopt);
    EXPECT_EQ(extract_from_pptx(dir.write("legacy.ppt", "\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1")), std::nullopt);
}

TEST(XlsxReader, TitleSheetAndSharedStrings) {
    testing_support::TempDir dir;
    const QStringList shared = {"2024년 예산 집행 현황", "부서명", "합계"};
    const QByteArray numbers = sheet({"<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" t=\"n\"><v>2.5</v></c></row>"});
    // Covers the kinds of cell: shared string, inline string with spaces to trim, plain number,
    // formula with a text result, and boolean. The text in row 16 is missing from the expected
    // names below, so reading must have ended before that row.
    const QByteArray texts = sheet({
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>",
        "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>  기획조정실  </t></is></c><c r=\"B2\"><v>7</v></c>"
        "<c r=\"C2\" t=\"str\"><f>A1</f><v>계산된 제목</v></c><c r=\"D2\" t=\"b\"><v>1</v></c></row>",
        "<row r=\"16\"><c r=\"A16\" t=\"s\"><v>2</v></c></row>",
    });
    // "Untitled" is ignored; the active (second) sheet's text cells are used, in row order.
    EXPECT_EQ(extract_from_xlsx(write_xlsx(dir.path("a.xlsx"), "Untitled", shared, numbers, texts, 1)),
              builder("2024년 예산 집행 현황\n기획조정실\n계산된 제목", QString(), "a.xlsx"));
    // A usable core title wins.
    EXPECT_EQ(extract_from_xlsx(write_xlsx(dir.path("b.xlsx"), "부서별 인건비 정산", shared, numbers, texts, 1)),
              builder("부서별 인건비 정산", QString(), "b.xlsx"));
    // An active sheet of numbers only falls to the shared strings.
    EXPECT_EQ(extract_from_xlsx(write_xlsx(dir.path("c.xlsx"), "Untitled", shared, texts, numbers, 1)),
              builder("2024년 예산 집행 현황\n부서명\n합계", QString(), "c.xlsx"));
}

TEST(XlsxReader, OnlyXlsx) {
    testing_support::TempDir dir;
    const QByteArray s = sheet({"<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>예산 집행 현황</t></is></c></row>"});
    const QString path = write_xlsx(dir.path("a.xlsx"), "", {}, s, s, 0);
    EXPECT_TRUE(extract_from_xlsx(path).has_value());
    // The same bytes under another name: the reader refuses by extension and not by content. Its
    // own check ignores case, unlike reader_for_extension.
    QFile::copy(path, dir.path("a.xls"));
    EXPECT_EQ(extract_from_xlsx(dir.path("a.xls")), std::nullopt);
    QFile::copy(path, dir.path("UPPER.XLSX"));
    EXPECT_TRUE(extract_from_xlsx(dir.path("UPPER.XLSX")).has_value());
}

TEST(HwpxReader, HeadingsAndFallback) {
    testing_support::TempDir dir;
    auto hwpx = [&](const QString& name, const QStringList& texts) {
        // section1.xml is stored before section0.xml, so the reader has to choose by name and not
        // by position in the archive.
        return write_zip(dir.path(name), {{"mimetype", "application/hwp+zip"},
                                          {"Contents/section1.xml", section({"둘째 구역 제목"})},
                                          {"Contents/section0.xml", section(texts)}});
    };
    const QStringList plan = {"2024. 3. 15.", "사업계획서", "다음과 같이 사업을 추진합니다.", "붙임 1"};
    // The date in front is passed over, and the sentence and the attachment line do not count as
    // headings. The context keeps all four texts.
    EXPECT_EQ(extract_from_hwpx(hwpx("a.hwpx", plan)), builder("사업계획서", plan.join('\n'), "a.hwpx"));

    // A first heading of three characters or fewer gives way to the second.
    const QStringList short_first = {"공고", "2025년 시설관리 용역 입찰", "본문입니다."};
    EXPECT_EQ(extract_from_hwpx(hwpx("b.hwpx", short_first)),
              builder("2025년 시설관리 용역 입찰", short_first.join('\n'), "b.hwpx"));

    // Entities are decoded; spaced Hangul is joined.
    const QStringList spaced = {"사 업 계 획 서 &amp; 예산"};
    // Joining the spaced syllables applies to the title alone; the context keeps the spaces but
    // has its entity decoded.
    EXPECT_EQ(extract_from_hwpx(hwpx("c.hwpx", spaced)), builder("사업계획서 & 예산", "사 업 계 획 서 & 예산", "c.hwpx"));

    // No heading: the first texts that are not noise, three at most, joined.
    const QStringList sentences = {"다음과 같이 안내합니다.", "2024. 3. 15.", "신청 기간: 3월 2일", "문의는 담당 부서로 하십시오.",
                                   "자세한 내용은 붙임을 참고하시기 바랍니다."};
    // The date is noise, so the first, third and fourth texts are joined with spaces, and the
    // fifth is beyond the limit of three.
    EXPECT_EQ(extract_from_hwpx(hwpx("d.hwpx", sentences)),
              builder("다음과 같이 안내합니다. 신청 기간: 3월 2일 문의는 담당 부서로 하십시오.", sentences.join('\n'),
                      "d.hwpx"));
}

TEST(HwpxReader, SectionMemberAndEmptyDocuments) {
    testing_support::TempDir dir;
    // Member names are matched without regard to case.
    EXPECT_EQ(extract_from_hwpx(write_zip(dir.path("case.hwpx"), {{"contents/SECTION0.xml", section({"사업계획서"})}})),
              builder("사업계획서", "사업계획서", "case.hwpx"));
    // A header part is not read as a section, even when it has the content of one.
    EXPECT_EQ(extract_from_hwpx(write_zip(dir.path("none.hwpx"), {{"Contents/header.xml", section({"머리말"})}})),
              std::nullopt);
    EXPECT_EQ(extract_from_hwpx(write_zip(dir.path("notext.hwpx"), {{"Contents/section0.xml", section({})}})),
              std::nullopt);
    EXPECT_EQ(extract_from_hwpx(dir.write("text.hwpx", "plain text")), std::nullopt);
}

TEST(ZipContainer, BoundsOnMembers) {
    testing_support::TempDir dir;
    // Honest headers: refused by the recorded size, before inflating anything.
    const QString honest = reader_fixtures::write_zip_bomb(dir.path("honest.zip"), "word/document.xml",
                                                           64LL * 1024 * 1024, 64LL * 1024 * 1024);
    // Lying headers: inflation stops at the bound.
    const QString liar = reader_fixtures::write_zip_bomb(dir.path("liar.zip"), "word/document.xml",
                                                         64LL * 1024 * 1024, 1000);
    // Both archives inflate to 64 MiB of zeros and differ only in the size their headers claim.
    // MAX_STREAM_BYTES has to stay below that, or these archives must grow with it.
    for (const QString& path : {honest, liar}) {
        SCOPED_TRACE(path.toStdString());
        const auto zip = open_zip_container(path);
        ASSERT_TRUE(zip);
        ReadFailure why = ReadFailure::none;
        EXPECT_EQ(zip->read("word/document.xml", MAX_STREAM_BYTES, false, &why), std::nullopt);
        EXPECT_EQ(why, ReadFailure::too_large);
        // A prefix read is allowed to stop early: it gives exactly the 4096 bytes asked for,
        // although the whole member is over the bound.
        const std::optional<QByteArray> prefix = zip->read("word/document.xml", 4096, true);
        ASSERT_TRUE(prefix.has_value());
        EXPECT_EQ(prefix->size(), 4096);
        // The member carries the name of the main DOCX part, so the DOCX reader runs into it and
        // must answer with nothing.
        EXPECT_EQ(extract_from_docx(path), std::nullopt);
        EXPECT_EQ(extract_from_hwpx(path), std::nullopt);
    }
    ReadFailure why = ReadFailure::none;
    EXPECT_EQ(open_zip_container(dir.write("x.zip", "not a zip"), &why), nullptr);
    EXPECT_EQ(why, ReadFailure::not_container);
}

TEST(OoxmlPackage, ExternalEntitiesAreNeverResolved) {
    testing_support::TempDir dir;
    const QString secret = dir.write("secret.txt", "TOPSECRET");
    // One entity points at a real file next to the package, so resolving it would bring its text
    // into view. The other expands to ten copies of "lol", which would show up as "lollol".
    const QByteArray document =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE w:document [<!ENTITY xxe SYSTEM \"file://" + secret.toUtf8() + "\">"
        "<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">]>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
        "<w:p><w:r><w:t>사업계획서 &xxe; &lol2;</w:t></w:r></w:p></w:body></w:document>";
    const QString path = write_zip(dir.path("xxe.docx"), {{"_rels/.rels", rels({{"rId1", "officeDocument", "word/document.xml"}})},
                                                          {"word/document.xml", document}});
    const auto zip = open_zip_container(path);
    ASSERT_TRUE(zip);
    pugi::xml_document doc;
    ASSERT_TRUE(load_part(*zip, "word/document.xml", doc));
    const QString text = QString::fromUtf8(doc.select_node("//w:t").node().child_value());
    EXPECT_FALSE(text.contains("TOPSECRET"));
    EXPECT_FALSE(text.contains("lollol"));
    const std::optional<QString> name = extract_from_docx(path);
    // The document as such is not refused: its plain text still gives a name.
    ASSERT_TRUE(name.has_value());
    EXPECT_FALSE(name->contains("TOPSECRET"));
}

TEST(OoxmlPackage, RelationshipTargets) {
    testing_support::TempDir dir;
    const QString path = write_zip(dir.path("r.zip"), {
        {"word/_rels/document.xml.rels", rels({{"rId1", "styles", "styles.xml"},
                                               {"rId2", "image", "../media/a%20b.png"},
                                               {"rId3", "footer", "/word/footer1.xml"}})},
    });
    const auto zip = open_zip_container(path);
    ASSERT_TRUE(zip);
    const auto r = read_relationships(*zip, "word/document.xml");
    ASSERT_EQ(r.size(), 3u);
    // Targets are resolved against the folder of the source part, word/. "../" climbs out of it
    // and "%20" is decoded to a space, while a leading slash starts at the package root and is
    // dropped from the result.
    EXPECT_EQ(r.at("rId1").target, "word/styles.xml");
    EXPECT_EQ(r.at("rId2").target, "media/a b.png");
    EXPECT_EQ(r.at("rId3").target, "word/footer1.xml");
}

// ---- Structure steps

namespace {

QString write_docx_body(const QString& path, const QString& body, const QString& styles) {
    // Takes body and styles as finished XML, unlike write_docx, so tests can build tables, style
    // chains and document defaults. No core title is written.
    return write_zip(path, {{"_rels/.rels", rels({{"rId1", "officeDocument", "word/document.xml"}})},
                            {"word/_rels/document.xml.rels", rels({{"rId1", "styles", "styles.xml"}})},
                            {"word/styles.xml", xml(QString("<w:styles %1>%2</w:styles>").arg(W_NS, styles))},
                            {"word/document.xml",
                             xml(QString("<w:document %1><w:body>%2</w:body></w:document>").arg(W_NS, body))}});
}

QString run(const QString& text, int half_points = 0) {
    // Without a size the run has no properties at all, so its size must come from the style or the
    // document defaults.
    const QString size = half_points ? QString("<w:rPr><w:sz w:val=\"%1\"/></w:rPr>").arg(half_points) : QString();
    return QString("<w:r>%1<w:t>%2</w:t></w:r>").arg(size, text.toHtmlEscaped());
}

QString paragraph(const QString& text, int half_points = 0, const QString& style = QString()) {
    const QString ppr = style.isEmpty() ? QString() : QString("<w:pPr><w:pStyle w:val=\"%1\"/></w:pPr>").arg(style);
    return "<w:p>" + ppr + run(text, half_points) + "</w:p>";
}

// Two sentences with no size of their own, appended to the documents below as the ordinary text
// from which a title has to stand out.
const QString BODY_TEXT = paragraph("본 계획은 다음과 같이 추진하며 세부 내용은 붙임과 같습니다.") +
                          paragraph("관계 부서는 일정에 맞추어 협조하여 주시기 바랍니다.");

QString cell(const QString& content) { return "<w:tc>" + content + "</w:tc>"; }

}  // namespace

TEST(DocxStructure, TitleInATableCellAndInTheTitleStyle) {
    testing_support::TempDir dir;
    const QString in_table = write_docx_body(
        dir.path("a.docx"),
        "<w:tbl><w:tr>" + cell(paragraph("보도자료", 24)) + cell(paragraph("청년 주거 지원 확대", 48)) + "</w:tr></w:tbl>" +
            BODY_TEXT,
        QString());
    // The cells hold 12 pt and 24 pt text; the larger wins although it comes second.
    EXPECT_EQ(docx_structure_title(in_table).title, QString("청년 주거 지원 확대"));
    EXPECT_EQ(extract_from_docx(in_table), builder("청년 주거 지원 확대", QString(), "a.docx"));

    // The Title style sets its size through its basedOn chain; the defaults set the body's.
    const QString styles =
        "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"22\"/></w:rPr></w:rPrDefault></w:docDefaults>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Big\"><w:name w:val=\"big\"/><w:rPr><w:sz w:val=\"56\"/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/><w:basedOn w:val=\"Big\"/></w:style>";
    const QString styled =
        write_docx_body(dir.path("b.docx"), paragraph("한빛연구원") + paragraph("연구장비 구매 계획", 0, "Title") + BODY_TEXT,
                        styles);
    const StructTitle t = docx_structure_title(styled);
    EXPECT_EQ(t.title, QString("연구장비 구매 계획")) << t.why.toStdString();
    // Sizes are in hundredths of a point, 50 for each half point: 56 from the Big style gives
    // 2800, and the default of 22 gives 1100.
    EXPECT_EQ(t.size, 2800);
    EXPECT_EQ(t.body_size, 1100);

    // All text in one size: the step abstains and the text steps answer.
    const QString flat = write_docx_body(dir.path("c.docx"), paragraph("연구장비 구매 계획") + BODY_TEXT, QString());
    // With no difference in size there is nothing to tell a title by, so the step has to abstain
    // and not guess; the reader must still give a name.
    EXPECT_EQ(docx_structure_title(flat).kind, StructTitle::Kind::abstained);
    EXPECT_TRUE(extract_from_docx(flat).has_value());
}

TEST(XlsxStructure, MergedTitleRowOverHeadersAndHeadersOnly) {
    testing_support::TempDir dir;
    const QString headers = "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>지역</t></is></c>"
                            "<c r=\"B2\" t=\"inlineStr\"><is><t>인구</t></is></c>"
                            "<c r=\"C2\" t=\"inlineStr\"><is><t>면적</t></is></c></row>"
                            "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>서울</t></is></c><c r=\"B3\"><v>9400000</v></c>"
                            "<c r=\"C3\"><v>605</v></c></row>";
    // The merge A1:C1 covers the three header columns below, which marks the first row as a title
    // over the table.
    const QByteArray titled = xml("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                                  "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>2024년 시도별 인구 현황</t></is></c></row>" +
                                  headers + "</sheetData><mergeCells count=\"1\"><mergeCell ref=\"A1:C1\"/></mergeCells></worksheet>");
    // Both sheets are the same, so it does not matter which one is active.
    const QString a = write_xlsx(dir.path("a.xlsx"), "", {}, titled, titled, 0);
    QStringList found_headers;
    const StructTitle t = xlsx_structure_title(a, &found_headers);
    EXPECT_EQ(t.title, QString("2024년 시도별 인구 현황")) << t.why.toStdString();
    // The headers are the text cells below the title in reading order. "서울" comes from the first
    // data row; the numbers are left out.
    EXPECT_EQ(found_headers, QStringList({"지역", "인구", "면적", "서울"}));

    // Headers only, sheets with names that say nothing: no title, and no name made of the headers.
    const QByteArray bare = sheet({headers});
    const QString b = write_xlsx(dir.path("b.xlsx"), "", {}, bare, bare, 0);
    EXPECT_EQ(xlsx_structure_title(b).kind, StructTitle::Kind::abstained);
    // Neither the empty core title nor the sheet names A and B help, and the shared strings are
    // empty. Column headers alone must not become a file name.
    EXPECT_EQ(extract_from_xlsx(b), std::nullopt);
}

TEST(PptxStructure, TitlePlaceholderElseLargestRun) {
    testing_support::TempDir dir;
    const QString deck = write_pptx(dir.path("a.pptx"), {{{"2022. 5. 20.", "", 1200},
                                                          {"오픈 API 데이터를 활용한 기상 예측", "type=\"ctrTitle\""},
                                                          {"팀 프로젝트", "type=\"subTitle\" idx=\"1\""}}});
    const StructTitle t = pptx_structure_title(deck);
    // The title placeholder has no size of its own and still wins over the date, which comes first
    // and has 12 pt.
    EXPECT_EQ(t.title, QString("오픈 API 데이터를 활용한 기상 예측"));
    EXPECT_TRUE(t.context.contains("팀 프로젝트"));
    const QString boxes = write_pptx(dir.path("b.pptx"), {{{"데이터야놀자 2020 발표자 가이드", "", 4000},
                                                           {"사용 폰트는 본고딕을 내려받아 사용해 주세요", "", 1800}}});
    // Neither box is marked as a title, so size decides: 40 pt against 18 pt.
    EXPECT_EQ(pptx_structure_title(boxes).title, QString("데이터야놀자 2020 발표자 가이드"));
}
