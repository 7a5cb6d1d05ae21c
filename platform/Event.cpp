/*
 * Keeps each event's state in an atomic flag changed under a mutex, and mirrors it into a
 * non-blocking eventfd when the event has one. set() raises the flag and writes 1 to the eventfd,
 * or wakes the registered thread for an event of one waiter. reset() and an auto-reset
 * tryAcquire() lower the flag and drain the counter.
 */
#include "platform/Event.h"

#include "platform/WakeSignal.h"

#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace wirelisk::platform {

std::shared_ptr<Event> Event::create(Reset reset, bool initiallySet)
{
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0)
        return nullptr;
    std::shared_ptr<Event> event(new Event(fd, reset));
    if (initiallySet)
        event->set();
    return event;
}

std::shared_ptr<Event> Event::createForOneWaiter(Reset reset)
{
    installWakeSignal();
    return std::shared_ptr<Event>(new Event(-1, reset));
}

Event::~Event()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void Event::registerWaiter(bool waiting)
{
    std::lock_guard lock(mutex_);
    hasWaiter_ = waiting;
    if (waiting)
        waiter_ = ::pthread_self();
}

void Event::set()
{
    std::lock_guard lock(mutex_);
    // A second set() writes nothing, so the eventfd counter stays at 1.
    if (signaled_)
        return;
    signaled_ = true;
    if (fd_ < 0) {
        // The waiter is alive while registered: it deregisters under this lock before it returns.
        if (hasWaiter_)
            wakeThread(waiter_);
        return;
    }
    const std::uint64_t one = 1;
    // The counter cannot overflow: it is drained whenever the event is reset.
    while (::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void Event::reset()
{
    std::lock_guard lock(mutex_);
    if (signaled_)
        drainLocked();
    signaled_ = false;
}

bool Event::isSet() const
{
    return signaled_.load(std::memory_order_acquire);
}

bool Event::tryAcquire()
{
    // This unlocked look is checked again under the mutex, because another thread may take an
    // auto-reset event between the two.
    if (!signaled_.load(std::memory_order_acquire))
        return false;
    std::lock_guard lock(mutex_);
    if (!signaled_)
        return false;
    if (reset_ == Reset::Auto) {
        signaled_ = false;
        drainLocked();
    }
    return true;
}

void Event::drainLocked()
{
    if (fd_ < 0)
        return;
    std::uint64_t count = 0;
    // One read of an eventfd returns the whole counter and sets it to zero, so poll() stops
    // reporting it readable.
    while (::read(fd_, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

} // namespace wirelisk::platform
