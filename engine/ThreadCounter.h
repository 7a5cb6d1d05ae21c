#pragma once
// ThreadCounter: starts detached worker threads and knows how many still run. Engines are never
// joined by the user-interface thread (it must not wait for them); shutdown and tests wait here
// until the last one has ended. Thread-safe.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace wirelisk::engine {

class ThreadCounter {
public:
    void spawn(std::function<void()> work);
    int live();
    // True when no thread runs any more; false when `timeout` passed first.
    bool waitAllEnded(std::chrono::milliseconds timeout);

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    int live_ = 0;
};

} // namespace wirelisk::engine
