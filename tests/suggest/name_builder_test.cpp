/*
 * Checks how a document's text, context, file name and stored title become a suggested base name.
 * The first tests run the separate steps on fixed Korean and English examples, from keyword
 * summary to final scrub. The structured-name test then calls _clean_filename_structured, which
 * takes title, context, length limit and file name together. After that, seeded random text goes
 * through expect_base_name, which checks the rules a name must obey, not an exact result. The last
 * test compares names built on four threads with names built beforehand on one.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "suggest/line_tools.h"
#include "suggest/name_builder.h"

using namespace kelvora;

TEST(NameBuilder, SummarizeToKeywords) {
    // At 54 characters this title is over the 44 that still pass unchanged below. The year is
    // dropped, and 성과평가 comes out as 성과평 because its last syllable is taken for a particle.
    const QString long_title = "2024년도 하반기 국가연구개발사업 성과평가 결과 보고서 제출에 관한 안내 및 협조 요청 드립니다";
    EXPECT_EQ(_summarize_to_keywords(long_title), "하반기_국가연구개발사업_성과평_결과_보고서");
    const QString short_title = QString(44, u'가');
    EXPECT_EQ(_summarize_to_keywords(short_title), short_title);
    // Nothing but numbers and stop words: the first 44 characters.
    const QString numbers = QString("2024년 ").repeated(10);
    EXPECT_EQ(_summarize_to_keywords(numbers), numbers.left(44));

    // The leftmost particle is the one removed.
    EXPECT_EQ(KR_STOP_PARTICLES().match("연구에서").capturedStart(), 2);
    // 으로서 begins at index 2 and 로서 at 3, so a match further right would leave 으 on the noun.
    EXPECT_EQ(KR_STOP_PARTICLES().match("사업으로서").capturedStart(), 2);
}

TEST(NameBuilder, CleanFilenameFromText) {
    EXPECT_EQ(clean_filename_from_text("2024년도\n연구개발계획서\n주관기관: 한빛대학교"), "연구개발계획서");
    // A title broken over two lines is joined.
    EXPECT_EQ(clean_filename_from_text("국가연구개발사업\n성과 보고서\n\n본문은 다음과 같습니다."),
              "국가연구개발사업_성과_보고서");
    // Equal ranks (17 - 0.6*4 and 20 - 0.6*9): the earlier line.
    EXPECT_EQ(clean_filename_from_text("1\n2\n3\n4\n사업 개요\n5\n6\n7\n8\nAI 연구단"), "사업_개요");
    // A long first line is split before its list markers.
    EXPECT_EQ(clean_filename_from_text("연구실 안전관리 계획 수립 안내 ※ 제출 기한은 다음 주 금요일까지이며 반드시 꼭 지켜 주시기 바랍니다"),
              "연구실_안전관리_계획_수립_안내");
    EXPECT_EQ(clean_filename_from_text("12\n2024. 3. 15.\n"), "");
    EXPECT_EQ(clean_filename_from_text(""), "");
    EXPECT_EQ(clean_filename_from_text("사업: 개요 / 추진 * 배경"), "사업_개요_추진_배경");
}

TEST(NameBuilder, EmailSubject) {
    EXPECT_EQ(_extract_email_subject({"[공지] 2024년 하반기 연구실 안전교육 안내", "보낸사람: 홍길동", "받는사람: 김철수"}),
              "[공지] 2024년 하반기 연구실 안전교육 안내");
    // A header line opens the list, so no earlier line can serve as the subject, and 제목 without a
    // colon does not count as a subject label.
    EXPECT_EQ(_extract_email_subject({"보낸사람: 홍길동", "제목 없는 글"}), "");
    // Greetings and attachment lines are not the subject.
    EXPECT_EQ(_extract_email_subject({"안녕하세요", "회의록 송부", "첨부: 회의록.hwp", "From: kim@example.com"}),
              "회의록 송부");
    EXPECT_EQ(_extract_email_subject({"안녕하세요", "첨부: 회의록.hwp", "From: kim@example.com"}), "");
    EXPECT_EQ(_extract_email_subject({"메일 본문", "제목: RE: FW: 견적 요청드립니다"}), "견적 요청드립니다");
    EXPECT_EQ(_extract_email_subject({"일반 문서", "본문"}), "");
}

TEST(NameBuilder, FinalScrub) {
    struct Case {
        QString in;
        QString out;
        int max_len = 50;
    };
    // A repeated token is kept once, even when brackets set it apart, as in 안내_(안내)_안내. A single
    // remaining character gives an empty name. The last row shows that the limit counts code
    // points: five pairs of syllable and emoji plus one syllable are 11 characters but 16 UTF-16
    // units, and no surrogate pair is split.
    const Case cases[] = {
        {"보고서_보고서_2024년_page_3", "보고서_2024년_3"},
        {"작성일", "작성일"},
        {"보고서1._결과", "보고서_결과"},
        {"a/b:c*d?e\"f<g>h|i\\j", "abcdefghij"},
        {"(  )_제목_( 안내 )", "제목_(안내)"},
        {"※ 회의록 □ ①", "회의록"},
        {"회의록_2024년_3월_15일", "회의록_2024년"},
        {"deadbeefcafe1234_보고서", "보고서"},
        {"p.12_보고서_pp3", "보고서"},
        {"안내_(안내)_안내", "안내"},
        // Dropping the first token must not leave a leading hyphen.
        {"page -회의록 결과", "회의록_결과"},
        {"결과 보고-_ copy", "결과_보고"},
        {"보고\x01서\x7F", "보고서"},
        {"가", ""},
        {"", ""},
        {QString(60, u'가'), QString(50, u'가')},
        {QString::fromUtf8("가😀").repeated(30), QString::fromUtf8("가😀").repeated(5) + "가", 11},
    };
    for (const Case& c : cases) EXPECT_EQ(_final_scrub_filename(c.in, c.max_len), c.out) << c.in.toStdString();
}

TEST(NameBuilder, UselessMetaTitle) {
    struct Case {
        const char* title;
        const char* path;
        bool useless;
    };
    // A title that repeats the file's own name adds nothing: 2024 사업계획서 matches the start of
    // 2024_사업계획서_v2 once space and underscore count as equal.
    const Case cases[] = {
        {"Untitled", "a.pdf", true},
        {"제목 없음", "a.pdf", true},
        {"KakaoTalk_20240101", "a.jpg", true},
        {"Microsoft PowerPoint - 발표.pptx", "a.pptx", true},
        {"Microsoft Word - 계획", "a.docx", true},
        {"계획서.hwp ", "a.pdf", true},
        {"2024 사업계획서", "C:/docs/2024_사업계획서_v2.pdf", true},
        {"", "a.pdf", true},
        {"   ", "a.pdf", false},  // only an empty title; readers skip blank ones before asking
        {"PowerPoint 프레젠테이션", "a.pptx", false},
        {"연구개발계획서", "scan.pdf", false},
        {"Documents of 2024", "a.pdf", false},
    };
    for (const Case& c : cases) EXPECT_EQ(_useless_meta_title(c.title, c.path), c.useless) << c.title;
}

TEST(NameBuilder, StructuredNames) {
    struct Case {
        const char* title;
        const char* context;
        const char* filename;
        const char* name;
    };
    // The document type can come from the title, the file name (실적보고서_초안.hwp) or the context
    // (사업계획서 제출용), and it leads the name. An address after the type is not taken for a party. A
    // mail subject that already begins with 메일 gets no second prefix. An empty title gives an
    // empty name even when the context holds a type.
    const Case cases[] = {
        {"견적서\n수신: 토브렐랩스 귀중\n공급자 상호: 한빛전자\n대표자: 홍길동", "", "scan001.pdf", "견적서_한빛전자"},
        {"통장사본\n예금주: 플렉스", "", "플렉스_통장사본.jpg", "통장사본_플렉스"},
        // The quotation is named after the other party, never the program's maker.
        {"견적서", "견적서\n주식회사 토브렐랩스 귀중\n㈜한빛전자 대표 홍길동", "", "견적서_㈜한빛전자"},
        {"INVOICE\nAcme Widgets, Inc.\nItem Qty", "", "2024-03-15.pdf", "Invoice_Acme_Widgets"},
        {"거래명세서 서울특별시 강남구 본사", "", "", "거래명세서"},
        {"영수증 receipt", "", "", "영수증"},
        {"[공지] 2024년 하반기 연구실 안전교육 안내\n보낸사람: 홍길동\n받는사람: 연구실", "", "mail.pdf",
         "메일_[공지]_2024년_하반기_연구실_안전교육_안내"},
        {"메일 본문입니다", "제목: RE: 메일 서버 점검 안내\n보낸사람: 홍길동", "", "메일_서버_점검_안내"},
        {"연구개발계획서", "", "scan.pdf", "연구개발계획서"},
        {"하반기 추진 실적", "", "실적보고서_초안.hwp", "실적보고서_하반기_추진_실적"},
        {"스마트팩토리 구축 사업", "스마트팩토리 구축 사업\n사업계획서 제출용", "", "사업계획서_스마트팩토리_구축_사업"},
        {"사업 개요", "", "", "사업_개요"},
        {"2024년도 하반기 국가연구개발사업 성과평가 결과 보고서 제출에 관한 안내 및 협조 요청 드립니다", "", "",
         "하반기_국가연구개발사업_성과평_결과_보고서"},
        {"", "견적서", "a.pdf", ""},
        {"12\n34", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(_clean_filename_structured(c.title, c.context, 50, c.filename), QString(c.name));
    }
    // The first word has 8 characters; with an underscore and 성과평가 the name would have 13, over
    // the limit of 10. The cut falls back to the word end instead of keeping a lone 성.
    const QString limited = _clean_filename_structured("국가연구개발사업 성과평가 결과 보고서", {}, 10);
    EXPECT_EQ(limited, "국가연구개발사업");
}

namespace {

// Random text from a mix of scripts, symbols, controls, lone surrogates and line breaks.
QString random_text(std::mt19937& rng, int length) {
    static const QString pool = QString::fromUtf8("견적서 영수증 통장사본 보고서 주식회사 상호: ㈜ ※□■①⑳ 年月 abcXYZ 0123 _-.()[]{}\\/:*?\"<>|");
    std::uniform_int_distribution<int> kind(0, 9);
    QString out;
    out.reserve(length * 2);
    // size() counts UTF-16 units and the supplementary-plane case adds two at once, so the result
    // can be one unit longer than asked.
    while (out.size() < length) {
        // Kinds 7 to 9 reach the default, so about three draws in ten come from the pool and one
        // in ten from each other case.
        switch (kind(rng)) {
        case 0: out += QChar(char16_t(std::uniform_int_distribution<int>(0xAC00, 0xD7A3)(rng))); break;
        case 1: out += QChar(char16_t(std::uniform_int_distribution<int>(0, 0x1F)(rng))); break;
        case 2: out += QChar(char16_t(std::uniform_int_distribution<int>(0xD800, 0xDFFF)(rng))); break;  // lone
        case 3: {
            const char32_t c = char32_t(std::uniform_int_distribution<int>(0x10000, 0x10FFFF)(rng));
            out += QString::fromUcs4(&c, 1);
            break;
        }
        case 4: out += QChar(char16_t(std::uniform_int_distribution<int>(0x20, 0xFFFF)(rng))); break;
        case 5: out += u'\n'; break;
        case 6: out += u' '; break;
        default: out += pool[std::uniform_int_distribution<int>(0, int(pool.size()) - 1)(rng)]; break;
        }
    }
    return out;
}

// scrubbed: the name passed the final scrub, which also drops control characters.
void expect_base_name(const QString& name, int max_len, const QString& input, bool scrubbed = true) {
    // An empty name is accepted for any input. With a limit of 0 it is the only one that passes,
    // as the two length checks below cannot both hold.
    if (name.isEmpty()) return;
    const auto trace = [&] { return input.left(80).toStdString(); };
    EXPECT_LE(char_count(name), max_len) << trace();
    EXPECT_GE(char_count(name), 2) << trace();
    for (const QChar c : QStringLiteral("\\/:*?\"<>|")) EXPECT_FALSE(name.contains(c)) << trace();
    for (const QChar c : name) {
        EXPECT_FALSE(is_py_space(c.unicode())) << trace();
        if (scrubbed) {
            EXPECT_FALSE(c.unicode() < 0x20 || c.unicode() == 0x7F) << trace();
        }
    }
    for (const QChar end : {name.front(), name.back()}) EXPECT_FALSE(QStringLiteral("._-").contains(end)) << trace();
    // The random input holds lone surrogates, and a length cut could split a pair; neither may
    // show in the name.
    EXPECT_EQ(valid_utf16(name), name) << trace();
}

}  // namespace

TEST(NameBuilder, StressRandomUnicode) {
    // The fixed seed repeats the same inputs on each run with a given standard library. Adding or
    // moving a draw changes the inputs after it.
    std::mt19937 rng(20240315);
    std::uniform_int_distribution<int> length(0, 400);
    const int limits[] = {50, 20, 8, 2, 0};
    for (int round = 0; round < 400; ++round) {
        const QString title = random_text(rng, length(rng));
        // The context is left empty every third round while the limits repeat every five, so each
        // limit is tried both with and without a generated context.
        const QString context = round % 3 == 0 ? QString() : random_text(rng, length(rng) * 4);
        const QString filename = random_text(rng, 20) + ".pdf";
        const int max_len = limits[round % 5];
        expect_base_name(_clean_filename_structured(title, context, max_len, filename), max_len, title);
        // This path does not end in the final scrub, so control characters are not checked.
        expect_base_name(clean_filename_from_text(title, max_len), max_len, title, false);
        expect_base_name(_final_scrub_filename(title, max_len), max_len, title);
        (void)_summarize_to_keywords(title.repeated(3));
        (void)_useless_meta_title(title, filename);
    }
    // Very long lines and a whole megabyte of text.
    for (const int size : {200000, 1 << 20}) {
        QString line = random_text(rng, size);
        line.remove(u'\n');
        expect_base_name(_clean_filename_structured(line, {}, 50, "x.pdf"), 50, line);
        const QString text = random_text(rng, size);
        expect_base_name(_clean_filename_structured(text, text, 50, "x.pdf"), 50, text);
    }
    const QString hangul_run(300000, u'가');
    expect_base_name(_clean_filename_structured(hangul_run, {}, 50, {}), 50, hangul_run);
}

TEST(NameBuilder, SameNamesFromSeveralThreads) {
    const QStringList pages = {
        "견적서\n수신: 토브렐랩스 귀중\n공급자 상호: 한빛전자\n대표자: 홍길동",
        "2024년도\n연구개발계획서\n주관기관: 한빛대학교",
        "[공지] 2024년 하반기 연구실 안전교육 안내\n보낸사람: 홍길동",
        "2024년도 하반기 국가연구개발사업 성과평가 결과 보고서 제출에 관한 안내 및 협조 요청 드립니다",
    };
    QStringList expected;
    for (const QString& page : pages) expected << _clean_filename_structured(page, {}, 50, "scan.pdf");
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Four threads, 100 rounds and 4 pages make 1600 comparisons. Differences are only
            // counted here and asserted once on the main thread.
            for (int round = 0; round < 100; ++round)
                for (qsizetype k = 0; k < pages.size(); ++k)
                    if (_clean_filename_structured(pages[k], {}, 50, "scan.pdf") != expected[k]) ++mismatches;
        });
    // The threads hold references to local variables, so they must end before the count is read
    // and those variables go out of scope.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}
