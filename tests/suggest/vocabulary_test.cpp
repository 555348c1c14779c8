/*
 * Pins the vocabulary tables by size and cross-reference, then runs tables of sample texts through
 * the functions that detect a document type and find an organization's name. An empty expected
 * string stands for no result. Several cases differ only in a flag, or hold more than one possible
 * answer, so they fix which rule wins as well as what is recognized.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "suggest/line_tools.h"
#include "suggest/name_builder.h"
#include "suggest/vocabulary.h"

using namespace kelvora;

namespace {

template <typename List>
qsizetype distinct(const List& list) {
    // The set collapses equal strings, so a result below the list's own size means a duplicate
    // row.
    return QSet<QString>(list.begin(), list.end()).size();
}

}  // namespace

// A lost or duplicated row in any vocabulary table shows here.
TEST(Vocabulary, TableSizes) {
    QStringList keywords;
    for (const DocTypeKeyword& row : DOC_TYPE_KEYWORDS()) keywords << row.keyword;
    EXPECT_EQ(keywords.size(), 124);
    EXPECT_EQ(distinct(keywords), 124);
    EXPECT_EQ(DOC_TYPE_NAMES().size(), 109);
    EXPECT_EQ(DOC_TYPE_WEAK_KEYWORDS().size(), 27);
    EXPECT_EQ(distinct(DOC_TYPE_WEAK_KEYWORDS()), 27);
    // A weak keyword must also be a row of the main table.
    for (const QString& weak : DOC_TYPE_WEAK_KEYWORDS()) EXPECT_TRUE(keywords.contains(weak)) << weak.toStdString();
    EXPECT_EQ(FORM_LABEL_TOKENS().size(), 90);
    EXPECT_EQ(distinct(FORM_LABEL_TOKENS()), 90);
    EXPECT_EQ(DOC_TYPE_NEEDS_ORG().size(), 6);
    EXPECT_EQ(KR_STOP_WORDS().size(), 53);
    EXPECT_EQ(distinct(KR_STOP_WORDS()), 53);
    EXPECT_EQ(NOISE_TEXT_PATTERNS().size(), 23u);
    for (const QRegularExpression& rx : NOISE_TEXT_PATTERNS()) EXPECT_TRUE(rx.isValid()) << rx.pattern().toStdString();

    // Keywords are distinct, so 109 self-mapped rows and 109 type names mean that each type is
    // also a keyword of its own. The other 15 of the 124 rows are aliases, such as 견적 for 견적서.
    int self_mapped = 0;
    for (const DocTypeKeyword& row : DOC_TYPE_KEYWORDS()) {
        if (row.keyword == row.type) ++self_mapped;
        EXPECT_TRUE(DOC_TYPE_NAMES().contains(row.type));
    }
    EXPECT_EQ(self_mapped, 109);
    // The first and last rows pin both ends of the table's order.
    EXPECT_EQ(DOC_TYPE_KEYWORDS().front().keyword, "견적서");
    EXPECT_EQ(DOC_TYPE_KEYWORDS().back().keyword, "메일");
    // Upper and lower case spellings are separate rows, and the keywords come back in this order.
    EXPECT_EQ(doc_type_keywords_of("견적서"), QStringList({"견적서", "견적", "quotation", "QUOTATION"}));
    EXPECT_TRUE(DOC_TYPE_KEYWORDS_LOWER().contains("invoice"));
    EXPECT_TRUE(DOC_TYPE_KEYWORDS_LOWER().contains("사업자 등록증"));
}

TEST(Vocabulary, DetectDocType) {
    struct Case {
        const char* text;
        bool strong_only;
        const char* type;
    };
    // "안내 견적서" appears twice: the default call answers 안내문, while strong_only passes over 안내 and
    // answers 견적서. In the first case the longer type wins although 안내 follows it.
    const Case cases[] = {
        {"2024년 연구개발계획서 제출 안내", false, "연구개발계획서"},
        {"안내 견적서", false, "안내문"},
        {"안내 견적서", true, "견적서"},
        {"견적요청서", false, "견적요청서"},
        {"사업자 등록증", false, "사업자등록증"},
        {"QUOTATION No. 15", false, "견적서"},
        {"INVOICE", false, "인보이스"},
        {"  Receipt for March", false, "영수증"},
        {"전자세금계산서 발행", false, "세금계산서"},
        {"회의 내용 정리", false, ""},
        {"", false, ""},
        {"공지 사항", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(_detect_doc_type(c.text, c.strong_only), QString(c.type));
    }
    EXPECT_EQ(_detect_doc_type_word("안내 견적서"), "견적서");
}

TEST(Vocabulary, OrgNameOk) {
    // The long name here has 21 characters, one more than the accepted one below, and a single
    // character is refused too.
    for (const char* bad : {"역삼세무서", "역삼세무서장", "대표자", "(대표자)", "Invoice", "가", "가나다라마바사아자차카타파하가나다라마바사",
                            "", "TOTAL"}) {
        EXPECT_FALSE(_org_name_ok(bad)) << bad;
    }
    EXPECT_TRUE(_org_name_ok("한빛전자"));
    EXPECT_TRUE(_org_name_ok("가나다라마바사아자차카타파하가나다라마바"));  // 20 characters
    // Both spellings are valid names by default and are refused only when the second argument is
    // true.
    for (const char* self : {"㈜토브렐 랩스", "TOVREL LABS"}) {
        EXPECT_TRUE(_org_name_ok(self)) << self;
        EXPECT_FALSE(_org_name_ok(self, true)) << self;
    }
}

TEST(Vocabulary, ExtractOrgName) {
    struct Case {
        const char* text;
        bool exclude_self;
        const char* org;
    };
    // Values after 상호 and 법인명 lose their inner spaces, and the first of these runs on to the end
    // of its line, taking the representative along. The "Bill to" value keeps its space and stops
    // at the comma. With exclude_self the addressee on the second line is passed over and the
    // supplier on the third is returned.
    const Case cases[] = {
        {"상호: 한빛전자\n대표자: 홍길동", false, "한빛전자"},
        {"공급자 상호 : (주)한빛전자 대표 홍길동", false, "(주)한빛전자대표홍길동"},
        {"법인명(단체명) : 한빛 상사 ( 본점 )", false, "한빛상사(본점)"},
        {"견적서\n주식회사 토브렐랩스 귀중\n공급: ㈜한빛전자", true, "㈜한빛전자"},
        {"견적서\n주식회사 토브렐랩스 귀중\n공급: ㈜한빛전자", false, "주식회사 토브렐랩스"},
        {"서울대학교 산학협력단", false, "서울대학교"},
        {"Bill to: Acme Widgets, Inc. Seoul", false, "Acme Widgets"},
        // Full-width colons after every label.
        {"공급자：한빛상사", false, "한빛상사"},
        {"판매자 상호：한빛상사", false, "한빛상사"},
        {"상호：한빛상사", false, "한빛상사"},
        // Labels whose value is a form label or a tax office give way to the next rule.
        {"상호: 대표자\n역삼세무서\n한국대학교", false, "한국대학교"},
        {"아무 기관도 없는 글", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(_extract_org_name(c.text, c.exclude_self), QString(c.org));
    }
}

TEST(Vocabulary, ExtractOrgFromFilename) {
    struct Case {
        const char* name;
        const char* org;
    };
    // Only the last path component counts, with either kind of separator: no folder name shows up
    // in a result. Dates, type words and fillers such as "final" or "copy" are dropped, which can
    // leave nothing, yet "scan001" stays whole.
    const Case cases[] = {
        {"플렉스_통장사본.jpg", "플렉스"},
        {"거래명세서_서진가스.pdf", "서진가스"},
        {"20240315_견적서_final.pdf", ""},
        {"견적요청서_ABC.pdf", "요청서"},
        {"C:\\scan\\2024-03-15 한빛전자 견적서.pdf", "한빛전자"},
        {"/home/kim/PO_ref_copy_영수증.png", ""},
        {"scan001.pdf", "scan001"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(_extract_org_from_filename(c.name), QString(c.org));
    }
}
