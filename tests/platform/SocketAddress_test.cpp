// Addresses of either family: their text forms, resolution by the family a port allows, and
// IPv6 sockets on ::1 (TCP and UDP, an IPv4 peer of a dual-stack socket read as plain IPv4).
#include "platform/Socket.h"
#include "platform/SocketAddress.h"
#include "platform/WinsockError.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace wirelisk;
using namespace wirelisk::platform;

namespace {

// Whether ::1 can be bound here; the IPv6 socket tests skip on a machine without it.
bool haveIpv6Loopback()
{
    const int fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in6 sa {};
    sa.sin6_family = AF_INET6;
    sa.sin6_addr = in6addr_loopback;
    const bool ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
    ::close(fd);
    return ok;
}

#define REQUIRE_IPV6_LOOPBACK()                                                                                        \
    if (!haveIpv6Loopback())                                                                                           \
    GTEST_SKIP() << "this machine cannot bind ::1 (no IPv6)"

} // namespace

// Guards the text forms both ways: what parses formats back the same (the standard, shortest form
// for IPv6, the scope as a number), and what is not an address is refused.
TEST(SocketAddress, TextFormsParseAndFormat)
{
    struct Case {
        const char* text;
        const char* formatted; // nullptr: refused
        bool ipv6;
    };
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.1", false},
        {"0.0.0.0", "0.0.0.0", false},
        {"255.255.255.255", "255.255.255.255", false},
        {"::1", "::1", true},
        {"::", "::", true},
        {"0:0:0:0:0:0:0:1", "::1", true},
        {"2001:DB8::A", "2001:db8::a", true},
        {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1", true},
        {"::ffff:192.0.2.1", "::ffff:192.0.2.1", true},
        {"fe80::1%1", "fe80::1%1", true},
        {"", nullptr, false},
        {"1.2.3", nullptr, false},
        {"1.2.3.256", nullptr, false},
        {" 127.0.0.1", nullptr, false},
        {"localhost", nullptr, false},
        {":::1", nullptr, false},
        {"1::2::3", nullptr, false},
        {"fe80::1%", nullptr, false},
        {"fe80::1%no-such-interface", nullptr, false},
        {"[::1]", nullptr, false},
    };
    for (const Case& c : cases) {
        const auto parsed = parseAddress(c.text);
        if (c.formatted == nullptr) {
            EXPECT_FALSE(parsed.has_value()) << c.text;
            continue;
        }
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed->isIpv6(), c.ipv6) << c.text;
        EXPECT_EQ(addressText(*parsed), c.formatted) << c.text;
        EXPECT_EQ(parseAddress(addressText(*parsed)), parsed) << c.text;
    }
    EXPECT_EQ(parseAddress("127.0.0.1")->address, 0x0100007Fu);
    const auto named = parseAddress("ff02::1%lo");
    ASSERT_TRUE(named.has_value());
    EXPECT_NE(named->scopeId, 0u);
    EXPECT_EQ(named->scopeId, interfaceIndex("lo"));
    EXPECT_EQ(addressText(*named), "ff02::1%" + std::to_string(named->scopeId));
    EXPECT_EQ(parseAddress(std::string("::1\0", 4)), std::nullopt);
}

TEST(SocketAddress, EndpointsBracketIpv6)
{
    SocketAddress v4 = *parseAddress("192.0.2.1");
    v4.port = 80;
    EXPECT_EQ(endpointText(v4), "192.0.2.1:80");
    EXPECT_EQ(endpointText(ipv6Loopback(8080)), "[::1]:8080");
    EXPECT_EQ(endpointText(ipv6Any(0)), "[::]:0");
}

// Guards the family choice on literals (no name server involved): a literal of the other family
// is "no data", either family takes both, and nonsense never reaches the resolver.
TEST(SocketAddress, ResolutionKeepsToTheChosenFamily)
{
    struct Case {
        const char* name;
        FamilyChoice family;
        int error;
        const char* first;
    };
    const Case cases[] = {
        {"127.0.0.1", FamilyChoice::Ipv4, 0, "127.0.0.1"},
        {"127.0.0.1", FamilyChoice::Any, 0, "127.0.0.1"},
        {"127.0.0.1", FamilyChoice::Ipv6, kResolveNoData, nullptr},
        {"::1", FamilyChoice::Ipv6, 0, "::1"},
        {"::1", FamilyChoice::Any, 0, "::1"},
        {"::1", FamilyChoice::Ipv4, kResolveNoData, nullptr},
        {"fe80::1%1", FamilyChoice::Ipv6, 0, "fe80::1%1"},
        {"", FamilyChoice::Any, kResolveHostNotFound, nullptr},
    };
    for (const Case& c : cases) {
        const ResolveResult r = resolveHost(c.name, c.family);
        EXPECT_EQ(r.error, c.error) << c.name;
        if (c.first != nullptr) {
            ASSERT_FALSE(r.addresses.empty()) << c.name;
            EXPECT_EQ(addressText(r.addresses.front()), c.first) << c.name;
        } else {
            EXPECT_TRUE(r.addresses.empty()) << c.name;
        }
    }
    EXPECT_EQ(resolveHost(std::string(2000, 'a'), FamilyChoice::Any).error, kResolveHostNotFound);
    EXPECT_EQ(resolveHost(std::string("local\0host", 10), FamilyChoice::Any).error, kResolveHostNotFound);
}

TEST(SocketAddress, InterfacesByNameOrNumber)
{
    EXPECT_NE(interfaceIndex("lo"), 0u);
    EXPECT_EQ(interfaceIndex("7"), 7u);
    EXPECT_EQ(interfaceIndex(""), 0u);
    EXPECT_EQ(interfaceIndex("no-such-interface"), 0u);
    EXPECT_EQ(interfaceIndex(std::string(100, 'x')), 0u);
}

// Guards TCP over ::1: listen, connect, accept with the peer's address, data both ways.
TEST(Ipv6Socket, TcpOnTheLoopback)
{
    REQUIRE_IPV6_LOOPBACK();
    Socket listener;
    ASSERT_EQ(listener.open(Socket::Type::Tcp, AddressFamily::Ipv6), 0);
    ASSERT_EQ(listener.family(), AddressFamily::Ipv6);
    ASSERT_EQ(listener.bind(ipv6Loopback(0)), 0);
    ASSERT_EQ(listener.listen(4), 0);
    SocketAddress bound;
    ASSERT_EQ(listener.localAddress(bound), 0);
    EXPECT_EQ(addressText(bound), "::1");

    Socket client;
    ASSERT_EQ(client.open(Socket::Type::Tcp, AddressFamily::Ipv6), 0);
    ASSERT_EQ(client.connect(bound), 0); // blocking connect on the loopback
    Socket accepted;
    SocketAddress peer;
    ASSERT_EQ(listener.accept(accepted, peer), 0);
    SocketAddress clientLocal;
    ASSERT_EQ(client.localAddress(clientLocal), 0);
    EXPECT_EQ(peer, clientLocal);
    EXPECT_TRUE(peer.isIpv6());

    std::size_t sent = 0;
    ASSERT_EQ(client.send(asBytes("over v6"), sent), 0);
    EXPECT_EQ(sent, 7u);
    std::uint8_t buffer[16];
    std::size_t got = 0;
    ASSERT_EQ(::fcntl(accepted.descriptor(), F_SETFL, 0), 0); // blocking, so the read waits for the data
    ASSERT_EQ(accepted.receive(buffer, sizeof buffer, got), 0);
    EXPECT_EQ(Bytes(buffer, buffer + got), toBytes("over v6"));
}

// Guards UDP over ::1 with the sender's address, the hop limits set through the IPv4 option
// names, and the refusal of an IPv6 destination on an IPv4 socket.
TEST(Ipv6Socket, UdpOnTheLoopback)
{
    REQUIRE_IPV6_LOOPBACK();
    Socket a;
    Socket b;
    ASSERT_EQ(a.open(Socket::Type::Udp, AddressFamily::Ipv6), 0);
    ASSERT_EQ(b.open(Socket::Type::Udp, AddressFamily::Ipv6), 0);
    ASSERT_EQ(a.setOption(SocketOption::TimeToLive, 9), 0);
    ASSERT_EQ(a.setOption(SocketOption::MulticastTimeToLive, 3), 0);
    ASSERT_EQ(a.setOption(SocketOption::MulticastLoop, 1), 0);
    ASSERT_EQ(a.bind(ipv6Loopback(0)), 0);
    ASSERT_EQ(b.bind(ipv6Loopback(0)), 0);
    SocketAddress aAddress;
    SocketAddress bAddress;
    ASSERT_EQ(a.localAddress(aAddress), 0);
    ASSERT_EQ(b.localAddress(bAddress), 0);
    std::size_t sent = 0;
    ASSERT_EQ(a.sendTo(asBytes("dgram"), bAddress, sent), 0);
    std::uint8_t buffer[16];
    std::size_t got = 0;
    SocketAddress from;
    ASSERT_EQ(b.receiveFrom(buffer, sizeof buffer, got, from), 0); // b is blocking
    EXPECT_EQ(Bytes(buffer, buffer + got), toBytes("dgram"));
    EXPECT_EQ(from, aAddress);

    Socket v4;
    ASSERT_EQ(v4.open(Socket::Type::Udp), 0);
    EXPECT_EQ(v4.sendTo(asBytes("x"), bAddress, sent), kWsaEAfNoSupport);
    EXPECT_EQ(v4.bind(ipv6Loopback(0)), kWsaEAfNoSupport);
}

// Guards the dual-stack socket: with IPV6_V6ONLY off an IPv4 client reaches the :: listener and
// its address reads as plain IPv4, so it is logged as on an IPv4 socket; with it on, it cannot.
TEST(Ipv6Socket, DualStackTakesIpv4PeersAsIpv4)
{
    REQUIRE_IPV6_LOOPBACK();
    for (const bool dual : {true, false}) {
        Socket listener;
        ASSERT_EQ(listener.open(Socket::Type::Tcp, AddressFamily::Ipv6), 0);
        ASSERT_EQ(listener.setOption(SocketOption::Ipv6Only, dual ? 0 : 1), 0);
        ASSERT_EQ(listener.bind(ipv6Any(0)), 0);
        ASSERT_EQ(listener.listen(4), 0);
        SocketAddress bound;
        ASSERT_EQ(listener.localAddress(bound), 0);

        Socket client;
        ASSERT_EQ(client.open(Socket::Type::Tcp), 0);
        const int connected = client.connect({0x0100007F, bound.port});
        if (!dual) {
            EXPECT_NE(connected, 0);
            continue;
        }
        ASSERT_EQ(connected, 0);
        Socket accepted;
        SocketAddress peer;
        ASSERT_EQ(listener.accept(accepted, peer), 0);
        EXPECT_FALSE(peer.isIpv6());
        EXPECT_EQ(addressText(peer), "127.0.0.1");
    }
}
