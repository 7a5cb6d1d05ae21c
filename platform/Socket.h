#pragma once
// Socket: an IPv4 or IPv6 TCP or UDP socket whose calls report Winsock error numbers (0 = success), and
// the Winsock network-event model on top of poll(): a socket is waited for with the poll events of
// its selected network events (pollEventsFor), and enumNetworkEvents then says which happened.
// As with Winsock, FD_CLOSE is reported only once the data received before it has been read, a
// refused connect arrives as FD_CONNECT with its error, a UDP socket learns of an unreachable
// port on its next receive (10054), and a datagram longer than the buffer fails with 10040.
// An IPv6 socket takes IPv4 addresses too (as IPv4-mapped ones, for a dual-stack socket) and
// reports IPv4-mapped peers as plain IPv4 addresses, so an IPv4 peer reads the same whichever
// socket it reached. One socket belongs to one thread at a time; the class is movable, not copyable.
#include "platform/Bytes.h"
#include "platform/SocketAddress.h"

#include <cstddef>
#include <cstdint>

namespace wirelisk::platform {

// Winsock's network event bits.
enum NetworkEvent : int { FdRead = 0x01, FdWrite = 0x02, FdOob = 0x04, FdAccept = 0x08, FdConnect = 0x10, FdClose = 0x20 };

// The socket options the engines set, each with a 4-byte integer value as Winsock takes them.
// On an IPv6 socket the IP-level ones are their IPv6 counterparts.
enum class SocketOption {
    ReuseAddress,        // SOL_SOCKET SO_REUSEADDR
    KeepAlive,           // SOL_SOCKET SO_KEEPALIVE
    TimeToLive,          // IPPROTO_IP IP_TTL; IPv6: IPV6_UNICAST_HOPS
    MulticastTimeToLive, // IPPROTO_IP IP_MULTICAST_TTL; IPv6: IPV6_MULTICAST_HOPS
    MulticastLoop,       // IPPROTO_IP IP_MULTICAST_LOOP; IPv6: IPV6_MULTICAST_LOOP
    Broadcast,           // SOL_SOCKET SO_BROADCAST
    ReceiveBufferSize,   // SOL_SOCKET SO_RCVBUF
    Ipv6Only,            // IPPROTO_IPV6 IPV6_V6ONLY (IPv6 sockets only): 0 makes a dual-stack socket
};

struct NetworkEvents {
    int events = 0;
    int readError = 0;
    int acceptError = 0;
    int connectError = 0;
    int closeError = 0;
};

class Socket {
public:
    enum class Type { Tcp, Udp };

    Socket() = default;
    ~Socket() { close(); }
    Socket(Socket&& other) noexcept : fd_(other.fd_), type_(other.type_), family_(other.family_) { other.fd_ = -1; }
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int open(Type type, AddressFamily family = AddressFamily::Ipv4);
    Type type() const { return type_; }
    AddressFamily family() const { return family_; }
    void close();
    bool isOpen() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }

    int setOption(SocketOption option, int value);
    // IP_ADD_MEMBERSHIP: joins `group` on the interface with the address `interfaceAddress` (0: any);
    // both in network order.
    int joinMulticastGroup(std::uint32_t group, std::uint32_t interfaceAddress);
    // IPV6_JOIN_GROUP on the interface `interfaceIndex` (0: the system's choice), and
    // IPV6_MULTICAST_IF so that what is sent to the group leaves by the same interface.
    int joinMulticastGroup6(const std::array<std::uint8_t, 16>& group, std::uint32_t interfaceIndex);
    int setNonBlocking();
    int bind(SocketAddress local);
    // 0 when connected at once, 10035 when the connect is pending, else the error.
    int connect(SocketAddress remote);
    int listen(int backlog);
    // The accepted socket is non-blocking like the listening one, as Winsock's accept gives it.
    int accept(Socket& accepted, SocketAddress& peer);
    int localAddress(SocketAddress& out) const;
    int send(ByteSpan data, std::size_t& sent);
    // `received` 0 with result 0 means the peer closed the connection.
    int receive(std::uint8_t* buffer, std::size_t size, std::size_t& received);
    int sendTo(ByteSpan data, SocketAddress to, std::size_t& sent);
    int receiveFrom(std::uint8_t* buffer, std::size_t size, std::size_t& received, SocketAddress& from);

    // Sockets open in the process, for tests that prove none was left behind.
    static int liveCount();

private:
    int fd_ = -1;
    Type type_ = Type::Tcp;
    AddressFamily family_ = AddressFamily::Ipv4;
};

// The poll() events that stand for a set of selected network events.
short pollEventsFor(int selected);

// Which of the selected network events the socket has now; a Winsock error number on failure.
// `readiness` is what a wait just returned for the socket (its poll events); 0 makes the call
// look for itself.
int enumNetworkEvents(const Socket& socket, int selected, NetworkEvents& out, short readiness = 0);

} // namespace wirelisk::platform
