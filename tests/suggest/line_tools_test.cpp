#include <gtest/gtest.h>

#include "suggest/line_tools.h"

using namespace kelvora;

namespace {

const QString kEmoji = QString::fromUtf8("😀");           // outside the BMP: two UTF-16 units
const QString kRareHanja = QString::fromUtf8("𠀀");       // CJK extension B

}  // namespace

TEST(LineTools, TextHelpersCountCodePoints) {
    EXPECT_EQ(char_count(kEmoji + "가" + kRareHanja), 3);
    EXPECT_EQ(char_left(kEmoji + kEmoji + "가", 1), kEmoji);
    EXPECT_EQ(char_left("가나", 5), "가나");
    EXPECT_EQ(char_left("가나", -1), "");

    QString lone = "가";
    lone += QChar(0xD800);
    lone += "나";
    EXPECT_EQ(valid_utf16(lone), QString::fromUtf8("가\xEF\xBF\xBD나"));
    EXPECT_EQ(valid_utf16(kEmoji), kEmoji);

    EXPECT_EQ(py_strip(QString(QChar(0x1C)) + " 가 \t\u3000"), "가");
    EXPECT_EQ(split_lines("a\r\nb\rc\nd\u2028e\n"), QStringList({"a", "b", "c", "d", "e"}));
    EXPECT_EQ(nonempty_lines(" a \n\n  \n b"), QStringList({"a", "b"}));
    EXPECT_EQ(file_stem("C:\\docs\\보고서.final.pdf"), "보고서.final");
    EXPECT_EQ(file_stem("/home/kim/.bashrc"), ".bashrc");
    EXPECT_EQ(file_stem("견적서"), "견적서");
    EXPECT_TRUE(is_all_digits(QString::fromUtf8("12²①٣")));
    EXPECT_FALSE(is_all_digits(QString::fromUtf8("⑩")));
    EXPECT_FALSE(is_all_digits(QString()));
    // White space includes the information separators, as in the rest of the program.
    EXPECT_TRUE(contains_match(make_regex(u"^a\\sb$"), QString("a") + QChar(0x1F) + "b"));
}

TEST(LineTools, CollapseSpacedKorean) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"사 업 자 등 록 증", "사업자등록증"},
        {"사업자등록증 주식회사명", "사업자등록증 주식회사명"},
        {"가 나 다라", "가나다라"},
        {"가 나", "가 나"},
        {"회 의 록작성", "회의록작성"},
        {"제목: 회 의 록 안내", "제목: 회의록안내"},  // the last syllable may start a word
        {"가 나 다\n라 마", "가나다\n라마"},  // line breaks stay
        {"x가 나 다", "x가 나 다"},          // a run starts at the text start or after white space
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(_collapse_spaced_korean(c.in), QString(c.out)) << c.in;
}

TEST(LineTools, NormalizeExtractedText) {
    EXPECT_EQ(_normalize_extracted_text("‘26년 “제목”"), "26년 제목");
    EXPECT_EQ(_normalize_extracted_text("T ext"), "Text");
    EXPECT_EQ(_normalize_extracted_text("A new plan"), "Anew plan");
    EXPECT_EQ(_normalize_extracted_text(QString::fromUtf8("\xEF\xBB\xBF사\xC2\xA0\xC2\xA0업 '개요'\u200b  \r\n\n 회 의 록 ")),
              "사 업 개요\n\n회의록");
    EXPECT_EQ(_normalize_extracted_text(""), "");
}

TEST(LineTools, CutAtBoundary) {
    const QString underscore_at_30 = QString(30, 'a') + "_" + QString(29, 'b');
    EXPECT_EQ(_cut_at_boundary(underscore_at_30, 50), QString(30, 'a'));
    const QString early_underscore = "a_" + QString(46, 'b') + ".-" + QString(10, 'c');
    EXPECT_EQ(_cut_at_boundary(early_underscore, 50), "a_" + QString(46, 'b'));
    EXPECT_EQ(_cut_at_boundary("짧은_이름", 50), "짧은_이름");

    // Characters outside the BMP count once and are never split.
    QString emoji_name;
    for (int i = 0; i < 60; ++i) emoji_name += kEmoji;
    const QString cut = _cut_at_boundary(emoji_name, 50);
    EXPECT_EQ(char_count(cut), 50);
    EXPECT_EQ(cut.size(), 100);
    EXPECT_EQ(_cut_at_boundary(QString(49, u'가') + kRareHanja + "끝", 50), QString(49, u'가') + kRareHanja);
    EXPECT_EQ(_cut_at_boundary("abc", 0), "");
}

TEST(LineTools, NoiseLines) {
    const char* noise[] = {
        "Page 3 of 10", "2024. 3. 15.", "2024년 3월 15일", "서울특별시 강남구 테헤란로 123", "역삼세무서장",
        "역삼 세무서장", "전화번호", "report_20240315.pdf", "□ 예 □ 아니오", "제3조(목적)", "그림입니다.",
        "홍길동 귀하", "", "   ", "3 / 10", "page 7", "42", "https://example.com", "www.example.com",
        "─────", "[3]", "--- 끝 ---", "(서명)", "※ 참고", "[별지 제2호서식]", "[서식 1]", "붙임 2-1", "(a)",
        "DOI: 10.1000/182", "10.1016/j.cell", "0123456789abcdef", "작성일: 2024", "시행일", "① 항목 ② 내용",
        "문의: kim@example.com", "★★★☆☆ 평점",
        // Stream and storage names of the HWP container.
        "Root Entry", "RootEntry", "FileHeader", "DocInfo", "BodyText", "BinData", "PrvText", "PrvImage",
        "DocOptions", "Scripts", "JScriptVersion", "DefaultJScript", "_LinkDoc", "ViewText", "Section0",
        "Section12", "HwpSummaryInformation", "\x05HwpSummaryInformation", "\x05SummaryInformation", "DocHistory",
        "XMLTemplate", "BIN0001.jpg", "DrmLicense", "VersionLog0",
    };
    for (const char* line : noise) EXPECT_TRUE(_is_noise_line(line)) << line;

    const char* titles[] = {
        "2024년도 연구개발계획서", "사업 개요", "Quarterly Report", "시행일정 안내", "Scripting Guide",
        "BodyText Analysis", "제3차 회의 결과", "1월 업무 보고",
    };
    for (const char* line : titles) EXPECT_FALSE(_is_noise_line(line)) << line;
}

TEST(LineTools, ScoreCandidate) {
    struct Case {
        QString line;
        int score;
    };
    const Case cases[] = {
        {"견적서", 12 + 1 + 10},
        {"성명", 8 - 30},
        {"2024년도 연구개발계획서", 36 + 6 - 5 + 10},
        {"", 0},
        {"Quarterly Report", 4 + 6},
        {"[공지] 안내", 16 + 6 + 4},
        {"붙임 1. 신청서", 4 * 5 + 6 - 2 - 6},
        // Digit signs count as digits; ⑩ and above have no digit value.
        {QString::fromUtf8("①②③④⑤⑥"), 6 - 20},
        {QString::fromUtf8("⑩⑪⑫⑬⑭⑮"), 6},
        // Seven characters, two of them digits: the emoji counts once.
        {kEmoji.repeated(5) + "12", 6 - 5},
    };
    for (const Case& c : cases) EXPECT_EQ(_score_candidate(c.line), c.score) << c.line.toStdString();
}

TEST(LineTools, HeadingLines) {
    EXPECT_TRUE(_is_heading_line("사업 개요"));
    EXPECT_TRUE(_is_heading_line(QString(40, u'가')));
    EXPECT_FALSE(_is_heading_line(QString(41, u'가')));
    EXPECT_TRUE(_is_heading_line(QString(39, u'가') + kEmoji));
    EXPECT_FALSE(_is_heading_line("신청 기간: 3월 2일"));
    EXPECT_FALSE(_is_heading_line("다음과 같이 안내합니다."));
    EXPECT_FALSE(_is_heading_line("협조 바랍니다 ..."));
}

TEST(LineTools, CollectLineCandidate) {
    struct Case {
        const char* line;
        const char* candidate;
    };
    const Case cases[] = {
        {"1. 사업 개요", "사업 개요"},
        {"(2) 추진 배경", "추진 배경"},
        {"  ▶ □ 2024년도 사업계획서", "2024년도 사업계획서"},
        {"• 연락처", ""},
        {"- 12", ""},
        {"3.5% 성장 전망", "3.5% 성장 전망"},
        {"가나", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(_collect_line_candidate(c.line), QString(c.candidate)) << c.line;
}

TEST(LineTools, AddressText) {
    EXPECT_TRUE(_is_address_text("본사: 경기도 성남시 분당구 판교로 1"));
    EXPECT_FALSE(_is_address_text("서울 지역 사업 안내"));
    EXPECT_FALSE(_is_address_text(""));
    // A long unbroken Hangul run is searched in linear time and still found.
    EXPECT_TRUE(_is_address_text(QString(20000, u'가') + "시 강남로"));
}
