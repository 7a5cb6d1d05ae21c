// The engine's threads: every piece of work runs at once on a thread of its own (a blocked piece
// never holds up another), and a thread whose work ended is used again rather than a new one.
#include "engine/ThreadCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace wirelisk::engine;
using namespace std::chrono_literals;

namespace {

// Counts arrivals and holds everyone until released.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0;
    bool open = false;

    void arriveAndWait()
    {
        std::unique_lock lock(mutex);
        ++arrived;
        changed.notify_all();
        changed.wait_for(lock, 30s, [&] { return open; });
    }
    bool waitForArrivals(int count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 30s, [&] { return arrived >= count; });
    }
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

} // namespace

// Guards "no work waits for a busy thread": with threads parked from earlier work, 40 pieces that
// all block still all run at the same time (a queue served by the parked threads alone would
// leave most of them waiting, as one stuck script would stall every later client).
TEST(ThreadCounter, EveryPieceRunsAtOnceEvenWithThreadsParked)
{
    ThreadCounter threads;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(threads.spawn([] {}));
    ASSERT_TRUE(threads.waitAllEnded(30s));

    Gate gate;
    constexpr int kPieces = 40;
    for (int i = 0; i < kPieces; ++i)
        ASSERT_TRUE(threads.spawn([&gate] { gate.arriveAndWait(); }));
    EXPECT_TRUE(gate.waitForArrivals(kPieces)) << "only " << gate.arrived << " pieces started";
    EXPECT_EQ(threads.live(), kPieces);
    gate.release();
    EXPECT_TRUE(threads.waitAllEnded(30s));
    EXPECT_EQ(threads.live(), 0);
}

// Guards the reuse: pieces that come one after another, each after the last ended, are served by
// the thread that parked, not by a new thread each (a thread's own count of pieces shows it).
TEST(ThreadCounter, AThreadWhoseWorkEndedTakesTheNextPiece)
{
    ThreadCounter threads;
    std::atomic<int> mostOnOneThread {0};
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(threads.spawn([&mostOnOneThread] {
            thread_local int served = 0;
            const int now = ++served;
            int most = mostOnOneThread.load();
            while (now > most && !mostOnOneThread.compare_exchange_weak(most, now)) {
            }
        }));
        ASSERT_TRUE(threads.waitAllEnded(30s));
    }
    // The thread parks in the same step in which its piece counts as ended, so the next piece
    // finds it; only a park longer than kParkTime would start another.
    EXPECT_GE(mostOnOneThread.load(), 100);
    EXPECT_LE(threads.threads(), 2);
}

// Guards the captures: what a piece holds is let go before the piece counts as ended, so a waiter
// that frees what the captures point into does not race them.
TEST(ThreadCounter, APieceLetsGoOfItsCapturesBeforeItCountsAsEnded)
{
    ThreadCounter threads;
    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> watch = held;
    ASSERT_TRUE(threads.spawn([held = std::move(held)] { (void)*held; }));
    ASSERT_TRUE(threads.waitAllEnded(30s));
    EXPECT_TRUE(watch.expired());
}
