#include "platform/TextParse.h"

#include <gtest/gtest.h>

#include <string_view>

namespace wirelisk::platform {
namespace {

TEST(TextParse, TrimTakesTheGivenBlanksFromBothEnds)
{
    const struct {
        std::string_view text;
        std::string_view blanks;
        std::string_view trimmed;
    } rows[] = {
        {"", kWhiteSpace, ""},
        {"   ", kWhiteSpace, ""},
        {"a", kWhiteSpace, "a"},
        {"  a b  ", kWhiteSpace, "a b"},
        {"\t\n\v\f\r x \r\f\v\n\t", kWhiteSpace, "x"},
        {"key = value\r", kLineBlanks, "key = value"},
        {" \t[Group]\t \r", kLineBlanks, "[Group]"},
        // a line feed or form feed is not a blank of a line
        {"\nx\f", kLineBlanks, "\nx\f"},
        {"\v x", kLineBlanks, "\v x"},
        {"\r\r", kLineBlanks, ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(trim(row.text, row.blanks), row.trimmed) << "'" << row.text << "'";
}

TEST(TextParse, TrimDefaultsToWhiteSpace)
{
    EXPECT_EQ(trim("\f 12 \n"), "12");
}

TEST(TextParse, HexDigitValueOfEveryCharacter)
{
    for (int c = 0; c < 256; ++c) {
        int expected = -1;
        if (c >= '0' && c <= '9')
            expected = c - '0';
        else if (c >= 'a' && c <= 'f')
            expected = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            expected = c - 'A' + 10;
        EXPECT_EQ(hexDigitValue(static_cast<char>(c)), expected) << c;
        EXPECT_EQ(hexDigitValue(static_cast<char32_t>(c)), expected) << c;
    }
}

TEST(TextParse, HexDigitValueRefusesWideLookAlikes)
{
    const struct {
        char32_t c;
        int value;
    } rows[] = {
        {U'7', 7},
        {U'F', 15},
        {U'f', 15},
        {U'\uFF11', -1}, // full-width 1
        {U'\uFF41', -1}, // full-width a
        {U'\u0100' + U'A', -1},
        {U'\U0001F600', -1},
        {static_cast<char32_t>(0xFFFFFFFF), -1},
    };
    for (const auto& row : rows)
        EXPECT_EQ(hexDigitValue(row.c), row.value) << static_cast<unsigned long>(row.c);
}

} // namespace
} // namespace wirelisk::platform
