// Events and the wait for several of them: which one a wait serves, how auto- and manual-reset
// events release waiters, and the time-out.
#include "platform/Event.h"
#include "platform/EventRegistry.h"
#include "platform/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace wirelisk::platform;
using namespace std::chrono_literals;

// Guards the order of service: of several set events the lowest position wins, and an auto-reset
// event is taken by the wait that returns it while the others stay set.
TEST(Wait, LowestPositionWinsWhenSeveralAreSet)
{
    EventPtr stop = Event::create(Event::Reset::Manual);
    EventPtr timer = Event::create(Event::Reset::Auto);
    EventPtr send = Event::create(Event::Reset::Auto);
    WaitItem items[] = {WaitItem::forEvent(stop.get()), WaitItem::forEvent(timer.get()), WaitItem::forEvent(send.get())};
    send->set();
    timer->set();
    EXPECT_EQ(waitForAny(items, 0), 1);
    EXPECT_FALSE(timer->isSet());
    EXPECT_TRUE(send->isSet());
    stop->set();
    EXPECT_EQ(waitForAny(items, 0), 0);
    EXPECT_EQ(waitForAny(items, 0), 0) << "a manual-reset event stays set";
    stop->reset();
    EXPECT_EQ(waitForAny(items, 0), 2);
    EXPECT_EQ(waitForAny(items, 0), kWaitTimeout);
}

// Guards the time-out: nothing set, the wait returns kWaitTimeout after about its time.
TEST(Wait, TimesOutWhenNothingIsSet)
{
    EventPtr event = Event::create(Event::Reset::Auto);
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(waitForEvent(*event, 50), kWaitTimeout);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 45ms);
}

// Guards an event set while a thread waits: the waiter wakes.
TEST(Wait, SetWakesAWaitingThread)
{
    EventPtr event = Event::create(Event::Reset::Auto);
    std::atomic<int> result {99};
    std::thread waiter([&] { result = waitForEvent(*event, 5000); });
    std::this_thread::sleep_for(20ms);
    event->set();
    waiter.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_FALSE(event->isSet());
}

// Guards the auto-reset release: one set wakes exactly one of two waiting threads.
TEST(Wait, AutoResetSetReleasesExactlyOneWaiter)
{
    EventPtr event = Event::create(Event::Reset::Auto);
    std::atomic<int> woken {0};
    std::atomic<int> timedOut {0};
    auto wait = [&] {
        const int r = waitForEvent(*event, 600);
        if (r == 0)
            ++woken;
        else if (r == kWaitTimeout)
            ++timedOut;
    };
    std::thread a(wait);
    std::thread b(wait);
    std::this_thread::sleep_for(50ms);
    event->set();
    a.join();
    b.join();
    EXPECT_EQ(woken.load(), 1);
    EXPECT_EQ(timedOut.load(), 1);
    EXPECT_FALSE(event->isSet());
}

// Guards the manual-reset release: one set releases every waiter and stays set.
TEST(Wait, ManualResetSetReleasesEveryWaiter)
{
    EventPtr event = Event::create(Event::Reset::Manual);
    std::atomic<int> woken {0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            if (waitForEvent(*event, 5000) == 0)
                ++woken;
        });
    std::this_thread::sleep_for(50ms);
    event->set();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(woken.load(), 4);
    EXPECT_TRUE(event->isSet());
}

// Guards a descriptor in the list: a readable descriptor is reported with its poll events, and an
// event before it still wins.
TEST(Wait, DescriptorItemsAreServedInListOrderToo)
{
    EventPtr first = Event::create(Event::Reset::Auto);
    EventPtr ready = Event::create(Event::Reset::Manual, true);
    WaitItem items[] = {WaitItem::forEvent(first.get()), WaitItem::forDescriptor(ready->pollDescriptor(), 0x001)};
    EXPECT_EQ(waitForAny(items, 0), 1);
    EXPECT_NE(items[1].returnedEvents, 0);
    first->set();
    EXPECT_EQ(waitForAny(items, 0), 0);
}

// Guards the failure result: an empty list or a closed descriptor fails with an error number.
TEST(Wait, BadListsFail)
{
    int error = 0;
    EXPECT_EQ(waitForAny({}, 0, &error), kWaitFailed);
    EXPECT_NE(error, 0);
    WaitItem items[] = {WaitItem::forDescriptor(1 << 20, 0x001)};
    error = 0;
    EXPECT_EQ(waitForAny(items, 0, &error), kWaitFailed);
    EXPECT_NE(error, 0);
}

// Guards the names: one registry hands out one event per name; another registry (another
// program instance) has its own.
TEST(EventRegistry, NamesAreSharedWithinARegistryOnly)
{
    EventRegistry one;
    EventRegistry two;
    EventPtr a = one.open("Stop0000", Event::Reset::Manual);
    EventPtr same = one.open("Stop0000", Event::Reset::Auto);
    EventPtr other = two.open("Stop0000", Event::Reset::Manual);
    EXPECT_EQ(a, same);
    EXPECT_TRUE(same->isManualReset()) << "the first opener decides the kind";
    EXPECT_NE(a, other);
    EXPECT_TRUE(one.set("Stop0000"));
    EXPECT_TRUE(a->isSet());
    EXPECT_FALSE(other->isSet());
    EXPECT_FALSE(one.set("Unknown"));
    a.reset();
    same.reset();
    EXPECT_EQ(one.find("Stop0000"), nullptr) << "a name lives only while someone holds it";
    EXPECT_EQ(one.liveCount(), 0u);
}
