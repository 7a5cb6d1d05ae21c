/*
 * Records every CaptureSink callback under one mutex: a batch bumps batches and appends its
 * packets to store, a failure queues its text, and an end overwrites counts and bumps endings.
 * Only batches and ends notify the condition variable, so a wait begun before a failure arrives
 * notices it only on a later batch, end or timeout.
 */
#pragma once
// A capture sink for tests: keeps every batch, failure and end, and lets the test wait for them.
#include "capture/CaptureEngine.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace wirelisk::capture::test {

class CollectingSink : public CaptureSink {
public:
    void packets(PacketStore&& batch) override
    {
        std::lock_guard lock(mutex_);
        ++batches;
        store.appendAll(batch);
        changed_.notify_all();
    }
    void failed(const std::string& text) override
    {
        std::lock_guard lock(mutex_);
        failures.push_back(text);
    }
    void ended(const CaptureCounts& c) override
    {
        std::lock_guard lock(mutex_);
        counts = c;
        ++endings;
        changed_.notify_all();
    }
    // done runs with the mutex held, once before waiting and again after each wake-up; false means
    // the timeout passed with done still false.
    template <class Predicate>
    bool waitUntil(Predicate done, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, done);
    }
    // The first failure's text, "" when none.
    std::string failure()
    {
        std::lock_guard lock(mutex_);
        return failures.empty() ? std::string() : failures.front();
    }

    PacketStore store;
    int batches = 0;
    int endings = 0;
    std::vector<std::string> failures;
    CaptureCounts counts;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
};

} // namespace wirelisk::capture::test
