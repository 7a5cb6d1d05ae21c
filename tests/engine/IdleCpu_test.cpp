// An idle program uses no processor: with a server listening and a client connected to it and
// nothing to send, no thread of the engines, the report pipeline or the dispatcher polls.
#include "engine/HeadlessSession.h"
#include "engine/EngineHarness.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <thread>

using namespace wirelisk;
using namespace std::chrono_literals;

namespace {

std::chrono::microseconds processCpuTime()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    auto micros = [](const timeval& tv) { return std::chrono::seconds(tv.tv_sec) + std::chrono::microseconds(tv.tv_usec); };
    return micros(usage.ru_utime) + micros(usage.ru_stime);
}

} // namespace

// Guards against busy polling anywhere between the engines and the log: five idle seconds cost
// next to nothing (the bound leaves room for a scheduler tick or two, not for a loop).
TEST(IdleCpu, AnIdleSessionUsesNoProcessor)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer's own background thread uses processor time; the plain build measures this";
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    GTEST_SKIP() << "ThreadSanitizer's own background thread uses processor time; the plain build measures this";
#endif
#endif
    const std::uint16_t port = test::freeTcpPort();
    commset::CommSet set;
    test::useTcpServer(set.ports[0], port);
    test::useTcpClient(set.ports[1], port);
    engine::HeadlessSession session(set);
    session.start(0);
    bool listening = false;
    for (int i = 0; i < 500 && !listening; ++i) {
        session.inspect([&](engine::PortController& c, log::LogStore&) { listening = c.statusIcon(0) == 4; });
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(listening);
    session.start(1);
    bool connected = false;
    for (int i = 0; i < 500 && !connected; ++i) {
        session.inspect([&](engine::PortController& c, log::LogStore&) { connected = c.connected(0) && c.connected(1); });
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(connected);
    std::this_thread::sleep_for(200ms);

    const auto before = processCpuTime();
    std::this_thread::sleep_for(5s);
    const auto used = processCpuTime() - before;
    EXPECT_LT(used, 50ms) << "CPU time used in five idle seconds: " << used.count() << " us";
    EXPECT_TRUE(session.stopAllAndWait(10s));
}
