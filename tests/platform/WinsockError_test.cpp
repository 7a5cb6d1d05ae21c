#include "platform/WinsockError.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace wirelisk::platform {
namespace {

// The Winsock error numbers as the system's documentation gives them (winsock2.h).
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSASYSCALLFAILURE = 10107;

// A socket of the test's own, closed at the end of its scope; every blocking call on it gives up
// after a few seconds, so a wrong expectation fails instead of hanging.
class RawSocket {
public:
    explicit RawSocket(int type)
        : fd_(::socket(AF_INET, type | SOCK_CLOEXEC, 0))
    {
        const timeval limit {5, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    }
    ~RawSocket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    int fd() const { return fd_; }

private:
    int fd_;
};

sockaddr_in loopback(std::uint16_t port)
{
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

bool bindLoopback(const RawSocket& s, std::uint16_t port = 0)
{
    const sockaddr_in a = loopback(port);
    return ::bind(s.fd(), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}

std::uint16_t portOf(const RawSocket& s)
{
    sockaddr_in a {};
    socklen_t size = sizeof a;
    ::getsockname(s.fd(), reinterpret_cast<sockaddr*>(&a), &size);
    return ntohs(a.sin_port);
}

int connectTo(const RawSocket& s, std::uint16_t port)
{
    const sockaddr_in a = loopback(port);
    return ::connect(s.fd(), reinterpret_cast<const sockaddr*>(&a), sizeof a);
}

// The errno a failing call leaves; -1 when it did not fail.
int errnoOf(long result)
{
    return result == -1 ? errno : -1;
}

struct Case {
    const char* what;
    int errnoValue;
    int winsock;
};

void expectMapped(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.errnoValue, 0) << "the call did not fail";
        EXPECT_EQ(winsockError(c.errnoValue), c.winsock) << "errno " << c.errnoValue;
    }
}

} // namespace

// Guards the names the engines report with: each is the documented number.
TEST(WinsockError, NamedCodesAreTheDocumentedNumbers)
{
    EXPECT_EQ(kWsaEWouldBlock, WSAEWOULDBLOCK);
    EXPECT_EQ(kWsaEInval, WSAEINVAL);
    EXPECT_EQ(kWsaENotSock, WSAENOTSOCK);
    EXPECT_EQ(kWsaEMsgSize, WSAEMSGSIZE);
    EXPECT_EQ(kWsaEAddrInUse, WSAEADDRINUSE);
    EXPECT_EQ(kWsaEConnReset, WSAECONNRESET);
    EXPECT_EQ(kWsaETimedOut, WSAETIMEDOUT);
    EXPECT_EQ(kWsaEConnRefused, WSAECONNREFUSED);
    EXPECT_EQ(kWsaSysCallFailure, WSASYSCALLFAILURE);
}

// Guards the mapping with failures the system really gives on 127.0.0.1: each errno ends as the
// Winsock number of the same meaning.
TEST(WinsockError, RealSocketFailuresMapToTheWinsockNumberOfTheSameMeaning)
{
    // A port nobody listens on: bound but not listening, so nothing else takes it meanwhile.
    RawSocket unused(SOCK_STREAM);
    ASSERT_TRUE(bindLoopback(unused));
    RawSocket refused(SOCK_STREAM);
    const int refusedErrno = errnoOf(connectTo(refused, portOf(unused)));

    RawSocket listener(SOCK_STREAM);
    ASSERT_TRUE(bindLoopback(listener));
    ASSERT_EQ(::listen(listener.fd(), 4), 0);
    RawSocket second(SOCK_STREAM);
    const int inUseErrno = bindLoopback(second, portOf(listener)) ? -1 : errno;

    RawSocket client(SOCK_STREAM);
    ASSERT_EQ(connectTo(client, portOf(listener)), 0);
    const int againErrno = errnoOf(connectTo(client, portOf(listener)));
    char byte = 0;
    const int wouldBlockErrno = errnoOf(::recv(client.fd(), &byte, 1, MSG_DONTWAIT));

    // The peer closes with a reset: the next receive reports it.
    const int accepted = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(accepted, 0);
    const linger abort {1, 0};
    ASSERT_EQ(::setsockopt(accepted, SOL_SOCKET, SO_LINGER, &abort, sizeof abort), 0);
    ::close(accepted);
    const int resetErrno = errnoOf(::recv(client.fd(), &byte, 1, 0));

    RawSocket unconnected(SOCK_STREAM);
    const int notConnectedErrno = errnoOf(::recv(unconnected.fd(), &byte, 1, MSG_DONTWAIT));

    RawSocket datagram(SOCK_DGRAM);
    ASSERT_TRUE(bindLoopback(datagram));
    const std::vector<char> oversized(70000, 'x');
    const sockaddr_in self = loopback(portOf(datagram));
    const int tooLongErrno = errnoOf(
        ::sendto(datagram.fd(), oversized.data(), oversized.size(), 0, reinterpret_cast<const sockaddr*>(&self), sizeof self));
    const int zeroTtl = 0;
    const int badTtlErrno = errnoOf(::setsockopt(datagram.fd(), IPPROTO_IP, IP_TTL, &zeroTtl, sizeof zeroTtl));

    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    const int notSocketErrno = errnoOf(::recv(pipeEnds[0], &byte, 1, MSG_DONTWAIT));
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);

    expectMapped({
        {"connect to a port nobody listens on", refusedErrno, WSAECONNREFUSED},
        {"bind to a port in use", inUseErrno, WSAEADDRINUSE},
        {"connect of a connected socket", againErrno, WSAEISCONN},
        {"non-blocking receive with nothing there", wouldBlockErrno, WSAEWOULDBLOCK},
        {"receive after the peer's reset", resetErrno, WSAECONNRESET},
        {"receive on a socket never connected", notConnectedErrno, WSAENOTCONN},
        {"datagram longer than a datagram can be", tooLongErrno, WSAEMSGSIZE},
        {"a TTL of 0", badTtlErrno, WSAEINVAL},
        {"socket call on a pipe", notSocketErrno, WSAENOTSOCK},
        {"a handle that is not open", errnoOf(::recv(-1, &byte, 1, 0)), WSAEBADF},
    });
}

// Guards the failures that loopback cannot bring about, by their errno names, and the choices
// that are not one-to-one.
TEST(WinsockError, OtherFailuresByName)
{
    expectMapped({
        {"time-out", ETIMEDOUT, WSAETIMEDOUT},
        {"host unreachable", EHOSTUNREACH, WSAEHOSTUNREACH},
        {"network unreachable", ENETUNREACH, WSAENETUNREACH},
        {"connection aborted", ECONNABORTED, WSAECONNABORTED},
        {"interrupted", EINTR, WSAEINTR},
        {"permission", EACCES, WSAEACCES},
        {"not permitted", EPERM, WSAEACCES},
        {"too many files", EMFILE, WSAEMFILE},
        {"too many files in the system", ENFILE, WSAEMFILE},
        {"no buffer space", ENOBUFS, WSAENOBUFS},
        {"out of memory", ENOMEM, WSAENOBUFS},
        // Winsock reports a pending non-blocking connect as "would block".
        {"connect in progress", EINPROGRESS, WSAEWOULDBLOCK},
        // A write to a connection the peer has reset.
        {"broken pipe", EPIPE, WSAECONNRESET},
    });
    EXPECT_EQ(winsockError(0), 0);
    EXPECT_EQ(winsockError(ENOENT), WSASYSCALLFAILURE);
    EXPECT_EQ(winsockError(-1), WSASYSCALLFAILURE);
}

} // namespace wirelisk::platform
