/*
 * Runs posted tasks one at a time, in posting order, on a single worker thread started by the
 * constructor; post() queues under the mutex and wakes the worker, and invoke() also waits for the
 * task to finish.
 */
#include "platform/Dispatcher.h"

namespace wirelisk::platform {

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
    }
    wake_.notify_one();
}

void Dispatcher::invoke(const std::function<void()>& task)
{
    if (onDispatcherThread()) {
        task();
        return;
    }
    // Lives on this stack until the task has run.
    struct Completion {
        std::mutex mutex;
        std::condition_variable doneChanged;
        bool done = false;
    } completion;
    post([&task, &completion] {
        task();
        // done is set and notified under the lock, so the waiter cannot return and destroy
        // completion before notify_one has finished.
        std::lock_guard lock(completion.mutex);
        completion.done = true;
        completion.doneChanged.notify_one();
    });
    std::unique_lock lock(completion.mutex);
    completion.doneChanged.wait(lock, [&] { return completion.done; });
}

void Dispatcher::run()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return ending_ || !tasks_.empty(); });
            // Empty here means ending_ is set, so tasks posted before destruction still run before
            // the join.
            if (tasks_.empty())
                return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

} // namespace wirelisk::platform
