/*
 * Checks the two clipboard formats and how they are chosen. A BinaryData block is a four-byte
 * little-endian length followed by the bytes, and a Text block is read up to its first zero byte.
 * putBytes writes both formats, and takeBytes reads BinaryData when it is present and falls back
 * to Text otherwise, so zero bytes survive a round trip.
 */
#include "hexedit/Clipboard.h"
#include "hexedit/MemoryClipboard.h"

#include <gtest/gtest.h>

using namespace wirelisk;
using namespace wirelisk::hexedit;

TEST(Clipboard, BinaryDataBlockIsALittleEndianLengthThenTheBytes)
{
    // The length 3 comes first as 03 00 00 00, lowest byte first, and the bytes follow unchanged.
    // An empty input still gets the four-byte prefix.
    EXPECT_EQ(buildBinaryDataBlock(Bytes {0xDE, 0xAD, 0x00}), (Bytes {3, 0, 0, 0, 0xDE, 0xAD, 0x00}));
    EXPECT_EQ(buildBinaryDataBlock(Bytes {}), (Bytes {0, 0, 0, 0}));
}

TEST(Clipboard, BinaryDataBlocksAreReadWithinTheirBounds)
{
    struct Case {
        const char* what;
        Bytes block;
        Bytes expect;
    };
    // A declared length is clamped to the bytes after the prefix. For example, FF FF FF FF
    // followed by one byte yields just that byte, and a block shorter than four bytes yields
    // nothing.
    const Case cases[] = {
        {"exact", {2, 0, 0, 0, 0x41, 0x42}, {0x41, 0x42}},
        {"zero bytes inside", {3, 0, 0, 0, 0, 1, 0}, {0, 1, 0}},
        {"bytes after the promised length are ignored", {1, 0, 0, 0, 0x41, 0x42}, {0x41}},
        {"a length beyond the block is cut to what is there", {0xFF, 0xFF, 0xFF, 0xFF, 0x41}, {0x41}},
        {"length 0", {0, 0, 0, 0}, {}},
        {"too short for the prefix", {5, 0, 0}, {}},
        {"empty block", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseBinaryDataBlock(c.block), c.expect) << c.what;
}

TEST(Clipboard, TextStopsAtItsFirstZeroByte)
{
    EXPECT_EQ(parseTextBlock(toBytes("AB")), toBytes("AB"));
    EXPECT_EQ(parseTextBlock(Bytes {0x41, 0x00, 0x42}), toBytes("A"));
    EXPECT_TRUE(parseTextBlock(Bytes {0x00, 0x42}).empty());
}

TEST(Clipboard, CopyOffersBothFormatsAndPastePrefersBinaryData)
{
    MemoryClipboard clipboard;
    EXPECT_FALSE(canPaste(clipboard));
    EXPECT_TRUE(takeBytes(clipboard).empty());

    putBytes(clipboard, Bytes {0x00, 0x41});
    EXPECT_EQ(clipboard.block(ClipboardFormat::BinaryData), (Bytes {2, 0, 0, 0, 0x00, 0x41}));
    EXPECT_EQ(clipboard.block(ClipboardFormat::Text), (Bytes {0x00, 0x41})) << "raw bytes, no terminator";
    EXPECT_EQ(takeBytes(clipboard), (Bytes {0x00, 0x41})) << "BinaryData keeps the zero byte text would stop at";

    // While BinaryData is still present, new Text does not change what takeBytes returns.
    clipboard.setBlock(ClipboardFormat::Text, toBytes("text"));
    EXPECT_EQ(takeBytes(clipboard), (Bytes {0x00, 0x41}));

    // Only once clear has removed BinaryData is the Text block used.
    clipboard.clear();
    clipboard.setBlock(ClipboardFormat::Text, toBytes("text"));
    EXPECT_TRUE(canPaste(clipboard));
    EXPECT_EQ(takeBytes(clipboard), toBytes("text"));
}
