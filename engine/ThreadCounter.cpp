#include "engine/ThreadCounter.h"

#include <thread>

namespace wirelisk::engine {

void ThreadCounter::spawn(std::function<void()> work)
{
    {
        std::lock_guard lock(mutex_);
        ++live_;
    }
    std::thread([this, work = std::move(work)] {
        work();
        std::lock_guard lock(mutex_);
        --live_;
        ended_.notify_all();
    }).detach();
}

int ThreadCounter::live()
{
    std::lock_guard lock(mutex_);
    return live_;
}

bool ThreadCounter::waitAllEnded(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, timeout, [this] { return live_ == 0; });
}

} // namespace wirelisk::engine
