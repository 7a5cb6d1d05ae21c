// The UDP engine on 127.0.0.1: datagrams out and back with their sender, the broadcast
// destination, the reset-error rule, empty and oversized datagrams, and the retry.
#include "EngineHarness.h"
#include "LoopbackPeer.h"

#include "commset/MessageIds.h"
#include "platform/FaultInjection.h"
#include "platform/WinsockError.h"

using namespace wirelisk;
using namespace wirelisk::test;
namespace msg = wirelisk::commset::msg;

namespace {

commset::CommSet udpSet(std::uint16_t bindPort, std::uint16_t destPort)
{
    commset::CommSet set;
    useUdp(set.ports[0], bindPort, destPort);
    return set;
}

int errorOf(EngineHarness& h, int port, int messageId)
{
    for (const auto& r : h.recordsOf(port, log::Message))
        if (r.messageId == messageId)
            return r.errorCode;
    return -1;
}

} // namespace

// Guards a datagram sent to the port's own address: it comes back, logged with its sender.
TEST(UdpEngine, UnicastToItselfComesBackWithTheSender)
{
    const std::uint16_t port = freeUdpPort();
    commset::CommSet set = udpSet(port, port);
    set.ports[0].udpBindMode = commset::BindAny;
    EngineHarness h(set);
    h.sendData.replace(toBytes("echo?"));
    h.start(0);
    ASSERT_TRUE(h.waitForConnections(0, 1));
    h.onUi([&] {
        const engine::ConnectionInfo c = h.controller->connections()[0];
        EXPECT_EQ(c.kind, engine::ConnectionKind::Udp);
        EXPECT_EQ(c.subPort, 0);
        EXPECT_EQ(c.address, commset::kLoopback);
        EXPECT_EQ(c.portNumber, port);
    });
    h.send(0);
    ASSERT_TRUE(h.waitForReceived(0, toBytes("echo?")));
    const auto received = h.recordsOf(0, log::Recv);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].remoteAddr, commset::kLoopback);
    EXPECT_EQ(received[0].remotePort, port);
    const auto sent = h.recordsOf(0, log::Send);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].remoteAddr, 0u);
    EXPECT_EQ(sent[0].remotePort, -1);
    EXPECT_EQ(h.messages(0), (std::vector<int> {msg::engine::SocketStart}));
    EXPECT_EQ(h.statusTexts(0),
        (std::vector<std::string> {platform::utf8ToCp932("処理待機中"), platform::utf8ToCp932("接続中")}));
}

// Guards the exchange with another socket: datagrams reach the destination, and what the peer
// sends is logged with the peer's address and port.
TEST(UdpEngine, ExchangesDatagramsWithAPeer)
{
    PeerSocket peer = peerUdp();
    const std::uint16_t port = freeUdpPort();
    EngineHarness h(udpSet(port, peer.localPort()));
    h.sendData.replace(toBytes("ping"));
    h.start(0);
    ASSERT_TRUE(h.waitForConnections(0, 1));
    h.send(0);
    Bytes got;
    ASSERT_TRUE(peer.receiveDatagram(got));
    EXPECT_EQ(got, toBytes("ping"));
    ASSERT_TRUE(peer.sendTo(port, asBytes("pong")));
    ASSERT_TRUE(h.waitForReceived(0, toBytes("pong")));
    const auto received = h.recordsOf(0, log::Recv);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].remoteAddr, commset::kLoopback);
    EXPECT_EQ(received[0].remotePort, peer.localPort());
}

// Guards the broadcast destination: whatever the destination address says, the connection goes
// to 255.255.255.255 (nothing is sent here, so no traffic leaves the loopback interface).
TEST(UdpEngine, BroadcastModeShowsTheBroadcastAddress)
{
    commset::CommSet set = udpSet(0, 40000);
    set.ports[0].udpCastMode = commset::Broadcast;
    set.ports[0].udpDestAddr = commset::ipv4(192, 168, 0, 10);
    EngineHarness h(set);
    h.start(0);
    ASSERT_TRUE(h.waitForConnections(0, 1));
    h.onUi([&] {
        ASSERT_EQ(h.controller->connections().size(), 1u);
        EXPECT_EQ(h.controller->connections()[0].address, commset::ipv4(255, 255, 255, 255));
        EXPECT_EQ(h.controller->connections()[0].portNumber, 40000);
    });
    h.stop(0);
    ASSERT_TRUE(h.waitIdle(0));
    EXPECT_EQ(h.messages(0), (std::vector<int> {msg::engine::SocketStart, msg::engine::SocketStopped}));
}

// Guards the reset rule when on: a send to a closed port logs 10022 with 10054 and the port runs on.
TEST(UdpEngine, ResetErrorIsReportedAndIgnoredWhenTheRuleIsOn)
{
    commset::CommSet set = udpSet(0, freeUdpPort());
    set.ports[0].udpIgnoreResetErrors = 1;
    EngineHarness h(set);
    h.sendData.replace(toBytes("anyone?"));
    h.start(0);
    ASSERT_TRUE(h.waitForConnections(0, 1));
    h.send(0);
    ASSERT_TRUE(h.waitForCount(0, msg::engine::ReceiveError, 1));
    EXPECT_EQ(errorOf(h, 0, msg::engine::ReceiveError), platform::kWsaEConnReset);
    h.send(0);
    ASSERT_TRUE(h.waitForCount(0, msg::engine::ReceiveError, 2)) << "the port stopped listening after the first reset";
    EXPECT_TRUE(h.isRunning(0));
    EXPECT_EQ(h.count(0, msg::engine::SocketEnd), 0);
    h.stop(0);
    ASSERT_TRUE(h.waitIdle(0));
    EXPECT_EQ(h.messages(0),
        (std::vector<int> {
            msg::engine::SocketStart, msg::engine::ReceiveError, msg::engine::ReceiveError, msg::engine::SocketStopped}));
}

// Guards the reset rule when off: the same 10022 with 10054 ends the run.
TEST(UdpEngine, ResetErrorEndsTheRunWhenTheRuleIsOff)
{
    commset::CommSet set = udpSet(0, freeUdpPort());
    set.ports[0].udpIgnoreResetErrors = 0;
    EngineHarness h(set);
    h.sendData.replace(toBytes("anyone?"));
    h.start(0);
    ASSERT_TRUE(h.waitForConnections(0, 1));
    h.send(0);
    ASSERT_TRUE(h.waitForEnded(0));
    EXPECT_EQ(h.messages(0), (std::vector<int> {msg::engine::SocketStart, msg::engine::ReceiveError, msg::engine::SocketEnd}));
    EXPECT_EQ(errorOf(h, 0, msg::engine::ReceiveError), platform::kWsaEConnReset);
}

// Guards the empty datagram: the run ends with 10023.
TEST(UdpEngine, EmptyDatagramEndsTheRun)
{
    PeerSocket peer = peerUdp();
    const std::uint16_t port = freeUdpPort();
    EngineHarness h(udpSet(port, peer.localPort()));
    h.start(0);
    ASSERT_TRUE(h.waitForConnections(0, 1));
    ASSERT_TRUE(peer.sendTo(port, {}));
    ASSERT_TRUE(h.waitForEnded(0));
    EXPECT_EQ(
        h.messages(0), (std::vector<int> {msg::engine::SocketStart, msg::engine::PeerClosedZeroReceive, msg::engine::SocketEnd}));
    EXPECT_TRUE(h.recordsOf(0, log::Recv).empty());
}

// Guards the oversized datagram: longer than the receive buffer is 10022 with 10040, an end even
// with the reset rule on.
TEST(UdpEngine, DatagramLongerThanTheBufferIsAnError)
{
    PeerSocket peer = peerUdp();
    const std::uint16_t port = freeUdpPort();
    commset::CommSet set = udpSet(port, peer.localPort());
    set.ports[0].recvBufferSize = 16;
    set.ports[0].udpIgnoreResetErrors = 1;
    EngineHarness h(set);
    h.start(0);
    ASSERT_TRUE(h.waitForConnections(0, 1));
    ASSERT_TRUE(peer.sendTo(port, Bytes(100, 0x55)));
    ASSERT_TRUE(h.waitForEnded(0));
    EXPECT_EQ(h.messages(0), (std::vector<int> {msg::engine::SocketStart, msg::engine::ReceiveError, msg::engine::SocketEnd}));
    EXPECT_EQ(errorOf(h, 0, msg::engine::ReceiveError), platform::kWsaEMsgSize);
    EXPECT_TRUE(h.recordsOf(0, log::Recv).empty());
}

// Guards a datagram that just fits: exactly recvBufferSize bytes are received whole.
TEST(UdpEngine, DatagramOfExactlyTheBufferSizeIsReceived)
{
    PeerSocket peer = peerUdp();
    const std::uint16_t port = freeUdpPort();
    commset::CommSet set = udpSet(port, peer.localPort());
    set.ports[0].recvBufferSize = 16;
    EngineHarness h(set);
    h.start(0);
    ASSERT_TRUE(h.waitForConnections(0, 1));
    ASSERT_TRUE(peer.sendTo(port, Bytes(16, 0x33)));
    EXPECT_TRUE(h.waitForReceived(0, Bytes(16, 0x33)));
    EXPECT_EQ(h.count(0, msg::engine::ReceiveError), 0);
}

// Guards the UDP retry: a run ended by an empty datagram starts again after the retry cycle.
TEST(UdpEngine, RetryStartsAgainAfterAnEmptyDatagram)
{
    PeerSocket peer = peerUdp();
    const std::uint16_t port = freeUdpPort();
    commset::CommSet set = udpSet(port, peer.localPort());
    set.ports[0].udpRetryOn = 1;
    set.ports[0].udpRetryCycleMs = 100;
    EngineHarness h(set);
    h.start(0);
    ASSERT_TRUE(h.waitForConnections(0, 1));
    ASSERT_TRUE(peer.sendTo(port, {}));
    ASSERT_TRUE(h.waitForMessage(0, msg::engine::PeerClosedZeroReceive));
    ASSERT_TRUE(h.waitForCount(0, msg::engine::SocketStart, 2)) << "no second run";
    ASSERT_TRUE(h.waitForConnections(0, 1));
    EXPECT_TRUE(h.isRunning(0));
    // The new run serves the same address.
    ASSERT_TRUE(peer.sendTo(port, asBytes("again")));
    EXPECT_TRUE(h.waitForReceived(0, toBytes("again")));
    h.stop(0);
    ASSERT_TRUE(h.waitIdle(0));
    EXPECT_EQ(h.messages(0),
        (std::vector<int> {msg::engine::SocketStart, msg::engine::PeerClosedZeroReceive, msg::engine::SocketEnd,
            msg::engine::SocketStart, msg::engine::SocketStopped}));
}

// Guards the bind failure: an address in use gives 10016 with 10048 and ends the run.
TEST(UdpEngine, AddressInUseFailsTheBind)
{
    PeerSocket blocker = peerUdp();
    EngineHarness h(udpSet(blocker.localPort(), blocker.localPort()));
    h.start(0);
    ASSERT_TRUE(h.waitForEnded(0));
    EXPECT_EQ(h.messages(0), (std::vector<int> {msg::engine::SocketStart, msg::engine::BindFailed, msg::engine::SocketEnd}));
    EXPECT_EQ(errorOf(h, 0, msg::engine::BindFailed), platform::kWsaEAddrInUse);
    EXPECT_TRUE(h.waitForConnections(0, 0));
}

// Guards a failing sendto: every failure is an error for a datagram (10021), logged after the data.
TEST(UdpEngine, FailingSendEndsTheRun)
{
    PeerSocket peer = peerUdp();
    EngineHarness h(udpSet(0, peer.localPort()));
    h.sendData.replace(toBytes("lost"));
    h.start(0);
    ASSERT_TRUE(h.waitForConnections(0, 1));
    platform::armFault(platform::FaultPoint::Send, platform::kWsaEWouldBlock);
    h.send(0);
    ASSERT_TRUE(h.waitForEnded(0));
    platform::disarmAllFaults();
    EXPECT_EQ(h.messages(0), (std::vector<int> {msg::engine::SocketStart, msg::engine::SendError, msg::engine::SocketEnd}));
    EXPECT_EQ(errorOf(h, 0, msg::engine::SendError), platform::kWsaEWouldBlock);
    EXPECT_EQ(h.recordsOf(0, log::Send).size(), 1u);
}

// Guards the option procedure on a datagram socket, where the multicast options are accepted.
TEST(UdpEngine, SocketOptionsAreAllAppliedToADatagramSocket)
{
    using Opt = commset::SocketOptionBlock;
    commset::CommSet set = udpSet(0, 40000);
    for (auto option : {Opt::ReuseAddr, Opt::KeepAlive, Opt::MulticastLoop})
        set.ports[0].socketOptions.setEntry(option, {1, 0});
    set.ports[0].socketOptions.setEntry(Opt::IpTtl, {1, 64});
    set.ports[0].socketOptions.setEntry(Opt::MulticastTtl, {1, 1});
    EngineHarness h(set);
    h.start(0);
    ASSERT_TRUE(h.waitForConnections(0, 1));
    h.stop(0);
    ASSERT_TRUE(h.waitIdle(0));
    EXPECT_EQ(h.messages(0),
        (std::vector<int> {msg::engine::SocketStart, msg::option::ReuseAddrOk, msg::option::KeepAliveOk, msg::option::TtlOk,
            msg::option::MulticastTtlOk, msg::option::MulticastLoopOk, msg::engine::SocketStopped}));
}

// Guards "no bind" with multicast: no group is joined and no error is reported (nothing is
// sent, so no datagram leaves the machine).
TEST(UdpEngine, NoBindWithMulticastJoinsNothing)
{
    commset::CommSet set = udpSet(0, 40000);
    set.ports[0].udpBindMode = commset::NoBind;
    set.ports[0].udpCastMode = commset::Multicast;
    set.ports[0].udpDestAddr = commset::ipv4(239, 255, 0, 1);
    EngineHarness h(set);
    h.start(0);
    ASSERT_TRUE(h.waitForConnections(0, 1));
    h.stop(0);
    ASSERT_TRUE(h.waitIdle(0));
    EXPECT_EQ(h.messages(0), (std::vector<int> {msg::engine::SocketStart, msg::engine::SocketStopped}));
}

// Guards the watchdog on UDP: a silent peer ends the run with 10028.
TEST(UdpEngine, WatchdogEndsASilentRun)
{
    PeerSocket peer = peerUdp();
    commset::CommSet set = udpSet(0, peer.localPort());
    set.ports[0].watchdogOn = 1;
    set.ports[0].watchdogPeriodMs = 200;
    EngineHarness h(set);
    h.start(0);
    ASSERT_TRUE(h.waitForEnded(0));
    EXPECT_EQ(h.messages(0), (std::vector<int> {msg::engine::SocketStart, msg::engine::ReceiveTimeout, msg::engine::SocketEnd}));
}

// Guards the periodic send on UDP: one datagram per tick to the destination.
TEST(UdpEngine, PeriodicSendSendsDatagrams)
{
    PeerSocket peer = peerUdp();
    commset::CommSet set = udpSet(0, peer.localPort());
    set.ports[0].autoSendOn = 1;
    set.ports[0].autoSendPeriodMs = 100;
    EngineHarness h(set);
    h.sendData.replace(toBytes("dgram"));
    h.start(0);
    for (int i = 0; i < 3; ++i) {
        Bytes got;
        ASSERT_TRUE(peer.receiveDatagram(got)) << "datagram " << i;
        EXPECT_EQ(got, toBytes("dgram"));
    }
}

// Guards disconnectAfterRecv on UDP: the run ends after the first datagram is logged.
TEST(UdpEngine, DisconnectAfterReceiveEndsTheRun)
{
    PeerSocket peer = peerUdp();
    const std::uint16_t port = freeUdpPort();
    commset::CommSet set = udpSet(port, peer.localPort());
    set.ports[0].disconnectAfterRecv = 1;
    EngineHarness h(set);
    h.start(0);
    ASSERT_TRUE(h.waitForConnections(0, 1));
    ASSERT_TRUE(peer.sendTo(port, asBytes("one")));
    ASSERT_TRUE(h.waitForEnded(0));
    EXPECT_EQ(h.recordsOf(0, log::Recv).size(), 1u);
    EXPECT_EQ(h.messages(0), (std::vector<int> {msg::engine::SocketStart, msg::engine::SocketEnd}));
}

// Guards "no bind": the system binds the socket at its first send, and the datagram arrives.
TEST(UdpEngine, NoBindSendsFromAPortTheSystemChooses)
{
    PeerSocket peer = peerUdp();
    commset::CommSet set = udpSet(0, peer.localPort());
    set.ports[0].udpBindMode = commset::NoBind;
    EngineHarness h(set);
    h.sendData.replace(toBytes("hello"));
    h.start(0);
    ASSERT_TRUE(h.waitForConnections(0, 1));
    h.send(0);
    Bytes got;
    ASSERT_TRUE(peer.receiveDatagram(got));
    EXPECT_EQ(got, toBytes("hello"));
    EXPECT_EQ(h.messages(0), (std::vector<int> {msg::engine::SocketStart}));
}
