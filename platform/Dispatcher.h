#pragma once
// Dispatcher: a thread that runs tasks one after another, standing in for a user-interface thread
// where there is none (the headless runner, tests). invoke() waits until its task has run; called
// on the dispatcher thread itself it runs the task at once. The thread sleeps while there is
// nothing to do. The destructor runs what is queued, then ends the thread.
// Thread-safe.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace wirelisk::platform {

class Dispatcher {
public:
    Dispatcher();
    ~Dispatcher();
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    void post(std::function<void()> task);
    void invoke(const std::function<void()>& task);
    bool onDispatcherThread() const { return std::this_thread::get_id() == thread_.get_id(); }
    std::thread::id threadId() const { return thread_.get_id(); }

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool ending_ = false;
    std::thread thread_;
};

} // namespace wirelisk::platform
