#include <gtest/gtest.h>

#include "settings/initials.h"

using namespace kelvora;

TEST(Initials, FromNames) {
    const struct {
        const char* name;
        const char* initials;
    } rows[] = {
        {"오세진", "OSJ"},    // surname 오 -> O
        {"김철수", "KCHS"},   // ㅊ gives two letters
        {"엄다원", "EDW"},    // 엄 is no listed surname: silent ㅇ + ㅓ
        {"이문하", "LMH"},
        {"Kim", "KIM"},
        {"오 세진", "O SJ"},  // blanks are kept
        {"최도우", "CDU"},    // 우 after the first syllable follows the vowel rule
        {"우예우", "WYU"},    // ... and is W only as the surname
        {"조주", "CJ"},       // the surname table applies to the first character only
        {"채은", "CHE"},      // unlisted first syllable, two-letter consonant
        {"꽃빵", "GGBB"},
        {"의원", "EW"},       // ㅢ -> E, then 원 as a later syllable: ㅝ -> W
        {"", ""},
        {"홍길동2", "HGD2"},
        {"a-b", "A-B"},
        {"😀김", "😀G"},      // a character beyond the BMP is one character, and 김 is not first
        {"가힣", "GH"},       // both ends of the syllable block
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(extract_initials_from_korean(QString::fromUtf8(row.name)), QString::fromUtf8(row.initials));
    }
}

TEST(Initials, HangulSyllableRange) {
    EXPECT_FALSE(is_hangul_syllable(0xABFF));
    EXPECT_TRUE(is_hangul_syllable(0xAC00));
    EXPECT_TRUE(is_hangul_syllable(0xD7A3));
    EXPECT_FALSE(is_hangul_syllable(0xD7A4));
    EXPECT_FALSE(is_hangul_syllable(0x3131));  // compatibility jamo ㄱ
}
