/*
 * Tests markers, byte ranges with colours and a comment, and the list that holds them. The overlap
 * rule and markerAt decide which markers a range or a byte hits, and countOverlapping and
 * removeOverlapping act on those. add also records the colours last used. The record tests fix the
 * serialized layout and how load treats long, short and damaged records.
 */
#include "bintools/Markers.h"

#include "platform/ByteWriter.h"

#include <gtest/gtest.h>

using namespace wirelisk;
using namespace wirelisk::bintools;

namespace {

// The colour defaults 1 and 2 only keep text and back colour apart in comparisons.
Marker marker(std::int32_t start, std::int32_t length, std::string comment = {}, std::uint32_t text = 1, std::uint32_t back = 2)
{
    Marker m;
    m.start = start;
    m.length = length;
    m.textColor = text;
    m.backColor = back;
    m.comment = std::move(comment);
    return m;
}

// A record with any length field, for bad input.
Bytes rawRecord(std::uint32_t recordLength, std::int32_t start, std::int32_t length, std::string_view tail)
{
    platform::ByteWriter out;
    out.u32(recordLength);
    out.i32(start);
    out.i32(length);
    out.u32(0x112233);
    out.u32(0x445566);
    out.text(tail);
    return out.take();
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

} // namespace

TEST(Markers, OverlapRule)
{
    struct Case {
        std::int32_t rangeStart;
        std::int32_t rangeLength;
        bool expected;
        const char* why;
    };
    // The marker covers bytes 10..19.
    const Case cases[] = {
        {10, 10, true, "same range"},
        {5, 5, false, "ends right before the marker"},
        {20, 5, false, "starts right after the marker"},
        {5, 6, true, "last byte touches the marker's first"},
        {19, 6, true, "first byte touches the marker's last"},
        {12, 3, true, "strictly inside the marker"},
        {0, 100, true, "marker strictly inside the range"},
        {15, 1, true, "one byte inside"},
        {9, 1, false, "one byte before"},
    };
    // A marker of length 10 from 10 covers 10–19. A range hits it when it starts at or before 19
    // and ends at or after 10.
    const Marker m = marker(10, 10);
    for (const Case& c : cases)
        EXPECT_EQ(overlaps(m, c.rangeStart, c.rangeLength), c.expected) << c.why;
}

TEST(Markers, OverlapDoesNotOverflowOnExtremeValues)
{
    // Start plus length passes INT32_MAX. The marker is still expected to reach its last byte, 2 ×
    // INT32_MAX − 2, which lies beyond INT32_MAX + 5.
    const Marker m = marker(INT32_MAX - 1, INT32_MAX);
    EXPECT_TRUE(overlaps(m, INT32_MAX, 1));
    EXPECT_FALSE(overlaps(m, 0, 10));
    EXPECT_TRUE(m.covers(std::int64_t {INT32_MAX} + 5));
    // An empty marker counts only when the range holds its start, as the rule reads.
    EXPECT_TRUE(overlaps(marker(5, 0), 0, 10));
    EXPECT_FALSE(overlaps(marker(50, 0), 0, 10));
    EXPECT_FALSE(marker(5, 0).covers(5));
}

TEST(Markers, CountAndRemoveOverlapping)
{
    MarkerList list;
    list.add(marker(10, 10, "a"));
    list.add(marker(30, 5, "b"));
    list.add(marker(0, 100, "c"));
    // Range 19–20 touches a's last byte and lies inside c, while b (30–34) is outside it.
    EXPECT_EQ(list.countOverlapping(19, 2), 2); // touches a's last byte, inside c
    EXPECT_EQ(list.countOverlapping(12, 2), 2); // strictly inside a larger marker counts it
    EXPECT_EQ(list.countOverlapping(200, 2), 0);
    // Byte 31 lies in both b and c, so both go and a is left.
    EXPECT_EQ(list.removeOverlapping(31, 1), 2);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.markers()[0].comment, "a");
    EXPECT_EQ(list.removeOverlapping(200, 1), 0);
}

TEST(Markers, TouchingRangeAsksFirstThenAdds)
{
    MarkerList list;
    list.add(marker(10, 10));
    // Range 19–23 shares byte 19 with the marker. Counting first lets the caller ask before
    // removing, after which the new marker fits.
    EXPECT_EQ(list.countOverlapping(19, 5), 1);
    EXPECT_EQ(list.removeOverlapping(19, 5), 1);
    EXPECT_EQ(list.countOverlapping(19, 5), 0);
    list.add(marker(19, 5));
    EXPECT_EQ(list.size(), 1u);
}

TEST(Markers, AddSetsLastUsedColoursFromTheInitialOnes)
{
    MarkerList list;
    // The initial colours as COLORREF values: text 0x000000FF, back 0x00CCCCEE.
    EXPECT_EQ(list.lastTextColor(), 0x000000FFu);
    EXPECT_EQ(list.lastBackColor(), 0x00CCCCEEu);
    list.add(marker(0, 1, "", 0x00123456, 0x00654321));
    EXPECT_EQ(list.lastTextColor(), 0x00123456u);
    EXPECT_EQ(list.lastBackColor(), 0x00654321u);
    // clear empties the list but keeps the last-used colours.
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.lastTextColor(), 0x00123456u);
    // Loading records appends without touching the last-used colours.
    MarkerList other;
    other.add(marker(0, 1, "", 7, 8));
    ASSERT_TRUE(list.load(other.serialize()));
    EXPECT_EQ(list.lastTextColor(), 0x00123456u);
}

TEST(Markers, FirstMarkerInListOrderWins)
{
    MarkerList list;
    list.add(marker(10, 10, "first", 0x11, 0x12));
    list.add(marker(5, 20, "second", 0x21, 0x22));
    // Byte 12 lies in both markers; the one added first wins, not the narrower one.
    ASSERT_NE(list.markerAt(12), nullptr);
    EXPECT_EQ(list.markerAt(12)->comment, "first");
    EXPECT_EQ(list.markerAt(12)->textColor, 0x11u);
    EXPECT_EQ(list.markerAt(7)->comment, "second");
    EXPECT_EQ(list.markerAt(24)->backColor, 0x22u);
    // second covers 5–24, so bytes 25 and 4 hit nothing.
    EXPECT_EQ(list.markerAt(25), nullptr);
    EXPECT_EQ(list.markerAt(4), nullptr);
}

TEST(Markers, EmptyCommentIsA21ByteRecord)
{
    const Bytes record = serializeMarker(marker(0x01020304, -2, "", 0x000000FF, 0x00CCCCEE));
    // Little-endian fields: record length 21, start 0x01020304, length −2, text colour and back
    // colour, then the comment's zero alone.
    const Bytes expected = {21, 0, 0, 0, 0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF,
                            0xFF, 0, 0, 0, 0xEE, 0xCC, 0xCC, 0, 0};
    EXPECT_EQ(record, expected);
}

TEST(Markers, RecordLengthCountsTheCommentAndItsZero)
{
    const Bytes record = serializeMarker(marker(1, 2, "\x83\x81\x83\x82"));
    // 20 header bytes, 4 comment bytes and 1 zero make 25.
    ASSERT_EQ(record.size(), 25u);
    EXPECT_EQ(record[0], 25);
    EXPECT_EQ(record[24], 0);
    // A zero byte inside a comment ends it in the record.
    EXPECT_EQ(serializeMarker(marker(1, 2, std::string("ab\0cd", 5))).size(), 23u);
}

TEST(Markers, ListRoundTripsInOrder)
{
    MarkerList list;
    list.add(marker(0, 4, "one"));
    list.add(marker(100, 1, ""));
    list.add(marker(-5, 7, "\x83\x81\x83\x82 three", 0x00FFFFFF, 0));
    const Bytes records = list.serialize();
    MarkerList back;
    // Reading back gives equal markers, and serializing them again gives the same bytes.
    ASSERT_TRUE(back.load(records));
    EXPECT_EQ(back.markers(), list.markers());
    EXPECT_EQ(back.serialize(), records);
    EXPECT_TRUE(MarkerList().serialize().empty());
    // Loading an empty buffer succeeds and leaves the list empty, although it held three markers.
    EXPECT_TRUE(back.load({}));
    EXPECT_TRUE(back.empty());
}

TEST(Markers, LongerRecordSkipsBytesAfterTheCommentsZero)
{
    // The first record's length of 25 is the 20-byte header plus "ab", its zero and "xy". The
    // comment stops at the zero, and the next record is read from byte 25.
    const Bytes data = concat({rawRecord(25, 1, 2, std::string("ab\0xy", 5)), serializeMarker(marker(9, 9, "next"))});
    MarkerList list;
    ASSERT_TRUE(list.load(data));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.markers()[0].comment, "ab");
    EXPECT_EQ(list.markers()[1].comment, "next");
}

TEST(Markers, BadRecordsStopTheListAndKeepWhatCameBefore)
{
    const Bytes good = serializeMarker(marker(3, 4, "ok"));
    struct Case {
        const char* why;
        Bytes tail;
    };
    // Each bad tail follows one good record, and that marker must survive the failed load. For
    // "zero just past the record", length 21 leaves room for "a" only, so the zero lies outside
    // the record.
    const Case cases[] = {
        {"length field zero", rawRecord(0, 1, 1, std::string(1, '\0'))},
        {"length field below 21", rawRecord(20, 1, 1, std::string(1, '\0'))},
        {"length past the end", rawRecord(100, 1, 1, std::string("abc\0", 4))},
        {"length near 4 GiB", rawRecord(0xFFFFFFFF, 1, 1, std::string(1, '\0'))},
        {"comment without its zero", rawRecord(24, 1, 1, "abcd")},
        {"zero just past the record", concat({rawRecord(21, 1, 1, "a"), Bytes {0}})},
        {"header cut short", Bytes {21, 0, 0, 0, 1, 0}},
        {"length field cut short", Bytes {21, 0}},
    };
    for (const Case& c : cases) {
        MarkerList list;
        EXPECT_FALSE(list.load(concat({good, c.tail}))) << c.why;
        ASSERT_EQ(list.size(), 1u) << c.why;
        EXPECT_EQ(list.markers()[0].comment, "ok") << c.why;
    }
}
