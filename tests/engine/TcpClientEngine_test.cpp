// The TCP client engine against real peers on 127.0.0.1: connecting, its failures and retries,
// the connection loop's receive and close handling, and the automatic actions of one connection.
#include "EngineHarness.h"
#include "LoopbackPeer.h"

#include "commset/MessageIds.h"
#include "platform/FaultInjection.h"
#include "platform/WinsockError.h"

using namespace wirelisk;
using namespace wirelisk::test;
namespace msg = wirelisk::commset::msg;

namespace {

std::vector<std::string> cp932(std::initializer_list<std::string_view> utf8)
{
    std::vector<std::string> out;
    for (std::string_view text : utf8)
        out.push_back(platform::utf8ToCp932(text));
    return out;
}

// Index of the first message record of a port with one of the ids, or -1.
int firstIndexOf(const std::vector<log::LogRecord>& records, int port, std::initializer_list<int> ids)
{
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& r = records[i];
        if (r.port == port && r.kind == log::Message && std::find(ids.begin(), ids.end(), r.messageId) != ids.end())
            return static_cast<int>(i);
    }
    return -1;
}

// A loopback listener whose accept queue is full, so a further connect to it stays pending: with
// a backlog of 0 one unaccepted connection fills the queue and Linux drops later SYNs.
class UnansweredListener {
public:
    UnansweredListener()
    {
        listener_ = peerListen(0, 0);
        if (!listener_.valid())
            return;
        filler_ = peerConnect(listener_.localPort());
        pending_ = filler_.valid() && probeStaysPending();
    }
    // False when this kernel answered the probe anyway; the caller then skips.
    bool leavesConnectsPending() const { return pending_; }
    std::uint16_t port() const { return listener_.localPort(); }

private:
    bool probeStaysPending() const
    {
        PeerSocket probe(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        const sockaddr_in sa = loopbackAddress(listener_.localPort());
        if (::connect(probe.fd(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0 || errno != EINPROGRESS)
            return false;
        pollfd p {probe.fd(), POLLOUT, 0};
        return ::poll(&p, 1, 300) == 0;
    }

    PeerSocket listener_;
    PeerSocket filler_;
    bool pending_ = false;
};

// Starts port 0 as a client of `listener`, and returns the engine's connection as the peer sees it.
PeerSocket startConnected(EngineHarness& h, const PeerSocket& listener)
{
    h.start(0);
    PeerSocket peer = peerAccept(listener);
    EXPECT_TRUE(peer.valid()) << "the engine did not connect";
    EXPECT_TRUE(h.waitForConnections(0, 1));
    return peer;
}

commset::CommSet clientOf(std::uint16_t remotePort)
{
    commset::CommSet set;
    useTcpClient(set.ports[0], remotePort);
    return set;
}

} // namespace

// Guards the refused connect: 10006 with 10061, the closing message and an idle port.
TEST(TcpClientEngine, RefusedConnectReportsTheFailureAndEnds)
{
    EngineHarness h(clientOf(freeTcpPort()));
    h.start(0);
    ASSERT_TRUE(h.waitForEnded(0));
    ASSERT_TRUE(h.waitIdle(0));
    EXPECT_EQ(h.messages(0), (std::vector<int> {msg::engine::SocketStart, msg::engine::ConnectFailed, msg::engine::SocketEnd}));
    const auto records = h.recordsOf(0, log::Message);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].errorCode, platform::kWsaEConnRefused);
    EXPECT_EQ(records[0].errorCode, 0);
    EXPECT_EQ(records[2].errorCode, 0);
    EXPECT_EQ(h.statusTexts(0), cp932({"処理待機中", "接続ﾄﾗｲ中", "None"}));
}

// Guards the reconnect cycle: a refused client tries again and again until the user stops it.
TEST(TcpClientEngine, ReconnectRepeatsTheAttemptUntilStopped)
{
    commset::CommSet set = clientOf(freeTcpPort());
    set.ports[0].tcpClientReconnectOn = 1;
    set.ports[0].tcpClientReconnectIntervalMs = 100;
    EngineHarness h(set);
    h.start(0);
    ASSERT_TRUE(h.waitForCount(0, msg::engine::ConnectFailed, 3, 10s));
    EXPECT_TRUE(h.isRunning(0));
    h.stop(0);
    ASSERT_TRUE(h.waitIdle(0));
    // Every round is 10001, 10006, 10002; the stop ends the last one wherever it meets it.
    const std::vector<int> ids = h.messages(0);
    ASSERT_GE(ids.size(), 9u);
    for (std::size_t i = 0; i + 3 <= 9; i += 3)
        EXPECT_EQ((std::vector<int>(ids.begin() + i, ids.begin() + i + 3)),
            (std::vector<int> {msg::engine::SocketStart, msg::engine::ConnectFailed, msg::engine::SocketEnd}));
    EXPECT_LE(h.count(0, msg::engine::SocketStopped), 1);
    // The indicator goes round with the attempts.
    const std::vector<std::string> texts = h.statusTexts(0);
    const std::vector<std::string> round = cp932({"処理待機中", "接続ﾄﾗｲ中", "None"});
    ASSERT_GE(texts.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(texts[i], round[i % 3]) << "change " << i;
}

// Guards the stop during the reconnect wait: it ends the wait at once with 10011 and no 10002.
TEST(TcpClientEngine, StopDuringTheReconnectWaitEndsTheRun)
{
    commset::CommSet set = clientOf(freeTcpPort());
    set.ports[0].tcpClientReconnectOn = 1;
    set.ports[0].tcpClientReconnectIntervalMs = 10000;
    EngineHarness h(set);
    h.start(0);
    // The retried run announces itself and then waits ten seconds before it tries.
    ASSERT_TRUE(h.waitForStatusCount(0, 4));
    EXPECT_EQ(h.statusTexts(0), cp932({"処理待機中", "接続ﾄﾗｲ中", "None", "処理待機中"}));
    h.stop(0);
    ASSERT_TRUE(h.waitIdle(0, 5s)) << "the reconnect wait was not cut short by the stop";
    EXPECT_EQ(h.messages(0),
        (std::vector<int> {
            msg::engine::SocketStart, msg::engine::ConnectFailed, msg::engine::SocketEnd, msg::engine::SocketStopped}));
    EXPECT_EQ(h.statusTexts(0).back(), "None");
}

// Guards the connect time-out: a connect nobody answers ends with 10010 and the closing message.
TEST(TcpClientEngine, ConnectTimeOutEndsAnUnansweredConnect)
{
    UnansweredListener silent;
    if (!silent.leavesConnectsPending())
        GTEST_SKIP() << "this kernel completes loopback connects to a full accept queue; no way to hold one pending";
    commset::CommSet set = clientOf(silent.port());
    set.ports[0].tcpClientConnectTimeoutOn = 1;
    set.ports[0].tcpClientConnectTimeoutMs = 300;
    EngineHarness h(set);
    h.start(0);
    ASSERT_TRUE(h.waitForEnded(0));
    EXPECT_EQ(h.messages(0), (std::vector<int> {msg::engine::SocketStart, msg::engine::ConnectTimeout, msg::engine::SocketEnd}));
    EXPECT_EQ(h.statusTexts(0), cp932({"処理待機中", "接続ﾄﾗｲ中", "None"}));
}

// Guards the stop during a pending connect: 10011, and no closing message after it.
TEST(TcpClientEngine, StopDuringAPendingConnectEndsWithoutTheClosingMessage)
{
    UnansweredListener silent;
    if (!silent.leavesConnectsPending())
        GTEST_SKIP() << "this kernel completes loopback connects to a full accept queue; no way to hold one pending";
    EngineHarness h(clientOf(silent.port()));
    h.start(0);
    ASSERT_TRUE(h.waitForStatusText(0, "接続ﾄﾗｲ中"));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(h.count(0, msg::engine::Connected), 0) << "the connect was answered after all";
    h.stop(0);
    ASSERT_TRUE(h.waitIdle(0));
    EXPECT_EQ(h.messages(0), (std::vector<int> {msg::engine::SocketStart, msg::engine::SocketStopped}));
}

// Guards the order at a peer's close: the last block is logged before 10019/10023, then 10002.
TEST(TcpClientEngine, PeerCloseAfterDataLogsTheDataThenTheClose)
{
    PeerSocket listener = peerListen();
    EngineHarness h(clientOf(listener.localPort()));
    PeerSocket peer = startConnected(h, listener);
    ASSERT_TRUE(peer.sendAll(asBytes("last words")));
    peer.close();
    ASSERT_TRUE(h.waitForEnded(0));
    EXPECT_EQ(h.joined(0, log::Recv), toBytes("last words"));
    const auto records = h.records();
    const int close = firstIndexOf(records, 0, {msg::engine::PeerClosed, msg::engine::PeerClosedZeroReceive});
    ASSERT_GE(close, 0) << "no close message";
    int lastRecv = -1;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].port == 0 && records[i].kind == log::Recv)
            lastRecv = static_cast<int>(i);
    EXPECT_LT(lastRecv, close);
    const std::vector<int> ids = h.messages(0);
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids[0], msg::engine::SocketStart);
    EXPECT_EQ(ids[1], msg::engine::Connected);
    EXPECT_TRUE(ids[2] == msg::engine::PeerClosed || ids[2] == msg::engine::PeerClosedZeroReceive) << ids[2];
    EXPECT_EQ(ids[3], msg::engine::SocketEnd);
}

// Guards one receive per notification into recvBufferSize bytes: a 100-byte message in pieces.
TEST(TcpClientEngine, SmallReceiveBufferSplitsAMessageIntoBlocks)
{
    PeerSocket listener = peerListen();
    commset::CommSet set = clientOf(listener.localPort());
    set.ports[0].recvBufferSize = 16;
    EngineHarness h(set);
    PeerSocket peer = startConnected(h, listener);
    Bytes message(100);
    for (std::size_t i = 0; i < message.size(); ++i)
        message[i] = static_cast<std::uint8_t>('A' + i % 26);
    ASSERT_TRUE(peer.sendAll(message));
    ASSERT_TRUE(h.waitForBytes(0, log::Recv, message.size()));
    const auto blocks = h.recordsOf(0, log::Recv);
    EXPECT_GE(blocks.size(), 7u);
    for (const auto& block : blocks)
        EXPECT_LE(block.data.size(), 16u);
    EXPECT_EQ(h.joined(0, log::Recv), message);
}

// Guards disconnectAfterRecv: the connection ends right after the first block; the client says 10002.
TEST(TcpClientEngine, DisconnectAfterReceiveEndsAfterTheFirstBlock)
{
    PeerSocket listener = peerListen();
    commset::CommSet set = clientOf(listener.localPort());
    set.ports[0].disconnectAfterRecv = 1;
    EngineHarness h(set);
    PeerSocket peer = startConnected(h, listener);
    ASSERT_TRUE(peer.sendAll(asBytes("abc")));
    ASSERT_TRUE(h.waitForEnded(0));
    EXPECT_TRUE(peer.waitEndOfStream());
    EXPECT_EQ(h.recordsOf(0, log::Recv).size(), 1u);
    EXPECT_EQ(h.messages(0), (std::vector<int> {msg::engine::SocketStart, msg::engine::Connected, msg::engine::SocketEnd}));
}

// Guards the reception watchdog: a silent peer ends the connection with 10028.
TEST(TcpClientEngine, WatchdogEndsASilentConnection)
{
    PeerSocket listener = peerListen();
    commset::CommSet set = clientOf(listener.localPort());
    set.ports[0].watchdogOn = 1;
    set.ports[0].watchdogPeriodMs = 300;
    EngineHarness h(set);
    PeerSocket peer = startConnected(h, listener);
    ASSERT_TRUE(h.waitForEnded(0));
    EXPECT_EQ(h.messages(0),
        (std::vector<int> {
            msg::engine::SocketStart, msg::engine::Connected, msg::engine::ReceiveTimeout, msg::engine::SocketEnd}));
    EXPECT_TRUE(peer.waitEndOfStream());
}

// Guards the watchdog restart on reception: a peer sending well within the period keeps the
// connection; once it falls silent the watchdog ends it.
TEST(TcpClientEngine, WatchdogIsKeptOffByAPeerThatKeepsSending)
{
    PeerSocket listener = peerListen();
    commset::CommSet set = clientOf(listener.localPort());
    set.ports[0].watchdogOn = 1;
    set.ports[0].watchdogPeriodMs = 1000;
    EngineHarness h(set);
    PeerSocket peer = startConnected(h, listener);
    // Ten times more often than the period, for twice the period.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(peer.sendAll(asBytes("."))) << "the connection ended while the peer was talking";
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(h.count(0, msg::engine::ReceiveTimeout), 0);
    EXPECT_TRUE(h.isRunning(0));
    ASSERT_TRUE(h.waitForMessage(0, msg::engine::ReceiveTimeout));
    EXPECT_TRUE(h.waitForEnded(0));
}

// Guards the periodic send: the send data goes out again and again, each logged as sent.
TEST(TcpClientEngine, PeriodicSendDeliversTheSendDataRepeatedly)
{
    PeerSocket listener = peerListen();
    commset::CommSet set = clientOf(listener.localPort());
    set.ports[0].autoSendOn = 1;
    set.ports[0].autoSendPeriodMs = 200;
    EngineHarness h(set);
    h.sendData.replace(toBytes("tick"));
    PeerSocket peer = startConnected(h, listener);
    // At least three sends of a 200 ms period within five seconds.
    const Bytes got = peer.readExactly(12, 5s);
    EXPECT_EQ(toText(got), "tickticktick");
    EXPECT_TRUE(h.waitForRecords(0, log::Send, 3));
    for (const auto& r : h.recordsOf(0, log::Send))
        EXPECT_EQ(r.data, toBytes("tick"));
}

// Guards empty send data under the periodic send: 10029 every period, and nothing on the wire.
TEST(TcpClientEngine, PeriodicSendOfEmptyDataReportsAndSendsNothing)
{
    PeerSocket listener = peerListen();
    commset::CommSet set = clientOf(listener.localPort());
    set.ports[0].autoSendOn = 1;
    set.ports[0].autoSendPeriodMs = 100;
    EngineHarness h(set);
    PeerSocket peer = startConnected(h, listener);
    ASSERT_TRUE(h.waitForCount(0, msg::engine::SendDataZero, 2));
    EXPECT_TRUE(peer.readFor(200ms).empty());
    EXPECT_TRUE(h.recordsOf(0, log::Send).empty());
    EXPECT_TRUE(h.isRunning(0)) << "empty data must not end the connection";
}

// Guards a failing send: the data is logged first, then 10021 with the error, and the run ends.
TEST(TcpClientEngine, FailingSendShowsTheDataThenTheError)
{
    PeerSocket listener = peerListen();
    EngineHarness h(clientOf(listener.localPort()));
    h.sendData.replace(toBytes("doomed"));
    PeerSocket peer = startConnected(h, listener);
    platform::armFault(platform::FaultPoint::Send, platform::kWsaEConnReset);
    h.send(0);
    ASSERT_TRUE(h.waitForEnded(0));
    platform::disarmAllFaults();
    const auto records = h.records();
    const int failure = firstIndexOf(records, 0, {msg::engine::SendError});
    ASSERT_GE(failure, 1);
    EXPECT_EQ(records[static_cast<std::size_t>(failure)].errorCode, platform::kWsaEConnReset);
    EXPECT_EQ(records[static_cast<std::size_t>(failure) - 1].kind, log::Send);
    EXPECT_EQ(records[static_cast<std::size_t>(failure) - 1].data, toBytes("doomed"));
    EXPECT_EQ(h.messages(0),
        (std::vector<int> {msg::engine::SocketStart, msg::engine::Connected, msg::engine::SendError, msg::engine::SocketEnd}));
}

namespace {

struct OptionCase {
    const char* name;
    std::vector<std::pair<commset::SocketOptionBlock::Option, commset::SocketOptionBlock::Entry>> entries;
    std::vector<int> messages;  // everything the port reports, in order
    int failingMessage;         // 0 when every option succeeds
};

class TcpClientSocketOptions : public testing::TestWithParam<OptionCase> {};

} // namespace

// Guards the option procedure: each enabled option in its order with its message; the first
// failure carries the system's error, ends the engine and no connection is attempted.
TEST_P(TcpClientSocketOptions, ReportEachOptionAndStopAtTheFirstFailure)
{
    const OptionCase& c = GetParam();
    PeerSocket listener = peerListen();
    commset::CommSet set = clientOf(listener.localPort());
    for (const auto& [option, entry] : c.entries)
        set.ports[0].socketOptions.setEntry(option, entry);
    EngineHarness h(set);
    h.start(0);
    if (c.failingMessage == 0) {
        ASSERT_TRUE(h.waitForMessage(0, msg::engine::Connected));
        EXPECT_EQ(h.messages(0), c.messages);
        return;
    }
    ASSERT_TRUE(h.waitForEnded(0));
    EXPECT_EQ(h.messages(0), c.messages);
    for (const auto& r : h.recordsOf(0, log::Message))
        EXPECT_EQ(r.errorCode, r.messageId == c.failingMessage ? platform::kWsaEInval : 0) << r.messageId;
    EXPECT_EQ(h.statusTexts(0), cp932({"処理待機中", "None"})) << "a connection was attempted";
    EXPECT_FALSE(peerAccept(listener, 100ms).valid());
}

using Opt = commset::SocketOptionBlock;
INSTANTIATE_TEST_SUITE_P(Cases, TcpClientSocketOptions,
    testing::Values(
        // Linux refuses a TTL of 0 with EINVAL.
        OptionCase {"TtlZero", {{Opt::IpTtl, {1, 0}}}, {msg::engine::SocketStart, msg::option::TtlError, msg::engine::SocketEnd},
            msg::option::TtlError},
        // Linux refuses multicast options on a stream socket, after the ones before it succeeded.
        OptionCase {"MulticastTtlOnStream",
            {{Opt::ReuseAddr, {1, 0}}, {Opt::KeepAlive, {1, 1}}, {Opt::IpTtl, {1, 64}}, {Opt::MulticastTtl, {1, 4}},
                {Opt::MulticastLoop, {1, 0}}},
            {msg::engine::SocketStart, msg::option::ReuseAddrOk, msg::option::KeepAliveOk, msg::option::TtlOk,
                msg::option::MulticastTtlError, msg::engine::SocketEnd},
            msg::option::MulticastTtlError},
        OptionCase {"AllAccepted",
            {{Opt::MulticastLoop, {1, 1}}, {Opt::IpTtl, {1, 64}}, {Opt::KeepAlive, {1, 0}}, {Opt::ReuseAddr, {1, 0}}},
            {msg::engine::SocketStart, msg::option::ReuseAddrOk, msg::option::KeepAliveOk, msg::option::TtlOk,
                msg::option::MulticastLoopOk, msg::engine::Connected},
            0},
        // Disabled entries are skipped whatever their values.
        OptionCase {"DisabledSkipped", {{Opt::IpTtl, {0, 0}}, {Opt::MulticastTtl, {0, 300}}},
            {msg::engine::SocketStart, msg::engine::Connected}, 0}),
    [](const testing::TestParamInfo<OptionCase>& param) { return std::string(param.param.name); });

// Guards the indicator of a client's whole life: started, connecting, connected, none.
TEST(TcpClientEngine, IndicatorFollowsTheConnection)
{
    PeerSocket listener = peerListen();
    EngineHarness h(clientOf(listener.localPort()));
    PeerSocket peer = startConnected(h, listener);
    peer.close();
    ASSERT_TRUE(h.waitForEnded(0));
    EXPECT_EQ(h.statusTexts(0), cp932({"処理待機中", "接続ﾄﾗｲ中", "接続中", "None"}));
}

// Guards a reset by the peer: the close carries the error, 10020 with 10054.
TEST(TcpClientEngine, PeerResetIsACloseWithAnError)
{
    PeerSocket listener = peerListen();
    EngineHarness h(clientOf(listener.localPort()));
    PeerSocket peer = startConnected(h, listener);
    const linger abort {1, 0};
    ASSERT_EQ(::setsockopt(peer.fd(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort), 0);
    peer.close();
    ASSERT_TRUE(h.waitForEnded(0));
    const std::vector<int> ids = h.messages(0);
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_TRUE(ids[2] == msg::engine::ClosedOnError || ids[2] == msg::engine::ReceiveError) << ids[2];
    for (const auto& r : h.recordsOf(0, log::Message)) {
        if (r.messageId == msg::engine::ClosedOnError || r.messageId == msg::engine::ReceiveError) {
            EXPECT_EQ(r.errorCode, platform::kWsaEConnReset);
        }
    }
    EXPECT_EQ(ids[3], msg::engine::SocketEnd);
}

// Guards the local port setting: the connection leaves from that port, and the connection list
// shows the local address and port.
TEST(TcpClientEngine, LocalPortIsBoundBeforeConnecting)
{
    PeerSocket listener = peerListen();
    const std::uint16_t local = freeTcpPort();
    commset::CommSet set = clientOf(listener.localPort());
    set.ports[0].tcpClientLocalPort = local;
    EngineHarness h(set);
    h.start(0);
    PeerSocket peer = peerAccept(listener);
    ASSERT_TRUE(peer.valid());
    ASSERT_TRUE(h.waitForConnections(0, 1));
    sockaddr_in from {};
    socklen_t length = sizeof from;
    ASSERT_EQ(::getpeername(peer.fd(), reinterpret_cast<sockaddr*>(&from), &length), 0);
    EXPECT_EQ(ntohs(from.sin_port), local);
    h.onUi([&] {
        const engine::ConnectionInfo c = h.controller->connections()[0];
        EXPECT_EQ(c.kind, engine::ConnectionKind::TcpClient);
        EXPECT_EQ(c.address, commset::kLoopback);
        EXPECT_EQ(c.portNumber, local);
    });
}

// Guards the bind failure of the local port: 10016 with 10048, and no connection attempt.
TEST(TcpClientEngine, LocalPortInUseFailsTheBind)
{
    PeerSocket listener = peerListen();
    PeerSocket blocker = peerListen();
    commset::CommSet set = clientOf(listener.localPort());
    set.ports[0].tcpClientLocalPort = blocker.localPort();
    EngineHarness h(set);
    h.start(0);
    ASSERT_TRUE(h.waitForEnded(0));
    EXPECT_EQ(h.messages(0), (std::vector<int> {msg::engine::SocketStart, msg::engine::BindFailed, msg::engine::SocketEnd}));
    EXPECT_EQ(h.recordsOf(0, log::Message)[1].errorCode, platform::kWsaEAddrInUse);
    EXPECT_EQ(h.statusTexts(0), cp932({"処理待機中", "None"}));
}

// Guards the watchdog with reconnect: after 10028 the client connects again by itself.
TEST(TcpClientEngine, WatchdogEndIsFollowedByAReconnect)
{
    PeerSocket listener = peerListen();
    commset::CommSet set = clientOf(listener.localPort());
    set.ports[0].watchdogOn = 1;
    set.ports[0].watchdogPeriodMs = 200;
    set.ports[0].tcpClientReconnectOn = 1;
    set.ports[0].tcpClientReconnectIntervalMs = 100;
    EngineHarness h(set);
    h.start(0);
    PeerSocket first = peerAccept(listener);
    ASSERT_TRUE(first.valid());
    ASSERT_TRUE(h.waitForMessage(0, msg::engine::ReceiveTimeout));
    PeerSocket second = peerAccept(listener);
    EXPECT_TRUE(second.valid()) << "no reconnect after the watchdog";
    EXPECT_TRUE(h.waitForCount(0, msg::engine::Connected, 2));
    h.stop(0);
    ASSERT_TRUE(h.waitIdle(0));
}

namespace {

struct ControlCase {
    const char* name;
    bool extension;
    int messageId;
};

class TcpClientControlModes : public testing::TestWithParam<ControlCase> {};

} // namespace

// Guards the ends of a connection that never reaches its loop: an extension connection (not
// carried by this build) is refused with its message, a script connection without a script
// ends with its notice; either is closed and the run ends normally.
TEST_P(TcpClientControlModes, ConnectionIsRefusedWithAMessage)
{
    PeerSocket listener = peerListen();
    commset::CommSet set = clientOf(listener.localPort());
    set.ports[0].extensionOn = GetParam().extension ? 1 : 0;
    set.ports[0].scriptOn = GetParam().extension ? 0 : 1;
    EngineHarness h(set);
    h.start(0);
    PeerSocket peer = peerAccept(listener);
    ASSERT_TRUE(h.waitForEnded(0));
    EXPECT_EQ(h.messages(0),
        (std::vector<int> {msg::engine::SocketStart, msg::engine::Connected, GetParam().messageId, msg::engine::SocketEnd}));
    EXPECT_TRUE(peer.waitEndOfStream());
    EXPECT_TRUE(h.waitForConnections(0, 0));
}

INSTANTIATE_TEST_SUITE_P(Modes, TcpClientControlModes,
    testing::Values(
        ControlCase {"Extension", true, msg::engine::DllLoadError}, ControlCase {"Script", false, msg::engine::ScriptInfo}),
    [](const testing::TestParamInfo<ControlCase>& param) { return std::string(param.param.name); });
