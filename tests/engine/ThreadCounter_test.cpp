// The engine's threads: every piece of work runs at once on a thread of its own (a blocked piece
// never holds up another), and a thread whose work ended is used again rather than a new one.
#include "engine/ThreadCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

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

// Both ways of handing work over: the caller starts the thread, or the counter's starter does.
class ThreadCounterHandOver : public ::testing::TestWithParam<bool> {
protected:
    bool hand(ThreadCounter& threads, std::function<void()> work)
    {
        if (!GetParam())
            return threads.spawn(std::move(work));
        std::vector<std::function<void()>> one;
        one.push_back(std::move(work));
        return threads.spawnInBackground(one);
    }
};

INSTANTIATE_TEST_SUITE_P(, ThreadCounterHandOver, ::testing::Bool(),
    [](const ::testing::TestParamInfo<bool>& way) { return way.param ? "InBackground" : "ByTheCaller"; });

// Guards "no work waits for a busy thread": with threads parked from earlier work, 40 pieces that
// all block still all run at the same time (a queue served by the parked threads alone would
// leave most of them waiting, as one stuck script would stall every later client).
TEST_P(ThreadCounterHandOver, EveryPieceRunsAtOnceEvenWithThreadsParked)
{
    ThreadCounter threads;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(hand(threads, [] {}));
    ASSERT_TRUE(threads.waitAllEnded(30s));

    Gate gate;
    constexpr int kPieces = 40;
    for (int i = 0; i < kPieces; ++i)
        ASSERT_TRUE(hand(threads, [&gate] { gate.arriveAndWait(); }));
    EXPECT_TRUE(gate.waitForArrivals(kPieces)) << "only " << gate.arrived << " pieces started";
    EXPECT_EQ(threads.live(), kPieces);
    gate.release();
    EXPECT_TRUE(threads.waitAllEnded(30s));
    EXPECT_EQ(threads.live(), 0);
}

// Guards the bookkeeping of the two ways mixed: single pieces and batches handed over from
// several threads at once, some blocking until all have started; every one runs exactly once and
// the count returns to 0.
TEST(ThreadCounter, MixedHandOversFromSeveralThreadsAllRunOnce)
{
    ThreadCounter threads;
    constexpr int kBatches = 60;
    constexpr int kBatchSize = 5;
    constexpr int kHanders = 4;
    constexpr int kTotal = kHanders * kBatches * kBatchSize;
    std::atomic<int> ran {0};
    std::atomic<int> blocking {0};
    Gate gate;
    std::vector<std::thread> handers;
    for (int h = 0; h < kHanders; ++h) {
        handers.emplace_back([&, h] {
            for (int b = 0; b < kBatches; ++b) {
                std::vector<std::function<void()>> batch;
                for (int i = 0; i < kBatchSize; ++i) {
                    // Every seventh piece blocks, so parked, busy and starting threads all occur.
                    const bool block = (b * kBatchSize + i) % 7 == 0;
                    blocking += block ? 1 : 0;
                    batch.push_back([&ran, &gate, block] {
                        if (block)
                            gate.arriveAndWait();
                        ++ran;
                    });
                }
                if ((h + b) % 2) {
                    EXPECT_TRUE(threads.spawnInBackground(batch));
                    EXPECT_TRUE(batch.empty());
                } else {
                    for (auto& work : batch)
                        EXPECT_TRUE(threads.spawn(std::move(work)));
                }
            }
        });
    }
    for (std::thread& t : handers)
        t.join();
    EXPECT_TRUE(gate.waitForArrivals(blocking.load())) << gate.arrived << " of " << blocking.load() << " blocked";
    gate.release();
    EXPECT_TRUE(threads.waitAllEnded(30s));
    EXPECT_EQ(ran.load(), kTotal);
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
TEST_P(ThreadCounterHandOver, APieceLetsGoOfItsCapturesBeforeItCountsAsEnded)
{
    ThreadCounter threads;
    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> watch = held;
    ASSERT_TRUE(hand(threads, [held = std::move(held)] { (void)*held; }));
    ASSERT_TRUE(threads.waitAllEnded(30s));
    EXPECT_TRUE(watch.expired());
}
