// Events and the wait for several of them: which one a wait serves, how auto- and manual-reset
// events release waiters, and the time-out.
#include "platform/Event.h"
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

// Guards the wake of an event without a descriptor: every set() reaches the one thread that waits
// for it beside a descriptor, whether it comes before that thread sleeps or while it sleeps, and
// each set is taken once. A lost wake shows as a round that never ends (bounded by the deadline).
TEST(Wait, AnEventOfOneWaiterWakesItsSleeperEveryTime)
{
    EventPtr wake = Event::createForOneWaiter(Event::Reset::Auto);
    EventPtr idle = Event::create(Event::Reset::Auto); // a descriptor that never becomes ready
    EventPtr done = Event::create(Event::Reset::Auto);
    ASSERT_TRUE(idle && done);
    EXPECT_LT(wake->pollDescriptor(), 0);
    constexpr int kRounds = 20000;
    std::atomic<int> served {0};
    std::atomic<bool> failed {false};
    std::thread waiter([&] {
        WaitItem items[] = {WaitItem::forEvent(idle.get()), WaitItem::forEvent(wake.get())};
        while (served < kRounds) {
            const int which = waitForAny(items, 10000);
            if (which != 1) {
                failed = true;
                break;
            }
            ++served;
            done->set();
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (int round = 0; round < kRounds && !failed && std::chrono::steady_clock::now() < deadline; ++round) {
        wake->set();
        if (waitForEvent(*done, 10000) != 0)
            break;
    }
    if (served < kRounds) {
        failed = true;
        wake->set(); // lets the waiter go
    }
    waiter.join();
    EXPECT_EQ(served.load(), kRounds);
    EXPECT_FALSE(wake->isSet()) << "each wake is taken by the wait that returned it";
}

// Guards the wait's own time with an event of one waiter: the sleep still ends at the time-out.
TEST(Wait, AnEventOfOneWaiterDoesNotBreakTheTimeOut)
{
    EventPtr wake = Event::createForOneWaiter(Event::Reset::Manual);
    WaitItem items[] = {WaitItem::forEvent(wake.get())};
    EXPECT_EQ(waitForAny(items, 20), kWaitTimeout);
    wake->set();
    EXPECT_EQ(waitForAny(items, 20), 0);
    EXPECT_EQ(waitForAny(items, 20), 0) << "a manual-reset event stays set";
}
