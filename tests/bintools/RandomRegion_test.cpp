/*
 * Checks the random-region model: the type table's names, sizes, value pairs and byte order, the
 * full-range values of each type, and the packing of regions into fixed-size records and back. The
 * expected bytes are built by hand, and they fix the record layout. Start is at 0, end at 4 and
 * type at 8. The signed pair is at 12 and 16, the unsigned pair at 20 and 24, the float pair at 28
 * and 32, and the double pair at 40 and 48. Every field is little-endian, in a 56-byte record.
 * Loading reads only the pair that belongs to the record's type and accepts only lengths made of
 * whole records.
 */
#include "bintools/RandomRegion.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstring>
#include <limits>

using namespace wirelisk;
using namespace wirelisk::bintools;

namespace {

// Writes value least significant byte first, whatever the host byte order: 0x1F at offset 4 gives
// 1F 00 00 00 in bytes 4..7. The caller must size out so that at + 4 does not pass its end.
void putU32(Bytes& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Same as putU32 but eight bytes wide, for the double fields at 40 and 48.
void putU64(Bytes& out, std::size_t at, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Sets only start, end and type, so every value pair keeps what a default RandomRegion holds; the
// loading cases compare against exactly those defaults.
RandomRegion region(std::uint32_t start, std::uint32_t end, RandomType type)
{
    RandomRegion r;
    r.start = start;
    r.end = end;
    r.type = type;
    return r;
}

} // namespace

TEST(RandomRegion, TypeTableNamesSizesPairsAndByteOrder)
{
    struct Case {
        RandomType type;
        const char* name;
        std::size_t size;
        RandomPair pair;
        bool bigEndian;
    };
    const Case cases[] = {
        {RandomChar, "char", 1, RandomPair::Signed, false},
        {RandomByte, "BYTE", 1, RandomPair::Unsigned, false},
        {RandomShortLe, "short(LE)", 2, RandomPair::Signed, false},
        {RandomShortBe, "short(BE)", 2, RandomPair::Signed, true},
        {RandomWordLe, "WORD(LE)", 2, RandomPair::Unsigned, false},
        {RandomWordBe, "WORD(BE)", 2, RandomPair::Unsigned, true},
        {RandomLongLe, "long(LE)", 4, RandomPair::Signed, false},
        {RandomLongBe, "long(BE)", 4, RandomPair::Signed, true},
        {RandomUlongLe, "ULONG(LE)", 4, RandomPair::Unsigned, false},
        {RandomUlongBe, "ULONG(BE)", 4, RandomPair::Unsigned, true},
        {RandomFloatLe, "float(LE)", 4, RandomPair::Single, false},
        {RandomFloatBe, "float(BE)", 4, RandomPair::Single, true},
        {RandomDoubleLe, "double(LE)", 8, RandomPair::Double, false},
        {RandomDoubleBe, "double(BE)", 8, RandomPair::Double, true},
    };
    // The row count must equal kRandomTypeCount, so a type added to the enum without a row here
    // stops the case before any field is compared.
    ASSERT_EQ(std::size(cases), static_cast<std::size_t>(kRandomTypeCount));
    for (const Case& c : cases) {
        const RandomTypeInfo* info = randomTypeInfo(c.type);
        ASSERT_NE(info, nullptr) << c.name;
        EXPECT_EQ(info->name, c.name);
        EXPECT_EQ(info->valueSize, c.size) << c.name;
        EXPECT_EQ(info->pair, c.pair) << c.name;
        EXPECT_EQ(info->bigEndian, c.bigEndian) << c.name;
    }
    // These are the two numbers just outside the 0..13 span of the fourteen types, and neither may
    // find an entry.
    EXPECT_EQ(randomTypeInfo(static_cast<RandomType>(14)), nullptr);
    EXPECT_EQ(randomTypeInfo(static_cast<RandomType>(-1)), nullptr);
}

TEST(RandomRegion, FullRangesAreTheWholeRangeOfEachType)
{
    EXPECT_EQ(fullRangeRegion(RandomChar).signedMin, -128);
    EXPECT_EQ(fullRangeRegion(RandomChar).signedMax, 127);
    EXPECT_EQ(fullRangeRegion(RandomByte).unsignedMax, 255u);
    EXPECT_EQ(fullRangeRegion(RandomShortBe).signedMin, -32768);
    EXPECT_EQ(fullRangeRegion(RandomShortBe).signedMax, 32767);
    EXPECT_EQ(fullRangeRegion(RandomWordLe).unsignedMax, 65535u);
    EXPECT_EQ(fullRangeRegion(RandomLongLe).signedMin, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(fullRangeRegion(RandomLongLe).signedMax, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(fullRangeRegion(RandomUlongBe).unsignedMin, 0u);
    EXPECT_EQ(fullRangeRegion(RandomUlongBe).unsignedMax, 4294967295u);
    // The float and double minimums are the most negative finite values, not FLT_MIN or DBL_MIN,
    // which are the smallest positive ones.
    EXPECT_EQ(fullRangeRegion(RandomFloatLe).floatMin, -FLT_MAX);
    EXPECT_EQ(fullRangeRegion(RandomFloatBe).floatMax, FLT_MAX);
    EXPECT_EQ(fullRangeRegion(RandomDoubleLe).doubleMin, -DBL_MAX);
    EXPECT_EQ(fullRangeRegion(RandomDoubleBe).doubleMax, DBL_MAX);
}

TEST(RandomRegion, RecordsAreWrittenFieldByFieldWithUnusedBytesZero)
{
    // Every pair is set, but only the one of the type may reach the file.
    RandomRegion shortBe = region(0x10, 0x1F, RandomShortBe);
    shortBe.signedMin = -5;
    shortBe.signedMax = 300;
    shortBe.unsignedMin = 7;
    shortBe.unsignedMax = 8;
    shortBe.floatMax = 1.5f;
    shortBe.doubleMax = 2.5;
    RandomRegion ulongRegion = region(0, 0xFFFFFFFF, RandomUlongLe);
    ulongRegion.unsignedMin = 1;
    ulongRegion.unsignedMax = 0xFFFFFFFE;
    ulongRegion.signedMin = 99;
    RandomRegion single = region(3, 6, RandomFloatBe);
    single.floatMin = -1.0f;
    single.floatMax = 0.5f;
    RandomRegion twice = region(8, 23, RandomDoubleLe);
    twice.doubleMin = -2.0;
    twice.doubleMax = 1e300;

    // All four records start as zeros, and only the bytes filled below may differ. A pair that
    // does not belong to a record's type, or any padding written by serializeRegions, breaks the
    // match.
    Bytes expected(4 * kRandomRecordSize, 0);
    putU32(expected, 0, 0x10);
    putU32(expected, 4, 0x1F);
    putU32(expected, 8, 3);
    // The type field holds the enum position, 3 for short(BE). -5 is stored as its 32-bit two's
    // complement, FB FF FF FF in file order. Every field stays little-endian even though this
    // region's type is big-endian.
    putU32(expected, 12, static_cast<std::uint32_t>(-5));
    putU32(expected, 16, 300);
    // The second record starts at offset 56 and has type 8, RandomUlongLe. Its end of 0xFFFFFFFF
    // checks the full 32-bit range, and its signedMin of 99 must not reach offset 12 of the
    // record.
    putU32(expected, 56 + 0, 0);
    putU32(expected, 56 + 4, 0xFFFFFFFF);
    putU32(expected, 56 + 8, 8);
    putU32(expected, 56 + 20, 1);
    putU32(expected, 56 + 24, 0xFFFFFFFE);
    putU32(expected, 112 + 0, 3);
    putU32(expected, 112 + 4, 6);
    putU32(expected, 112 + 8, 11);
    // The float pair is stored as IEEE single bit patterns at 28 and 32: -1.0f is 0xBF800000 and
    // 0.5f is 0x3F000000.
    putU32(expected, 112 + 28, 0xBF800000);
    putU32(expected, 112 + 32, 0x3F000000);
    putU32(expected, 168 + 0, 8);
    putU32(expected, 168 + 4, 23);
    putU32(expected, 168 + 8, 12);
    // The double pair sits at 40 and 48, so bytes 36..39 of the record stay zero. -2.0 as a double
    // is 0xC000000000000000.
    putU64(expected, 168 + 40, 0xC000000000000000ull);
    putU64(expected, 168 + 48, std::bit_cast<std::uint64_t>(1e300));

    EXPECT_EQ(serializeRegions({shortBe, ulongRegion, single, twice}), expected);
    // Serializing no regions gives no bytes at all, so there is no header to skip when loading.
    EXPECT_TRUE(serializeRegions({}).empty());
}

TEST(RandomRegion, EveryTypeSurvivesARoundTrip)
{
    std::vector<RandomRegion> regions;
    // There is one region per type at its full range, with starts 0, 100, ..., 1300 and ends 9
    // past each, so swapped records or types change the loaded list.
    for (int type = 0; type < kRandomTypeCount; ++type) {
        RandomRegion r = fullRangeRegion(static_cast<RandomType>(type));
        r.start = static_cast<std::uint32_t>(type * 100);
        r.end = static_cast<std::uint32_t>(type * 100 + 9);
        regions.push_back(r);
    }
    const Bytes bytes = serializeRegions(regions);
    // Serialization adds nothing beyond the records: 14 regions give 14 * 56 bytes.
    ASSERT_EQ(bytes.size(), regions.size() * kRandomRecordSize);
    EXPECT_EQ(parseRegions(bytes), regions);
}

TEST(RandomRegion, LoadingKeepsOnlyThePairOfTheType)
{
    // Filling every byte with 0xAB shows that loading ignores the three pairs a BYTE region does
    // not use. Only offsets 20 and 24 are read as values, and the other pairs come back at
    // region()'s defaults.
    Bytes record(kRandomRecordSize, 0xAB);
    putU32(record, 0, 2);
    putU32(record, 4, 5);
    putU32(record, 8, RandomByte);
    putU32(record, 20, 10);
    putU32(record, 24, 20);
    const auto regions = parseRegions(record);
    ASSERT_EQ(regions.size(), 1u);
    RandomRegion expected = region(2, 5, RandomByte);
    expected.unsignedMin = 10;
    expected.unsignedMax = 20;
    EXPECT_EQ(regions[0], expected);
}

TEST(RandomRegion, AnUnknownTypeNumberIsKeptWithoutValues)
{
    // The unknown type 99 is kept as it stands, but no pair is read from the 0x55 filler. Saving
    // it again writes zeros from offset 12 to the end of the record.
    Bytes record(kRandomRecordSize, 0x55);
    putU32(record, 8, 99);
    const auto regions = parseRegions(record);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].type, static_cast<RandomType>(99));
    EXPECT_EQ(regions[0].signedMin, 0);
    EXPECT_EQ(regions[0].doubleMax, 0.0);
    const Bytes again = serializeRegions(regions);
    ASSERT_EQ(again.size(), kRandomRecordSize);
    // Only the low byte of the little-endian type field is checked, and 99 fits in it.
    EXPECT_EQ(again[8], 99);
    for (std::size_t i = 12; i < kRandomRecordSize; ++i)
        EXPECT_EQ(again[i], 0) << i;
}

TEST(RandomRegion, LengthsThatAreNotWholeRecordsLoadAsNoRegions)
{
    const Bytes two = serializeRegions({fullRangeRegion(RandomChar), fullRangeRegion(RandomWordBe)});
    // These lengths are zero and one byte short of or past one or two whole records. Any remainder
    // empties the whole load rather than dropping the tail.
    for (std::size_t length : {0u, 1u, 55u, 57u, 111u, 113u}) {
        Bytes bytes = two;
        bytes.resize(length, 0);
        EXPECT_TRUE(parseRegions(bytes).empty()) << length;
    }
    // Exactly one record's worth of bytes loads just the first region.
    EXPECT_EQ(parseRegions(ByteSpan(two).first(56)).size(), 1u);
    EXPECT_EQ(parseRegions(two).size(), 2u);
}
