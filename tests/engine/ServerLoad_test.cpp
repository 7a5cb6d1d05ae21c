// A TCP server under a bounded load of short-lived clients: every client is logged, and once the
// port has stopped no thread or descriptor is left in the process.
#include "EngineHarness.h"
#include "LoopbackPeer.h"

#include <map>

using namespace wirelisk;
using namespace wirelisk::test;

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
                // The accept queue holds only a handful (backlog 5): a connect beyond it would wait
                // for the system's SYN retry, so keep the listener's pace.
                const int connected = done + i - refused;
                ASSERT_TRUE(h.waitForCount(0, 10026, connected - 3, 10s)) << "client " << connected;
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
            ASSERT_TRUE(h.waitForCount(0, 10027, done + kBatch - refused, 20s)) << "batch from " << done;
        }
        ASSERT_EQ(refused, 0) << "the listener refused clients";

        std::map<int, std::pair<int, int>> perClient; // subPort -> (10026 count, 10027 count)
        for (const auto& r : h.recordsOf(0, log::Message)) {
            if (r.messageId == 10026)
                ++perClient[r.subPort].first;
            if (r.messageId == 10027)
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
