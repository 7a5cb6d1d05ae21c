#pragma once
// Socket: an IPv4 TCP or UDP socket whose calls report Winsock error numbers (0 = success), and
// the Winsock network-event model on top of poll(): a socket is waited for with the poll events of
// its selected network events (pollEventsFor), and enumNetworkEvents then says which happened.
// As with Winsock, FD_CLOSE is reported only once the data received before it has been read, a
// refused connect arrives as FD_CONNECT with its error, a UDP socket learns of an unreachable
// port on its next receive (10054), and a datagram longer than the buffer fails with 10040.
// One socket belongs to one thread at a time; the class is movable, not copyable.
#include "platform/Bytes.h"

#include <cstddef>
#include <cstdint>

namespace wirelisk::platform {

struct SocketAddress {
    std::uint32_t address = 0; // IPv4, network order in memory (first octet in the low byte)
    std::uint16_t port = 0;    // host order
};

// Winsock's network event bits.
enum NetworkEvent : int { FdRead = 0x01, FdWrite = 0x02, FdOob = 0x04, FdAccept = 0x08, FdConnect = 0x10, FdClose = 0x20 };

// The socket options the engines set, each with a 4-byte integer value as Winsock takes them.
enum class SocketOption {
    ReuseAddress,        // SOL_SOCKET SO_REUSEADDR
    KeepAlive,           // SOL_SOCKET SO_KEEPALIVE
    TimeToLive,          // IPPROTO_IP IP_TTL
    MulticastTimeToLive, // IPPROTO_IP IP_MULTICAST_TTL
    MulticastLoop,       // IPPROTO_IP IP_MULTICAST_LOOP
    Broadcast,           // SOL_SOCKET SO_BROADCAST
    ReceiveBufferSize,   // SOL_SOCKET SO_RCVBUF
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
    Socket(Socket&& other) noexcept : fd_(other.fd_), type_(other.type_) { other.fd_ = -1; }
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int open(Type type);
    Type type() const { return type_; }
    void close();
    bool isOpen() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }

    int setOption(SocketOption option, int value);
    // IP_ADD_MEMBERSHIP: joins `group` on the interface with the address `interfaceAddress` (0: any);
    // both in network order.
    int joinMulticastGroup(std::uint32_t group, std::uint32_t interfaceAddress);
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
};

// The poll() events that stand for a set of selected network events.
short pollEventsFor(int selected);

// Which of the selected network events the socket has now; a Winsock error number on failure.
// `readiness` is what a wait just returned for the socket (its poll events); 0 makes the call
// look for itself.
int enumNetworkEvents(const Socket& socket, int selected, NetworkEvents& out, short readiness = 0);

} // namespace wirelisk::platform
