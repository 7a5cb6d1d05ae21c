/*
 * Tests analysisText, which reads the bytes after a caret as integers and floating-point values in
 * little-endian (L) and big-endian (B) order. Each test builds a buffer, renders the text, and
 * checks all of it, single lines through contains, or the number of sections through countOf. The
 * sections shown depend on how many bytes are left after the caret.
 */
#include "bintools/DataAnalysis.h"

#include <gtest/gtest.h>

using namespace wirelisk;
using namespace wirelisk::bintools;

namespace {

bool contains(const std::string& text, const std::string& line)
{
    // The CRLF must follow, so the line has to end there: ":-1" does not match a line reading
    // ":-10".
    return text.find(line + "\r\n") != std::string::npos;
}

std::size_t countOf(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    // Searching again from at + 1 also counts overlapping matches.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(DataAnalysis, FullTextForEightBytes)
{
    // Nine bytes from caret 0 fill all four sections, and the ninth, 0x99, is never read. Read
    // little-endian, bytes 0–3 give 0x3F800000, which is 1.0f and 1065353216. Read big-endian they
    // give 0x0000803F, which is 32831.
    const Bytes data = {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0xF0, 0x3F, 0x99};
    const std::string expected =
        "Cursor Position(Dec):0\r\n"
        "Cursor Position(Hex):00000000\r\n"
        "\r\n"
        "1Byte [0x00]\r\n"
        "char                :0\r\n"
        "unsigned char       :0\r\n"
        "\r\n"
        "2Byte [0x0000]\r\n"
        "L:short             :0\r\n"
        "L:unsigned short    :0\r\n"
        "B:short             :0\r\n"
        "B:unsigned short    :0\r\n"
        "\r\n"
        "4Byte [0x0000803F]\r\n"
        "L:long              :1065353216\r\n"
        "L:unsigned long     :1065353216\r\n"
        "L:float             :1.000000\r\n"
        "B:long              :32831\r\n"
        "B:unsigned long     :32831\r\n"
        "B:float             :0.000000\r\n"
        "\r\n"
        "8Byte [0x0000803F0000F03F]\r\n"
        "L:double            :1.000000\r\n"
        "B:double            :0.000000\r\n"
        "\r\n";
    EXPECT_EQ(analysisText(data, 0), expected);
}

TEST(DataAnalysis, SignedAndUnsignedOfFfFe)
{
    // Little-endian the two bytes read 0xFEFF: 65279 unsigned, -257 signed. Big-endian they read
    // 0xFFFE: 65534 and -2.
    const std::string text = analysisText(Bytes {0xFF, 0xFE}, 0);
    EXPECT_TRUE(contains(text, "1Byte [0xFF]"));
    EXPECT_TRUE(contains(text, "char                :-1"));
    EXPECT_TRUE(contains(text, "unsigned char       :255"));
    EXPECT_TRUE(contains(text, "2Byte [0xFFFE]"));
    EXPECT_TRUE(contains(text, "L:short             :-257"));
    EXPECT_TRUE(contains(text, "L:unsigned short    :65279"));
    EXPECT_TRUE(contains(text, "B:short             :-2"));
    EXPECT_TRUE(contains(text, "B:unsigned short    :65534"));
}

TEST(DataAnalysis, FloatsInBothByteOrders)
{
    EXPECT_TRUE(contains(analysisText(Bytes {0x00, 0x00, 0x80, 0x3F}, 0), "L:float             :1.000000"));
    EXPECT_TRUE(contains(analysisText(Bytes {0x3F, 0x80, 0x00, 0x00}, 0), "B:float             :1.000000"));
    EXPECT_TRUE(contains(analysisText(Bytes {0xC0, 0x49, 0x0F, 0xDB}, 0), "B:float             :-3.141593"));
    // The little-endian 4-byte section reads 0xFB210940 from the first four bytes: 4213246272
    // unsigned, and 4213246272 − 2^32 = −81721024 signed.
    const Bytes pi = {0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18};
    EXPECT_TRUE(contains(analysisText(pi, 0), "B:double            :3.141593"));
    EXPECT_TRUE(contains(analysisText(pi, 0), "L:long              :-81721024"));
    EXPECT_TRUE(contains(analysisText(pi, 0), "L:unsigned long     :4213246272"));
}

TEST(DataAnalysis, CaretPositionLines)
{
    const Bytes data(400, 0);
    const std::string text = analysisText(data, 300);
    // rfind from position 0 tests a prefix; 300 is 0x12C.
    EXPECT_EQ(text.rfind("Cursor Position(Dec):300\r\nCursor Position(Hex):0000012C\r\n\r\n", 0), 0u);
}

TEST(DataAnalysis, SectionsFollowTheBytesLeft)
{
    struct Case {
        std::size_t left;
        std::size_t sections;
        const char* last;
    };
    // With the caret at 10, one byte left gives the 1-byte section. Two or three add the 2-byte
    // section, four to seven the 4-byte one, and eight or more give all four.
    const Case cases[] = {
        {0, 0, "Cursor Position(Hex)"}, {1, 1, "1Byte"}, {2, 2, "2Byte"}, {3, 2, "2Byte"}, {4, 3, "4Byte"},
        {5, 3, "4Byte"},  {6, 3, "4Byte"}, {7, 3, "4Byte"}, {8, 4, "8Byte"}, {20, 4, "8Byte"},
    };
    for (const Case& c : cases) {
        const Bytes data(10 + c.left, 0x41);
        const std::string text = analysisText(data, 10);
        EXPECT_EQ(countOf(text, "Byte ["), c.sections) << c.left;
        EXPECT_NE(text.find(c.last), std::string::npos) << c.left;
    }
    // A caret at or past the end leaves only the two position lines.
    const std::string atEnd = analysisText(Bytes(5, 0), 5);
    EXPECT_EQ(atEnd, "Cursor Position(Dec):5\r\nCursor Position(Hex):00000005\r\n\r\n");
    EXPECT_EQ(analysisText({}, 0), "Cursor Position(Dec):0\r\nCursor Position(Hex):00000000\r\n\r\n");
    EXPECT_EQ(analysisText(Bytes(5, 0), 9), "Cursor Position(Dec):9\r\nCursor Position(Hex):00000009\r\n\r\n");
}

TEST(DataAnalysis, LargeDoublePrintsInFull)
{
    // 0x7FEFFFFFFFFFFFFF, the largest double, prints 309 digits before the point under %f.
    const Bytes data = {0x7F, 0xEF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const std::string text = analysisText(data, 0);
    const std::size_t at = text.find("B:double            :");
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = text.find("\r\n", at);
    // 21 is the label's length up to its colon. 309 digits, the point and six decimals make 316.
    EXPECT_EQ(end - at - 21, 309u + 7u);
}
