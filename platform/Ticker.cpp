#include "platform/Ticker.h"

#include <chrono>
#include <pthread.h>
#include <sched.h>

namespace wirelisk::platform {

std::atomic<int> Ticker::live_ {0};

Ticker::Ticker(EventPtr tick, int periodMs) : tick_(std::move(tick)), periodMs_(periodMs < 1 ? 1 : periodMs)
{
    ++live_;
    next_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(periodMs_);
    thread_ = std::thread([this] { run(); });
}

void Ticker::stop()
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_ && !thread_.joinable())
            return;
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
        --live_;
    }
}

void Ticker::restart()
{
    std::lock_guard lock(mutex_);
    next_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(periodMs_);
}

void Ticker::run()
{
    // Real-time priority needs a privilege most users lack; the ticker then runs at normal
    // priority, which only adds the scheduler's jitter.
    sched_param param {};
    param.sched_priority = sched_get_priority_max(SCHED_RR);
    pthread_setschedparam(pthread_self(), SCHED_RR, &param);

    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(mutex_);
    for (;;) {
        if (wake_.wait_until(lock, next_, [this] { return stopping_; }))
            return;
        // A restart moved the deadline while this thread slept: wait for the new one.
        if (Clock::now() < next_)
            continue;
        // Set under the lock: once stop() or restart() has taken the lock, no tick of the old
        // schedule follows.
        tick_->set();
        next_ += std::chrono::milliseconds(periodMs_);
        // A ticker that fell behind (a suspended machine) does not burst to catch up.
        if (next_ < Clock::now())
            next_ = Clock::now() + std::chrono::milliseconds(periodMs_);
    }
}

} // namespace wirelisk::platform
