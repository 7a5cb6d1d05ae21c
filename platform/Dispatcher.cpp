#include "platform/Dispatcher.h"

#include <atomic>
#include <chrono>

namespace wirelisk::platform {
namespace {

// How long a thread that expects work within microseconds keeps polling before it sleeps. An
// engine reports every received block synchronously; putting both threads to sleep and waking
// them costs two scheduler round trips per block, which dominated the receive path.
constexpr auto kSpin = std::chrono::microseconds(50);

inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

template <typename Ready>
bool spinUntil(Ready ready)
{
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (int i = 0;; ++i) {
        if (ready())
            return true;
        relax();
        if ((i & 63) == 63 && std::chrono::steady_clock::now() >= until)
            return false;
    }
}

} // namespace

Dispatcher::Dispatcher()
{
    thread_ = std::thread([this] { run(); });
}

Dispatcher::~Dispatcher()
{
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void Dispatcher::post(std::function<void()> task)
{
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        queued_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_one();
}

void Dispatcher::invoke(const std::function<void()>& task)
{
    if (onDispatcherThread()) {
        task();
        return;
    }
    // Lives on this stack until the task has run; capturing two pointers keeps the posted
    // function small enough to need no allocation, which matters at one call per report.
    struct Completion {
        std::atomic<bool> done {false};
        std::mutex mutex;
        std::condition_variable doneChanged;
    } completion;
    post([&task, &completion] {
        task();
        std::lock_guard lock(completion.mutex);
        completion.done.store(true, std::memory_order_release);
        completion.doneChanged.notify_one();
    });
    if (spinUntil([&] { return completion.done.load(std::memory_order_acquire); })) {
        // The dispatcher may still be inside the notify; taking the lock waits for it to leave.
        std::lock_guard lock(completion.mutex);
        return;
    }
    std::unique_lock lock(completion.mutex);
    completion.doneChanged.wait(lock, [&] { return completion.done.load(std::memory_order_acquire); });
}

void Dispatcher::run()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            if (tasks_.empty() && !ending_) {
                lock.unlock();
                spinUntil([&] { return queued_.load(std::memory_order_acquire) != 0; });
                lock.lock();
            }
            wake_.wait(lock, [this] { return ending_ || !tasks_.empty(); });
            if (tasks_.empty())
                return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
            queued_.fetch_sub(1, std::memory_order_release);
        }
        task();
    }
}

} // namespace wirelisk::platform
