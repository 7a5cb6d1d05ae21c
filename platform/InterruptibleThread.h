#pragma once
// InterruptibleThread: a helper thread whose work sleeps in a system call that no descriptor can
// wake, such as the modem-change wait of a serial line (ioctl TIOCMIWAIT). stop() sets the stop
// flag the body is given and sends the thread a real-time signal (interruptSignal(), SIGRTMIN + 3)
// whose handler does nothing; the handler is installed once for the process without SA_RESTART,
// so the sleeping call returns EINTR and the body sees the flag. The thread unblocks the signal
// for itself, whatever mask it inherited. A signal that arrives just before the body enters its
// call would be lost, so stop() repeats it every few milliseconds until the body has returned,
// then joins the thread.
//
// The body must treat EINTR as "look at the stop flag", and must not install another handler for
// the signal. Threads: start(), stop() and the destructor belong to one owning thread.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace wirelisk::platform {

class InterruptibleThread {
public:
    using Body = std::function<void(const std::atomic<bool>& stopRequested)>;

    InterruptibleThread() = default;
    ~InterruptibleThread() { stop(); }
    InterruptibleThread(const InterruptibleThread&) = delete;
    InterruptibleThread& operator=(const InterruptibleThread&) = delete;

    // Runs `body` on a new thread (stopping a running one first). False when no thread could be
    // started.
    bool start(Body body);
    // Asks the body to stop, interrupts its system calls until it has returned, and joins the
    // thread. Nothing when no thread runs.
    void stop();
    // True from start() until stop(), even when the body has already returned.
    bool joinable() const { return thread_.joinable(); }
    // True once the body has returned (it may end on its own).
    bool finished() const;

    // The signal stop() interrupts the thread with.
    static int interruptSignal();

private:
    std::thread thread_;
    std::atomic<bool> stop_ {false};
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    bool finished_ = false;
};

} // namespace wirelisk::platform
