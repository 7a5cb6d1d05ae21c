// Tickers: periodic ticks on an event, and a stop that is final the moment it returns.
#include "platform/Ticker.h"
#include "platform/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace wirelisk::platform;
using namespace std::chrono_literals;

// Guards the periodic tick: a short period sets the event again and again.
TEST(Ticker, TicksRepeatedly)
{
    EventPtr tick = Event::create(Event::Reset::Auto);
    Ticker ticker(tick, 20);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(waitForEvent(*tick, 2000), 0) << "tick " << i;
    ticker.stop();
    EXPECT_EQ(Ticker::liveCount(), 0);
}

// Guards the first tick: it comes one period after the start, not at once.
TEST(Ticker, FirstTickComesOnePeriodLater)
{
    EventPtr tick = Event::create(Event::Reset::Auto);
    Ticker ticker(tick, 10000);
    EXPECT_EQ(waitForEvent(*tick, 100), kWaitTimeout);
}

// Guards the restart on the same event (the watchdog's): once stop() has returned the old ticker
// sets the event no more, and the new one is not stopped by the old one's signal.
TEST(Ticker, NoTickFromAStoppedTickerAfterAnImmediateRestart)
{
    EventPtr tick = Event::create(Event::Reset::Auto);
    for (int round = 0; round < 5; ++round) {
        auto old = std::make_unique<Ticker>(tick, 10);
        EXPECT_EQ(waitForEvent(*tick, 2000), 0);
        old->stop();
        tick->reset();
        Ticker replacement(tick, 10000);
        old.reset();
        EXPECT_EQ(waitForEvent(*tick, 100), kWaitTimeout) << "round " << round;
    }
    EXPECT_EQ(Ticker::liveCount(), 0);
}

// Guards the new ticker after a restart: a short replacement period still ticks.
TEST(Ticker, ReplacementTickerRuns)
{
    EventPtr tick = Event::create(Event::Reset::Auto);
    Ticker old(tick, 10);
    old.stop();
    tick->reset();
    Ticker replacement(tick, 20);
    EXPECT_EQ(waitForEvent(*tick, 2000), 0);
    old.stop();
    EXPECT_EQ(waitForEvent(*tick, 2000), 0) << "stopping the old ticker again stopped the new one";
}

// Guards the watchdog's re-arm: restarted more often than its period the ticker never ticks, and
// once the restarts stop it ticks again, one period after the last one.
TEST(Ticker, ARestartedTickerCountsItsPeriodFromTheLastRestart)
{
    EventPtr tick = Event::create(Event::Reset::Auto);
    // A period far above a restart's interval, so a busy machine's scheduling delays cannot
    // make a tick.
    Ticker ticker(tick, 500);
    const auto until = std::chrono::steady_clock::now() + 1200ms;
    while (std::chrono::steady_clock::now() < until) {
        ticker.restart();
        EXPECT_EQ(waitForEvent(*tick, 10), kWaitTimeout) << "a tick despite the restarts";
    }
    ticker.restart();
    EXPECT_EQ(waitForEvent(*tick, 2000), 0) << "no tick after the restarts ended";
    ticker.stop();
    EXPECT_EQ(Ticker::liveCount(), 0);
}
