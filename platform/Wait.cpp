#include "platform/Wait.h"

#include "platform/WakeSignal.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <vector>

namespace wirelisk::platform {
namespace {

// Up to this many items a wait keeps its poll() arrays on the stack; engines wait on a handful.
constexpr std::size_t kLocalItems = 8;

// poll() with EINTR retried; the result of poll().
int pollOnce(pollfd* fds, std::size_t count, int timeoutMs)
{
    for (;;) {
        const int n = ::poll(fds, count, timeoutMs);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

// Sleeps in poll() until a descriptor is ready or the time is up; with `sleepMask`, in ppoll()
// with the wake signal let through, and a wake ends the sleep (returns 0) instead of a retry.
int sleepOnce(pollfd* fds, std::size_t count, int timeoutMs, const sigset_t* sleepMask)
{
    if (!sleepMask)
        return pollOnce(fds, count, timeoutMs);
    timespec timeout {timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
    const int n = ::ppoll(fds, count, timeoutMs < 0 ? nullptr : &timeout, sleepMask);
    return n < 0 && errno == EINTR ? 0 : n;
}

// Registers the thread as the sleeper on the events of one waiter for the lifetime of the guard.
class OneWaiterGuard {
public:
    explicit OneWaiterGuard(std::span<WaitItem> items) : items_(items)
    {
        for (WaitItem& item : items_)
            if (item.event && item.event->pollDescriptor() < 0)
                item.event->registerWaiter(true);
    }
    ~OneWaiterGuard()
    {
        for (WaitItem& item : items_)
            if (item.event && item.event->pollDescriptor() < 0)
                item.event->registerWaiter(false);
    }
    OneWaiterGuard(const OneWaiterGuard&) = delete;
    OneWaiterGuard& operator=(const OneWaiterGuard&) = delete;

private:
    std::span<WaitItem> items_;
};

} // namespace

int waitForAny(std::span<WaitItem> items, int timeoutMs, int* error, BeforeBlocking beforeBlocking)
{
    if (items.empty()) {
        if (error)
            *error = EINVAL;
        return kWaitFailed;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);

    pollfd localAll[kLocalItems];
    pollfd localDescriptors[kLocalItems];
    std::vector<pollfd> heapAll;
    std::vector<pollfd> heapDescriptors;
    pollfd* all = localAll;
    pollfd* descriptors = localDescriptors;
    if (items.size() > kLocalItems) {
        heapAll.resize(items.size());
        heapDescriptors.resize(items.size());
        all = heapAll.data();
        descriptors = heapDescriptors.data();
    }
    std::size_t descriptorCount = 0;
    bool oneWaiter = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const WaitItem& item = items[i];
        // An event of one waiter has no descriptor: poll() skips the negative one.
        all[i].fd = item.event ? item.event->pollDescriptor() : item.fd;
        all[i].events = item.event ? POLLIN : item.pollEvents;
        if (!item.event)
            descriptors[descriptorCount++] = all[i];
        else if (item.event->pollDescriptor() < 0)
            oneWaiter = true;
    }

    // The first ready item in list order, judged by the events' own state and by the descriptors'
    // poll results; -1 when none is ready, kWaitFailed for a descriptor that is not open.
    auto firstReady = [&](const pollfd* results, bool onlyDescriptors) {
        std::size_t d = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            WaitItem& item = items[i];
            if (item.event) {
                // Another waiter may have taken an auto-reset event since poll() saw it.
                if (item.event->tryAcquire())
                    return static_cast<int>(i);
                continue;
            }
            const short revents = onlyDescriptors ? results[d++].revents : results[i].revents;
            if (revents & POLLNVAL) {
                if (error)
                    *error = EBADF;
                return kWaitFailed;
            }
            if (revents != 0) {
                item.returnedEvents = revents;
                return static_cast<int>(i);
            }
        }
        return -1;
    };

    // First what is ready now: the events in memory, the descriptors by one poll() that does not
    // sleep. A busy engine is served from here without polling its events' descriptors.
    for (std::size_t d = 0; d < descriptorCount; ++d)
        descriptors[d].revents = 0;
    if (descriptorCount > 0 && pollOnce(descriptors, descriptorCount, 0) < 0) {
        if (error)
            *error = errno;
        return kWaitFailed;
    }
    if (const int ready = firstReady(descriptors, true); ready != -1)
        return ready;
    if (timeoutMs == 0)
        return kWaitTimeout;
    if (beforeBlocking.function)
        beforeBlocking.function(beforeBlocking.context);

    // A set() before the registration sent no wake, so the events are looked at once more after it.
    const sigset_t* sleepMask = oneWaiter ? &wakeSleepMask() : nullptr;
    const OneWaiterGuard registration(oneWaiter ? items : std::span<WaitItem>());
    if (oneWaiter) {
        for (std::size_t i = 0; i < items.size(); ++i)
            all[i].revents = 0;
        if (const int ready = firstReady(all, false); ready != -1)
            return ready;
    }

    for (;;) {
        int remaining = -1;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            remaining = left > 0 ? static_cast<int>(left) : 0;
        }
        for (std::size_t i = 0; i < items.size(); ++i)
            all[i].revents = 0;
        const int n = sleepOnce(all, items.size(), remaining, sleepMask);
        if (n < 0) {
            if (error)
                *error = errno;
            return kWaitFailed;
        }
        if (const int ready = firstReady(all, false); ready != -1)
            return ready;
        if (n == 0 && timeoutMs >= 0 && Clock::now() >= deadline)
            return kWaitTimeout;
    }
}

int waitForEvent(Event& event, int timeoutMs, int* error, BeforeBlocking beforeBlocking)
{
    WaitItem item = WaitItem::forEvent(&event);
    return waitForAny(std::span<WaitItem>(&item, 1), timeoutMs, error, beforeBlocking);
}

} // namespace wirelisk::platform
