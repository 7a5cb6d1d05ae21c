// The port controller's own promises, with real engines: ports and program instances keep to
// themselves, a stop is never lost and never outlives its run, and nothing is left behind.
#include "EngineHarness.h"
#include "LoopbackPeer.h"

#include "commset/MessageIds.h"

#include <atomic>

using namespace wirelisk;
using namespace wirelisk::test;
namespace msg = wirelisk::commset::msg;

namespace {

commset::CommSet twoServers(std::uint16_t first, std::uint16_t second)
{
    commset::CommSet set;
    useTcpServer(set.ports[0], first);
    useTcpServer(set.ports[1], second);
    return set;
}

} // namespace

// Guards the per-port stop event: stopping Port1 leaves Port2 running and serving.
TEST(PortController, StoppingOnePortLeavesTheOtherRunning)
{
    const std::uint16_t second = freeTcpPort();
    EngineHarness h(twoServers(freeTcpPort(), second));
    h.start(0);
    h.start(1);
    ASSERT_TRUE(h.waitForStatusText(0, "接続受付中 [0000]"));
    ASSERT_TRUE(h.waitForStatusText(1, "接続受付中 [0000]"));
    h.stop(0);
    ASSERT_TRUE(h.waitIdle(0));
    // Port2's accept waits on its stop event first: had Port1's stop reached it, it would end
    // there instead of taking the client.
    PeerSocket client = peerConnect(second);
    EXPECT_TRUE(h.waitForConnections(1, 1)) << "Port2 no longer accepts";
    EXPECT_TRUE(h.isRunning(1));
    EXPECT_EQ(h.count(1, msg::engine::SocketStopped), 0);
}

// Guards two program instances in one process: stopping the first one's Port1 does not stop the
// second one's Port1, although both use the same port index and process id.
TEST(PortController, TwoInstancesDoNotStopEachOther)
{
    commset::CommSet setA;
    useTcpServer(setA.ports[0], freeTcpPort());
    const std::uint16_t portB = freeTcpPort();
    commset::CommSet setB;
    useTcpServer(setB.ports[0], portB);
    EngineHarness a(setA);
    EngineHarness b(setB);
    a.start(0);
    b.start(0);
    ASSERT_TRUE(a.waitForStatusText(0, "接続受付中 [0000]"));
    ASSERT_TRUE(b.waitForStatusText(0, "接続受付中 [0000]"));
    a.stop(0);
    ASSERT_TRUE(a.waitIdle(0));
    {
        PeerSocket client = peerConnect(portB);
        EXPECT_TRUE(b.waitForConnections(0, 1)) << "the second instance no longer accepts";
    }
    EXPECT_TRUE(b.isRunning(0));
    EXPECT_EQ(b.count(0, msg::engine::SocketStopped), 0);
    // Both end before either harness counts the process's sockets.
    b.stop(0);
    ASSERT_TRUE(b.waitIdle(0));
    ASSERT_TRUE(b.controller->waitForEngineThreads(5s));
}

namespace {

struct KindCase {
    const char* name;
    void (*configure)(commset::PortSettings&, std::uint16_t);
};

class EachEngine : public testing::TestWithParam<KindCase> {};

void serverOn(commset::PortSettings& p, std::uint16_t port) { useTcpServer(p, port); }
void udpOn(commset::PortSettings& p, std::uint16_t destination) { useUdp(p, 0, destination); }
void clientTo(commset::PortSettings& p, std::uint16_t port) { useTcpClient(p, port); }

} // namespace

// Guards a stop given in the same task as the start: the engine may not have opened the stop
// event yet, but it still ends with 10011 and nothing else.
TEST_P(EachEngine, StopRightAfterStartIsNotLost)
{
    PeerSocket listener = peerListen(); // the client's server; the others do not use it
    commset::CommSet set;
    GetParam().configure(set.ports[0], GetParam().configure == clientTo ? listener.localPort() : freeTcpPort());
    EngineHarness h(set);
    h.onUi([&] {
        h.controller->startPort(0);
        h.controller->stopPort(0);
    });
    ASSERT_TRUE(h.waitIdle(0, 5s)) << "the stop was lost";
    const std::vector<int> ids = h.messages(0);
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.front(), msg::engine::SocketStart);
    EXPECT_EQ(ids.back(), msg::engine::SocketStopped);
    EXPECT_EQ(h.count(0, msg::engine::SocketEnd), 0);
}

// Guards the reset of the stop event at start: after a stop, the next start runs and stays up.
TEST_P(EachEngine, RestartAfterStopIsNotEndedByTheOldSignal)
{
    const auto configure = GetParam().configure;
    PeerSocket listener = peerListen(); // the client's server
    PeerSocket datagrams = peerUdp(); // the UDP port's destination
    const std::uint16_t port = configure == clientTo ? listener.localPort()
        : configure == udpOn                        ? datagrams.localPort()
                                                    : freeTcpPort();
    commset::CommSet set;
    configure(set.ports[0], port);
    EngineHarness h(set);
    h.start(0);
    ASSERT_TRUE(h.waitForMessage(0, msg::engine::SocketStart));
    h.stop(0);
    ASSERT_TRUE(h.waitIdle(0));
    ASSERT_EQ(h.count(0, msg::engine::SocketStopped), 1);
    const int connectedBefore = h.count(0, msg::engine::Connected);
    h.start(0);
    ASSERT_TRUE(h.waitForCount(0, msg::engine::SocketStart, 2));
    // The new run serves an event that it waited for; the stop event is first in every wait, so
    // a leftover signal would have ended the run there.
    PeerSocket client;
    if (configure == serverOn) {
        client = peerConnect(port);
        ASSERT_TRUE(h.waitForConnections(0, 1));
    } else if (configure == clientTo) {
        ASSERT_TRUE(h.waitForCount(0, msg::engine::Connected, connectedBefore + 1));
    } else {
        h.sendData.replace(toBytes("x"));
        h.send(0);
        EXPECT_EQ(datagrams.readExactly(1), toBytes("x"));
    }
    EXPECT_TRUE(h.isRunning(0));
    EXPECT_EQ(h.count(0, msg::engine::SocketStopped), 1) << "the new run was stopped by the old signal";
    EXPECT_EQ(h.count(0, msg::engine::SocketEnd), 0);
    if (configure == serverOn) {
        client = PeerSocket(); // a server's client would report its own stop
        ASSERT_TRUE(h.waitForConnections(0, 0));
    }
    h.stop(0);
    ASSERT_TRUE(h.waitIdle(0));
    EXPECT_EQ(h.count(0, msg::engine::SocketStopped), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, EachEngine,
    testing::Values(KindCase {"TcpServer", serverOn}, KindCase {"Udp", udpOn}, KindCase {"TcpClient", clientTo}),
    [](const testing::TestParamInfo<KindCase>& param) { return std::string(param.param.name); });

// Guards many quick start/stop rounds: every run ends, none is left behind.
TEST(PortController, RepeatedStartAndStopEndsEveryRun)
{
    commset::CommSet set;
    useTcpServer(set.ports[0], freeTcpPort());
    EngineHarness h(set);
    for (int round = 1; round <= 20; ++round) {
        h.onUi([&] {
            h.controller->startPort(0);
            h.controller->stopPort(0);
        });
        ASSERT_TRUE(h.waitIdle(0)) << "round " << round;
        ASSERT_TRUE(h.waitForCount(0, msg::engine::SocketStopped, round)) << "round " << round;
    }
    EXPECT_EQ(h.count(0, msg::engine::SocketStopped), 20);
    EXPECT_EQ(h.count(0, msg::engine::SocketEnd), 0);
}

// Guards the flags around a client's life: not connected before, connected while the
// connection is open, idle and unconnected after the end.
TEST(PortController, FlagsFollowTheConnection)
{
    PeerSocket listener = peerListen();
    commset::CommSet set;
    useTcpClient(set.ports[0], listener.localPort());
    EngineHarness h(set);
    h.onUi([&] {
        EXPECT_TRUE(h.controller->idle(0));
        EXPECT_FALSE(h.controller->connected(0));
        EXPECT_FALSE(h.controller->idle(1)) << "an unused port cannot be started";
    });
    h.start(0);
    PeerSocket peer = peerAccept(listener);
    ASSERT_TRUE(h.waitForConnections(0, 1));
    h.onUi([&] {
        EXPECT_TRUE(h.controller->running(0));
        EXPECT_FALSE(h.controller->idle(0));
        EXPECT_TRUE(h.controller->connected(0));
        EXPECT_EQ(h.controller->connections()[0].kind, engine::ConnectionKind::TcpClient);
        EXPECT_EQ(h.controller->connections()[0].address, commset::kLoopback);
    });
    peer.close();
    ASSERT_TRUE(h.waitIdle(0));
    h.onUi([&] {
        EXPECT_FALSE(h.controller->connected(0));
        EXPECT_TRUE(h.controller->connections().empty());
    });
    // A send with no connection queues nothing and logs nothing.
    h.send(0);
    EXPECT_TRUE(h.recordsOf(0, log::Send).empty());
}

// Guards the stop while clients are still arriving: a client accepted just before the listener
// ends must still see the stop, so every client thread ends and none is left waiting.
TEST(PortController, StopWhileClientsAreArrivingEndsEveryClient)
{
    const std::uint16_t serverPort = freeTcpPort();
    commset::CommSet set;
    useTcpServer(set.ports[0], serverPort);
    EngineHarness h(set);
    h.start(0);
    ASSERT_TRUE(h.waitForStatusText(0, "接続受付中 [0000]"));
    std::vector<PeerSocket> clients;
    std::atomic<bool> stopGiven {false};
    std::thread stopper([&] {
        h.waitForCount(0, msg::engine::AcceptPortOk, 5);
        h.stop(0);
        stopGiven = true;
    });
    // Keep connecting around the moment of the stop (bounded: 60 clients, or 20 after the stop).
    int afterStop = 0;
    for (int i = 0; i < 60 && afterStop < 20; ++i) {
        PeerSocket c = peerConnect(serverPort);
        if (c.valid())
            clients.push_back(std::move(c));
        if (stopGiven)
            ++afterStop;
    }
    stopper.join();
    ASSERT_TRUE(h.waitIdle(0));
    EXPECT_TRUE(h.waitForConnections(0, 0, 5s)) << "a client thread missed the stop";
    EXPECT_TRUE(h.controller->waitForEngineThreads(5s)) << "a client thread missed the stop";
    // Every accepted client ends with its exit message. The last ones are posted as their
    // threads end, so they may still be on their way to the log here.
    const int accepted = h.count(0, msg::engine::AcceptPortOk);
    EXPECT_TRUE(h.waitForCount(0, msg::engine::AcceptPortExit, accepted));
    EXPECT_EQ(h.count(0, msg::engine::AcceptPortExit), accepted);
    clients.clear(); // lets a stuck client end, so the harness can finish either way
}

// Guards a newcomer against a silent COM port: until serial devices are supported, starting one
// logs that the port cannot be opened, says why, and ends.
