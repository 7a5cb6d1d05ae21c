/*
 * Checks how generateRegion turns a RandomRegion and a Rand into bytes. Each value of the region's
 * type is drawn whole, reduced into min..max and written in the type's byte order, and a trailing
 * partial value is cut to the region's length. Integer values combine one draw per byte of the
 * value, while floating values scale one draw across the range. The helpers build regions and read
 * values back. Most expectations are recomputed from the known first outputs of a generator at
 * state 1, so any change in the number or order of draws shows up as a byte mismatch.
 */
#include "bintools/RandomRegionGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

using namespace wirelisk;
using namespace wirelisk::bintools;

namespace {

// The first values of rand() from state 1.
constexpr std::uint32_t r1 = 41, r2 = 18467, r3 = 6334, r4 = 26500, r5 = 19169;

// Builds a signed-pair region starting at 100. A length of 0 yields end 99, below start, so a
// caller passing 0 must set end itself, as the type loop does.
RandomRegion signedRegion(RandomType type, std::uint32_t length, std::int32_t min, std::int32_t max)
{
    RandomRegion r;
    r.start = 100;
    r.end = 100 + length - 1;
    r.type = type;
    r.signedMin = min;
    r.signedMax = max;
    return r;
}

// Builds an unsigned-pair region from address 0. Length must be at least 1, since 0 - 1 wraps end
// to 0xFFFFFFFF in unsigned arithmetic.
RandomRegion unsignedRegion(RandomType type, std::uint32_t length, std::uint32_t min, std::uint32_t max)
{
    RandomRegion r;
    r.start = 0;
    r.end = length - 1;
    r.type = type;
    r.unsignedMin = min;
    r.unsignedMax = max;
    return r;
}

// Reassembles the index-th value of size bytes. Byte i of the value lands at bit 8*i, read from
// the front for little-endian and from the back for big-endian. Signed values narrower than 8
// bytes are sign-extended by subtracting 2^(8*size) when the top bit is set: FF FF as a signed
// short gives 65535 - 65536 = -1.
std::int64_t valueAt(const Bytes& block, std::size_t index, std::size_t size, bool isSigned, bool bigEndian)
{
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t at = index * size + (bigEndian ? size - 1 - i : i);
        bits |= static_cast<std::uint64_t>(block[at]) << (8 * i);
    }
    if (isSigned && size < 8 && (bits >> (8 * size - 1)) != 0)
        return static_cast<std::int64_t>(bits) - (std::int64_t {1} << (8 * size));
    return static_cast<std::int64_t>(bits);
}

} // namespace

// A word value multiplies two draws and reduces the product modulo the span 65536. Here 41 * 18467
// = 757147, and 757147 - 11 * 65536 = 36251 = 0x8D9B, written high byte first. The third byte
// belongs to a second value that still consumes both its draws.
TEST(RandomRegionGenerator, ThreeByteWordBeIsOneSwappedValueAndTheHighByteOfTheNext)
{
    Rand rand;
    const Bytes block = generateRegion(unsignedRegion(RandomWordBe, 3, 0, 65535), rand);
    const std::uint32_t first = (r1 * r2) % 65536;
    const std::uint32_t second = (r3 * r4) % 65536;
    EXPECT_EQ(first, 0x8D9Bu);
    EXPECT_EQ(block, (Bytes {0x8D, 0x9B, static_cast<std::uint8_t>(second >> 8)}));
    EXPECT_EQ(rand.next(), static_cast<int>(r5)) << "two values of two draws each";
}

TEST(RandomRegionGenerator, FiveByteLongLeIsOneValueAndTheFirstByteOfTheNext)
{
    Rand rand;
    const Bytes block = generateRegion(signedRegion(RandomLongLe, 5, -1000, 1000), rand);
    ASSERT_EQ(block.size(), 5u);
    // The four draws multiply in 32-bit unsigned arithmetic, so the product wraps before the
    // modulo by the span 2001 and the shift by -1000.
    const std::uint32_t product = r1 * r2 * r3 * r4;
    const std::int32_t first = static_cast<std::int32_t>(product % 2001) - 1000;
    std::int32_t stored = 0;
    std::memcpy(&stored, block.data(), 4);
    EXPECT_EQ(stored, first);
    // A second generator skips the first value's four draws and rebuilds the second value, of
    // which only the low byte fits. Equal final states show the cut value still took all four
    // draws.
    Rand fresh;
    for (int i = 0; i < 4; ++i)
        fresh.next();
    std::uint32_t next = 1;
    for (int i = 0; i < 4; ++i)
        next *= static_cast<std::uint32_t>(fresh.next());
    const std::int32_t second = static_cast<std::int32_t>(next % 2001) - 1000;
    EXPECT_EQ(block[4], static_cast<std::uint8_t>(second)) << "low byte of the second value";
    EXPECT_EQ(rand.state(), fresh.state()) << "the second value is drawn whole";
}

// With a span of 2^32 the modulo changes nothing, so the stored value is the wrapped product in
// either byte order.
TEST(RandomRegionGenerator, TheFullThirtyTwoBitRangeIsTheWrappedProductItself)
{
    const std::uint32_t product = r1 * r2 * r3 * r4;
    {
        Rand rand;
        const Bytes block = generateRegion(unsignedRegion(RandomUlongLe, 4, 0, 0xFFFFFFFF), rand);
        EXPECT_EQ(block, (Bytes {static_cast<std::uint8_t>(product), static_cast<std::uint8_t>(product >> 8),
                             static_cast<std::uint8_t>(product >> 16), static_cast<std::uint8_t>(product >> 24)}));
    }
    {
        Rand rand;
        const Bytes block = generateRegion(unsignedRegion(RandomUlongBe, 4, 0, 0xFFFFFFFF), rand);
        EXPECT_EQ(valueAt(block, 0, 4, false, true), product);
    }
    {
        // The full signed range adds its minimum to the same product.
        Rand rand;
        const Bytes block = generateRegion(
            signedRegion(RandomLongLe, 4, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()),
            rand);
        EXPECT_EQ(static_cast<std::uint32_t>(valueAt(block, 0, 4, true, false)), product + 0x80000000u);
    }
}

// Over 5000 values from seed 2024 every value stays inside -10..10, and both ends appear, so the
// span is max - min + 1 = 21.
TEST(RandomRegionGenerator, LongMinusTenToTenOnlyYieldsThatRange)
{
    Rand rand(2024);
    const Bytes block = generateRegion(signedRegion(RandomLongLe, 4 * 5000, -10, 10), rand);
    std::int64_t lowest = 100, highest = -100;
    for (std::size_t i = 0; i < 5000; ++i) {
        const std::int64_t v = valueAt(block, i, 4, true, false);
        ASSERT_GE(v, -10) << i;
        ASSERT_LE(v, 10) << i;
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    EXPECT_EQ(lowest, -10);
    EXPECT_EQ(highest, 10);
}

TEST(RandomRegionGenerator, EveryIntegerTypeStaysInsideItsRange)
{
    struct Case {
        RandomType type;
        std::int64_t min;
        std::int64_t max;
    };
    const Case cases[] = {
        {RandomChar, -3, 5},
        {RandomChar, -128, 127},
        {RandomByte, 200, 255},
        {RandomShortLe, -300, -200},
        {RandomShortBe, -32768, 32767},
        {RandomWordLe, 1000, 1001},
        {RandomWordBe, 65000, 65535},
        {RandomLongLe, -2000000000, 2000000000},
        {RandomLongBe, 5, 6},
        {RandomUlongLe, 3000000000, 4294967295},
        {RandomUlongBe, 0, 9},
    };
    for (const Case& c : cases) {
        const RandomTypeInfo& info = *randomTypeInfo(c.type);
        const bool isSigned = info.pair == RandomPair::Signed;
        // Each case's end is then set to cover exactly 512 values, read back with the type's own
        // size, signedness and byte order. The seed below differs per type so the cases do not
        // share one draw sequence.
        RandomRegion region = isSigned
            ? signedRegion(c.type, 0, static_cast<std::int32_t>(c.min), static_cast<std::int32_t>(c.max))
            : unsignedRegion(c.type, 1, static_cast<std::uint32_t>(c.min), static_cast<std::uint32_t>(c.max));
        region.end = region.start + static_cast<std::uint32_t>(512 * info.valueSize) - 1;
        Rand rand(static_cast<std::uint32_t>(c.type) + 7);
        const Bytes block = generateRegion(region, rand);
        ASSERT_EQ(block.size(), 512 * info.valueSize);
        for (std::size_t i = 0; i < 512; ++i) {
            const std::int64_t v = valueAt(block, i, info.valueSize, isSigned, info.bigEndian);
            ASSERT_GE(v, c.min) << info.name << " value " << i;
            ASSERT_LE(v, c.max) << info.name << " value " << i;
        }
    }
}

// One-byte values skip the product: each byte is min plus one draw modulo 256, so the first is
// -128 + 41 = -87, stored as 0xA9.
TEST(RandomRegionGenerator, OneByteTypesDrawOncePerByte)
{
    Rand rand;
    const Bytes block = generateRegion(signedRegion(RandomChar, 3, -128, 127), rand);
    EXPECT_EQ(block, (Bytes {static_cast<std::uint8_t>(-128 + r1 % 256), static_cast<std::uint8_t>(-128 + r2 % 256),
                         static_cast<std::uint8_t>(-128 + r3 % 256)}));
}

// Equal seeds and full ranges make both regions draw the same values, so each big-endian value
// must be the little-endian one reversed. 32 bytes hold a whole number of values of every size.
TEST(RandomRegionGenerator, BigEndianTypesAreTheLittleEndianBytesReversed)
{
    const std::pair<RandomType, RandomType> pairs[] = {{RandomShortLe, RandomShortBe}, {RandomWordLe, RandomWordBe},
        {RandomLongLe, RandomLongBe}, {RandomUlongLe, RandomUlongBe}, {RandomFloatLe, RandomFloatBe},
        {RandomDoubleLe, RandomDoubleBe}};
    for (const auto& [le, be] : pairs) {
        RandomRegion little = fullRangeRegion(le);
        little.end = 31;
        RandomRegion big = fullRangeRegion(be);
        big.end = 31;
        Rand a(5), b(5);
        const Bytes l = generateRegion(little, a);
        const Bytes bb = generateRegion(big, b);
        const std::size_t size = randomTypeInfo(le)->valueSize;
        ASSERT_EQ(l.size(), 32u);
        ASSERT_EQ(bb.size(), 32u);
        for (std::size_t v = 0; v < 32 / size; ++v)
            for (std::size_t i = 0; i < size; ++i)
                EXPECT_EQ(bb[v * size + i], l[v * size + size - 1 - i]) << randomTypeInfo(be)->name;
    }
}

// A floating value scales one draw by 1/32767 and stretches it over max - min. The expected value
// is computed in double and narrowed once: -1 + 41 / 32767 * 4 for the first float.
TEST(RandomRegionGenerator, FloatsInterpolateBetweenMinimumAndMaximum)
{
    RandomRegion single;
    single.type = RandomFloatLe;
    single.end = 7;
    single.floatMin = -1.0f;
    single.floatMax = 3.0f;
    Rand rand;
    const Bytes block = generateRegion(single, rand);
    float first = 0, second = 0;
    std::memcpy(&first, block.data(), 4);
    std::memcpy(&second, block.data() + 4, 4);
    EXPECT_EQ(first, static_cast<float>(-1.0 + r1 * (1.0 / 32767) * 4.0));
    EXPECT_EQ(second, static_cast<float>(-1.0 + r2 * (1.0 / 32767) * 4.0));

    // The eight big-endian bytes are read as an integer and their bits reinterpreted as a double,
    // expecting 10 + 41 / 32767 * 10.
    RandomRegion twice;
    twice.type = RandomDoubleBe;
    twice.end = 7;
    twice.doubleMin = 10.0;
    twice.doubleMax = 20.0;
    Rand again;
    const Bytes be = generateRegion(twice, again);
    EXPECT_EQ(std::bit_cast<double>(static_cast<std::uint64_t>(valueAt(be, 0, 8, false, true))),
        10.0 + r1 * (1.0 / 32767) * 10.0);
}

// Across ±DBL_MAX the plain difference max - min is infinite in double, yet every value read back
// must be finite. 8000 bytes hold 2000 floats or 1000 doubles.
TEST(RandomRegionGenerator, TheFullFloatingPointRangesGiveFiniteValues)
{
    for (RandomType type : {RandomFloatLe, RandomDoubleLe}) {
        RandomRegion region = fullRangeRegion(type);
        region.end = 8 * 1000 - 1;
        Rand rand(3);
        const Bytes block = generateRegion(region, rand);
        for (std::size_t at = 0; at < block.size(); at += randomTypeInfo(type)->valueSize) {
            double value = 0;
            if (type == RandomFloatLe) {
                float f = 0;
                std::memcpy(&f, block.data() + at, 4);
                value = f;
            } else {
                std::memcpy(&value, block.data() + at, 8);
            }
            ASSERT_TRUE(std::isfinite(value)) << at;
        }
    }
}

TEST(RandomRegionGenerator, AMinimumAboveTheMaximumGivesTheMinimum)
{
    // Only a hand-made file can hold such a record; it must neither crash nor divide by zero.
    Rand rand;
    // A reversed pair writes its minimum: 5 for each char, 9 as a little-endian word, and -7 as
    // the big-endian long FF FF FF F9.
    EXPECT_EQ(generateRegion(signedRegion(RandomChar, 3, 5, -5), rand), (Bytes {5, 5, 5}));
    EXPECT_EQ(generateRegion(unsignedRegion(RandomWordLe, 2, 9, 3), rand), (Bytes {9, 0}));
    EXPECT_EQ(generateRegion(signedRegion(RandomLongBe, 4, -7, -8), rand), (Bytes {0xFF, 0xFF, 0xFF, 0xF9}));
    // A char pair outside the byte range wraps to the low byte, as a C cast would.
    EXPECT_EQ(generateRegion(signedRegion(RandomChar, 1, 0x1234, 0x1234), rand), (Bytes {0x34}));
}

// An end below start has length 0, and a type outside the table also yields no bytes. A generator
// still at state 1 shows that neither case draws.
TEST(RandomRegionGenerator, EmptyAndUnknownRegionsProduceNothing)
{
    Rand rand;
    RandomRegion backwards = signedRegion(RandomChar, 1, 0, 10);
    backwards.start = 10;
    backwards.end = 9;
    EXPECT_EQ(regionLength(backwards), 0u);
    EXPECT_TRUE(generateRegion(backwards, rand).empty());
    RandomRegion unknown = signedRegion(static_cast<RandomType>(14), 8, 0, 10);
    EXPECT_TRUE(generateRegion(unknown, rand).empty());
    EXPECT_EQ(rand.state(), 1u) << "nothing drawn";
}

// Region 0..0xFFFFFFFF holds 2^32 bytes, so its length needs 64 bits. The third argument caps
// output at 9 bytes, matching a 9-byte region generated from the same seed.
TEST(RandomRegionGenerator, BoundedGenerationIsAPrefixOfTheWholeRegion)
{
    RandomRegion huge = fullRangeRegion(RandomShortLe);
    huge.start = 0;
    huge.end = 0xFFFFFFFF;
    EXPECT_EQ(regionLength(huge), 1ull << 32);
    Rand a, b;
    const Bytes bounded = generateRegion(huge, a, 9);
    RandomRegion small = huge;
    small.end = 8;
    EXPECT_EQ(bounded.size(), 9u);
    EXPECT_EQ(bounded, generateRegion(small, b));
}

// extendRegionBlock grows the block to at least the requested size, rounded up to whole values (5
// becomes 8 and 30 becomes 32 for four-byte longs). It keeps the bytes already there and stops at
// the region's 100 bytes.
TEST(RandomRegionGenerator, ExtendingABlockKeepsItsBytesAndContinuesTheValues)
{
    RandomRegion region = fullRangeRegion(RandomLongBe);
    region.end = 99;
    Rand a, b;
    Bytes block;
    extendRegionBlock(region, block, 5, a);
    EXPECT_EQ(block.size(), 8u) << "whole values";
    const Bytes firstPart = block;
    extendRegionBlock(region, block, 30, a);
    EXPECT_EQ(block.size(), 32u);
    EXPECT_TRUE(std::equal(firstPart.begin(), firstPart.end(), block.begin()));
    extendRegionBlock(region, block, 1000, a);
    EXPECT_EQ(block.size(), 100u) << "never past the region";
    // Building in three steps draws exactly what one full generation draws, so the result equals a
    // fresh generator's output.
    EXPECT_EQ(block, generateRegion(region, b));
}
