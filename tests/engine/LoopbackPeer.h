#pragma once
// The far ends that engine tests talk to: plain blocking POSIX sockets on 127.0.0.1, kept apart
// from platform::Socket so that they never count as sockets the engines left open. Every call
// that waits takes a time-out, so a broken engine fails a test instead of hanging it.
#include "platform/Bytes.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace wirelisk::test {

using namespace std::chrono_literals;

inline sockaddr_in loopbackAddress(std::uint16_t port)
{
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(port);
    return sa;
}

class PeerSocket {
public:
    PeerSocket() = default;
    explicit PeerSocket(int fd) : fd_(fd) {}
    ~PeerSocket() { close(); }
    PeerSocket(PeerSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    PeerSocket& operator=(PeerSocket&& other) noexcept
    {
        if (this != &other) {
            close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }

    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    std::uint16_t localPort() const
    {
        sockaddr_in sa {};
        socklen_t length = sizeof sa;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &length);
        return ntohs(sa.sin_port);
    }

    // True when the socket becomes readable (data, end of stream or an error) within `timeout`.
    bool readable(std::chrono::milliseconds timeout) const
    {
        pollfd p {fd_, POLLIN, 0};
        return ::poll(&p, 1, static_cast<int>(timeout.count())) > 0;
    }

    bool sendAll(ByteSpan data) const
    {
        std::size_t done = 0;
        while (done < data.size()) {
            const ssize_t n = ::send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Reads until `n` bytes have come, the stream ends or `timeout` passes; returns what came.
    Bytes readExactly(std::size_t n, std::chrono::milliseconds timeout = 5s) const
    {
        Bytes out;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (out.size() < n) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readable(left))
                break;
            std::uint8_t buffer[4096];
            const std::size_t want = std::min(sizeof buffer, n - out.size());
            const ssize_t got = ::recv(fd_, buffer, want, 0);
            if (got <= 0)
                break;
            out.insert(out.end(), buffer, buffer + got);
        }
        return out;
    }

    // Everything that arrives within `window` (the stream may end earlier).
    Bytes readFor(std::chrono::milliseconds window) const { return readExactly(static_cast<std::size_t>(-1) / 2, window); }

    // True when the peer closed the stream within `timeout` (pending data is read and dropped).
    bool waitEndOfStream(std::chrono::milliseconds timeout = 5s) const
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readable(left))
                return false;
            std::uint8_t buffer[4096];
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got == 0 || (got < 0 && errno == ECONNRESET))
                return true;
            if (got < 0 && errno != EINTR && errno != EAGAIN)
                return false;
        }
    }

    // UDP: one datagram to 127.0.0.1:port.
    bool sendTo(std::uint16_t port, ByteSpan data) const
    {
        const sockaddr_in sa = loopbackAddress(port);
        return ::sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&sa), sizeof sa)
            == static_cast<ssize_t>(data.size());
    }

    // UDP: the next datagram within `timeout`; false when none came.
    bool receiveDatagram(Bytes& out, std::chrono::milliseconds timeout = 5s) const
    {
        if (!readable(timeout))
            return false;
        std::uint8_t buffer[65536];
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got < 0)
            return false;
        out.assign(buffer, buffer + got);
        return true;
    }

private:
    int fd_ = -1;
};

// A listening TCP socket on 127.0.0.1 (port 0: the system picks one).
inline PeerSocket peerListen(std::uint16_t port = 0, int backlog = 16)
{
    PeerSocket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int on = 1;
    ::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in sa = loopbackAddress(port);
    if (::bind(s.fd(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0 || ::listen(s.fd(), backlog) != 0)
        s.close();
    return s;
}

// The next client of a listening socket, or an invalid socket when none came within `timeout`.
inline PeerSocket peerAccept(const PeerSocket& listener, std::chrono::milliseconds timeout = 5s)
{
    if (!listener.readable(timeout))
        return {};
    return PeerSocket(::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC));
}

// A TCP client connected to 127.0.0.1:port (blocking connect), or an invalid socket. With a
// `timeout`, a connect the listener does not answer in time gives up (SO_SNDTIMEO bounds
// connect on Linux).
inline PeerSocket peerConnect(std::uint16_t port, std::chrono::milliseconds timeout = 0ms)
{
    PeerSocket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (timeout > 0ms) {
        const timeval limit {static_cast<time_t>(timeout.count() / 1000), static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
        ::setsockopt(s.fd(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    }
    const sockaddr_in sa = loopbackAddress(port);
    int result = 0;
    while ((result = ::connect(s.fd(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa)) != 0 && errno == EINTR) {
    }
    if (result != 0)
        s.close();
    return s;
}

// A UDP socket bound to 127.0.0.1 (port 0: the system picks one).
inline PeerSocket peerUdp(std::uint16_t port = 0)
{
    PeerSocket s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    const sockaddr_in sa = loopbackAddress(port);
    if (::bind(s.fd(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0)
        s.close();
    return s;
}

// Entries of a /proc/self directory: open descriptors ("fd") or threads ("task").
inline int procEntries(const char* what)
{
    const std::string path = std::string("/proc/self/") + what;
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return -1;
    int n = 0;
    while (const dirent* entry = ::readdir(dir))
        n += entry->d_name[0] != '.';
    ::closedir(dir);
    return n - (std::string(what) == "fd" ? 1 : 0); // the directory stream's own descriptor
}

} // namespace wirelisk::test
