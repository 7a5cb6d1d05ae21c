#pragma once
// Waiting for the first of several events, sockets and devices, as the engines do. When several
// are ready at once the lowest position in the list wins, so the order of the list is the order
// of service (the stop event first). An auto-reset event is taken by the wait that returns it.
// A wait first looks at what is ready without sleeping (the events' own state and one poll() of
// the descriptors alone), and sleeps in poll() over everything only when nothing is.
// Any thread; the items must stay valid during the call.
#include "platform/Event.h"

#include <span>

namespace wirelisk::platform {

struct WaitItem {
    // Either an event, or a descriptor with the poll() events to wait for.
    Event* event = nullptr;
    int fd = -1;
    short pollEvents = 0;
    // Filled for a descriptor item by the wait that returns it.
    short returnedEvents = 0;

    static WaitItem forEvent(Event* e)
    {
        WaitItem item;
        item.event = e;
        return item;
    }
    static WaitItem forDescriptor(int descriptor, short events)
    {
        WaitItem item;
        item.fd = descriptor;
        item.pollEvents = events;
        return item;
    }
};

// Work to do once, when a wait finds nothing ready and is about to put the thread to sleep (an
// engine hands over what it has reported meanwhile).
struct BeforeBlocking {
    void (*function)(void* context) = nullptr;
    void* context = nullptr;
};

inline constexpr int kWaitTimeout = -1;
inline constexpr int kWaitFailed = -2;
inline constexpr int kWaitForever = -1;

// Returns the position of the first ready item, kWaitTimeout when `timeoutMs` passed first, or
// kWaitFailed with `error` set to the system error number (an empty list, a bad descriptor).
int waitForAny(std::span<WaitItem> items, int timeoutMs, int* error = nullptr, BeforeBlocking beforeBlocking = {});

// Waits for one event alone.
int waitForEvent(Event& event, int timeoutMs, int* error = nullptr, BeforeBlocking beforeBlocking = {});

} // namespace wirelisk::platform
