/*
 * Tests the byte classifiers and code conversions against fixed tables. Classifier tests check
 * every byte value through expectClasses. Pair tests check Shift JIS, JIS and EUC against each
 * other in both directions, and one sweep covers the whole JIS grid. The rest check CP932 to and
 * from UTF-8, the half-width to full-width katakana table, the bytes imeBytes writes per text
 * code, and the text code names.
 */
#include "bintools/CharCodes.h"

#include "platform/Cp932.h"

#include <gtest/gtest.h>

using namespace wirelisk;
using namespace wirelisk::bintools;

namespace {

struct ClassRange {
    unsigned low;
    unsigned high;
    int expected;
};

// Checks every byte value against a table of ranges that together cover 0x00..0xFF.
void expectClasses(int (*classify)(std::uint8_t), std::initializer_list<ClassRange> ranges)
{
    // Counts the bytes checked; a total other than 256 shows a gap or an overlap in the table.
    int covered = 0;
    for (const ClassRange& range : ranges) {
        for (unsigned b = range.low; b <= range.high; ++b) {
            EXPECT_EQ(classify(static_cast<std::uint8_t>(b)), range.expected) << std::hex << "byte 0x" << b;
            ++covered;
        }
    }
    EXPECT_EQ(covered, 256);
}

std::string sjis(std::uint16_t code)
{
    // High byte first: 0x8341 gives the two bytes 0x83, 0x41.
    return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

} // namespace

TEST(CharCodes, ShiftJisClassOfEveryByte)
{
    // Class 2 covers 0x81–0x9F and 0xE0–0xEF, the first bytes the JIS sweep below requires.
    // 0x7F–0x80, 0xA0 and 0xF0–0xFF give -1.
    expectClasses(sjisClass, {{0x00, 0x1F, -1}, {0x20, 0x7E, 0}, {0x7F, 0x80, -1}, {0x81, 0x9F, 2}, {0xA0, 0xA0, -1},
                              {0xA1, 0xDF, 1}, {0xE0, 0xEF, 2}, {0xF0, 0xFF, -1}});
}

TEST(CharCodes, EucClassOfEveryByte)
{
    expectClasses(eucClass, {{0x00, 0x1F, -1}, {0x20, 0x7E, 0}, {0x7F, 0x8D, -1}, {0x8E, 0x8E, 1}, {0x8F, 0xA0, -1},
                             {0xA1, 0xFE, 2}, {0xFF, 0xFF, -1}});
}

TEST(CharCodes, Utf8ClassIsTheAnnouncedLength)
{
    // For bytes from 0x80 the class is the count of leading one bits. 0xE3 (1110 0011) gives 3,
    // and a continuation byte 10xxxxxx gives 1. 0xFE and 0xFF carry the count on to 7 and 8.
    expectClasses(utf8Class, {{0x00, 0x1F, -1}, {0x20, 0x7E, 0}, {0x7F, 0x7F, -1}, {0x80, 0xBF, 1}, {0xC0, 0xDF, 2},
                              {0xE0, 0xEF, 3}, {0xF0, 0xF7, 4}, {0xF8, 0xFB, 5}, {0xFC, 0xFD, 6}, {0xFE, 0xFE, 7},
                              {0xFF, 0xFF, 8}});
}

TEST(CharCodes, PairConversionsBetweenShiftJisJisAndEuc)
{
    struct Case {
        BytePair sjis;
        BytePair jis;
    };
    // Each Shift JIS first byte covers two JIS rows. Trails 0x40–0x9E, without 0x7F, give the odd
    // row and 0x9F–0xFC the even one: 0x81 0x9E maps to 0x21 0x7E, and 0x81 0x9F to 0x22 0x21.
    const Case cases[] = {
        {{0x82, 0xA0}, {0x24, 0x22}}, // あ
        {{0x81, 0x40}, {0x21, 0x21}}, // ideographic space, first cell
        {{0x81, 0x7E}, {0x21, 0x5F}}, // last trail before the 0x7F hole
        {{0x81, 0x80}, {0x21, 0x60}}, // first trail after the hole
        {{0x81, 0x9E}, {0x21, 0x7E}}, // end of an odd row
        {{0x81, 0x9F}, {0x22, 0x21}}, // start of an even row
        {{0x83, 0x41}, {0x25, 0x22}}, // ア
        {{0x88, 0x9F}, {0x30, 0x21}}, // 亜
        {{0x9F, 0xFC}, {0x5E, 0x7E}}, // last pair below 0xE0
        {{0xE0, 0x40}, {0x5F, 0x21}}, // first pair of the upper lead range
        {{0xEA, 0xA4}, {0x74, 0x26}}, // 熙, last JIS X 0208 kanji
        {{0xEF, 0xFC}, {0x7E, 0x7E}}, // last row and cell
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.sjis.first) << " " << int(c.sjis.second));
        EXPECT_EQ(sjisToJis(c.sjis.first, c.sjis.second), c.jis);
        EXPECT_EQ(jisToSjis(c.jis.first, c.jis.second), c.sjis);
        // EUC is JIS with 0x80 added to each byte, so 0x24 0x22 becomes 0xA4 0xA2.
        const BytePair euc {static_cast<std::uint8_t>(c.jis.first + 0x80), static_cast<std::uint8_t>(c.jis.second + 0x80)};
        EXPECT_EQ(sjisToEuc(c.sjis.first, c.sjis.second), euc);
        EXPECT_EQ(eucToSjis(euc.first, euc.second), c.sjis);
    }
}

TEST(CharCodes, EveryJisPairMapsToALeadClassPairAndBack)
{
    // All 94 × 94 row and cell pairs; ASSERT stops at the first bad pair instead of reporting
    // thousands.
    for (unsigned row = 0x21; row <= 0x7E; ++row) {
        for (unsigned cell = 0x21; cell <= 0x7E; ++cell) {
            const BytePair s = jisToSjis(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(cell));
            ASSERT_EQ(sjisClass(s.first), 2) << row << " " << cell;
            ASSERT_NE(s.second, 0x7F);
            ASSERT_GE(s.second, 0x40);
            ASSERT_LE(s.second, 0xFC);
            ASSERT_EQ(sjisToJis(s.first, s.second), (BytePair {static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(cell)}));
        }
    }
}

TEST(CharCodes, ShiftJisAndUtf8ThroughCodePage932)
{
    EXPECT_EQ(sjisToUtf8("\x82\xA0"), "あ");
    EXPECT_EQ(utf8ToSjis("あ"), "\x82\xA0");
    EXPECT_EQ(sjisToUtf8("\xB1"), "ｱ");
    // U+FF5E is the character "SHIFT_JIS" lacks and CP932 has.
    EXPECT_EQ(utf8ToSjis("～"), "\x81\x60");
    // A sequence that does not convert yields nothing, not a partial result.
    EXPECT_EQ(utf8ToSjis("A\xE3\x81"), "");
    // The same holds for a character CP932 lacks and, in the other direction, a first byte with no
    // second.
    EXPECT_EQ(utf8ToSjis("😀"), "");
    EXPECT_EQ(sjisToUtf8("A\x82"), "");
}

TEST(CharCodes, FullWidthKatakanaTableMatchesTheCharacters)
{
    // The expected codes come from the characters themselves, two CP932 bytes each, in the order
    // of the single bytes 0xA1–0xDF.
    const std::string expected = platform::utf8ToCp932(
        "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜");
    ASSERT_EQ(expected.size(), 2u * 63u);
    for (unsigned k = 0; k < 63; ++k) {
        // k = 0 is byte 0xA1, whose expected code is the first two bytes of the string.
        const std::uint16_t code = fullWidthKatakana(static_cast<std::uint8_t>(0xA1 + k));
        EXPECT_EQ(sjis(code), expected.substr(2 * k, 2)) << "k=" << k;
    }
    // Bytes outside 0xA1–0xDF give 0.
    EXPECT_EQ(fullWidthKatakana(0xA0), 0);
    EXPECT_EQ(fullWidthKatakana(0xE0), 0);
    EXPECT_EQ(fullWidthKatakana('A'), 0);
}

TEST(CharCodes, ImeBytesPerTextCode)
{
    struct Case {
        std::uint16_t code;
        TextCode textCode;
        Bytes expected;
    };
    // Codes above 0xFF are two-byte Shift JIS and the rest are single bytes. Ascii gives the same
    // bytes as ShiftJis, and Jis gives nothing for a single byte. Euc puts 0x8E before 0xA1–0xDF
    // and passes other single bytes through.
    const Case cases[] = {
        {0x82A0, Ascii, {0x82, 0xA0}},
        {0x82A0, ShiftJis, {0x82, 0xA0}},
        {0x82A0, Jis, {0x24, 0x22}}, // no escape sequences
        {0x82A0, Euc, {0xA4, 0xA2}},
        {0x82A0, Utf8, {0xE3, 0x81, 0x82}},
        {0x0041, Ascii, {0x41}},
        {0x0041, ShiftJis, {0x41}},
        {0x0041, Jis, {}},
        {0x0041, Euc, {0x41}},
        {0x0041, Utf8, {0x41}},
        {0x00B1, ShiftJis, {0xB1}},
        {0x00B1, Jis, {}},
        {0x00B1, Euc, {0x8E, 0xB1}},
        {0x00B1, Utf8, {0xEF, 0xBD, 0xB1}},
        {0x00DF, Euc, {0x8E, 0xDF}},
        {0x00A0, Euc, {0xA0}}, // just outside the katakana
        {0x00E0, Utf8, {0xE0}},
        {0x8140, Utf8, {0xE3, 0x80, 0x80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code << " in " << textCodeName(c.textCode));
        EXPECT_EQ(imeBytes(c.code, c.textCode), c.expected);
    }
}

TEST(CharCodes, TextCodeNamesAndRange)
{
    EXPECT_EQ(textCodeName(Ascii), "ASCII");
    EXPECT_EQ(textCodeName(ShiftJis), "SHIFTJIS");
    EXPECT_EQ(textCodeName(Jis), "JIS");
    EXPECT_EQ(textCodeName(Euc), "EUC");
    EXPECT_EQ(textCodeName(Utf8), "UTF8");
    // A value past the last text code has an empty name; isTextCode accepts only 0 to 4.
    EXPECT_EQ(textCodeName(static_cast<TextCode>(5)), "");
    EXPECT_TRUE(isTextCode(0));
    EXPECT_TRUE(isTextCode(4));
    EXPECT_FALSE(isTextCode(5));
    EXPECT_FALSE(isTextCode(-1));
}
