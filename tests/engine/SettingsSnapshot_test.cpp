// The window replaces its whole set whenever the settings dialog applies, also while ports run.
// Engines work from the settings their run took when it started, so replacing the set races
// nothing (this test is in the ThreadSanitizer lane) and changes only runs that start later.
#include "EngineHarness.h"
#include "LoopbackPeer.h"
#include "PtyPeer.h"

#include "commset/MessageIds.h"
#include "platform/SerialPortMap.h"

#include <atomic>
#include <thread>

using namespace wirelisk;
using namespace wirelisk::test;
namespace msg = wirelisk::commset::msg;

namespace {

// What the settings dialog does on Apply: a copy with changes moved over the whole set, so every
// byte buffer of every port is replaced.
void applyLikeTheDialog(EngineHarness& h, int round)
{
    h.onUi([&] {
        commset::CommSet copy = h.set;
        copy.setName = "round " + std::to_string(round);
        copy.ports[0].replyFillByte = static_cast<std::uint8_t>(round);
        copy.ports[1].comDelimiterBytes = Bytes(static_cast<std::size_t>(1 + round % 7), 0x0D);
        copy.ports[1].extensionDllPath = std::string(static_cast<std::size_t>(round % 50), 'x');
        h.set = std::move(copy);
    });
}

} // namespace

// 200 clients of a server whose echo goes to every connection of Port2, a COM port on a pty,
// with COM line requests, while the set is replaced every 10 ms.
TEST(SettingsSnapshot, ApplyingTheSetWhilePortsRunRacesNothing)
{
    PtyPeer pty;
    ASSERT_TRUE(pty.ok()) << "no pseudo-terminal available";
    const std::uint16_t serverPort = freeTcpPort();
    commset::CommSet set;
    useTcpServer(set.ports[0], serverPort);
    set.ports[0].replyOn = 1;
    set.ports[0].replyKind = commset::ReplyEcho;
    set.ports[0].replyTarget = commset::ReplyAllOfPort2;
    commset::PortSettings& com = set.ports[1];
    com.usePort = 1;
    com.commType = commset::Com;
    com.comPortIndex = 0;
    com.comBaudRate = 115200;
    EngineHarness h(set);
    h.onUi([&] { h.controller->setSerialPortMap(platform::SerialPortMap(std::vector<std::string> {pty.path()})); });
    h.start(1);
    ASSERT_TRUE(h.waitForConnections(1, 1));
    h.start(0);
    ASSERT_TRUE(h.waitForStatusText(0, "接続受付中 [0000]"));

    std::atomic<bool> clientsDone {false};
    std::thread applier([&] {
        // Bounded: at most 3,000 rounds (30 s), fewer once the clients are through.
        for (int round = 1; round <= 3000 && !clientsDone.load(); ++round) {
            applyLikeTheDialog(h, round);
            if (round % 5 == 0)
                h.onUi([&] { h.controller->toggleComLine(1, engine::ComLine::Rts); });
            std::this_thread::sleep_for(10ms);
        }
    });

    constexpr int kClients = 200;
    constexpr int kBatch = 20;
    int refused = 0;
    for (int done = 0; done < kClients; done += kBatch) {
        std::vector<PeerSocket> batch;
        for (int i = 0; i < kBatch; ++i) {
            PeerSocket c = peerConnect(serverPort);
            if (!c.valid()) {
                ++refused;
                continue;
            }
            c.sendAll(asBytes("ping"));
            batch.push_back(std::move(c));
        }
        // Each client's ping was received (and so echoed to Port2) before the batch goes.
        ASSERT_TRUE(h.waitForRecords(0, log::Recv, static_cast<std::size_t>(done + kBatch - refused), 20s)) << "batch from " << done;
        batch.clear();
        ASSERT_TRUE(h.waitForCount(0, msg::engine::AcceptPortExit, done + kBatch - refused, 20s)) << "batch from " << done;
    }
    clientsDone = true;
    applier.join();
    EXPECT_EQ(refused, 0);
    // Every echo went out on the COM port and arrived at the other end of the pty.
    EXPECT_TRUE(h.waitForRecords(1, log::Send, static_cast<std::size_t>(kClients - refused), 20s));
    EXPECT_EQ(pty.read(static_cast<std::size_t>(4 * (kClients - refused))).size(), static_cast<std::size_t>(4 * (kClients - refused)));
}

// A run keeps the settings it started with; the next run takes the applied ones.
TEST(SettingsSnapshot, ARunStartedAfterAnApplyUsesTheNewSettingsAndOneBeforeKeepsTheOld)
{
    const std::uint16_t serverPort = freeTcpPort();
    commset::CommSet set;
    useTcpServer(set.ports[0], serverPort);
    set.ports[0].replyOn = 1;
    set.ports[0].replyKind = commset::ReplyFill;
    set.ports[0].replyFillByte = 'a';
    EngineHarness h(set);
    const auto answerTo = [&](const char* request) {
        PeerSocket c = peerConnect(serverPort);
        EXPECT_TRUE(c.valid());
        c.sendAll(asBytes(request));
        return toText(c.readExactly(2));
    };

    h.start(0);
    ASSERT_TRUE(h.waitForStatusText(0, "接続受付中 [0000]"));
    EXPECT_EQ(answerTo("x1"), "aa");
    h.onUi([&] {
        commset::CommSet copy = h.set;
        copy.ports[0].replyFillByte = 'b';
        h.set = std::move(copy);
    });
    // The same run, a new client: still the settings the run started with.
    EXPECT_EQ(answerTo("x2"), "aa");
    h.stop(0);
    ASSERT_TRUE(h.waitForEnded(0));
    // Every thread of the run gone, so no late report of it can count as the next run's.
    ASSERT_TRUE(h.controller->waitForEngineThreads(5s));
    h.onUi([&] {
        while (h.sink.drain() != 0) {
        }
    });

    const int listenedBefore = h.statusTextCount(0, "接続受付中 [0000]");
    h.start(0);
    ASSERT_TRUE(h.waitForStatusTextCount(0, "接続受付中 [0000]", listenedBefore + 1));
    EXPECT_EQ(answerTo("x3"), "bb");
}
