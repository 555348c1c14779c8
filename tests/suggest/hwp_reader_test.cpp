#include <gtest/gtest.h>

#include <QFile>

#include <random>

#include "reader_fixtures_test.h"
#include "suggest/name_builder.h"
#include "suggest/reader_api.h"
#include "support/test_support.h"

using namespace kelvora;
using reader_fixtures::deflate_raw;
using reader_fixtures::deflate_zlib;
using reader_fixtures::utf16le;
using reader_fixtures::write_ole;

namespace {

// A body record around the text, as the word processor stores paragraphs.
QByteArray body_record(const QString& text) {
    return QByteArray("\x42\x00\x00\x00\x01\x02", 6) + utf16le(text) + QByteArray("\x0d\x00\x03\x01", 4);
}

QByteArray unit(char16_t u) { return utf16le(QString(QChar(u))); }

std::optional<QString> builder(const QString& text, const QString& file) {
    const QString name = _clean_filename_structured(text, QString(), 50, file);
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

}  // namespace

TEST(HwpRawScan, Segments) {
    struct Case {
        const char* name;
        QByteArray data;
        std::optional<QString> expected;
    };
    const QByteArray stop("\x01\x00", 2);
    std::vector<Case> cases = {
        {"first readable run", stop + utf16le("  사업계획서 초안 ") + stop + utf16le("두번째"), QString("사업계획서 초안")},
        {"container entries and dates are noise",
         utf16le("Root Entry") + stop + utf16le("FileHeader") + stop + utf16le("BodyText") + stop +
             utf16le("2024. 3. 15.") + stop + utf16le("협약서"),
         QString("협약서")},
        {"a stream name with a stray letter stuck to it is still a stream name",
         QByteArray("\xbf\xbd", 2) + utf16le("Root Entry") + stop + utf16le("DocInfo2") + stop + utf16le("제안요청서"),
         QString("제안요청서")},
        {"a run that holds a stream name among its text is text",
         utf16le("보고서Section1") + stop + utf16le("사업 결과 보고서PrvText") + stop, QString("보고서Section1")},
        {"text that merely mentions a stream name", utf16le("Scripts 작성 안내") + stop, QString("Scripts 작성 안내")},
        {"a stream name of any case with two stray letters is a stream name",
         utf16le("xbodytextQ") + stop + utf16le("사업 결과 보고서PrvText") + stop, QString("사업 결과 보고서PrvText")},
        // Hangul outside the legacy character set (컍, 뫾, 쐜) is what binary data gives ...
        {"syllables mostly outside KS X 1001 are not text", utf16le("컍뫾쐜") + stop + utf16le("협약서"), QString("협약서")},
        // ... but one rare syllable among three common ones is a real name.
        {"one rare syllable in four is text", stop + utf16le("똠방각하") + stop, QString("똠방각하")},
        {"a run cut off by a binary unit is not text",
         utf16le("사업계획서") + QByteArray("\x23\xe1", 2) + utf16le("협약서") + stop, QString("협약서")},
        {"two readable units are too short", utf16le("가나") + stop + utf16le("AB") + stop, std::nullopt},
        {"Hangul Jamo count as readable", utf16le(QString::fromUtf16(u"\u1100\u1161\u11A8 사업 계획서 보고")),
         QString::fromUtf16(u"\u1100\u1161\u11A8 사업 계획서 보고")},
        {"a final odd byte is ignored", utf16le("보고서") + QByteArray("\x41", 1), QString("보고서")},
        {"only the first 15 segments are looked at",
         [&] {
             QByteArray b;
             for (int i = 0; i < 15; ++i) b += utf16le("FileHeader") + stop;
             return b + utf16le("보고서");
         }(),
         std::nullopt},
        {"empty", QByteArray(), std::nullopt},
        // Real text that ends at a Hanja after Korean words, or at a Korean document's mark.
        {"a Hanja after three syllables", stop + utf16le("2024년도 사업계획서(") + unit(u'案') + utf16le(")") + stop,
         QString("2024년도 사업계획서")},
        {"a Hanja after fewer than three syllables is no text end",
         stop + utf16le("계획(") + unit(u'案') + stop + utf16le("협약서") + stop, QString("협약서")},
        {"a Hanja outside the legacy set is no text end",
         stop + utf16le("사업계획서") + unit(0x4E02) + stop + utf16le("협약서") + stop, QString("협약서")},
        {"one rare syllable in three", stop + utf16le("똠얌꿍") + stop, QString("똠얌꿍")},
        {"two rare syllables in three are not text", stop + utf16le("똠컍꿍") + stop + utf16le("협약서") + stop,
         QString("협약서")},
        {"Latin words of the document's own", stop + utf16le("Annual Report") + stop, QString("Annual Report")},
        {"pieces of the container's names are not text",
         stop + utf16le("leHeader") + stop + utf16le("HWP Document File") + stop + utf16le("ocument") + stop +
             utf16le("ABC 12") + stop + utf16le("사업 보고서") + stop,
         QString("사업 보고서")},
    };
    for (char16_t mark : {u'ㆍ', u'㈜', u'○', u'□', u'①', u'⑳'})
        cases.push_back({"a Korean document mark ends text", stop + utf16le("사업 개요 ") + unit(mark) + utf16le("뒤의 글"),
                         QString("사업 개요")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(_extract_text_from_hwp_raw(c.data), c.expected);
    }
}

// What random bytes, a damaged compound file and a locked document look like to the scan.
TEST(HwpReader, BinaryDataAndLockedDocumentsGiveNothing) {
    testing_support::TempDir dir;
    std::mt19937 random(20240315);
    auto noise = [&](qsizetype size) {
        QByteArray bytes(size, '\0');
        for (char& b : bytes) b = char(random() & 0xFF);
        return bytes;
    };
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(extract_from_hwp(dir.write(QString("random%1.hwp").arg(i), noise(40000))), std::nullopt);
        EXPECT_EQ(extract_from_hwp(write_ole(dir.path(QString("damaged%1.hwp").arg(i)),
                                             {{"FileHeader", "HWP Document File"},
                                              {"BodyText/Section0", noise(6000)},
                                              {"BinData/BIN0001.jpg", noise(9000)}})),
                  std::nullopt);
    }

    // Bit 1 of the header's properties: a password locks the document, and nothing in it,
    // not even text stored in the clear, is read.
    auto header = [](quint32 properties) {
        QByteArray h("HWP Document File");
        h.resize(32, '\0');
        h += QByteArray("\x00\x00\x05\x05", 4);  // version 5.0.0.0
        for (int shift = 0; shift < 32; shift += 8) h += char((properties >> shift) & 0xFF);
        return h + QByteArray(216, '\0');
    };
    auto document = [&](const QString& name, quint32 properties) {
        return write_ole(dir.path(name), {{"FileHeader", header(properties)},
                                          {"PrvText", utf16le("2024년도 사업계획서 (안) 미리보기")},
                                          {"BodyText/Section0", body_record("연구개발 추진 현황")}});
    };
    EXPECT_EQ(extract_from_hwp(document("locked.hwp", 0x3)), std::nullopt);
    EXPECT_EQ(extract_from_hwp(document("open.hwp", 0x1)), builder("2024년도 사업계획서 (안) 미리보기", "open.hwp"));
}

TEST(HwpReader, PreviewFirstThenSectionsThenRawScan) {
    testing_support::TempDir dir;
    const QString preview = "2024년도 사업계획서 (안)";
    const QByteArray body = deflate_raw(body_record("연구개발 추진 현황"));

    // A preview of 12 characters or more names the file; the body is not read.
    const QString with_preview = write_ole(dir.path("plan.hwp"), {
        {"FileHeader", "HWP Document File"},
        {"PrvText", utf16le(QString("\r\n") + preview + "\r\n본문 요약") + QByteArray(4, '\0')},
        {"BodyText/Section0", body},
    });
    EXPECT_EQ(extract_from_hwp(with_preview), builder(preview + "\r\n본문 요약", "plan.hwp"));
    EXPECT_TRUE(extract_from_hwp(with_preview)->contains("사업계획서"));

    // 11 characters are too few: section 0 is inflated and scanned.
    const QString short_preview = write_ole(dir.path("short.hwp"), {
        {"PrvText", utf16le("가나다라마바사아자차카")},
        {"BodyText/Section0", body},
    });
    EXPECT_EQ(extract_from_hwp(short_preview), builder("연구개발 추진 현황", "short.hwp"));

    // zlib-wrapped and stored sections are read as well.
    EXPECT_EQ(extract_from_hwp(write_ole(dir.path("zlib.hwp"), {{"BodyText/Section0", deflate_zlib(body_record("협약서 초안 검토"))}})),
              builder("협약서 초안 검토", "zlib.hwp"));
    EXPECT_EQ(extract_from_hwp(write_ole(dir.path("stored.hwp"), {{"BodyText/Section0", body_record("협약서 초안 검토")}})),
              builder("협약서 초안 검토", "stored.hwp"));
}

TEST(HwpReader, SectionOrderAndLimits) {
    testing_support::TempDir dir;
    const QByteArray empty_section = deflate_raw(QByteArray(64, '\0'));
    auto sections = [&](int count, int text_at, const QString& text) {
        reader_fixtures::Members members;
        for (int n = 0; n < count; ++n)
            members.push_back({QString("BodyText/Section%1").arg(n),
                               n == text_at ? deflate_raw(body_record(text)) : empty_section});
        return members;
    };
    // Section 4 is the last one read ...
    EXPECT_EQ(extract_from_hwp(write_ole(dir.path("five.hwp"), sections(6, 4, "다섯째 구역 보고서"))),
              builder("다섯째 구역 보고서", "five.hwp"));
    // ... section 5 never is.
    EXPECT_EQ(extract_from_hwp(write_ole(dir.path("six.hwp"), sections(6, 5, "여섯째 구역 보고서"))), std::nullopt);
    // A missing section ends the walk.
    reader_fixtures::Members gap = sections(3, 2, "셋째 구역 보고서");
    gap.erase(gap.begin() + 1);
    EXPECT_EQ(extract_from_hwp(write_ole(dir.path("gap.hwp"), gap)), std::nullopt);
    // A segment the builder makes nothing of ends the reader: later sections are not read.
    reader_fixtures::Members label = sections(2, 1, "사업계획서 본문");
    label[0].second = deflate_raw(body_record("연락처"));
    EXPECT_EQ(extract_from_hwp(write_ole(dir.path("label.hwp"), label)), std::nullopt);
}

TEST(HwpReader, FilesThatAreNotCompoundFiles) {
    testing_support::TempDir dir;
    EXPECT_EQ(extract_from_hwp(dir.write("text.hwp", utf16le("보고서 제목입니다") + QByteArray(8, '\0'))),
              builder("보고서 제목입니다", "text.hwp"));
    // Only the first 32768 bytes are scanned.
    EXPECT_EQ(extract_from_hwp(dir.write("late.hwp", QByteArray(32768, '\0') + utf16le("보고서 제목입니다"))),
              std::nullopt);
    EXPECT_EQ(extract_from_hwp(dir.write("empty.hwp", "")), std::nullopt);
    // A zipped word-processor document under the old extension is read as one.
    const QString zipped = reader_fixtures::write_zip(
        dir.path("package.hwp"),
        {{"mimetype", "application/hwp+zip"},
         {"Contents/section0.xml", "<hs:sec xmlns:hp=\"p\"><hp:p><hp:run><hp:t>제안요청서</hp:t></hp:run></hp:p></hs:sec>"}});
    EXPECT_EQ(extract_from_hwp(zipped), builder("제안요청서", "package.hwp"));
    EXPECT_EQ(extract_from_hwp(dir.path("missing.hwp")), std::nullopt);
}

TEST(HwpReader, HostileStreams) {
    testing_support::TempDir dir;
    // A section that inflates to far more than any document: read to a bound, then scanned.
    const QString bomb = write_ole(dir.path("bomb.hwp"), {
        {"BodyText/Section0", deflate_raw(QByteArray(100 * 1024 * 1024, '\0'))},
    });
    EXPECT_EQ(extract_from_hwp(bomb), std::nullopt);

    // A directory entry claiming a stream of almost 4 GB: the compound-file steps give up and
    // the raw scan still finds the preview text near the start of the file.
    const QString path = write_ole(dir.path("liar.hwp"), {
        {"BodyText/Section0", deflate_raw(body_record("큰 구역 보고서"))},
        {"PrvText", utf16le("2024년도 사업계획서 (안) 미리보기")},
    });
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype entry = bytes.indexOf(utf16le("Section0"));
    ASSERT_GT(entry, 0);
    const QByteArray huge("\xf0\xff\xff\xff", 4);
    bytes.replace(entry + 120, 4, huge);  // the stream size field of the directory entry
    file.seek(0);
    file.write(bytes);
    file.close();
    const std::optional<QString> name = extract_from_hwp(path);
    EXPECT_EQ(name, builder("2024년도 사업계획서 (안) 미리보기", "liar.hwp"));
}
