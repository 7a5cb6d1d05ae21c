/*
 * Checks the scenario matcher: matchBlock judged against whole blocks for exact, wildcard hex,
 * length and regex patterns, the capture of named regex groups, regex compile errors, the
 * wildcard-hex parser, and the hex and escaped text of bytes. The helpers in the anonymous
 * namespace each build a Pattern of one kind, filling only the fields that kind uses. The regex
 * and hex helpers turn a compile or parse failure into a test failure but still return the
 * pattern, so the row that uses it fails as well.
 */
#include "scenario/Matcher.h"

#include <gtest/gtest.h>

#include <string>

using namespace wirelisk;
using namespace wirelisk::scenario;

namespace {

// On a failed compile p.regex stays empty and the error text is shown with the failed expectation.
Pattern regexPattern(const std::string& source)
{
    Pattern p;
    p.kind = PatternKind::Regex;
    p.source = source;
    std::string error;
    p.regex = platform::Regex::compile(source, error);
    EXPECT_TRUE(p.regex) << error;
    return p;
}

// parseWildHex fills p.bytes and p.wild together, one entry per byte token.
Pattern hexPattern(const std::string& source)
{
    Pattern p;
    p.kind = PatternKind::Hex;
    p.source = source;
    std::string error;
    EXPECT_TRUE(parseWildHex(source, p.bytes, p.wild, error)) << error;
    return p;
}

// An exact pattern carries only its bytes; source is left empty.
Pattern textPattern(const std::string& text)
{
    Pattern p;
    p.kind = PatternKind::Exact;
    p.bytes.assign(text.begin(), text.end());
    return p;
}

// Matches on the size of the block alone: 3 against "abc" matches, against "abcd" does not.
Pattern lengthPattern(std::size_t n)
{
    Pattern p;
    p.kind = PatternKind::Length;
    p.length = n;
    return p;
}

} // namespace

TEST(Matcher, EachPatternKindAgainstBlocks)
{
    struct Row {
        const char* what;
        Pattern pattern;
        std::string block;
        MatchOutcome expected;
    };
    const Row rows[] = {
        {"exact, same", textPattern("OK\r\n"), "OK\r\n", MatchOutcome::Match},
        {"exact, longer block", textPattern("OK"), "OK\r\n", MatchOutcome::NoMatch},
        {"exact, empty both", textPattern(""), "", MatchOutcome::Match},
        {"hex, wildcard", hexPattern("50 4F ?? 0D 0A"), "PO!\r\n", MatchOutcome::Match},
        {"hex, separators and lower-case digits", hexPattern("50:4f,??"), "POX", MatchOutcome::Match},
        {"hex, fixed byte differs", hexPattern("50 4F ?? 0D 0A"), "PX!\r\n", MatchOutcome::NoMatch},
        {"hex, size differs", hexPattern("50 ??"), "P", MatchOutcome::NoMatch},
        {"length", lengthPattern(3), "abc", MatchOutcome::Match},
        {"length, other", lengthPattern(3), "abcd", MatchOutcome::NoMatch},
        {"regex searches", regexPattern("20[0-9]"), "HTTP/1.0 204 x", MatchOutcome::Match},
        {"regex anchored", regexPattern("^20[0-9]"), "HTTP/1.0 204 x", MatchOutcome::NoMatch},
        {"regex over any bytes", regexPattern("\\x00\\xFF$"), std::string("a\0\xFF", 3), MatchOutcome::Match},
        {"regex on an empty block", regexPattern("^$"), "", MatchOutcome::Match},
        // Backtracks without end: the match limit ends it.
        {"regex past its limit", regexPattern("^(a+)+$"), std::string(40, 'a') + "b", MatchOutcome::LimitReached},
    };
    for (const Row& row : rows) {
        // Built from the string's iterators, so the NUL in the three-byte row is kept.
        const Bytes block(row.block.begin(), row.block.end());
        // A null captures pointer asks only for the outcome.
        EXPECT_EQ(matchBlock(row.pattern, block, nullptr), row.expected) << row.what;
    }
}

TEST(Matcher, NamedGroupsAreCaptured)
{
    // Three named groups; the (?: ) group is not counted among them.
    const Pattern p = regexPattern("^ID (?<id>[0-9]+)(?: (?<tag>[a-z]+))?(?<rest>.*)$");
    ASSERT_EQ(p.regex->groupNames().size(), 3u);
    Captures captures;
    const std::string text = "ID 42";
    // "ID 42" matches with tag absent and rest empty.
    ASSERT_EQ(matchBlock(p, Bytes(text.begin(), text.end()), &captures), MatchOutcome::Match);
    // A group that took no part (tag) captures nothing; an empty one (rest) captures "".
    ASSERT_EQ(captures.size(), 2u);
    // Captures follow the order of the groups in the pattern, with tag left out.
    EXPECT_EQ(captures[0].first, "id");
    EXPECT_EQ(toText(captures[0].second), "42");
    EXPECT_EQ(captures[1].first, "rest");
    EXPECT_TRUE(captures[1].second.empty());
}

TEST(Matcher, BadRegexNamesItsOffset)
{
    std::string error;
    // The group opened in "ab(c" is never closed; the error names offset 4, the end of the
    // four-character source.
    EXPECT_FALSE(platform::Regex::compile("ab(c", error));
    EXPECT_NE(error.find("at offset 4: "), std::string::npos) << error;
    EXPECT_FALSE(platform::Regex::compile("a{2,1}", error));
    EXPECT_NE(error.find("at offset "), std::string::npos) << error;
}

TEST(Matcher, WildHexReadsBytesAndRefusesTheRest)
{
    struct Row {
        const char* text;
        bool ok;
        std::size_t size;
        const char* error;
    };
    // Spaces between bytes are optional and an empty text reads as zero bytes. A lone digit, a
    // non-hex digit or half a wildcard is refused, and the error quotes the token it stopped at.
    const Row rows[] = {
        {"48 ?? 0d", true, 3, ""},
        {"48??0D", true, 3, ""},
        {"", true, 0, ""},
        {"4", false, 0, "'4' is not a byte"},
        {"48 G1", false, 0, "'G1' is not a byte"},
        {"48 ?", false, 0, "'?' is not a byte"},
        {"48 ?A", false, 0, "'?A' is not a byte"},
    };
    for (const Row& row : rows) {
        Bytes bytes;
        std::vector<bool> wild;
        std::string error;
        EXPECT_EQ(parseWildHex(row.text, bytes, wild, error), row.ok) << row.text;
        // Sizes are checked only for accepted text, the message only for refused text.
        if (row.ok) {
            EXPECT_EQ(bytes.size(), row.size) << row.text;
            EXPECT_EQ(wild.size(), row.size) << row.text;
        } else {
            EXPECT_NE(error.find(row.error), std::string::npos) << row.text << ": " << error;
        }
    }
}

TEST(Matcher, HexAndEscapedTextOfBytes)
{
    const Bytes bytes {'O', 'K', '\r', '\n', 0x00, 0xFF, '\\'};
    // Upper-case digit pairs, one space between bytes and none at the end.
    EXPECT_EQ(hexText(bytes), "4F 4B 0D 0A 00 FF 5C");
    // Printable bytes stay as they are, CR and LF become \r and \n, other bytes \xHH, and a
    // backslash is doubled.
    EXPECT_EQ(escapedText(bytes), "OK\\r\\n\\x00\\xFF\\\\");
    EXPECT_EQ(hexText({}), "");
}
