#include "platform/InterruptibleThread.h"

#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace wirelisk::platform {
namespace {

using namespace std::chrono_literals;
using test::Watchdog;

// A body that sleeps in a system call no descriptor wakes, until told to stop.
void sleepInPoll(const std::atomic<bool>& stop, std::atomic<int>* interruptions)
{
    while (!stop) {
        if (::poll(nullptr, 0, -1) < 0 && errno == EINTR && interruptions)
            ++*interruptions;
    }
}

TEST(InterruptibleThread, StopInterruptsABlockingCallPromptly)
{
    Watchdog watchdog(20s, "stop of a thread in poll()");
    std::atomic<int> interruptions {0};
    InterruptibleThread thread;
    ASSERT_TRUE(thread.start([&interruptions](const std::atomic<bool>& stop) { sleepInPoll(stop, &interruptions); }));
    std::this_thread::sleep_for(50ms); // let it go to sleep
    EXPECT_FALSE(thread.finished());
    const auto started = std::chrono::steady_clock::now();
    thread.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    EXPECT_GE(interruptions.load(), 1);
    EXPECT_FALSE(thread.joinable());
}

TEST(InterruptibleThread, ASignalBeforeTheCallIsNotLost)
{
    // Stopping at once, many times, hits the moment between the flag test and the call.
    Watchdog watchdog(60s, "start and stop in a row");
    for (int i = 0; i < 200; ++i) {
        InterruptibleThread thread;
        ASSERT_TRUE(thread.start([](const std::atomic<bool>& stop) { sleepInPoll(stop, nullptr); }));
        thread.stop();
    }
}

TEST(InterruptibleThread, ThreadStartedWithTheSignalBlockedIsStillInterrupted)
{
    Watchdog watchdog(20s, "stop of a thread that inherited a blocked signal");
    sigset_t set;
    sigset_t old;
    sigemptyset(&set);
    sigaddset(&set, InterruptibleThread::interruptSignal());
    pthread_sigmask(SIG_BLOCK, &set, &old);
    {
        InterruptibleThread thread;
        ASSERT_TRUE(thread.start([](const std::atomic<bool>& stop) { sleepInPoll(stop, nullptr); }));
        std::this_thread::sleep_for(20ms);
        thread.stop();
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

TEST(InterruptibleThread, ABodyThatEndsOnItsOwnIsJoinedByStopAndTheDestructor)
{
    Watchdog watchdog(20s, "join of an ended thread");
    InterruptibleThread thread;
    ASSERT_TRUE(thread.start([](const std::atomic<bool>&) {}));
    for (int i = 0; i < 2000 && !thread.finished(); ++i)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(thread.finished());
    EXPECT_TRUE(thread.joinable());
    thread.stop();
    EXPECT_FALSE(thread.joinable());
    thread.stop(); // nothing to do

    // Restart, then let the destructor stop it.
    InterruptibleThread other;
    ASSERT_TRUE(other.start([](const std::atomic<bool>& stop) { sleepInPoll(stop, nullptr); }));
    ASSERT_TRUE(other.start([](const std::atomic<bool>& stop) { sleepInPoll(stop, nullptr); }));
}

TEST(InterruptibleThread, TheSignalDoesNotDisturbOtherThreads)
{
    // The handler is installed for the process; a stray signal to this thread does nothing.
    InterruptibleThread thread;
    ASSERT_TRUE(thread.start([](const std::atomic<bool>&) {}));
    thread.stop();
    EXPECT_EQ(pthread_kill(pthread_self(), InterruptibleThread::interruptSignal()), 0);
    SUCCEED();
}

} // namespace
} // namespace wirelisk::platform
