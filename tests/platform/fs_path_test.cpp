#include <gtest/gtest.h>

#include "platform/fs_path.h"

using namespace kelvora;

#ifndef Q_OS_WIN
// Every byte string survives the trip into text and back; only bytes that are no UTF-8
// become kept bytes, shown as U+FFFD.
TEST(NativeNamesTest, BytesThatAreNoUtf8SurviveTheRoundTrip) {
    struct Case {
        QByteArray bytes;
        QString shown;
    };
    const QString R = QString(QChar::ReplacementCharacter);
    const Case cases[] = {
        {"report.pdf", "report.pdf"},
        {"\xeb\xb3\xb4\xea\xb3\xa0\xec\x84\x9c.hwp", "보고서.hwp"},
        {"a\xef\xbf\xbd.txt", "a" + R + ".txt"},                      // a real U+FFFD
        {"a\xff.txt", "a" + R + ".txt"},                              // no UTF-8 at all
        {"\xb0\xed\xb1\xe2.txt", R + R + R + R + ".txt"},             // EUC-KR "고기"
        {"cut\xeb\xb3", "cut" + R + R},                               // truncated sequence
        {"\xc0\xaf\xe0\x80\xaf", R + R + R + R + R},                  // overlong "/"
        {"\xed\xa0\x80x", R + R + R + "x"},                           // an encoded surrogate
        {"\xf0\x9f\x98\x80\xf4\x90\x80\x80", "😀" + R + R + R + R},    // beyond U+10FFFF
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        const QString text = decode_native_name(c.bytes);
        EXPECT_EQ(encode_native_path(text), c.bytes);
        EXPECT_EQ(display_name(text), c.shown);
        EXPECT_EQ(has_undecodable_bytes(text), text != c.shown);
    }
    // The twins are two different texts.
    EXPECT_NE(decode_native_name("a\xff.txt"), decode_native_name("a\xef\xbf\xbd.txt"));
    // A low surrogate in a pair (U+10080 is D800 DC80) is no kept byte.
    const QString linear_b = QString::fromUcs4(U"\U00010080");
    EXPECT_FALSE(has_undecodable_bytes(linear_b));
    EXPECT_EQ(encode_native_path(linear_b), "\xf0\x90\x82\x80");
}
#endif
