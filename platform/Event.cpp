#include "platform/Event.h"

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

Event::~Event()
{
    ::close(fd_);
}

void Event::set()
{
    std::lock_guard lock(mutex_);
    if (signaled_)
        return;
    signaled_ = true;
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
    std::uint64_t count = 0;
    while (::read(fd_, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

} // namespace wirelisk::platform
