/*
 * Pins down how a file name becomes the lower-case words that the organizer learns from. The
 * tables run whole names through tokenize_name, where separators, stop words, version marks, dates
 * and the extension decide what is left. The extension travels separately, as a token with a
 * prefix of its own. The last test drives NameTokenizer directly, which hands views to a callback
 * and keeps its buffers from one name to the next.
 */
#include <gtest/gtest.h>

#include "organizer/name_tokens.h"

using namespace kelvora;

namespace {

struct TokenCase {
    const char* name;
    bool drop_ext;
    QStringList expected;
};

TEST(TokenizeName, Table) {
    const QString space3000 = QString(QChar(0x3000));
    const QString us = QString(QChar(0x1F));
    const QString boldDigits = QString::fromUcs4(U"\U0001D7CF\U0001D7D0\U0001D7D1\U0001D7D2\U0001D7D3\U0001D7D4");
    // Digits at the end go in runs of eight or six: abc1234567890 loses 34567890 and leaves abc12,
    // report123456 loses all six, and abc12345 keeps its five. What is then shorter than two
    // characters, or digits alone, is dropped. Repeated words are kept, as report_report.pdf
    // shows.
    const std::vector<TokenCase> cases = {
        {"2024_연구비_정산_v2_최종.xlsx", true, {"연구비", "정산"}},
        {"보고서20240315.hwp", true, {"보고서"}},
        {"Report (Final) ver3.docx", true, {"report"}},
        {"ALD 공정·결과《요약》.pptx", true, {"ald", "공정", "요약"}},
        {"A.txt", true, {}},
        {"20240101_v2_최종.pdf", true, {}},
        {"abc1234567890", true, {"abc12"}},
        {"x_1234567", true, {}},
        {"abc12345_report123456", true, {"abc12345", "report"}},
        {"report_report.pdf", true, {"report", "report"}},
        {"v10_V2_ver_Ver7_version_vv2", true, {"version", "vv2"}},
        {"NEW_Copy_Draft_백업", true, {"백업"}},
        {"ab+cd&ef@gh!ij#kl%mn~op'qr\"st″uv", true,
         {"ab", "cd", "ef", "gh", "ij", "kl", "mn", "op", "qr", "st", "uv"}},
        {"{ab}[cd]〈ef〉《gh》ㆍij‧kl,mn", true, {"ab", "cd", "ef", "gh", "ij", "kl", "mn"}},
        {"ab–cd", true, {"ab–cd"}},  // an en dash is not a separator
        {"ÄBC_Ωmega", true, {"äbc", "ωmega"}},
        {".bashrc", true, {"bashrc"}},
        {"ab.cd.ef", true, {"ab", "cd"}},
        {"보고서.최종본", false, {"보고서", "최종본"}},
        {"Project.2024", false, {"project"}},
        {"😀_😀😀", true, {"😀😀"}},  // one code point is too short, two are not
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tokenize_name(QString::fromUtf8(c.name), c.drop_ext), c.expected);
    }

    // Unicode white space, Python's U+001F included, and digits outside the BMP.
    EXPECT_EQ(tokenize_name("ab" + space3000 + "cd" + us + "ef", false), QStringList({"ab", "cd", "ef"}));
    EXPECT_EQ(tokenize_name("보고" + boldDigits, false), QStringList({"보고"}));
    // left(4) counts UTF-16 units, and each of these digits takes two, so this is a token of two
    // whole digits, dropped like any number.
    EXPECT_EQ(tokenize_name(boldDigits.left(4), false), QStringList());
}

TEST(TokenizeName, EveryStopWordIsDropped) {
    // A change to the stop word list has to change this number as well.
    EXPECT_EQ(STOPWORDS().size(), 36);
    for (const QString& word : STOPWORDS()) {
        SCOPED_TRACE(word.toStdString());
        EXPECT_TRUE(tokenize_name(word.toUpper() + "_keep", false) == QStringList({"keep"}));
    }
}

TEST(TokenizeName, ExtensionsAndExtensionTokens) {
    // No file name can hold a NUL character, so an extension token cannot be mistaken for a word
    // taken from a name.
    const QString nul(QChar(0));
    struct Case {
        const char* name;
        QString ext;
        QString token;
    };
    // The last dot starts the extension, but leading dots do not count: .bashrc and ... have none.
    // A dot at the very end is an extension of its own, without letters.
    const std::vector<Case> cases = {
        {"data.PDF", ".PDF", nul + "ext.pdf"},
        {"보고서.HWPX", ".HWPX", nul + "ext.hwpx"},
        {"a.b.c", ".c", nul + "ext.c"},
        {".bashrc", "", ""},
        {"...", "", ""},
        {"noext", "", ""},
        {"a.", ".", nul + "ext."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(name_extension(QString::fromUtf8(c.name)).toString(), c.ext);
        EXPECT_EQ(extension_token(QString::fromUtf8(c.name)), c.token);
    }
    EXPECT_TRUE(is_extension_token(nul + "ext.pdf"));
    EXPECT_FALSE(is_extension_token(QStringLiteral("pdf")));
}

TEST(TokenizeName, SinkStopsAfterTheLimit) {
    QStringList seen;
    NameTokenizer tokenizer;
    // The result counts the tokens handed over, here 3 of the 5 possible. The sink copies each
    // view with toString() because the buffer behind it is used again.
    const int n = tokenizer.tokens(u"aa_bb_cc_dd_ee.txt", true, 3, [&](QStringView t) { seen << t.toString(); });
    EXPECT_EQ(n, 3);
    EXPECT_EQ(seen, QStringList({"aa", "bb", "cc"}));
    // The buffers are reused: a second name starts clean.
    seen.clear();
    tokenizer.tokens(u"Ωmega_x", true, 8, [&](QStringView t) { seen << t.toString(); });
    EXPECT_EQ(seen, QStringList({"ωmega"}));
    EXPECT_EQ(tokenizer.extension_token(u"A.PDF").toString(), QChar(0) + QStringLiteral("ext.pdf"));
    EXPECT_TRUE(tokenizer.extension_token(u"noext").isEmpty());
}

}  // namespace
