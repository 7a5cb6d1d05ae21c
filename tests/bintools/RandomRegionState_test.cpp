/*
 * Checks RandomRegionState, which holds a region list and a refresh interval set by reset, and
 * overlays generated bytes on a copy of each payload passed to apply. Regions are written in list
 * order and cut at the end of the data. Generated blocks are reused until the interval has passed
 * on the caller's clock, grown when longer data arrives, and dropped by reset. Two tests run apply
 * from two threads on one state, checking that callers within an interval see one generation and
 * never a torn copy.
 */
#include "bintools/RandomRegionState.h"

#include "bintools/RandomRegionGenerator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

using namespace wirelisk;
using namespace wirelisk::bintools;

namespace {

// A BYTE region whose only value is `value`, so the written bytes are known in advance.
RandomRegion fixedBytes(std::uint32_t start, std::uint32_t end, std::uint8_t value)
{
    RandomRegion r;
    r.start = start;
    r.end = end;
    r.type = RandomByte;
    r.unsignedMin = value;
    r.unsignedMax = value;
    return r;
}

// A BYTE region over the full 0..255 range, so its contents are random.
RandomRegion anyBytes(std::uint32_t start, std::uint32_t end)
{
    RandomRegion r = fullRangeRegion(RandomByte);
    r.start = start;
    r.end = end;
    return r;
}

// Sixteen bytes of 0xEE let untouched positions be told from written ones.
const Bytes kData(16, 0xEE);

} // namespace

// Each case uses a fresh state with interval 0, so apply generates at once. The source is eight
// bytes, and anything past them is dropped, even for a region covering every address.
TEST(RandomRegionState, WritesRegionsOverACopyCutAtTheEndOfTheData)
{
    struct Case {
        const char* what;
        RandomRegion region;
        Bytes expected;
    };
    const Bytes untouched(8, 0xEE);
    const Case cases[] = {
        {"inside", fixedBytes(2, 3, 0x11), {0xEE, 0xEE, 0x11, 0x11, 0xEE, 0xEE, 0xEE, 0xEE}},
        {"reaching past the end is cut", fixedBytes(5, 100, 0x22), {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0x22, 0x22, 0x22}},
        {"last byte", fixedBytes(7, 7, 0x33), {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0x33}},
        {"starting at the end changes nothing", fixedBytes(8, 9, 0x44), untouched},
        {"starting far beyond changes nothing", fixedBytes(0xFFFFFFF0, 0xFFFFFFFF, 0x55), untouched},
        {"end below start is skipped", fixedBytes(6, 2, 0x66), untouched},
        {"whole address space", fixedBytes(0, 0xFFFFFFFF, 0x77), Bytes(8, 0x77)},
    };
    for (const Case& c : cases) {
        RandomRegionState state;
        state.reset({c.region}, 0);
        Rand rand;
        EXPECT_EQ(state.apply(untouched, 1000, rand), c.expected) << c.what;
    }
}

// Regions 0..5 and 3..8 overlap at 3..5, where the second writes 2. Byte 9 lies outside both and
// keeps its 0.
TEST(RandomRegionState, LaterRegionsInTheListWinWhereTheyOverlap)
{
    RandomRegionState state;
    state.reset({fixedBytes(0, 5, 0x01), fixedBytes(3, 8, 0x02)}, 0);
    Rand rand;
    EXPECT_EQ(state.apply(Bytes(10, 0), 1000, rand), (Bytes {1, 1, 1, 2, 2, 2, 2, 2, 2, 0}));
}

TEST(RandomRegionState, EmptyDataStaysEmpty)
{
    RandomRegionState state;
    state.reset({anyBytes(0, 3)}, 0);
    Rand rand;
    EXPECT_TRUE(state.apply(Bytes {}, 1000, rand).empty());
}

// The state draws from the caller's generator region by region, in list order and each region
// whole: a 5-byte WORD block at 1 and a 7-byte long block at 8. This matches two generateRegion
// calls on one generator.
TEST(RandomRegionState, GeneratesWhatTheGeneratorGivesForTheSameDraws)
{
    RandomRegion word = fullRangeRegion(RandomWordBe);
    word.start = 1;
    word.end = 5;
    RandomRegion longs = fullRangeRegion(RandomLongLe);
    longs.start = 8;
    longs.end = 14;
    RandomRegionState state;
    state.reset({word, longs}, 0);
    Rand rand(31);
    const Bytes out = state.apply(kData, 1000, rand);

    Rand reference(31);
    Bytes expected = kData;
    const Bytes a = generateRegion(word, reference);
    const Bytes b = generateRegion(longs, reference);
    std::copy(a.begin(), a.end(), expected.begin() + 1);
    std::copy(b.begin(), b.end(), expected.begin() + 8);
    EXPECT_EQ(out, expected);
}

TEST(RandomRegionState, ARefreshOfZeroGeneratesForEveryApply)
{
    RandomRegionState state;
    state.reset({anyBytes(0, 15)}, 0);
    Rand rand(4);
    const Bytes first = state.apply(kData, 1000, rand);
    const Bytes second = state.apply(kData, 1000, rand);
    EXPECT_NE(first, second);
}

// The first apply at 1000 generates since 0 + 10 is earlier. The bytes then hold through 1010,
// renew at 1011, and hold again at 1021.
TEST(RandomRegionState, ARefreshIntervalKeepsTheBytesUntilItHasPassed)
{
    RandomRegionState state;
    state.reset({anyBytes(0, 15)}, 10);
    Rand rand(4);
    const Bytes first = state.apply(kData, 1000, rand);
    EXPECT_NE(first, kData);
    EXPECT_EQ(state.apply(kData, 1005, rand), first);
    // Due only once last + interval is earlier than now.
    EXPECT_EQ(state.apply(kData, 1010, rand), first);
    const Bytes renewed = state.apply(kData, 1011, rand);
    EXPECT_NE(renewed, first);
    EXPECT_EQ(state.apply(kData, 1021, rand), renewed);
}

// Reset at 1001, inside the interval, still makes the next apply generate anew, and it keeps the
// interval and list it was given.
TEST(RandomRegionState, ResetDiscardsTheBlocksSoTheNextApplyGenerates)
{
    RandomRegionState state;
    state.reset({anyBytes(0, 15)}, 100);
    Rand rand(4);
    const Bytes first = state.apply(kData, 1000, rand);
    state.reset({anyBytes(0, 15)}, 100);
    EXPECT_EQ(state.refreshSeconds(), 100);
    EXPECT_EQ(state.regions().size(), 1u);
    EXPECT_NE(state.apply(kData, 1001, rand), first);
}

TEST(RandomRegionState, NothingIsWrittenBeforeTheFirstGeneration)
{
    // The last generation time starts at 0, so a clock still inside the first interval is not due.
    RandomRegionState state;
    state.reset({fixedBytes(0, 3, 1)}, 10);
    Rand rand;
    EXPECT_EQ(state.apply(kData, 5, rand), kData);
}

// The region covers every address with values 1..255, so a zero byte would mark a position left
// unfilled. Within the interval, 12 bytes after a 4-byte send keep those 4 and add 8 more, which
// later applies reuse.
TEST(RandomRegionState, LongerDataWithinTheIntervalKeepsTheBytesAlreadySentAndFillsTheRest)
{
    RandomRegion region = fullRangeRegion(RandomByte);
    region.unsignedMin = 1;
    region.end = 0xFFFFFFFF;
    RandomRegionState state;
    state.reset({region}, 10);
    Rand rand(8);
    const Bytes shortSend = state.apply(Bytes(4, 0), 1000, rand);
    const Bytes longSend = state.apply(Bytes(12, 0), 1001, rand);
    ASSERT_EQ(longSend.size(), 12u);
    EXPECT_TRUE(std::equal(shortSend.begin(), shortSend.end(), longSend.begin()));
    for (std::uint8_t byte : longSend)
        EXPECT_NE(byte, 0);
    EXPECT_EQ(state.apply(Bytes(12, 0), 1002, rand), longSend);
}

// The first apply at the largest clock generates. The smallest clock is then not due, and neither
// is the largest clock again, even though the last time plus 99999 exceeds int64. A negative
// interval is stored as 0.
TEST(RandomRegionState, ExtremeClockValuesNeitherOverflowNorCrash)
{
    RandomRegionState state;
    state.reset({anyBytes(0, 3)}, 99999);
    Rand rand;
    const auto max = std::numeric_limits<std::int64_t>::max();
    const auto min = std::numeric_limits<std::int64_t>::min();
    const Bytes first = state.apply(kData, max, rand);
    EXPECT_NE(first, kData);
    EXPECT_EQ(state.apply(kData, min, rand), first);
    EXPECT_EQ(state.apply(kData, max, rand), first);
    state.reset({fixedBytes(0, 3, 9)}, -5);
    EXPECT_EQ(state.refreshSeconds(), 0);
}

// Without a clock or generator, apply uses the wall clock and the calling thread's generator. The
// fixed-value region keeps the output known anyway.
TEST(RandomRegionState, TheWallClockFormUsesTheCallingThreadsGenerator)
{
    RandomRegionState state;
    state.reset({fixedBytes(1, 2, 0xAA)}, 0);
    EXPECT_EQ(state.apply(Bytes(4, 0)), (Bytes {0, 0xAA, 0xAA, 0}));
}

// The main thread generates at 5000, and both workers stay within 5000..5006, inside the interval
// of 1000, so every result must equal that first generation. The WORD region runs past the 256
// bytes and is cut.
TEST(RandomRegionState, ThreadsSharingAStateSeeOneGenerationPerInterval)
{
    RandomRegion word = fullRangeRegion(RandomWordLe);
    word.end = 0xFFFF;
    RandomRegionState state;
    state.reset({word, anyBytes(100, 140)}, 1000);
    Rand mainRand(6);
    const Bytes data(256, 0);
    const Bytes reference = state.apply(data, 5000, mainRand);

    std::atomic<int> mismatches {0};
    const auto worker = [&](std::uint32_t seed) {
        Rand rand(seed);
        for (int i = 0; i < 300; ++i) {
            const Bytes out = state.apply(data, 5000 + i % 7, rand);
            if (out != reference)
                ++mismatches;
        }
    };
    std::thread a(worker, 1), b(worker, 2);
    a.join();
    b.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// With interval 0 every apply generates, so two threads replace the blocks concurrently. Each copy
// must still have all of bytes 4..59 nonzero and the rest zero, which a partly written or short
// copy would break.
TEST(RandomRegionState, ThreadsGeneratingConcurrentlyGetWholeConsistentCopies)
{
    RandomRegionState state;
    RandomRegion region = fullRangeRegion(RandomByte);
    region.start = 4;
    region.end = 59;
    region.unsignedMin = 1;
    state.reset({region}, 0);
    const Bytes data(64, 0);

    std::atomic<int> bad {0};
    const auto worker = [&](std::uint32_t seed) {
        Rand rand(seed);
        for (int i = 0; i < 300; ++i) {
            const Bytes out = state.apply(data, 1000 + i, rand);
            bool ok = out.size() == data.size();
            for (std::size_t at = 0; ok && at < out.size(); ++at)
                ok = (at >= 4 && at <= 59) ? out[at] != 0 : out[at] == 0;
            if (!ok)
                ++bad;
        }
    };
    std::thread a(worker, 11), b(worker, 12);
    a.join();
    b.join();
    EXPECT_EQ(bad.load(), 0);
}
