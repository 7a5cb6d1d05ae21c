/*
 * Round-trips fixed-width integers, raw bytes and text through ByteReader and ByteWriter. Each
 * reader call returns false at the end of the input and leaves its output and the read position
 * untouched.
 */
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"

#include <gtest/gtest.h>

using namespace wirelisk;
using namespace wirelisk::platform;

TEST(ByteReader, ReadsLittleEndianFieldsAndStopsAtTheEnd)
{
    const Bytes data = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
    ByteReader in(data);
    std::uint32_t word = 0;
    std::uint16_t half = 0;
    std::uint32_t tooFar = 0xDEAD;
    ASSERT_TRUE(in.u32(word));
    // The first four bytes 01 02 03 04 come back as 0x04030201, so the lowest byte comes first.
    EXPECT_EQ(word, 0x04030201u);
    ASSERT_TRUE(in.u16(half));
    EXPECT_EQ(half, 0x0605);
    // One byte left: a word fails, leaves the output and the position alone.
    EXPECT_FALSE(in.u32(tooFar));
    EXPECT_EQ(tooFar, 0xDEADu);
    // Six bytes were read (4 + 2), and the failed word read moved nothing.
    EXPECT_EQ(in.position(), 6u);
    std::uint8_t last = 0;
    EXPECT_TRUE(in.u8(last));
    EXPECT_EQ(last, 7);
    EXPECT_TRUE(in.atEnd());
    EXPECT_FALSE(in.u8(last));
}

TEST(ByteReader, LengthsBeyondTheInputAreRefusedWithoutAllocating)
{
    const Bytes data(10, 0xAA);
    ByteReader in(data);
    Bytes out;
    // A length of SIZE_MAX would overflow a position-plus-length sum, yet it is refused like 11.
    EXPECT_FALSE(in.bytes(SIZE_MAX, out));
    EXPECT_FALSE(in.bytes(11, out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(in.skip(11));
    EXPECT_FALSE(in.seek(11));
    // Seeking exactly to the end is allowed, and a zero-length read there still succeeds.
    EXPECT_TRUE(in.seek(10));
    EXPECT_TRUE(in.bytes(0, out));
}

TEST(ByteWriter, WritesWhatTheReaderReads)
{
    ByteWriter out;
    out.i32(-2);
    out.u16(0xBEEF);
    out.text("wkx");
    // The three writes fill 4 + 2 + 3 = 9 bytes, and padding brings the size to 16.
    out.padTo(16);
    // This overwrites the first four bytes, so the reader sees 7 where -2 was written.
    out.patchU32(0, 7);
    ASSERT_EQ(out.size(), 16u);
    ByteReader in(out.data());
    std::int32_t first = 0;
    std::uint16_t second = 0;
    std::string text;
    ASSERT_TRUE(in.i32(first) && in.u16(second) && in.text(3, text));
    EXPECT_EQ(first, 7);
    EXPECT_EQ(second, 0xBEEF);
    EXPECT_EQ(text, "wkx");
}
