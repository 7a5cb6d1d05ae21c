/*
 * Converts text between UTF-8 and CP932 in both directions. convertCodeSet is the strict path that
 * returns false on bad input. cp932ToUtf8 is lenient and puts "?" where a byte sequence cannot be
 * decoded.
 */
#include "platform/Cp932.h"

#include <gtest/gtest.h>

using namespace wirelisk::platform;

TEST(Cp932, ConvertsBothWaysIncludingCharactersShiftJisLacks)
{
    struct Case {
        const char* utf8;
        const char* cp932;
    };
    const Case cases[] = {
        {"ｽｸﾘﾌﾟﾄ", "\xBD\xB8\xD8\xCC\xDF\xC4"},
        {"接続", "\x90\xDA\x91\xB1"},
        {"～", "\x81\x60"}, // U+FF5E, missing from plain Shift_JIS
        {"①", "\x87\x40"},  // an NEC special character
        {"abc", "abc"},
    };
    for (const Case& c : cases) {
        std::string out;
        // The table pairs each UTF-8 string with its expected CP932 bytes, and each pair must also
        // convert back unchanged.
        ASSERT_TRUE(convertCodeSet("UTF-8", "CP932", c.utf8, out)) << c.utf8;
        EXPECT_EQ(out, c.cp932) << c.utf8;
        EXPECT_EQ(cp932ToUtf8(c.cp932), c.utf8);
    }
}

TEST(Cp932, InvalidInputFailsStrictlyAndIsMarkedLeniently)
{
    std::string out;
    EXPECT_FALSE(convertCodeSet("CP932", "UTF-8", "a\x81", out)) << "a lead byte without its trail byte";
    // The dangling lead byte that makes the strict call fail becomes a single "?", and the text
    // before it is kept.
    EXPECT_EQ(cp932ToUtf8("a\x81"), "a?");
    EXPECT_EQ(cp932ToUtf8("\xA0x"), "?x");
    EXPECT_FALSE(convertCodeSet("UTF-8", "CP932", "\xF0\x9F\x98\x80", out)) << "an emoji has no Windows-31J form";
    // An unknown code set name fails rather than passing the text through.
    EXPECT_FALSE(convertCodeSet("NO-SUCH-CODE", "UTF-8", "x", out));
}
