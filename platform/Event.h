#pragma once
// Event: a manual- or auto-reset event that threads set, reset and wait for, alone or together
// with sockets and devices (see Wait.h). An eventfd mirrors the state so that poll() can wait for
// it. A manual-reset event stays set until reset and releases every waiter; an auto-reset event
// releases exactly one waiter and is reset by that release.
// Thread-safe: any thread may set, reset or wait. Shared by std::shared_ptr; the eventfd is
// closed when the last owner lets go.
#include <atomic>
#include <memory>
#include <mutex>

namespace wirelisk::platform {

class Event {
public:
    enum class Reset { Manual, Auto };

    // Fails (returns nullptr) only when the system is out of descriptors.
    static std::shared_ptr<Event> create(Reset reset, bool initiallySet = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set();
    void reset();
    bool isSet() const;
    bool isManualReset() const { return reset_ == Reset::Manual; }

    // Takes the event when it is set: resets an auto-reset event, leaves a manual one set.
    bool tryAcquire();
    // The descriptor that poll() reports readable while the event may be set.
    int pollDescriptor() const { return fd_; }

private:
    Event(int fd, Reset reset) : fd_(fd), reset_(reset) {}
    void drainLocked();

    const int fd_;
    const Reset reset_;
    mutable std::mutex mutex_;
    // Changed under the mutex; read without it by waits that only want to know whether to look.
    std::atomic<bool> signaled_ {false};
};

using EventPtr = std::shared_ptr<Event>;

} // namespace wirelisk::platform
