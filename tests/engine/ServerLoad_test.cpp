// A TCP server under a bounded load of short-lived clients: every client is logged, and once the
// port has stopped no thread or descriptor is left in the process.
#include "EngineHarness.h"
#include "LoopbackPeer.h"
#include "commset/MessageIds.h"
#include "support/Sanitizers.h"

#include <map>
#include <sys/resource.h>

using namespace wirelisk;
using namespace wirelisk::test;
namespace msg = wirelisk::commset::msg;

namespace {

constexpr int kClients = 200;
constexpr int kBatch = 20;

// Waits until the count read by `now` is back to `baseline` (threads take a moment to vanish
// after they have said they are done); returns the last count seen.
int settleTo(int baseline, const char* what)
{
    int now = procEntries(what);
    for (int i = 0; i < 200 && now > baseline; ++i) {
        std::this_thread::sleep_for(10ms);
        now = procEntries(what);
    }
    return now;
}

} // namespace

// Guards the server under load: 200 clients that connect, send and close are each announced and
// closed under their own number, and afterwards no thread or descriptor has leaked.
TEST(ServerLoad, TwoHundredShortClientsAreAllServedAndNothingLeaks)
{
    // A sanitizer's runtime starts its own helper thread with the first thread the process
    // creates; start one first so that thread is in the baseline.
    std::thread([] {}).join();
    const int threadsBefore = procEntries("task");
    const int descriptorsBefore = procEntries("fd");
    ASSERT_GT(threadsBefore, 0);
    ASSERT_GT(descriptorsBefore, 0);
    {
        const std::uint16_t serverPort = freeTcpPort();
        commset::CommSet set;
        useTcpServer(set.ports[0], serverPort);
        EngineHarness h(set);
        h.start(0);
        ASSERT_TRUE(h.waitForStatusText(0, "接続受付中 [0000]"));

        int refused = 0;
        for (int done = 0; done < kClients; done += kBatch) {
            std::vector<PeerSocket> batch;
            for (int i = 0; i < kBatch; ++i) {
                // Keep the listener's pace: this test is about short clients coming and going, the
                // burst test below about many at once.
                const int connected = done + i - refused;
                ASSERT_TRUE(h.waitForCount(0, msg::engine::AcceptPortOk, connected - 3, 10s)) << "client " << connected;
                PeerSocket c = peerConnect(serverPort);
                if (!c.valid()) {
                    ++refused;
                    continue;
                }
                c.sendAll(asBytes("hi!"));
                batch.push_back(std::move(c));
            }
            batch.clear();
            // Bounded concurrency: this batch is finished before the next one connects.
            ASSERT_TRUE(h.waitForCount(0, msg::engine::AcceptPortExit, done + kBatch - refused, 20s)) << "batch from " << done;
        }
        ASSERT_EQ(refused, 0) << "the listener refused clients";

        std::map<int, std::pair<int, int>> perClient; // subPort -> (10026 count, 10027 count)
        for (const auto& r : h.recordsOf(0, log::Message)) {
            if (r.messageId == msg::engine::AcceptPortOk)
                ++perClient[r.subPort].first;
            if (r.messageId == msg::engine::AcceptPortExit)
                ++perClient[r.subPort].second;
        }
        ASSERT_EQ(perClient.size(), static_cast<std::size_t>(kClients));
        EXPECT_EQ(perClient.begin()->first, 1);
        EXPECT_EQ(perClient.rbegin()->first, kClients);
        for (const auto& [subPort, counts] : perClient) {
            EXPECT_EQ(counts.first, 1) << "client " << subPort;
            EXPECT_EQ(counts.second, 1) << "client " << subPort;
        }
        EXPECT_EQ(h.joined(0, log::Recv).size(), static_cast<std::size_t>(3 * kClients));
        ASSERT_TRUE(h.waitForConnections(0, 0));
        h.stop(0);
        ASSERT_TRUE(h.waitIdle(0));
    }
    // The harness, its dispatcher and every engine are gone now.
    EXPECT_EQ(settleTo(threadsBefore, "task"), threadsBefore) << "threads leaked";
    EXPECT_EQ(settleTo(descriptorsBefore, "fd"), descriptorsBefore) << "descriptors leaked";
}

// Guards the listener's queue: 1,000 clients that connect at once, at the set's default backlog,
// are all accepted and announced. With the backlog handed to the kernel as it stands in the set,
// Linux dropped most handshakes and only a sixth of them were ever accepted.
TEST(ServerLoad, AThousandClientsConnectingAtOnceAreAllAccepted)
{
    constexpr int kBurst = 1000;
    // Each client costs two descriptors here (its end and the accepted one).
    rlimit files {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    const rlim_t needed = 2 * kBurst + 200;
    if (files.rlim_cur < needed) {
        if (files.rlim_max < needed)
            GTEST_SKIP() << "the descriptor limit " << files.rlim_max << " is below the " << needed << " this test needs";
        files.rlim_cur = needed;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &files), 0);
    }

    const std::uint16_t serverPort = freeTcpPort();
    commset::CommSet set;
    useTcpServer(set.ports[0], serverPort);
    ASSERT_EQ(set.ports[0].tcpServerBacklog, 5);
    EngineHarness h(set);
    h.start(0);
    ASSERT_TRUE(h.waitForStatusText(0, "接続受付中 [0000]"));

    // All within 5 s: a starved accept queue shows as connects that wait for SYN retransmissions.
    // A sanitizer makes each of the 1,000 engine threads start many times slower.
    const auto deadline = std::chrono::steady_clock::now() + (kSanitized ? 60s : 5s);
    std::vector<PeerSocket> clients;
    clients.reserve(kBurst);
    for (int i = 0; i < kBurst; ++i) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "only " << i << " clients connected in time";
        clients.push_back(peerConnect(serverPort, 2s));
        ASSERT_TRUE(clients.back().valid()) << "client " << i;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    EXPECT_TRUE(h.waitForCount(0, msg::engine::AcceptPortOk, kBurst, std::max(left, 0ms)))
        << h.count(0, msg::engine::AcceptPortOk) << " of " << kBurst << " accepted";
    clients.clear();
    const auto closing = kSanitized ? 60s : 20s;
    EXPECT_TRUE(h.waitForCount(0, msg::engine::AcceptPortExit, kBurst, closing))
        << h.count(0, msg::engine::AcceptPortExit) << " of " << kBurst << " closed";
    h.stop(0);
    ASSERT_TRUE(h.waitIdle(0, closing));
}
