#pragma once
// Event: a manual- or auto-reset event that threads set, reset and wait for, alone or together
// with sockets and devices (see Wait.h). An eventfd mirrors the state so that poll() can wait for
// it. A manual-reset event stays set until reset and releases every waiter; an auto-reset event
// releases exactly one waiter and is reset by that release.
// Thread-safe: any thread may set, reset or wait. Shared by std::shared_ptr; the eventfd is
// closed when the last owner lets go.
//
// An event made by createForOneWaiter() has no descriptor: only one thread at a time waits for
// it, and set() wakes that thread with a signal meant for it alone (see Wait.cpp). A port with
// thousands of connections then spends one descriptor per connection (its socket), not two.
#include <atomic>
#include <memory>
#include <mutex>
#include <pthread.h>

namespace wirelisk::platform {

class Event {
public:
    enum class Reset { Manual, Auto };

    // Fails (returns nullptr) only when the system is out of descriptors.
    static std::shared_ptr<Event> create(Reset reset, bool initiallySet = false);
    // Never fails. Waiting for it from two threads at once is not allowed.
    static std::shared_ptr<Event> createForOneWaiter(Reset reset);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set();
    void reset();
    bool isSet() const;
    bool isManualReset() const { return reset_ == Reset::Manual; }

    // Takes the event when it is set: resets an auto-reset event, leaves a manual one set.
    bool tryAcquire();
    // The descriptor that poll() reports readable while the event may be set; -1 for an event
    // of one waiter.
    int pollDescriptor() const { return fd_; }

    // For the wait: the calling thread is about to sleep on this event of one waiter (true), or
    // is done (false). set() signals a registered waiter.
    void registerWaiter(bool waiting);

private:
    Event(int fd, Reset reset) : fd_(fd), reset_(reset) {}
    void drainLocked();

    const int fd_;
    const Reset reset_;
    mutable std::mutex mutex_;
    // Changed under the mutex; read without it by waits that only want to know whether to look.
    std::atomic<bool> signaled_ {false};
    bool hasWaiter_ = false;
    pthread_t waiter_ {};
};

using EventPtr = std::shared_ptr<Event>;

} // namespace wirelisk::platform
