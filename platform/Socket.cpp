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

std::atomic<int> liveSockets {0};

int lastError()
{
    return winsockError(errno);
}

sockaddr_in toSockaddr(SocketAddress a)
{
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    std::memcpy(&sa.sin_addr, &a.address, 4);
    sa.sin_port = htons(a.port);
    return sa;
}

SocketAddress fromSockaddr(const sockaddr_in& sa)
{
    SocketAddress a;
    std::memcpy(&a.address, &sa.sin_addr, 4);
    a.port = ntohs(sa.sin_port);
    return a;
}

// Takes one entry off a UDP socket's error queue. Returns its Winsock error (0 when the queue is
// empty). An unreachable port comes back as ICMP "connection refused"; Winsock calls it a reset.
int takeQueuedError(int fd)
{
    char control[512];
    sockaddr_in offender {};
    msghdr msg {};
    msg.msg_name = &offender;
    msg.msg_namelen = sizeof offender;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    if (::recvmsg(fd, &msg, MSG_ERRQUEUE | MSG_DONTWAIT) < 0)
        return 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_RECVERR) {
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
    if (this != &other) {
        close();
        fd_ = other.fd_;
        type_ = other.type_;
        other.fd_ = -1;
    }
    return *this;
}

int Socket::open(Type type)
{
    close();
    if (const int fault = takeFault(FaultPoint::SocketCreate))
        return fault;
    const int fd = ::socket(AF_INET, (type == Type::Tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC,
        type == Type::Tcp ? IPPROTO_TCP : 0);
    if (fd < 0)
        return lastError();
    fd_ = fd;
    type_ = type;
    ++liveSockets;
    if (type == Type::Udp) {
        // Without this Linux never tells an unconnected UDP socket about unreachable ports.
        const int on = 1;
        ::setsockopt(fd_, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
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
        level = IPPROTO_IP;
        name = IP_TTL;
        break;
    case SocketOption::MulticastTimeToLive:
        level = IPPROTO_IP;
        name = IP_MULTICAST_TTL;
        break;
    case SocketOption::MulticastLoop:
        level = IPPROTO_IP;
        name = IP_MULTICAST_LOOP;
        break;
    }
    return ::setsockopt(fd_, level, name, &value, sizeof value) == 0 ? 0 : lastError();
}

int Socket::joinMulticastGroup(std::uint32_t group, std::uint32_t interfaceAddress)
{
    ip_mreq membership {};
    membership.imr_multiaddr.s_addr = group;
    membership.imr_interface.s_addr = interfaceAddress;
    return ::setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) == 0 ? 0 : lastError();
}

int Socket::setNonBlocking()
{
    if (const int fault = takeFault(FaultPoint::NonBlocking))
        return fault;
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) < 0)
        return lastError();
    return 0;
}

int Socket::bind(SocketAddress local)
{
    const sockaddr_in sa = toSockaddr(local);
    return ::bind(fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0 ? 0 : lastError();
}

int Socket::connect(SocketAddress remote)
{
    const sockaddr_in sa = toSockaddr(remote);
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0)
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
    sockaddr_in sa {};
    socklen_t length = sizeof sa;
    const int fd = ::accept4(fd_, reinterpret_cast<sockaddr*>(&sa), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return lastError();
    accepted.close();
    accepted.fd_ = fd;
    accepted.type_ = Type::Tcp;
    ++liveSockets;
    peer = fromSockaddr(sa);
    return 0;
}

int Socket::localAddress(SocketAddress& out) const
{
    sockaddr_in sa {};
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
    const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0)
        return lastError();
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
    const sockaddr_in sa = toSockaddr(to);
    const ssize_t n = ::sendto(fd_, data.data(), data.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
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
    sockaddr_in sa {};
    socklen_t length = sizeof sa;
    const ssize_t n = ::recvfrom(fd_, buffer, size, MSG_TRUNC, reinterpret_cast<sockaddr*>(&sa), &length);
    if (n < 0) {
        // A queued ICMP error fails the next receive before any datagram (the kernel checks the
        // socket's error first). Its entry on the error queue is taken with it, or the socket
        // would stay readable for ever.
        const int error = errno;
        const int queued = takeQueuedError(fd_);
        if (error == ECONNREFUSED)
            return kWsaEConnReset;
        return queued != 0 && error == EAGAIN ? queued : winsockError(error);
    }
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
