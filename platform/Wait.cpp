#include "platform/Wait.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <vector>

namespace wirelisk::platform {

int waitForAny(std::span<WaitItem> items, int timeoutMs, int* error, BeforeBlocking beforeBlocking)
{
    if (items.empty()) {
        if (error)
            *error = EINVAL;
        return kWaitFailed;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    // Engines wait on a handful of items per call; keep those off the heap.
    pollfd local[8];
    std::vector<pollfd> heap;
    pollfd* fds = local;
    if (items.size() > std::size(local)) {
        heap.resize(items.size());
        fds = heap.data();
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const WaitItem& item = items[i];
        fds[i].fd = item.event ? item.event->pollDescriptor() : item.fd;
        fds[i].events = item.event ? POLLIN : item.pollEvents;
    }
    for (;;) {
        int remaining = -1;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            remaining = left > 0 ? static_cast<int>(left) : 0;
        }
        for (std::size_t i = 0; i < items.size(); ++i)
            fds[i].revents = 0;
        const bool lookFirst = beforeBlocking.function != nullptr && remaining != 0;
        const int n = ::poll(fds, items.size(), lookFirst ? 0 : remaining);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (error)
                *error = errno;
            return kWaitFailed;
        }
        // Events are judged by their own state: another waiter may have taken an auto-reset
        // event between poll() and here, which sends this waiter back to sleep.
        for (std::size_t i = 0; i < items.size(); ++i) {
            WaitItem& item = items[i];
            if (item.event) {
                if (item.event->tryAcquire())
                    return static_cast<int>(i);
            } else if (fds[i].revents & POLLNVAL) {
                if (error)
                    *error = EBADF;
                return kWaitFailed;
            } else if (fds[i].revents != 0) {
                item.returnedEvents = fds[i].revents;
                return static_cast<int>(i);
            }
        }
        if (n == 0 && lookFirst) {
            beforeBlocking.function(beforeBlocking.context);
            beforeBlocking = {};
            continue;
        }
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
