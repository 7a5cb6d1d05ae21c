/*
 * Wraps a Linux socket descriptor behind a Winsock-style interface: each call returns 0 or a
 * Winsock error translated from errno, and results come back through reference parameters. A
 * Socket owns at most one descriptor (fd_ is -1 when it has none); open, accept and move
 * assignment close whatever the target held before, and a process-wide counter follows every
 * descriptor taken or released. Addresses pass through toSockaddr and fromSockaddr, so an IPv6
 * socket can carry IPv4 peers as IPv4-mapped addresses. Several calls return a nonzero takeFault
 * result before the system call runs. enumNetworkEvents turns poll readiness into FD_* events,
 * ordering data and close as Winsock does.
 */
#include "platform/Socket.h"

#include "platform/FaultInjection.h"
#include "platform/WinsockError.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wirelisk::platform {
namespace {

// Incremented in open and accept after a descriptor is obtained, decremented in close only when
// one was held, so liveCount gives the number still open across all threads.
std::atomic<int> liveSockets {0};

int lastError()
{
    return winsockError(errno);
}

// A sockaddr for a socket of `family`: an IPv4 address on an IPv6 socket becomes IPv4-mapped.
struct Sockaddr {
    sockaddr_storage storage {};
    socklen_t length = 0;
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

// The socket's family picks the layout, not the address's. a.address is copied byte for byte, so
// it must already be in network order; only the port goes through htons. bind, connect and sendTo
// reject an IPv6 address on an IPv4 socket before calling this.
Sockaddr toSockaddr(const SocketAddress& a, AddressFamily family)
{
    Sockaddr out;
    if (family == AddressFamily::Ipv4) {
        sockaddr_in sa {};
        sa.sin_family = AF_INET;
        std::memcpy(&sa.sin_addr, &a.address, 4);
        sa.sin_port = htons(a.port);
        std::memcpy(&out.storage, &sa, sizeof sa);
        out.length = sizeof sa;
        return out;
    }
    sockaddr_in6 sa {};
    sa.sin6_family = AF_INET6;
    sa.sin6_port = htons(a.port);
    if (a.isIpv6()) {
        std::memcpy(&sa.sin6_addr, a.address6.data(), 16);
        sa.sin6_scope_id = a.scopeId;
    } else {
        sa.sin6_addr.s6_addr[10] = 0xFF;
        sa.sin6_addr.s6_addr[11] = 0xFF;
        std::memcpy(&sa.sin6_addr.s6_addr[12], &a.address, 4);
    }
    std::memcpy(&out.storage, &sa, sizeof sa);
    out.length = sizeof sa;
    return out;
}

// An IPv4 address of an IPv4 socket, or an IPv6 one (an IPv4-mapped address as plain IPv4).
SocketAddress fromSockaddr(const sockaddr_storage& storage)
{
    // A mapped address returns with family left at its default, as the AF_INET branch leaves it;
    // any other family returns a default-constructed address.
    SocketAddress a;
    if (storage.ss_family == AF_INET6) {
        sockaddr_in6 sa;
        std::memcpy(&sa, &storage, sizeof sa);
        a.port = ntohs(sa.sin6_port);
        if (IN6_IS_ADDR_V4MAPPED(&sa.sin6_addr)) {
            std::memcpy(&a.address, &sa.sin6_addr.s6_addr[12], 4);
            return a;
        }
        a.family = AddressFamily::Ipv6;
        std::memcpy(a.address6.data(), &sa.sin6_addr, 16);
        a.scopeId = sa.sin6_scope_id;
        return a;
    }
    if (storage.ss_family == AF_INET) {
        sockaddr_in sa;
        std::memcpy(&sa, &storage, sizeof sa);
        std::memcpy(&a.address, &sa.sin_addr, 4);
        a.port = ntohs(sa.sin_port);
    }
    return a;
}

// Takes one entry off a UDP socket's error queue. Returns its Winsock error (0 when the queue is
// empty). An unreachable port comes back as ICMP "connection refused"; Winsock calls it a reset.
int takeQueuedError(int fd)
{
    char control[512];
    sockaddr_storage offender {};
    msghdr msg {};
    msg.msg_name = &offender;
    msg.msg_namelen = sizeof offender;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    // MSG_DONTWAIT makes an empty queue fail at once, which is read as "no error".
    if (::recvmsg(fd, &msg, MSG_ERRQUEUE | MSG_DONTWAIT) < 0)
        return 0;
    // The first IPv4 or IPv6 error record decides the result; a taken entry without one is still
    // reported as a reset.
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
        if ((c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_RECVERR)
            || (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_RECVERR)) {
            sock_extended_err err {};
            std::memcpy(&err, CMSG_DATA(c), sizeof err);
            if (err.ee_errno == ECONNREFUSED)
                return kWsaEConnReset;
            return winsockError(static_cast<int>(err.ee_errno));
        }
    }
    return kWsaEConnReset;
}

} // namespace

Socket& Socket::operator=(Socket&& other) noexcept
{
    // Without the self check, close would release the very descriptor about to be kept. The
    // counter is untouched because ownership moves rather than changes.
    if (this != &other) {
        close();
        fd_ = other.fd_;
        type_ = other.type_;
        family_ = other.family_;
        other.fd_ = -1;
    }
    return *this;
}

int Socket::open(Type type, AddressFamily family)
{
    // Reopening releases the old descriptor first, keeping the live count balanced.
    close();
    if (const int fault = takeFault(FaultPoint::SocketCreate))
        return fault;
    const int fd = ::socket(family == AddressFamily::Ipv6 ? AF_INET6 : AF_INET, (type == Type::Tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC,
        type == Type::Tcp ? IPPROTO_TCP : 0);
    if (fd < 0)
        return lastError();
    fd_ = fd;
    type_ = type;
    family_ = family;
    ++liveSockets;
    if (type == Type::Udp) {
        // Without this Linux never tells an unconnected UDP socket about unreachable ports. An
        // IPv6 socket needs both: IPv4-mapped destinations report through the IPv4 queue.
        const int on = 1;
        ::setsockopt(fd_, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
        if (family == AddressFamily::Ipv6)
            ::setsockopt(fd_, IPPROTO_IPV6, IPV6_RECVERR, &on, sizeof on);
    }
    return 0;
}

void Socket::close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        --liveSockets;
    }
}

int Socket::liveCount()
{
    return liveSockets.load();
}

int Socket::setOption(SocketOption option, int value)
{
    int level = SOL_SOCKET;
    int name = 0;
    // The level and name follow the socket's family, so TimeToLive on an IPv6 socket sets hop
    // limit.
    const bool v6 = family_ == AddressFamily::Ipv6;
    switch (option) {
    case SocketOption::ReuseAddress:
        name = SO_REUSEADDR;
        break;
    case SocketOption::KeepAlive:
        name = SO_KEEPALIVE;
        break;
    case SocketOption::Broadcast:
        name = SO_BROADCAST;
        break;
    case SocketOption::ReceiveBufferSize:
        name = SO_RCVBUF;
        break;
    case SocketOption::TimeToLive:
        level = v6 ? IPPROTO_IPV6 : IPPROTO_IP;
        name = v6 ? IPV6_UNICAST_HOPS : IP_TTL;
        break;
    case SocketOption::MulticastTimeToLive:
        level = v6 ? IPPROTO_IPV6 : IPPROTO_IP;
        name = v6 ? IPV6_MULTICAST_HOPS : IP_MULTICAST_TTL;
        break;
    case SocketOption::MulticastLoop:
        level = v6 ? IPPROTO_IPV6 : IPPROTO_IP;
        name = v6 ? IPV6_MULTICAST_LOOP : IP_MULTICAST_LOOP;
        break;
    case SocketOption::Ipv6Only:
        level = IPPROTO_IPV6;
        name = IPV6_V6ONLY;
        break;
    }
    return ::setsockopt(fd_, level, name, &value, sizeof value) == 0 ? 0 : lastError();
}

int Socket::joinMulticastGroup(std::uint32_t group, std::uint32_t interfaceAddress)
{
    ip_mreq membership {};
    // Both values go into s_addr unchanged, so callers pass them in network byte order.
    membership.imr_multiaddr.s_addr = group;
    membership.imr_interface.s_addr = interfaceAddress;
    return ::setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) == 0 ? 0 : lastError();
}

int Socket::joinMulticastGroup6(const std::array<std::uint8_t, 16>& group, std::uint32_t interfaceIndex)
{
    ipv6_mreq membership {};
    std::memcpy(&membership.ipv6mr_multiaddr, group.data(), 16);
    membership.ipv6mr_interface = interfaceIndex;
    if (::setsockopt(fd_, IPPROTO_IPV6, IPV6_JOIN_GROUP, &membership, sizeof membership) != 0)
        return lastError();
    // Index 0 leaves the sending interface to the kernel. If setting it fails, the error is
    // returned while the group stays joined.
    if (interfaceIndex != 0) {
        const int index = static_cast<int>(interfaceIndex);
        if (::setsockopt(fd_, IPPROTO_IPV6, IPV6_MULTICAST_IF, &index, sizeof index) != 0)
            return lastError();
    }
    return 0;
}

int Socket::setNonBlocking()
{
    if (const int fault = takeFault(FaultPoint::NonBlocking))
        return fault;
    // The current flags are read first so that only O_NONBLOCK is added and the others are kept.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) < 0)
        return lastError();
    return 0;
}

int Socket::bind(SocketAddress local)
{
    // An IPv6 address cannot be expressed on an IPv4 socket; the reverse case is mapped by
    // toSockaddr.
    if (local.isIpv6() && family_ != AddressFamily::Ipv6)
        return kWsaEAfNoSupport;
    const Sockaddr sa = toSockaddr(local, family_);
    return ::bind(fd_, sa.get(), sa.length) == 0 ? 0 : lastError();
}

int Socket::connect(SocketAddress remote)
{
    if (remote.isIpv6() && family_ != AddressFamily::Ipv6)
        return kWsaEAfNoSupport;
    const Sockaddr sa = toSockaddr(remote, family_);
    // A connect that cannot finish at once returns its translated errno; completion is then seen
    // through FdConnect in enumNetworkEvents.
    if (::connect(fd_, sa.get(), sa.length) == 0)
        return 0;
    return lastError();
}

int Socket::listen(int backlog)
{
    if (const int fault = takeFault(FaultPoint::Listen))
        return fault;
    return ::listen(fd_, backlog) == 0 ? 0 : lastError();
}

int Socket::accept(Socket& accepted, SocketAddress& peer)
{
    if (const int fault = takeFault(FaultPoint::Accept))
        return fault;
    sockaddr_storage sa {};
    socklen_t length = sizeof sa;
    // The accepted descriptor is made non-blocking and close-on-exec in the same call.
    const int fd = ::accept4(fd_, reinterpret_cast<sockaddr*>(&sa), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return lastError();
    // `accepted` is closed only after accept4 succeeds, so a failure leaves it as it was.
    accepted.close();
    accepted.fd_ = fd;
    accepted.type_ = Type::Tcp;
    accepted.family_ = family_;
    ++liveSockets;
    peer = fromSockaddr(sa);
    return 0;
}

int Socket::localAddress(SocketAddress& out) const
{
    sockaddr_storage sa {};
    socklen_t length = sizeof sa;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &length) != 0)
        return lastError();
    out = fromSockaddr(sa);
    return 0;
}

int Socket::send(ByteSpan data, std::size_t& sent)
{
    sent = 0;
    if (const int fault = takeFault(FaultPoint::Send))
        return fault;
    // MSG_NOSIGNAL turns a write to a closed stream into an EPIPE error instead of a SIGPIPE.
    const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0)
        return lastError();
    // A stream send may take fewer bytes than data.size(); the caller sends the rest.
    sent = static_cast<std::size_t>(n);
    return 0;
}

int Socket::receive(std::uint8_t* buffer, std::size_t size, std::size_t& received)
{
    received = 0;
    if (const int fault = takeFault(FaultPoint::Receive))
        return fault;
    const ssize_t n = ::recv(fd_, buffer, size, 0);
    if (n < 0)
        return lastError();
    received = static_cast<std::size_t>(n);
    return 0;
}

int Socket::sendTo(ByteSpan data, SocketAddress to, std::size_t& sent)
{
    sent = 0;
    if (const int fault = takeFault(FaultPoint::Send))
        return fault;
    if (to.isIpv6() && family_ != AddressFamily::Ipv6)
        return kWsaEAfNoSupport;
    const Sockaddr sa = toSockaddr(to, family_);
    const ssize_t n = ::sendto(fd_, data.data(), data.size(), MSG_NOSIGNAL, sa.get(), sa.length);
    if (n < 0)
        return lastError();
    sent = static_cast<std::size_t>(n);
    return 0;
}

int Socket::receiveFrom(std::uint8_t* buffer, std::size_t size, std::size_t& received, SocketAddress& from)
{
    received = 0;
    if (const int fault = takeFault(FaultPoint::Receive))
        return fault;
    sockaddr_storage sa {};
    socklen_t length = sizeof sa;
    // MSG_TRUNC makes recvfrom return the datagram's full length: a 1500-byte datagram read into a
    // 512-byte buffer gives n = 1500, so the call fails with kWsaEMsgSize, received stays 0 and
    // only the first 512 bytes reach the buffer.
    const ssize_t n = ::recvfrom(fd_, buffer, size, MSG_TRUNC, reinterpret_cast<sockaddr*>(&sa), &length);
    if (n < 0) {
        // A queued ICMP error fails the next receive before any datagram (the kernel checks the
        // socket's error first). Its entry on the error queue is taken with it, or the socket
        // would stay readable for ever.
        const int error = errno;
        const int queued = takeQueuedError(fd_);
        if (error == ECONNREFUSED)
            return kWsaEConnReset;
        // When the receive only reports "would block" but an error entry was waiting, that entry's
        // error is returned instead.
        return queued != 0 && error == EAGAIN ? queued : winsockError(error);
    }
    // `from` is set even when the datagram is then refused as too large.
    from = fromSockaddr(sa);
    // Winsock fails a datagram that does not fit; Linux cuts it and tells its real length.
    if (static_cast<std::size_t>(n) > size)
        return kWsaEMsgSize;
    received = static_cast<std::size_t>(n);
    return 0;
}

short pollEventsFor(int selected)
{
    short events = 0;
    // POLLRDHUP is asked for so that a peer's shutdown can be told apart from plain readable data
    // further down.
    if (selected & (FdRead | FdAccept | FdClose))
        events |= POLLIN | POLLRDHUP;
    if (selected & (FdWrite | FdConnect))
        events |= POLLOUT;
    return events;
}

int enumNetworkEvents(const Socket& socket, int selected, NetworkEvents& out, short readiness)
{
    out = {};
    pollfd p {socket.descriptor(), pollEventsFor(selected), readiness};
    // A nonzero `readiness` is taken as revents already known to the caller, and no poll is made;
    // zero polls with no timeout, retrying on EINTR, and nothing ready leaves `out` empty.
    if (readiness == 0) {
        int n = 0;
        while ((n = ::poll(&p, 1, 0)) < 0 && errno == EINTR) {
        }
        if (n < 0)
            return lastError();
        if (n == 0)
            return 0;
    }
    if (p.revents & POLLNVAL)
        return kWsaENotSock;

    // When FdConnect is selected it is the only event reported by this call. SO_ERROR gives the
    // outcome of the pending connect and clears it.
    if (selected & FdConnect) {
        if (p.revents & (POLLOUT | POLLERR | POLLHUP)) {
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(socket.descriptor(), SOL_SOCKET, SO_ERROR, &error, &length);
            out.events |= FdConnect;
            out.connectError = winsockError(error);
        }
        return 0;
    }
    if (selected & FdAccept) {
        if (p.revents & (POLLIN | POLLERR | POLLHUP))
            out.events |= FdAccept;
        return 0;
    }
    // A UDP socket never reports FdClose; POLLERR means a queued ICMP error, which receiveFrom
    // takes through takeQueuedError.
    if (socket.type() == Socket::Type::Udp) {
        // Datagrams and queued errors alike are collected by the next receive.
        if ((selected & FdRead) && (p.revents & (POLLIN | POLLERR)))
            out.events |= FdRead;
        return 0;
    }
    // A stream. While the peer has not closed or failed, readable means data: FD_READ.
    if (!(p.revents & (POLLRDHUP | POLLHUP | POLLERR))) {
        if ((selected & FdRead) && (p.revents & POLLIN))
            out.events |= FdRead;
        return 0;
    }
    // The peer closed or reset: data still waiting is FD_READ; the close is reported once
    // nothing is left to read, as Winsock does.
    std::uint8_t probe = 0;
    // A one-byte peek consumes nothing: more than 0 means data is still waiting, 0 means an
    // orderly close, and an error other than would-block (such as a reset) is reported as a close
    // with that error. Would-block reports nothing this time.
    const ssize_t peeked = ::recv(socket.descriptor(), &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (peeked > 0) {
        if (selected & FdRead)
            out.events |= FdRead;
    } else if (peeked == 0) {
        if (selected & FdClose)
            out.events |= FdClose;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        if (selected & FdClose) {
            out.events |= FdClose;
            out.closeError = lastError();
        }
    }
    return 0;
}

} // namespace wirelisk::platform
