// The report pipeline between engine threads and the receiving thread: order across threads,
// the bound on what waits, synchronous calls that come after everything before them, closing,
// and wakes of the receiver per batch rather than per report.
#include "engine/ReportPipeline.h"
#include "platform/Dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace wirelisk;
using namespace wirelisk::engine;
using namespace std::chrono_literals;

namespace {

// A record report that says who made it and its sequence number, with `size` bytes of data.
Report numbered(int producer, int sequence, std::size_t size = 0)
{
    log::LogRecord r;
    r.port = producer;
    r.messageId = sequence;
    r.data.assign(size, 0x5A);
    return LogReport {std::move(r)};
}

// A receiver on a dispatcher thread that writes down what it is handed. `hold` keeps it from
// draining until released.
struct Receiver {
    explicit Receiver(ReportPipeline::Limits limits = {ReportPipeline::kMaxReports, ReportPipeline::kMaxDataBytes})
        : pipeline(limits)
    {
        pipeline.setReceiver(
            [this](Report& report) {
                std::lock_guard lock(mutex);
                seen.push_back(std::move(report));
            },
            [this] {
                ++wakes;
                ui.post([this] {
                    if (!hold.load())
                        pipeline.drain();
                });
            },
            ui.threadId());
    }
    ~Receiver()
    {
        ui.invoke([this] { pipeline.close(); });
    }
    void release()
    {
        hold = false;
        ui.post([this] { pipeline.drain(); });
    }
    std::size_t seenCount()
    {
        std::lock_guard lock(mutex);
        return seen.size();
    }
    bool waitForSeen(std::size_t n, std::chrono::milliseconds timeout = 5s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (seenCount() < n) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    ReportPipeline pipeline;
    std::atomic<bool> hold {false};
    std::atomic<int> wakes {0};
    std::mutex mutex;
    std::vector<Report> seen;
    platform::Dispatcher ui; // last: its pending drains run while the rest still exists
};

// Waits (up to five seconds) until `done` holds.
bool eventually(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

const log::LogRecord& recordOf(const Report& report)
{
    return std::get<LogReport>(report).record;
}

} // namespace

// Guards the order: each engine's reports arrive in the order it made them, none is lost, none
// doubled, whatever the other engines do meanwhile.
TEST(ReportPipeline, EveryReportArrivesOnceInEachProducersOrder)
{
    Receiver r;
    constexpr int kProducers = 4;
    constexpr int kEach = 5000;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            for (int i = 0; i < kEach; ++i)
                r.pipeline.post(numbered(p, i, static_cast<std::size_t>(i % 7)));
            r.pipeline.flush();
        });
    for (auto& t : producers)
        t.join();
    ASSERT_TRUE(r.waitForSeen(kProducers * kEach));
    std::map<int, int> next;
    std::lock_guard lock(r.mutex);
    for (const Report& report : r.seen) {
        const log::LogRecord& record = recordOf(report);
        EXPECT_EQ(record.messageId, next[record.port]++) << "producer " << record.port;
    }
    for (int p = 0; p < kProducers; ++p)
        EXPECT_EQ(next[p], kEach);
}

// Guards the bound: with the receiver held, a producer stops at the report limit and waits;
// once the receiver drains, the rest follows and nothing was dropped.
TEST(ReportPipeline, AFullQueueMakesTheProducerWait)
{
    Receiver r({16, 1u << 20});
    r.hold = true;
    std::atomic<int> posted {0};
    std::thread producer([&] {
        for (int i = 0; i < 100; ++i) {
            r.pipeline.post(numbered(0, i));
            ++posted;
        }
        r.pipeline.flush();
    });
    // A producer that finds no room asks the receiver for a drain before it waits; the held
    // receiver makes none, so from that wake on the producer is stuck at the bound.
    ASSERT_TRUE(eventually([&] { return r.wakes.load() >= 1; }));
    EXPECT_EQ(posted.load(), 16) << "the producer goes on past the bound";
    r.release();
    producer.join();
    ASSERT_TRUE(r.waitForSeen(100));
    EXPECT_LE(r.pipeline.peakReports(), 16u);
}

// Guards the byte bound: records of 300 bytes under a 1000-byte bound wait three at a time,
// and a single record larger than the whole bound still goes through on its own.
TEST(ReportPipeline, DataBytesAreBoundedToo)
{
    Receiver r({1000, 1000});
    std::thread producer([&] {
        for (int i = 0; i < 30; ++i)
            r.pipeline.post(numbered(0, i, 300));
        r.pipeline.flush();
    });
    producer.join();
    ASSERT_TRUE(r.waitForSeen(30));
    EXPECT_LE(r.pipeline.peakDataBytes(), 900u);
    std::thread large([&] {
        r.pipeline.post(numbered(0, 30, 5000));
        r.pipeline.flush();
    });
    large.join();
    ASSERT_TRUE(r.waitForSeen(31));
    std::lock_guard lock(r.mutex);
    EXPECT_EQ(recordOf(r.seen.back()).data.size(), 5000u);
}

// Guards the synchronous call: when it returns, the receiver has handled every report its
// engine posted before it, and then the call itself.
TEST(ReportPipeline, ACallReturnsAfterEverythingBeforeItWasHandled)
{
    Receiver r;
    std::thread engine([&] {
        for (int i = 0; i < 10; ++i)
            r.pipeline.post(numbered(0, i));
        r.pipeline.call(ConnectionOpenedReport {});
        std::lock_guard lock(r.mutex);
        ASSERT_EQ(r.seen.size(), 11u);
        EXPECT_TRUE(std::holds_alternative<ConnectionOpenedReport>(r.seen.back()));
        EXPECT_EQ(recordOf(r.seen[9]).messageId, 9);
    });
    engine.join();
}

// Guards closing: a producer waiting for room and a caller waiting for its call are let go,
// and what comes later is dropped.
TEST(ReportPipeline, ClosingReleasesEveryWaitingEngine)
{
    Receiver r({4, 1u << 20});
    r.hold = true;
    std::atomic<bool> posterDone {false};
    std::atomic<bool> callerDone {false};
    std::thread caller([&] {
        r.pipeline.call(ConnectionClosedReport {});
        callerDone = true;
    });
    // Queued, so its caller waits for a drain that the held receiver never makes.
    ASSERT_TRUE(eventually([&] { return r.pipeline.peakReports() >= 1; }));
    std::thread poster([&] {
        for (int i = 0; i < 50; ++i)
            r.pipeline.post(numbered(0, i));
        posterDone = true;
    });
    ASSERT_TRUE(eventually([&] { return r.pipeline.peakReports() >= 4; }));
    EXPECT_FALSE(posterDone.load());
    EXPECT_FALSE(callerDone.load());
    r.ui.invoke([&] { r.pipeline.close(); });
    poster.join();
    caller.join();
    EXPECT_EQ(r.seenCount(), 0u);
}

// Guards the batching: a flood of posts wakes the receiver about once per batch, not once per
// report; a lone report is handed over at the flush its engine does before sleeping.
TEST(ReportPipeline, TheReceiverIsWokenPerBatch)
{
    Receiver r;
    r.hold = true;
    std::thread producer([&] {
        for (int i = 0; i < 1000; ++i)
            r.pipeline.post(numbered(0, i));
    });
    producer.join();
    EXPECT_LE(r.wakes.load(), 1) << "a held receiver is asked once";
    r.release();
    ASSERT_TRUE(r.waitForSeen(1000));
    // The drain that handed them over may still be running; a report posted meanwhile would be
    // taken by its next turn, which is right but not what this test is about.
    r.ui.invoke([] {});

    const int before = r.wakes.load();
    std::thread lone([&] { r.pipeline.post(numbered(1, 0)); });
    lone.join();
    // A wake is asked by the posting thread itself, so none has been asked if none is counted.
    EXPECT_EQ(r.wakes.load(), before) << "one report alone waits for its engine's flush";
    r.ui.invoke([] {});
    EXPECT_EQ(r.seenCount(), 1000u);
    std::thread flusher([&] { r.pipeline.flush(); });
    flusher.join();
    ASSERT_TRUE(r.waitForSeen(1001));
    EXPECT_EQ(r.wakes.load(), before + 1);
}
