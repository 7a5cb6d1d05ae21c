#pragma once
// Ticker: a thread that sets an event once per period, the first time one period after it starts.
// Each ticker has its own stop signal, so a ticker stopped and at once replaced by another for the
// same event (the watchdog's restart) never ticks after stop() returns, and the new one is not
// stopped by the old signal. Ticks that nobody consumed merge, as the event is auto-reset.
// The thread runs at the highest priority the process may take. Owned by the thread that started
// it (an engine); stop() and the destructor join the thread.
#include "platform/Event.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace wirelisk::platform {

class Ticker {
public:
    Ticker(EventPtr tick, int periodMs);
    ~Ticker() { stop(); }
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

    void stop();
    // Starts the period again from now, as a new ticker would, without a new thread: the next
    // tick comes one period after this call. Cheap enough to call for every received block (the
    // reception watchdog); the thread only notices when it wakes for the old deadline.
    void restart();

    // Tickers alive in the process, for tests that prove none was left running.
    static int liveCount() { return live_.load(); }

private:
    void run();

    EventPtr tick_;
    const int periodMs_;
    std::mutex mutex_;
    std::chrono::steady_clock::time_point next_; // guarded by mutex_
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
    static std::atomic<int> live_;
};

} // namespace wirelisk::platform
