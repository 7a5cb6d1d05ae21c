#include "engine/ThreadCounter.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace wirelisk::engine {

struct ThreadCounter::Shared {
    std::mutex mutex;
    std::condition_variable workArrived;
    std::condition_variable ended;
    std::deque<std::function<void()>> queue;
    int live = 0;    // work started, not ended
    int threads = 0; // threads alive
    int parked = 0;  // threads waiting for work
    bool closing = false;
};

namespace {

void serve(const std::shared_ptr<ThreadCounter::Shared>& shared, std::function<void()> work)
{
    auto& s = *shared;
    for (;;) {
        work();
        // The work's captures go before it counts as ended: they may hold what the waiter frees.
        work = nullptr;
        std::unique_lock lock(s.mutex);
        --s.live;
        s.ended.notify_all();
        ++s.parked;
        const bool got = s.workArrived.wait_for(lock, ThreadCounter::kParkTime, [&] { return s.closing || !s.queue.empty(); });
        --s.parked;
        if (!got || s.queue.empty()) {
            --s.threads;
            return;
        }
        work = std::move(s.queue.front());
        s.queue.pop_front();
    }
}

} // namespace

ThreadCounter::ThreadCounter() : shared_(std::make_shared<Shared>()) {}

ThreadCounter::~ThreadCounter()
{
    std::lock_guard lock(shared_->mutex);
    shared_->closing = true;
    shared_->workArrived.notify_all();
}

bool ThreadCounter::spawn(std::function<void()> work)
{
    Shared& s = *shared_;
    {
        std::unique_lock lock(s.mutex);
        ++s.live;
        // Only as much work waits in the queue as there are parked threads to take it, so no
        // work ever waits for a busy one.
        if (s.parked > static_cast<int>(s.queue.size())) {
            s.queue.push_back(std::move(work));
            // Woken after the unlock, so the parked thread does not wake into a held lock.
            lock.unlock();
            s.workArrived.notify_one();
            return true;
        }
        ++s.threads;
    }
    try {
        std::thread([shared = shared_, work = std::move(work)]() mutable { serve(shared, std::move(work)); }).detach();
        return true;
    } catch (const std::system_error&) {
        std::lock_guard lock(s.mutex);
        --s.live;
        --s.threads;
        s.ended.notify_all();
        return false;
    }
}

int ThreadCounter::live()
{
    std::lock_guard lock(shared_->mutex);
    return shared_->live;
}

int ThreadCounter::threads()
{
    std::lock_guard lock(shared_->mutex);
    return shared_->threads;
}

bool ThreadCounter::waitAllEnded(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(shared_->mutex);
    return shared_->ended.wait_for(lock, timeout, [this] { return shared_->live == 0; });
}

} // namespace wirelisk::engine
