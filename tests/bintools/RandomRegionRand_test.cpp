/*
 * Pins Rand to a linear congruential generator: state = state * 214013 + 2531011 modulo 2^32,
 * output bits 16..30, starting at state 1. threadRand gives each thread its own generator.
 */
#include "bintools/RandomRegionRand.h"

#include <gtest/gtest.h>

#include <thread>

using namespace wirelisk::bintools;

TEST(RandomRegionRand, StartsLikeTheCLibraryFromStateOne)
{
    Rand rand;
    for (int expected : {41, 18467, 6334, 26500, 19169})
        EXPECT_EQ(rand.next(), expected);
}

TEST(RandomRegionRand, FollowsTheLinearCongruentialFormula)
{
    // The reference steps in 64 bits and reduces by 2^32, then checks each output lies within
    // 0..kMax and the final states match.
    Rand rand(12345);
    std::uint64_t state = 12345;
    for (int i = 0; i < 10000; ++i) {
        state = (state * 214013 + 2531011) % (1ull << 32);
        const int value = rand.next();
        ASSERT_EQ(value, static_cast<int>((state >> 16) & 0x7FFF)) << i;
        ASSERT_GE(value, 0);
        ASSERT_LE(value, Rand::kMax);
    }
    EXPECT_EQ(rand.state(), state);
}

TEST(RandomRegionRand, SeedingRestartsTheSequence)
{
    Rand rand(77);
    const int first = rand.next();
    rand.next();
    rand.seed(77);
    EXPECT_EQ(rand.next(), first);
}

// Seeding this thread's generator leaves a new thread at state 1, whose first output is 41. Clock
// seeding then moves this thread away from 999.
TEST(RandomRegionRand, EveryThreadStartsFromStateOne)
{
    threadRand().seed(999);
    int firstOnOtherThread = -1;
    std::thread other([&] { firstOnOtherThread = threadRand().next(); });
    other.join();
    EXPECT_EQ(firstOnOtherThread, 41);
    EXPECT_EQ(threadRand().state(), 999u);

    seedThreadRandFromClock();
    EXPECT_NE(threadRand().state(), 999u);
}
