// Titles from the structure of HWP 5 and HWPX documents, on generated files of both formats
// (HWP compressed and stored), and the readers' fall-back to their text steps.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>

#include "reader_fixtures_test.h"
#include "suggest/hwp_structure.h"
#include "suggest/reader_api.h"
#include "support/test_support.h"

using namespace kelvora;
using reader_fixtures::deflate_raw;
using reader_fixtures::utf16le;
using reader_fixtures::write_ole;
using reader_fixtures::write_zip;

namespace {

using reader_fixtures::hwp_char_shape;
using reader_fixtures::hwp_file_header;
using reader_fixtures::hwp_paragraph;
using reader_fixtures::hwp_record;
using reader_fixtures::hwp_structure_streams;
using reader_fixtures::le32;
using reader_fixtures::write_structured_hwp;
using reader_fixtures::write_structured_hwpx;
using Para = reader_fixtures::StructPara;

enum class Format { hwp_stored, hwp_deflated, hwpx };

StructTitle structure_of(testing_support::TempDir& dir, Format format, const std::vector<Para>& paras) {
    switch (format) {
        case Format::hwp_stored: return hwp_structure_title(write_structured_hwp(dir.path("doc.hwp"), paras, false));
        case Format::hwp_deflated: return hwp_structure_title(write_structured_hwp(dir.path("doc.hwp"), paras, true));
        case Format::hwpx: break;
    }
    return hwpx_structure_title(write_structured_hwpx(dir.path("doc.hwpx"), paras));
}

const char* format_name(Format f) {
    return f == Format::hwp_stored ? "hwp stored" : f == Format::hwp_deflated ? "hwp deflated" : "hwpx";
}

const Para BODY{"본 계획은 연구장비의 구매 절차와 일정을 정하기 위하여 작성되었습니다.", 10};

}  // namespace

// The rule, through the parser of each format.
TEST(HwpStructure, TitleByFormat) {
    struct Case {
        const char* name;
        std::vector<Para> paras;
        std::optional<QString> title;  // nothing: the step abstains
    };
    const std::vector<Case> cases = {
        {"a 24 pt title after a 10 pt letterhead",
         {{"한빛연구원 경영지원팀", 10}, {"2025년 연구장비 구매 계획", 24}, BODY, BODY},
         QString("2025년 연구장비 구매 계획")},
        {"a drop cap and a date in large type are passed over",
         {{"A", 48}, {"2025. 3. 15.", 30}, {"연간 활동 보고서", 20}, BODY, BODY},
         QString("연간 활동 보고서")},
        {"a two-line title is joined",
         {{"지역 상생 협력", 22}, {"추진 계획(안)", 20}, BODY, BODY},
         QString("지역 상생 협력 추진 계획(안)")},
        {"a much smaller next line stays apart",
         {{"지역 상생 협력", 22}, {"기획조정실", 14}, BODY, BODY},
         QString("지역 상생 협력")},
        {"a sentence is not joined to the title",
         {{"지역 상생 협력", 22}, {"다음과 같이 추진하고자 합니다.", 20}, BODY, BODY},
         QString("지역 상생 협력")},
        {"letter-spaced Hangul is collapsed", {{"위  촉  장", 40}, BODY, BODY}, QString("위촉장")},
        {"a subject field wins over the largest type",
         {{"동행·매력 특별시 서울", 30}, {"제 목", 10, 0}, {"민원사항 알림", 10, 1}, BODY, BODY},
         QString("민원사항 알림")},
        {"a subject label with a colon, an empty cell after it is no subject",
         {{"건명:", 10, 0}, {"", 10, 1}, {"사업 설명회 안내", 20}, BODY, BODY},
         QString("사업 설명회 안내")},
        {"a title inside a table cell",
         {{"보도자료", 12, 0}, {"청년 주거 지원 확대", 24, 1}, BODY, BODY},
         QString("청년 주거 지원 확대")},
        {"all text one size", {{"한빛연구원", 10}, {"연구장비 구매 계획", 10}, BODY, BODY}, std::nullopt},
        {"the largest size shared by most paragraphs",
         {{"첫째 항목", 14}, {"둘째 항목", 14}, {"셋째 항목", 14}, {"넷째 항목", 14}, BODY, BODY, BODY},
         std::nullopt},
        {"nothing but blanks", {{"", 20}, {"   ", 10}}, std::nullopt},
    };
    testing_support::TempDir dir;
    for (Format format : {Format::hwp_stored, Format::hwp_deflated, Format::hwpx}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(format_name(format)) + ": " + c.name);
            const StructTitle t = structure_of(dir, format, c.paras);
            if (c.title) {
                EXPECT_EQ(t.kind, StructTitle::Kind::title) << t.why.toStdString();
                EXPECT_EQ(t.title, *c.title);
            } else {
                EXPECT_EQ(t.kind, StructTitle::Kind::abstained) << t.title.toStdString();
            }
        }
    }
}

// Only the first 30 non-blank paragraphs are weighed: a larger line after them is not seen.
TEST(HwpStructure, OnlyTheFirstParagraphsCount) {
    std::vector<Para> paras = {{"사업 개요", 16}};
    for (int i = 0; i < 29; ++i) paras.push_back(BODY);
    paras.push_back({"부록 자료 목록", 30});
    testing_support::TempDir dir;
    for (Format format : {Format::hwp_deflated, Format::hwpx}) {
        SCOPED_TRACE(format_name(format));
        EXPECT_EQ(structure_of(dir, format, paras).title, QString("사업 개요"));
    }
}

// The readers take the structure's title, and answer from their text steps when it abstains.
TEST(HwpStructure, ReadersUseTheStructureThenTheirTextSteps) {
    testing_support::TempDir dir;
    const std::vector<Para> titled = {{"한빛연구원 경영지원팀", 10}, {"연구장비 구매 계획", 24}, BODY};
    const std::vector<Para> flat = {{"한빛연구원 경영지원팀", 10}, {"연구장비 구매 계획", 10}, BODY};
    const QByteArray preview = utf16le("2024년도 사업계획서 (안) 및 본문");
    EXPECT_EQ(extract_from_hwp(write_structured_hwp(dir.path("a.hwp"), titled, true, 0, {{"PrvText", preview}})),
              QString("연구장비_구매_계획"));
    const std::optional<QString> from_preview =
        extract_from_hwp(write_ole(dir.path("c.hwp"), {{"FileHeader", hwp_file_header(0)}, {"PrvText", preview}}));
    ASSERT_TRUE(from_preview);
    EXPECT_EQ(extract_from_hwp(write_structured_hwp(dir.path("b.hwp"), flat, true, 0, {{"PrvText", preview}})),
              from_preview);
    EXPECT_EQ(extract_from_hwpx(write_structured_hwpx(dir.path("a.hwpx"), titled)), QString("연구장비_구매_계획"));
    EXPECT_EQ(extract_from_hwpx(write_structured_hwpx(dir.path("b.hwpx"), flat)), QString("한빛연구원_경영지원팀"));
}

// A document locked with a password gives nothing at all, though its streams read as text.
TEST(HwpStructure, PasswordProtectedGivesNothing) {
    testing_support::TempDir dir;
    const std::vector<Para> titled = {{"연구장비 구매 계획", 24}, BODY};
    const QString hwp = write_structured_hwp(dir.path("locked.hwp"), titled, false, 2u);
    EXPECT_EQ(hwp_structure_title(hwp).kind, StructTitle::Kind::encrypted);
    EXPECT_EQ(extract_from_hwp(hwp), std::nullopt);

    const QByteArray manifest =
        "<odf:manifest><odf:file-entry odf:full-path=\"Contents/section0.xml\">"
        "<odf:encryption-data/></odf:file-entry></odf:manifest>";
    const QString hwpx = write_structured_hwpx(dir.path("locked.hwpx"), titled, {{"META-INF/manifest.xml", manifest}});
    EXPECT_EQ(hwpx_structure_title(hwpx).kind, StructTitle::Kind::encrypted);
    EXPECT_EQ(extract_from_hwpx(hwpx), std::nullopt);
}

// Damaged and hostile input: the step abstains or stays bounded, and never crashes.
TEST(HwpStructure, TruncatedAndHostileInput) {
    testing_support::TempDir dir;
    const std::vector<Para> titled = {{"연구장비 구매 계획", 24}, BODY, BODY};
    auto [docinfo, section] = hwp_structure_streams(titled);

    // Record streams cut anywhere: never a crash; cut inside a record, no title.
    for (qsizetype cut = 0; cut < section.size(); ++cut) {
        bool complete = true;
        hwp_section_paragraphs(section.left(cut), hwp_char_shape_sizes(docinfo), &complete);
    }
    for (bool deflated : {false, true}) {
        SCOPED_TRACE(deflated ? "deflated" : "stored");
        QByteArray cut = section.left(section.size() - 3);
        const QString path = write_ole(dir.path("cut.hwp"), {{"FileHeader", hwp_file_header(deflated ? 1 : 0)},
                                                             {"DocInfo", deflated ? deflate_raw(docinfo) : docinfo},
                                                             {"BodyText/Section0", deflated ? deflate_raw(cut) : cut}});
        const StructTitle t = hwp_structure_title(path);
        EXPECT_EQ(t.kind, StructTitle::Kind::abstained);
        EXPECT_EQ(t.why, QString("truncated record stream"));
    }

    // A record that claims more bytes than there are; char-shape ids and sizes out of range.
    QByteArray claims = QByteArray("\x42\x00\xf0\xff\xff\xff\xff\x7f", 8) + QByteArray(16, 'x');
    EXPECT_TRUE(hwp_section_paragraphs(claims, {}).empty());
    QByteArray odd_shapes =
        hwp_record(66, 0, {}) + hwp_record(67, 1, utf16le("큰 제목")) + hwp_record(68, 1, le32(0) + le32(0xFFFFFFFF));
    EXPECT_EQ(hwp_section_paragraphs(odd_shapes, {1000}).at(0).size, 0);
    EXPECT_EQ(hwp_char_shape_sizes(hwp_char_shape(-5) + hwp_char_shape(2147483647)), (std::vector<int>{0, 0}));

    // Nesting a thousand levels deep, in records and in XML, is walked without recursion.
    QByteArray deep;
    for (int level = 0; level < 1023; ++level)
        deep += hwp_record(71, level, QByteArray(" lbt", 4)) + hwp_record(72, level + 1, {});
    deep += hwp_paragraph("깊은 곳의 제목", 1023, 0);
    EXPECT_EQ(hwp_section_paragraphs(deep, {2400}).size(), 1u);
    QByteArray xml = "<sec>";
    for (int i = 0; i < 100000; ++i) xml += "<tc><p>";
    EXPECT_TRUE(hwpx_section_paragraphs(xml, {1000}).size() <= 256u);
    EXPECT_TRUE(
        hwpx_char_heights("<head><charPr id=\"99999999\" height=\"1000\"/><charPr id=\"2\" height=\"x\"/>").empty());

    // A section of a million empty paragraphs before any text: bounded in size, abstains.
    QByteArray empty_paras;
    for (int i = 0; i < 200000; ++i) empty_paras += hwp_record(66, 0, {});
    const QString many = write_ole(dir.path("many.hwp"), {{"FileHeader", hwp_file_header(1)},
                                                          {"DocInfo", deflate_raw(docinfo)},
                                                          {"BodyText/Section0", deflate_raw(empty_paras)}});
    EXPECT_EQ(hwp_structure_title(many).kind, StructTitle::Kind::abstained);
    // A section that inflates without end: read to the bound, then given up.
    const QString bomb =
        write_ole(dir.path("bomb.hwp"), {{"FileHeader", hwp_file_header(1)},
                                         {"DocInfo", deflate_raw(docinfo)},
                                         {"BodyText/Section0", deflate_raw(QByteArray(100 << 20, 0))}});
    EXPECT_EQ(hwp_structure_title(bomb).why, QString("oversized BodyText/Section0"));

    // A distribution document whose key record is missing or short cannot be decrypted.
    EXPECT_EQ(hwp_decrypt_view_text(hwp_record(28, 0, QByteArray(10, 0))), std::nullopt);
    EXPECT_EQ(hwp_decrypt_view_text(section), std::nullopt);
    const QString distributed =
        write_ole(dir.path("dist.hwp"),
                  {{"FileHeader", hwp_file_header(4)}, {"DocInfo", docinfo}, {"ViewText/Section0", section}});
    EXPECT_EQ(hwp_structure_title(distributed).kind, StructTitle::Kind::abstained);
}

// The public samples whose titles are known, read through the structure step alone.
TEST(HwpStructure, CorpusTitles) {
    const QString dir = testing_support::corpusDir();
    if (dir.isEmpty()) GTEST_SKIP() << "no corpus";
    const std::vector<std::pair<const char*, const char*>> known = {
        {"lckr__디지털 정부혁신 추진계획.hwp", "디지털 정부혁신 추진계획"},
        {"hwplib__distribution.hwp", "2025년 강남세움센터 시설관리원 용역업체 선정 입찰공고"},
        {"hwpxlib__mot.hwpx", "2024 파리 올림픽·패럴림픽 준비하는 우리 선수단 격려한다"},
        {"rhwp__의견제출서(양식).hwp", "의견제출서"},
        {"rhwp__3023771_wichokjang.hwpx", "위촉장"},
        {"rhwp__36446358_gyeoljae.hwpx", "민원사항 알림"},
    };
    for (const auto& [file, title] : known) {
        SCOPED_TRACE(file);
        const QString path = dir + u'/' + QString::fromUtf8(file);
        if (!QFile::exists(path)) continue;
        const StructTitle t = path.endsWith(".hwpx") ? hwpx_structure_title(path) : hwp_structure_title(path);
        EXPECT_EQ(t.title, QString::fromUtf8(title)) << t.why.toStdString();
    }
}

// header.xml is searched for charPr tags rather than parsed: any prefix, any attribute order
// and quote, and nothing taken from other elements that merely contain the word.
TEST(HwpStructure, HwpxCharHeights) {
    const QByteArray header =
        "<hh:head xmlns:hh=\"urn:hh\"><hh:charProperties itemCnt=\"4\">"
        "<hh:charPr id=\"0\" height=\"1000\" textColor=\"#000000\"/>"
        "<charPr\theight='2400'\nid='2'><hh:fontRef hangul=\"1\"/></charPr>"
        "<x:charPr bid=\"1\" id=\"1\" xheight=\"5\" height=\"1600\"/>"
        "<hh:charPrX id=\"3\" height=\"9000\"/><hh:run charPrIDRef=\"3\"/>"
        "<hh:charPr id=\"4\" height=\"-3\"/><hh:charPr id=\"5\"/>"
        "</hh:charProperties></hh:head>";
    EXPECT_EQ(hwpx_char_heights(header), (std::vector<int>{1000, 1600, 2400}));
    EXPECT_TRUE(hwpx_char_heights("<hh:charPr id=\"1\" height=\"1000\"").empty());  // cut inside the tag
}
