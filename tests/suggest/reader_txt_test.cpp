#include <gtest/gtest.h>

#include "suggest/name_builder.h"
#include "suggest/reader_api.h"
#include "suggest/text_decode.h"
#include "support/test_support.h"

using namespace kelvora;

namespace {

// "사업계획서" in CP949.
const QByteArray CP949_PLAN("\xbb\xe7\xbe\xf7\xb0\xe8\xc8\xb9\xbc\xad", 10);

std::optional<QString> decoded(const QByteArray& bytes, const char* encoding, bool complete = true) {
    return decode_strict(bytes, encoding, complete);
}

}  // namespace

TEST(TextDecode, StrictByEncoding) {
    EXPECT_EQ(decoded("plan", "utf-8"), std::optional<QString>("plan"));
    EXPECT_EQ(decoded(CP949_PLAN, "utf-8"), std::nullopt);
    EXPECT_EQ(decoded(CP949_PLAN, "cp949"), std::optional<QString>("사업계획서"));
    EXPECT_EQ(decoded(CP949_PLAN, "EUC-KR"), std::optional<QString>("사업계획서"));
    // 똠 exists only in the CP949 extension of EUC-KR.
    EXPECT_EQ(decoded(QByteArray("\x8c\x63", 2), "cp949"), std::optional<QString>("똠"));
    EXPECT_EQ(decoded(QByteArray("\x8c\x63", 2), "euc-kr"), std::nullopt);
    EXPECT_EQ(decoded(QByteArray("\xff\xff", 2), "cp949"), std::nullopt);
    EXPECT_EQ(decoded(QByteArray("\x80", 1), "euc-kr"), std::nullopt);
    EXPECT_EQ(decoded(QByteArray("\xff\xfe\x00\xac", 4), "utf-16"), std::optional<QString>("가"));
    EXPECT_EQ(decoded(QByteArray("\x00\xac", 2), "utf-16"), std::optional<QString>("가"));  // no mark: little-endian
    EXPECT_EQ(decoded(QByteArray("\x00\xd8\x41\x00", 4), "utf-16"), std::nullopt);         // lone surrogate
    EXPECT_EQ(decoded("abc", "latin-9"), std::nullopt);                                     // not offered
}

TEST(TextDecode, CutSequenceAtTheEndOfAPartialRead) {
    const QByteArray ga = QString("가").toUtf8();
    EXPECT_EQ(decoded(ga.left(2), "utf-8", /*complete=*/true), std::nullopt);
    EXPECT_EQ(decoded("a" + ga.left(2), "utf-8", /*complete=*/false), std::optional<QString>("a"));
    EXPECT_EQ(decoded(CP949_PLAN.left(9), "cp949", true), std::nullopt);
    EXPECT_EQ(decoded(CP949_PLAN.left(9), "cp949", false), std::optional<QString>("사업계획"));
    EXPECT_EQ(decoded(QByteArray("\x00\xac\x00", 3), "utf-16", false), std::optional<QString>("가"));
}

// Windows decodes code page 949 with MultiByteToWideChar, elsewhere iconv does: both must
// give the characters of Microsoft's table and refuse the same byte shapes.
TEST(TextDecode, Cp949AsWindowsMapsIt) {
    const struct {
        const char* bytes;
        char32_t code_point;
    } table[] = {
        {"\xb0\xa1", 0xAC00},  // 가, first KS X 1001 syllable
        {"\x81\x41", 0xAC02},  // 갂, first syllable of the 949 extension
        {"\xc6\x52", 0xD7A3},  // 힣, last syllable
        {"\xa1\xa1", 0x3000},  // ideographic space
        {"\xa2\xe6", 0x20AC},  // euro sign, added to 949 later than to KS X 1001
        {"\xec\xe9", 0x4E00},  // 一, first Hanja
        {"\x5c", 0x005C},       // a backslash stays a backslash (fonts draw it as ₩)
    };
    for (const auto& row : table) {
        const std::optional<QString> text = decoded(QByteArray(row.bytes), "cp949");
        ASSERT_TRUE(text.has_value()) << row.bytes;
        EXPECT_EQ(text->toUcs4(), QList<uint>{row.code_point}) << std::hex << unsigned(row.code_point);
    }
    // Single bytes that Windows' converter passes through as characters are not 949 text.
    for (const char* bad : {"a\x80", "\xff", "\x81\x20", "\xb0\xa1\x80"}) {
        EXPECT_EQ(decoded(QByteArray(bad), "cp949"), std::nullopt) << bad;
        EXPECT_EQ(decoded(QByteArray(bad), "cp949", false), std::nullopt) << bad;
    }
    // A lone lead byte is only a cut character when more may follow.
    EXPECT_EQ(decoded(QByteArray("\xb0"), "cp949", false), std::optional<QString>(""));
    EXPECT_EQ(decoded(QByteArray("\xb0"), "euc-kr", false), std::optional<QString>(""));
    EXPECT_EQ(decoded(QByteArray("\xb0"), "cp949", true), std::nullopt);
}

TEST(TextDecode, LenientAndEntities) {
    EXPECT_EQ(decode_utf8_dropping("a\xff" "b"), "ab");
    EXPECT_EQ(decode_utf16le_dropping(QByteArray("\x41\x00\x00\xd8\x42\x00\x43", 7)), "AB");
    EXPECT_EQ(html_unescape("A &amp; B &lt;C&gt; &#44032;&#xAC01; &quot;x&quot; &nbsp;&unknown; &#0;"),
              QString("A & B <C> 가각 \"x\" \u00a0&unknown; \ufffd"));
    EXPECT_EQ(html_unescape("&#150;"), QString("\u2013"));  // Windows-1252 reading of C1 references
}

TEST(TxtReader, EncodingsInOrder) {
    testing_support::TempDir dir;
    const QString utf8 = dir.write("utf8.txt", QString("2024년도 사업계획서\n본문").toUtf8());
    const QString bom = dir.write("bom.txt", "\xef\xbb\xbf" + QString("2024년도 사업계획서\n본문").toUtf8());
    const QString cp949 = dir.write("cp949.txt", CP949_PLAN + "\r\n");
    QByteArray utf16("\xff\xfe");
    for (const QChar c : QString("사업계획서")) utf16 += QByteArray(reinterpret_cast<const char*>(&c), 2);
    const QString u16 = dir.write("utf16.txt", utf16);

    const QString expected = _clean_filename_structured("2024년도 사업계획서\n본문", QString(), 50, "utf8.txt");
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(extract_from_txt(utf8), std::optional<QString>(expected));
    EXPECT_EQ(extract_from_txt(bom), std::optional<QString>(expected));
    EXPECT_EQ(extract_from_txt(cp949), extract_from_txt(dir.write("plain.txt", QString("사업계획서\n").toUtf8())));
    EXPECT_TRUE(extract_from_txt(cp949).has_value());
    // UTF-16 text decodes in neither Korean code page (0xFF is no lead byte).
    EXPECT_EQ(extract_from_txt(u16), extract_from_txt(dir.write("plain16.txt", QString("사업계획서").toUtf8())));
}

TEST(TxtReader, OnlyTheStartCounts) {
    testing_support::TempDir dir;
    // An invalid byte far beyond the first 4096 characters does not change the encoding.
    QByteArray text = QString("연구개발계획서\n").toUtf8();
    text += QByteArray(40000, 'a');
    text += "\xff";
    const std::optional<QString> name = extract_from_txt(dir.write("long.txt", text));
    ASSERT_TRUE(name.has_value());
    EXPECT_TRUE(name->contains("연구개발계획서"));
}

TEST(TxtReader, BlankMissingAndUnreadable) {
    testing_support::TempDir dir;
    EXPECT_EQ(extract_from_txt(dir.write("empty.txt", "")), std::nullopt);
    // Blank in UTF-8 is blank: the same bytes read as UTF-16 would be three Gurmukhi letters.
    EXPECT_EQ(extract_from_txt(dir.write("blank.txt", " \n\t \r\n")), std::nullopt);
    EXPECT_EQ(extract_from_txt(dir.path("missing.txt")), std::nullopt);
    EXPECT_EQ(extract_from_txt(dir.path("")), std::nullopt);  // a folder
}
