/*
 * Checks the decisions that keep a poor suggestion from replacing a file name, and the title
 * finders that work from a document's structure. The guard tests pass names to _is_junk_name, with
 * or without a table's column headers, and weigh a suggestion against the current path with
 * _says_less_than_name. The structure tests expect a title only where marks, layout or a subject
 * label point to one; otherwise the finder must abstain rather than guess.
 */
#include <gtest/gtest.h>

#include "suggest/format_structure.h"
#include "suggest/name_guard.h"

using namespace kelvora;

TEST(NameGuard, JunkAndOddButRightTitles) {
    // Several rows differ from a good name in one detail. Digits inside a word, as in 기계대2출, are
    // junk, but digits that open one, as in 19대선, are fine. The short piece ee between Hangul
    // words is junk, while tidyverse is a real word and passes.
    const std::vector<std::pair<const char*, bool>> cases = {
        // junk
        {"민원실_02-2100-1234", true},
        {"문의_hong.gildong@example.go.kr", true},
        {"홈페이지_www.example.go.kr", true},
        {"7월중_기계대2출_점검", true},             // digits inside a Hangul word
        {"7월중_기계대출_sehen)_및_가계부재", true},  // a closing bracket never opened
        {"점검회의」개제", true},
        {"보고서_ee_점검_결과", true},             // a lower-case Latin fragment among Hangul
        {"α_β_γ", true},                          // single letters strung together
        {"※_·_결과", true},
        {"지속적_국어_말뭉치_구축,_공개로_인공지능_기술_발전_기반_강화", true},
        {"연관키워드_자연어_처리,_검색_알고리즘,_데이터_마이닝", true},
        {"신고서_보호자_박해천_(인)", true},
        // odd but right
        {"제88조", false},
        {"제2회_운영위원회_회의록", false},
        {"AI", false},
        {"LH_영구임대_예비입주자_모집공고", false},
        {"2024_3분기", false},
        {"19대선_투표구별_개표자료", false},
        {"2018_제29회_공인중개사_1차_부동산학개론_B형", false},
        {"데이터_사이언스_운영체제_-_tidyverse", false},
        {"2024_파리_올림픽·패럴림픽_준비하는_우리_선수단_격려한다", false},
        {"OpenChain_규격_2.1", false},
        {"공공데이터_제공_표준_(2023.5.18.)", false},
    };
    for (const auto& [name, junk] : cases) EXPECT_EQ(_is_junk_name(QString::fromUtf8(name)), junk) << name;
}

TEST(NameGuard, ColumnHeadersAreNoName) {
    const QStringList headers = {"PassengerId", "Survived", "Pclass", "Name"};
    EXPECT_TRUE(_is_junk_name("PassengerId_Survived", headers));
    // Passing headers must not condemn a name that shares no word with them.
    EXPECT_FALSE(_is_junk_name("타이타닉_승객_명단", headers));
    EXPECT_FALSE(_is_junk_name("PassengerId_Survived"));  // without a table nothing is known
}

TEST(NameGuard, NeverLessThanTheOriginalName) {
    struct Case {
        const char* suggestion;
        const char* file;
        bool says_less;
    };
    // A suggestion says less when its words are all in the file name and some of the name is lost:
    // 업무계획_국립국어원 drops the year 2022. One wrong syllable, 의겨 for 의견, is forgiven; 재출서 for 제출서 adds
    // a second and makes it different text. A changed digit is not forgiven, since 2025 and 2024
    // are different years.
    const std::vector<Case> cases = {
        {"제안요청서", "/d/야생동물 종합관리 시스템 고도화(2023년)_제안요청서.hwp", true},  // a bare type
        {"업무계획_국립국어원", "/d/2022년 국립국어원 업무계획.txt", true},              // the name's own words
        {"결석신고서", "/d/2024. 결석신고서 양식.docx", true},
        {"보도자료_국립국어원_업무계획", "/d/2022년 국립국어원 업무계획.txt", false},     // adds a word
        {"제안요청서_야생동물_종합관리_시스템_고도화(2023년)", "/d/야생동물 종합관리 시스템 고도화(2023년)_제안요청서.hwp",
         false},                                                                       // the same words, nothing lost
        {"양식_의겨_제출서", "/d/의견제출서(양식)-2020.pdf", true},                      // one recognition slip
        {"양식_의겨_재출서", "/d/의견제출서(양식)-2020.pdf", false},                     // two are another text
        {"2025년_학교_운영계획", "/d/2024년 학교 운영계획서.hwp", false},                 // digits are no slip
        {"견적서", "/d/scan0001.pdf", false},                                           // the name says nothing
        {"titanic", "/d/titanic.xlsx", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_says_less_than_name(QString::fromUtf8(c.suggestion), QString::fromUtf8(c.file)), c.says_less)
            << c.suggestion << " for " << c.file;
}

TEST(TxtStructure, MarkedTitlesAndAbstention) {
    const std::vector<std::pair<const char*, const char*>> titled = {
        {"# 2024년 사업 계획\n\n올해 사업은 다음과 같이 추진한다.\n", "2024년 사업 계획"},
        {"\n【 청년 주거 지원 확대 】\n본문이 이어진다.\n", "청년 주거 지원 확대"},
        {"[제목] 주간 회의록\n참석: 홍길동\n", "주간 회의록"},
        {"제목: 민원사항 알림\n\n내용은 다음과 같습니다.\n", "민원사항 알림"},
        {"연구장비 구매 계획\n\n구매 대상은 다음과 같다. 예산은 따로 정한다.\n", "연구장비 구매 계획"},
    };
    for (const auto& [text, title] : titled) {
        const StructTitle t = txt_structure_title(QString::fromUtf8(text));
        EXPECT_EQ(t.kind, StructTitle::Kind::title) << text;
        EXPECT_EQ(t.title, QString::fromUtf8(title)) << t.why.toStdString();
    }
    // A full sentence is no title. A short first line is not enough either when the next line
    // follows without a blank one, unlike 연구장비 구매 계획 above.
    for (const char* text : {"지속적인 국어 말뭉치 구축으로 인공지능 기술 발전의 기반을 강화하였다.\n둘째 줄이 바로 이어진다.\n",
                             "짧은 첫 줄\n바로 이어지는 둘째 줄\n", ""}) {
        EXPECT_EQ(txt_structure_title(QString::fromUtf8(text)).kind, StructTitle::Kind::abstained) << text;
    }
}

TEST(FormStructure, LetterSpacedSubjectFieldsInAnyFormat) {
    const std::vector<StructParagraph> cells = {{"제 안 요 청 서", 2400, -1}, {"사 업 명", 1000, 0},
                                                {"야생동물 종합관리 시스템 고도화(2023년)", 1000, 1},
                                                {"발주 기관", 1000, 2}, {"국립생물자원관", 1000, 3}};
    // The label 사 업 명 must be recognised despite its spaces, and the value after it wins over the
    // first paragraph, although that has the larger second number.
    EXPECT_EQ(title_from_paragraphs(cells).title, QString("야생동물 종합관리 시스템 고도화(2023년)"));
    const std::vector<StructParagraph> inline_field = {{"한빛연구원", 1000, -1}, {"과 제 명 : 차세대 소재 연구", 1000, -1},
                                                       {"본문", 1000, -1}};
    EXPECT_EQ(title_from_paragraphs(inline_field).title, QString("차세대 소재 연구"));
}
