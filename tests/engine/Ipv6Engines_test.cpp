// The socket engines on ::1: a TCP client to an IPv6 literal, a TCP server on :: (alone and
// dual-stack), UDP with IPv6 peers logged with their address, a multicast join on an interface,
// and the address settings that cannot give an address. Skipped where ::1 cannot be bound.
#include "EngineHarness.h"
#include "LoopbackPeer.h"

#include "commset/MessageIds.h"
#include "engine/ConnectionTable.h"
#include "log/LogText.h"
#include "platform/SocketAddress.h"

#include <net/if.h>

using namespace wirelisk;
using namespace wirelisk::test;
namespace msg = wirelisk::commset::msg;

namespace {

sockaddr_in6 v6Loopback(std::uint16_t port)
{
    sockaddr_in6 sa {};
    sa.sin6_family = AF_INET6;
    sa.sin6_addr = in6addr_loopback;
    sa.sin6_port = htons(port);
    return sa;
}

std::uint16_t v6Port(const PeerSocket& s)
{
    sockaddr_in6 sa {};
    socklen_t length = sizeof sa;
    ::getsockname(s.fd(), reinterpret_cast<sockaddr*>(&sa), &length);
    return ntohs(sa.sin6_port);
}

PeerSocket v6Socket(int type, std::uint16_t port)
{
    PeerSocket s(::socket(AF_INET6, type | SOCK_CLOEXEC, 0));
    const sockaddr_in6 sa = v6Loopback(port);
    if (::bind(s.fd(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0)
        s.close();
    return s;
}

bool haveIpv6Loopback()
{
    return v6Socket(SOCK_DGRAM, 0).valid();
}

#define REQUIRE_IPV6_LOOPBACK()                                                                                        \
    if (!haveIpv6Loopback())                                                                                           \
    GTEST_SKIP() << "this machine cannot bind ::1 (no IPv6)"

PeerSocket v6Listen()
{
    PeerSocket s = v6Socket(SOCK_STREAM, 0);
    if (s.valid() && ::listen(s.fd(), 4) != 0)
        s.close();
    return s;
}

PeerSocket v6Connect(std::uint16_t port)
{
    PeerSocket s(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in6 sa = v6Loopback(port);
    if (::connect(s.fd(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0)
        s.close();
    return s;
}

std::vector<std::string> acceptTexts(EngineHarness& h, int port)
{
    std::vector<std::string> texts;
    for (const auto& r : h.recordsOf(port, log::Message))
        if (r.messageId == msg::engine::AcceptPortOk)
            texts.emplace_back(r.dataText());
    return texts;
}

} // namespace

// Guards a TCP client to an IPv6 literal, with the family restricted to IPv6 or open to either:
// it connects, shows its IPv6 local address and exchanges data both ways.
TEST(Ipv6Engines, TcpClientConnectsToAnIpv6Literal)
{
    REQUIRE_IPV6_LOOPBACK();
    for (const std::int32_t family : {commset::FamilyIpv6, commset::FamilyAny}) {
        const PeerSocket listener = v6Listen();
        ASSERT_TRUE(listener.valid());
        commset::CommSet set;
        useTcpClient(set.ports[0], v6Port(listener));
        set.ports[0].addressFamily = family;
        set.ports[0].tcpClientRemoteHost = "::1";
        EngineHarness h(set);
        h.sendData.replace(toBytes("to v6"));
        h.start(0);
        const PeerSocket peer = peerAccept(listener);
        ASSERT_TRUE(peer.valid());
        ASSERT_TRUE(h.waitForConnections(0, 1));
        h.onUi([&] {
            const engine::ConnectionInfo c = h.controller->connections()[0];
            EXPECT_TRUE(c.endpoint.isIpv6());
            EXPECT_EQ(platform::addressText(c.endpoint), "::1");
            EXPECT_EQ(c.address, 0u);
            EXPECT_EQ(engine::connectionRowTexts(c)[2], "::1");
        });
        h.send(0);
        EXPECT_EQ(peer.readExactly(5), toBytes("to v6"));
        ASSERT_TRUE(peer.sendAll(asBytes("from v6")));
        ASSERT_TRUE(h.waitForReceived(0, toBytes("from v6")));
        EXPECT_TRUE(h.waitForMessage(0, msg::engine::Connected));
    }
}

// Guards a host name in place of the IPv4 field: "localhost" resolves without a name server, to
// 127.0.0.1 for an IPv4 port.
TEST(Ipv6Engines, TcpClientConnectsToAHostName)
{
    const PeerSocket listener = peerListen();
    ASSERT_TRUE(listener.valid());
    commset::CommSet set;
    useTcpClient(set.ports[0], listener.localPort());
    set.ports[0].tcpClientRemoteAddr = commset::ipv4(192, 0, 2, 1); // not used: the host field wins
    set.ports[0].tcpClientRemoteHost = "localhost";
    EngineHarness h(set);
    h.start(0);
    const PeerSocket peer = peerAccept(listener);
    ASSERT_TRUE(peer.valid());
    ASSERT_TRUE(h.waitForMessage(0, msg::engine::Connected));
}

// Guards the settings that give no address: an IPv6-only port without a host (the .wkx's IPv4
// field cannot serve it), a literal of the family the port excludes, and a malformed name. Each
// is one record naming the text, with the resolver's number, and the engine ends.
TEST(Ipv6Engines, AnAddressOfTheWrongFamilyIsRefusedWithARecord)
{
    struct Case {
        std::int32_t family;
        const char* host;
        const char* named;
        int error;
    };
    const Case cases[] = {
        {commset::FamilyIpv6, "", "127.0.0.1", platform::kResolveNoData},
        {commset::FamilyIpv4, "::1", "::1", platform::kResolveNoData},
        {commset::FamilyIpv6, "127.0.0.1", "127.0.0.1", platform::kResolveNoData},
        {commset::FamilyAny, "fe80::1%no-such-interface", "fe80::1%no-such-interface", platform::kResolveHostNotFound},
    };
    for (const Case& c : cases) {
        for (const std::int32_t type : {commset::TcpClient, commset::Udp}) {
            commset::CommSet set;
            if (type == commset::TcpClient) {
                useTcpClient(set.ports[0], 9);
                set.ports[0].tcpClientRemoteHost = c.host;
            } else {
                useUdp(set.ports[0], 0, 9);
                set.ports[0].udpDestHost = c.host;
            }
            set.ports[0].addressFamily = c.family;
            EngineHarness h(set);
            h.start(0);
            ASSERT_TRUE(h.waitForMessage(0, msg::engine::AddressResolveFailed)) << c.host;
            ASSERT_TRUE(h.waitForEnded(0));
            const auto records = h.recordsOf(0, log::Message);
            const auto failed = std::find_if(records.begin(), records.end(),
                [](const log::LogRecord& r) { return r.messageId == msg::engine::AddressResolveFailed; });
            ASSERT_NE(failed, records.end());
            EXPECT_EQ(failed->dataText(), c.named);
            EXPECT_EQ(failed->errorCode, c.error) << c.host;
            EXPECT_EQ(h.messages(0).back(), msg::engine::SocketEnd);
        }
    }
}

// Guards the server on ::, IPv6 only: an IPv6 client is announced as "IP:[::1] Port:n" and
// listed with its address; an IPv4 client is not taken.
TEST(Ipv6Engines, TcpServerListensOnIpv6)
{
    REQUIRE_IPV6_LOOPBACK();
    const std::uint16_t port = freeTcpPort();
    commset::CommSet set;
    useTcpServer(set.ports[0], port);
    set.ports[0].addressFamily = commset::FamilyIpv6;
    EngineHarness h(set);
    h.start(0);
    ASSERT_TRUE(h.waitForStatusText(0, "接続受付中 [0000]"));
    const PeerSocket client = v6Connect(port);
    ASSERT_TRUE(client.valid());
    ASSERT_TRUE(h.waitForConnections(0, 1));
    sockaddr_in6 local {};
    socklen_t length = sizeof local;
    ::getsockname(client.fd(), reinterpret_cast<sockaddr*>(&local), &length);
    EXPECT_EQ(acceptTexts(h, 0), (std::vector<std::string> {"IP:[::1] Port:" + std::to_string(ntohs(local.sin6_port))}));
    h.onUi([&] {
        const engine::ConnectionInfo c = h.controller->connections()[0];
        EXPECT_EQ(platform::endpointText(c.endpoint), "[::1]:" + std::to_string(ntohs(local.sin6_port)));
    });
    ASSERT_TRUE(client.sendAll(asBytes("hello")));
    ASSERT_TRUE(h.waitForReceived(0, toBytes("hello")));
    EXPECT_FALSE(peerConnect(port).valid());
}

// Guards dual stack (asked for, or implied by either family): IPv4 and IPv6 clients both reach
// the one listener, the IPv4 one announced exactly as by an IPv4 server.
TEST(Ipv6Engines, DualStackServerTakesBothFamilies)
{
    REQUIRE_IPV6_LOOPBACK();
    for (const bool viaFlag : {true, false}) {
        const std::uint16_t port = freeTcpPort();
        commset::CommSet set;
        useTcpServer(set.ports[0], port);
        set.ports[0].addressFamily = viaFlag ? commset::FamilyIpv6 : commset::FamilyAny;
        set.ports[0].dualStack = viaFlag ? 1 : 0;
        EngineHarness h(set);
        h.start(0);
        ASSERT_TRUE(h.waitForStatusText(0, "接続受付中 [0000]"));
        const PeerSocket v4 = peerConnect(port);
        ASSERT_TRUE(v4.valid());
        ASSERT_TRUE(h.waitForCount(0, msg::engine::AcceptPortOk, 1));
        const PeerSocket v6 = v6Connect(port);
        ASSERT_TRUE(v6.valid());
        ASSERT_TRUE(h.waitForCount(0, msg::engine::AcceptPortOk, 2));
        const std::vector<std::string> texts = acceptTexts(h, 0);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0], "IP:127.0.0.1 Port:" + std::to_string(v4.localPort()));
        sockaddr_in6 local {};
        socklen_t length = sizeof local;
        ::getsockname(v6.fd(), reinterpret_cast<sockaddr*>(&local), &length);
        EXPECT_EQ(texts[1], "IP:[::1] Port:" + std::to_string(ntohs(local.sin6_port)));
    }
}

// Guards UDP on ::1: datagrams reach an IPv6 peer, and what it sends back is logged with its
// IPv6 address and port, shown in the contents column as " IP:[::1] Port:n".
TEST(Ipv6Engines, UdpExchangesWithAnIpv6Peer)
{
    REQUIRE_IPV6_LOOPBACK();
    const PeerSocket peer = v6Socket(SOCK_DGRAM, 0);
    ASSERT_TRUE(peer.valid());
    const PeerSocket probe = v6Socket(SOCK_DGRAM, 0);
    const std::uint16_t port = v6Port(probe);
    const_cast<PeerSocket&>(probe).close();
    commset::CommSet set;
    useUdp(set.ports[0], port, v6Port(peer));
    set.ports[0].addressFamily = commset::FamilyAny;
    set.ports[0].udpDestHost = "::1";
    set.ports[0].udpBindHost = "::1";
    EngineHarness h(set);
    h.sendData.replace(toBytes("ping6"));
    h.start(0);
    ASSERT_TRUE(h.waitForConnections(0, 1));
    h.send(0);
    Bytes got;
    ASSERT_TRUE(peer.receiveDatagram(got));
    EXPECT_EQ(got, toBytes("ping6"));
    const sockaddr_in6 to = v6Loopback(port);
    ASSERT_EQ(::sendto(peer.fd(), "pong6", 5, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 5);
    ASSERT_TRUE(h.waitForReceived(0, toBytes("pong6")));
    const auto received = h.recordsOf(0, log::Recv);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0].remoteIpv6);
    EXPECT_EQ(received[0].remoteAddr, 0u);
    EXPECT_EQ(received[0].remotePort, v6Port(peer));
    EXPECT_EQ(log::remoteAddressText(received[0]), "::1");
    commset::LogDisplaySettings display;
    display.recvLogFlags = {1, 1};
    EXPECT_EQ(log::contentsText(received[0], display), "Recv IP:[::1] Port:" + std::to_string(v6Port(peer)));
}

// Guards the IPv6 multicast join on a named interface (the loopback's, so nothing leaves the
// machine), and an interface that does not exist, refused before any join.
TEST(Ipv6Engines, MulticastJoinsOnTheChosenInterface)
{
    REQUIRE_IPV6_LOOPBACK();
    {
        // Whether this machine lets a socket join a group on the loopback interface at all.
        const PeerSocket probe(::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        ipv6_mreq membership {};
        ::inet_pton(AF_INET6, "ff12::4242", &membership.ipv6mr_multiaddr);
        membership.ipv6mr_interface = ::if_nametoindex("lo");
        if (::setsockopt(probe.fd(), IPPROTO_IPV6, IPV6_JOIN_GROUP, &membership, sizeof membership) != 0)
            GTEST_SKIP() << "this machine cannot join an IPv6 group on lo";
    }
    for (const char* interfaceName : {"lo", "no-such-interface"}) {
        commset::CommSet set;
        useUdp(set.ports[0], 0, 40000);
        set.ports[0].udpCastMode = commset::Multicast;
        set.ports[0].udpBindMode = commset::BindAny;
        set.ports[0].addressFamily = commset::FamilyIpv6;
        set.ports[0].udpDestHost = "ff12::4242";
        set.ports[0].multicastInterface = interfaceName;
        EngineHarness h(set);
        h.start(0);
        if (std::string(interfaceName) == "lo") {
            ASSERT_TRUE(h.waitForConnections(0, 1));
            EXPECT_EQ(h.messages(0), (std::vector<int> {msg::engine::SocketStart}));
            h.onUi([&] { EXPECT_EQ(platform::endpointText(h.controller->connections()[0].endpoint), "[ff12::4242]:40000"); });
        } else {
            ASSERT_TRUE(h.waitForEnded(0));
            EXPECT_EQ(h.messages(0),
                (std::vector<int> {msg::engine::SocketStart, msg::engine::AddressResolveFailed, msg::engine::SocketEnd}));
        }
    }
}
