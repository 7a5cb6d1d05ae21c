// The TCP server engine with raw loopback clients: numbering and announcing clients, the client
// count on the indicator, sending to every client, stopping, and the listener's failures.
#include "EngineHarness.h"
#include "LoopbackPeer.h"

#include "commset/MessageIds.h"
#include "platform/FaultInjection.h"
#include "platform/WinsockError.h"

using namespace wirelisk;
using namespace wirelisk::test;
namespace msg = wirelisk::commset::msg;

namespace {

std::string indicator(int clients)
{
    char text[64];
    std::snprintf(text, sizeof text, "接続受付中 [%04d]", clients);
    return platform::utf8ToCp932(text);
}

// The message ids of one connection of a port, in order.
std::vector<int> messagesOf(EngineHarness& h, int port, int subPort)
{
    std::vector<int> ids;
    for (const auto& r : h.recordsOf(port, log::Message))
        if (r.subPort == subPort)
            ids.push_back(r.messageId);
    return ids;
}

// A server on port 0 with `n` raw clients, connected one after the other so their numbers are
// known: clients[i] is connection i + 1.
struct ServerWithClients {
    explicit ServerWithClients(int n, void (*adjust)(commset::PortSettings&) = nullptr)
        : serverPort(freeTcpPort())
        , h([&] {
            commset::CommSet set;
            useTcpServer(set.ports[0], serverPort);
            if (adjust)
                adjust(set.ports[0]);
            return set;
        }())
    {
        h.start(0);
        EXPECT_TRUE(h.waitForStatusText(0, "接続受付中 [0000]"));
        for (int i = 0; i < n; ++i) {
            clients.push_back(peerConnect(serverPort));
            EXPECT_TRUE(clients.back().valid());
            EXPECT_TRUE(h.waitForCount(0, msg::engine::AcceptPortOk, i + 1));
            EXPECT_TRUE(h.waitForConnections(0, static_cast<std::size_t>(i + 1)));
        }
    }

    std::uint16_t serverPort;
    EngineHarness h;
    std::vector<PeerSocket> clients;
};

} // namespace

// Guards the numbering of clients 1, 2, 3, their announcement with the peer's address, the
// connection list and the client count on the indicator.
TEST(TcpServerEngine, ClientsAreNumberedInOrderAndAnnounced)
{
    ServerWithClients s(3);
    EngineHarness& h = s.h;
    std::vector<log::LogRecord> accepted;
    for (const auto& r : h.recordsOf(0, log::Message))
        if (r.messageId == msg::engine::AcceptPortOk)
            accepted.push_back(r);
    ASSERT_EQ(accepted.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(accepted[i].subPort, i + 1);
        std::string text = "IP:127.0.0.1 Port:" + std::to_string(s.clients[i].localPort());
        text.push_back('\0');
        EXPECT_EQ(toText(accepted[i].data), text);
    }
    ASSERT_TRUE(h.waitForStatusText(0, "接続受付中 [0003]"));
    EXPECT_EQ(h.statusTexts(0).back(), indicator(3));
    h.onUi([&] {
        const auto& list = h.controller->connections();
        ASSERT_EQ(list.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(list[i].port, 0);
            EXPECT_EQ(list[i].subPort, i + 1);
            EXPECT_EQ(list[i].kind, engine::ConnectionKind::TcpServerClient);
            EXPECT_EQ(list[i].address, commset::kLoopback);
            EXPECT_EQ(list[i].portNumber, s.clients[i].localPort());
        }
        EXPECT_TRUE(h.controller->connected(0));
        EXPECT_EQ(h.controller->clientCount(0), 3);
    });
}

// Guards a client leaving: its close message, then 10027, and the count falls by one.
TEST(TcpServerEngine, ClientThatLeavesIsClosedAndUncounted)
{
    ServerWithClients s(3);
    EngineHarness& h = s.h;
    s.clients[1].close();
    ASSERT_TRUE(h.waitForMessage(0, msg::engine::AcceptPortExit));
    ASSERT_TRUE(h.waitForConnections(0, 2));
    const std::vector<int> ids = messagesOf(h, 0, 2);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0], msg::engine::AcceptPortOk);
    EXPECT_TRUE(ids[1] == msg::engine::PeerClosed || ids[1] == msg::engine::PeerClosedZeroReceive) << ids[1];
    EXPECT_EQ(ids[2], msg::engine::AcceptPortExit);
    // Started, [0000] and three accepts came before; the leaving client's change is the sixth.
    ASSERT_TRUE(h.waitForStatusCount(0, 6));
    EXPECT_EQ(h.statusTexts(0).back(), indicator(2));
    EXPECT_TRUE(h.isRunning(0));
}

// Guards the send command on a server: every client gets the data, logged under its own number.
TEST(TcpServerEngine, SendReachesEveryClient)
{
    ServerWithClients s(3);
    EngineHarness& h = s.h;
    h.sendData.replace(toBytes("to all"));
    h.send(0);
    for (auto& client : s.clients)
        EXPECT_EQ(toText(client.readExactly(6)), "to all");
    ASSERT_TRUE(h.waitForRecords(0, log::Send, 3));
    std::vector<int> subPorts;
    for (const auto& r : h.recordsOf(0, log::Send)) {
        EXPECT_EQ(r.data, toBytes("to all"));
        subPorts.push_back(r.subPort);
    }
    std::sort(subPorts.begin(), subPorts.end());
    EXPECT_EQ(subPorts, (std::vector<int> {1, 2, 3}));
}

// Guards the stop with clients: the listener and each remaining client report 10011, each client
// 10027, and the port is idle again.
TEST(TcpServerEngine, StopEndsTheListenerAndEveryClient)
{
    ServerWithClients s(3);
    EngineHarness& h = s.h;
    s.clients[0].close();
    ASSERT_TRUE(h.waitForConnections(0, 2));
    ASSERT_TRUE(h.waitForCount(0, msg::engine::AcceptPortExit, 1));
    h.stop(0);
    ASSERT_TRUE(h.waitIdle(0));
    ASSERT_TRUE(h.waitForConnections(0, 0));
    ASSERT_TRUE(h.waitForCount(0, msg::engine::AcceptPortExit, 3));
    EXPECT_EQ(h.count(0, msg::engine::SocketStopped), 3);
    EXPECT_EQ(h.count(0, msg::engine::AcceptPortExit), 3);
    EXPECT_EQ(h.count(0, msg::engine::SocketEnd), 0);
    EXPECT_EQ(messagesOf(h, 0, 0), (std::vector<int> {msg::engine::SocketStart, msg::engine::SocketStopped}));
    EXPECT_EQ(messagesOf(h, 0, 2),
        (std::vector<int> {msg::engine::AcceptPortOk, msg::engine::SocketStopped, msg::engine::AcceptPortExit}));
    EXPECT_EQ(messagesOf(h, 0, 3),
        (std::vector<int> {msg::engine::AcceptPortOk, msg::engine::SocketStopped, msg::engine::AcceptPortExit}));
    for (std::size_t i = 1; i < 3; ++i)
        EXPECT_TRUE(s.clients[i].waitEndOfStream());
    h.onUi([&] { EXPECT_FALSE(h.controller->connected(0)); });
    // Client ends may come before or after the listener's; either way the indicator ends at None.
    EXPECT_EQ(h.statusTexts(0).back(), "None");
}

// Guards the periodic send per client: each connection has its own ticker.
TEST(TcpServerEngine, PeriodicSendGoesToEachClient)
{
    ServerWithClients s(2, [](commset::PortSettings& p) {
        p.autoSendOn = 1;
        p.autoSendPeriodMs = 150;
    });
    s.h.sendData.replace(toBytes("beat"));
    for (auto& client : s.clients)
        EXPECT_EQ(toText(client.readExactly(8, 5s)), "beatbeat");
}

// Guards the watchdog on a server: only the silent client ends; the listener keeps accepting.
TEST(TcpServerEngine, WatchdogEndsOnlyTheSilentClient)
{
    ServerWithClients s(2, [](commset::PortSettings& p) {
        p.watchdogOn = 1;
        p.watchdogPeriodMs = 400;
    });
    EngineHarness& h = s.h;
    // Client 2 keeps talking while client 1 is silent.
    for (int i = 0; i < 12 && h.count(0, msg::engine::ReceiveTimeout) == 0; ++i) {
        s.clients[1].sendAll(asBytes("."));
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(h.waitForMessage(0, msg::engine::ReceiveTimeout));
    ASSERT_TRUE(h.waitForMessage(0, msg::engine::AcceptPortExit));
    EXPECT_EQ(messagesOf(h, 0, 1),
        (std::vector<int> {msg::engine::AcceptPortOk, msg::engine::ReceiveTimeout, msg::engine::AcceptPortExit}));
    EXPECT_TRUE(h.isRunning(0));
    PeerSocket late = peerConnect(s.serverPort);
    EXPECT_TRUE(h.waitForCount(0, msg::engine::AcceptPortOk, 3)) << "the listener no longer accepts";
    h.stop(0);
    ASSERT_TRUE(h.waitIdle(0));
}

// Guards a port in use: 10016 with 10048, the closing message and an idle port.
TEST(TcpServerEngine, PortInUseFailsTheBind)
{
    PeerSocket blocker = peerListen();
    commset::CommSet set;
    useTcpServer(set.ports[0], blocker.localPort());
    EngineHarness h(set);
    h.start(0);
    ASSERT_TRUE(h.waitForEnded(0));
    ASSERT_TRUE(h.waitIdle(0));
    EXPECT_EQ(h.messages(0), (std::vector<int> {msg::engine::SocketStart, msg::engine::BindFailed, msg::engine::SocketEnd}));
    const auto records = h.recordsOf(0, log::Message);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].errorCode, platform::kWsaEAddrInUse);
    EXPECT_EQ(h.statusTexts(0), (std::vector<std::string> {platform::utf8ToCp932("処理待機中"), "None"}));
}

namespace {

struct ListenerFault {
    const char* name;
    platform::FaultPoint point;
    int error;
    std::vector<int> messages;
};

class TcpServerListenerFaults : public testing::TestWithParam<ListenerFault> {};

} // namespace

// Guards the listener's failure paths a healthy system does not produce: each reports its message
// with the error and ends the listener with the closing message.
TEST_P(TcpServerListenerFaults, FailureEndsTheListener)
{
    const ListenerFault& c = GetParam();
    const std::uint16_t port = freeTcpPort();
    commset::CommSet set;
    useTcpServer(set.ports[0], port);
    EngineHarness h(set);
    platform::armFault(c.point, c.error);
    h.start(0);
    PeerSocket client;
    if (c.point == platform::FaultPoint::Accept) {
        ASSERT_TRUE(h.waitForStatusText(0, "接続受付中 [0000]"));
        client = peerConnect(port);
    }
    ASSERT_TRUE(h.waitForEnded(0));
    platform::disarmAllFaults();
    EXPECT_EQ(h.messages(0), c.messages);
    for (const auto& r : h.recordsOf(0, log::Message)) {
        if (r.messageId == c.messages[1]) {
            EXPECT_EQ(r.errorCode, c.error);
        }
    }
    EXPECT_EQ(h.count(0, msg::engine::AcceptPortOk), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, TcpServerListenerFaults,
    testing::Values(
        ListenerFault {"SocketCreate", platform::FaultPoint::SocketCreate, 10024,
            {msg::engine::SocketStart, msg::engine::SocketCreateFailed, msg::engine::SocketEnd}},
        ListenerFault {"NonBlocking", platform::FaultPoint::NonBlocking, 10045,
            {msg::engine::SocketStart, msg::engine::NonBlockingFailed, msg::engine::SocketEnd}},
        ListenerFault {"EventCreate", platform::FaultPoint::EventCreate, 10055,
            {msg::engine::SocketStart, msg::engine::EventCreateFailed, msg::engine::SocketEnd}},
        ListenerFault {"Listen", platform::FaultPoint::Listen, 10055,
            {msg::engine::SocketStart, msg::engine::ListenError, msg::engine::SocketEnd}},
        ListenerFault {"Accept", platform::FaultPoint::Accept, 10055,
            {msg::engine::SocketStart, msg::engine::AcceptError, msg::engine::SocketEnd}}),
    [](const testing::TestParamInfo<ListenerFault>& param) { return std::string(param.param.name); });

// Guards the connected flag and the icon of a server: lit with clients, back to plain listening
// when the last one has gone.
TEST(TcpServerEngine, ConnectedFlagFollowsTheClientCount)
{
    ServerWithClients s(1);
    EngineHarness& h = s.h;
    h.onUi([&] {
        EXPECT_TRUE(h.controller->connected(0));
        EXPECT_EQ(h.controller->statusIcon(0), 5);
    });
    s.clients[0].close();
    // Started, [0000], the accept, then the leave.
    ASSERT_TRUE(h.waitForStatusCount(0, 4));
    h.onUi([&] {
        EXPECT_FALSE(h.controller->connected(0));
        EXPECT_EQ(h.controller->statusIcon(0), 4);
        EXPECT_EQ(h.controller->statusText(0), indicator(0));
        EXPECT_TRUE(h.controller->running(0));
    });
}

// Guards a listener that ends by an error: the clients it accepted go on by themselves, and one
// that ends afterwards leaves the indicator at None.
TEST(TcpServerEngine, ClientsOutliveAListenerThatFailed)
{
    ServerWithClients s(1);
    EngineHarness& h = s.h;
    platform::armFault(platform::FaultPoint::Accept, 10055);
    PeerSocket refused = peerConnect(s.serverPort);
    ASSERT_TRUE(h.waitForEnded(0));
    platform::disarmAllFaults();
    EXPECT_EQ(
        messagesOf(h, 0, 0), (std::vector<int> {msg::engine::SocketStart, msg::engine::AcceptError, msg::engine::SocketEnd}));
    ASSERT_TRUE(s.clients[0].sendAll(asBytes("still here")));
    ASSERT_TRUE(h.waitForReceived(0, toBytes("still here")));
    EXPECT_EQ(h.recordsOf(0, log::Recv).back().subPort, 1);
    const std::size_t changes = h.statusTexts(0).size();
    s.clients[0].close();
    ASSERT_TRUE(h.waitForConnections(0, 0));
    ASSERT_TRUE(h.waitForStatusCount(0, changes + 1));
    EXPECT_EQ(h.statusTexts(0).back(), "None");
    EXPECT_EQ(messagesOf(h, 0, 1).back(), msg::engine::AcceptPortExit);
}

// Guards a restart on the same port right after a stop that closed clients: the closed
// connections linger in TIME_WAIT on that port, which must not make the new bind fail.
TEST(TcpServerEngine, RestartOnTheSamePortAfterClosingClients)
{
    ServerWithClients s(2);
    EngineHarness& h = s.h;
    h.stop(0);
    ASSERT_TRUE(h.waitIdle(0));
    for (auto& client : s.clients)
        EXPECT_TRUE(client.waitEndOfStream());
    s.clients.clear();
    h.start(0);
    // Late reports of the old clients can show the idle indicator again, so the new listener is
    // known to be up only once a connection gets through (or its bind failure is logged).
    PeerSocket again;
    for (int attempt = 0; attempt < 500 && !again.valid() && h.count(0, msg::engine::BindFailed) == 0; ++attempt) {
        again = peerConnect(s.serverPort);
        if (!again.valid())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(again.valid()) << "the new listener could not bind its port";
    EXPECT_EQ(h.count(0, msg::engine::BindFailed), 0);
    EXPECT_TRUE(h.waitForCount(0, msg::engine::AcceptPortOk, 3));
}
