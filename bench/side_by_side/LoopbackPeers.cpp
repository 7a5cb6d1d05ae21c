/*
 * Provides raw-socket peers and baselines for the side-by-side benchmarks. These are loopback
 * listeners and connectors, free-port probes, a TCP block sender, an echo server, a ping-pong
 * client, a paced UDP sender and receiver, a connect/close churn and an accept loop, with memory
 * and CPU readings from /proc and getrusage. Each peer class is used as start() then join().
 * start() opens its socket on the calling thread and runs run() on a worker thread. join() waits
 * for that thread and hands back what the worker wrote, so the result is read only after the
 * worker has ended. Each destructor joins before it closes the socket.
 */
#include "LoopbackPeers.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wirelisk::bench {
namespace {

sockaddr_in loopbackAddress(std::uint16_t port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// Splits milliseconds into a timeval: 1500 ms gives tv_sec 1 and tv_usec 500000. Once the timeout
// runs out, recv or send fails with EAGAIN or EWOULDBLOCK.
void setTimeout(int fd, int option, std::chrono::milliseconds timeout)
{
    timeval tv {};
    tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

// Accepts one client within `timeout`; -1 when none came.
int acceptOne(int listener, std::chrono::milliseconds timeout)
{
    pollfd p {listener, POLLIN, 0};
    // A timeout and a poll error both give -1; a failed accept4 also returns -1.
    if (::poll(&p, 1, static_cast<int>(timeout.count())) != 1)
        return -1;
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

// Sends all of [data, data + size) unless the socket fails or its send timeout runs out.
bool sendAll(int fd, const std::uint8_t* data, std::size_t size, std::uint64_t& sent)
{
    // send can take only part of the buffer, so it loops. `sent` counts every byte accepted, so a
    // later failure still leaves the progress made in the caller's counter.
    while (size > 0) {
        // MSG_NOSIGNAL turns writing to a closed peer into an EPIPE error instead of a SIGPIPE.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0) {
            // Only an interrupted call is retried; a send timeout (EAGAIN) or any other error ends
            // the transfer.
            if (errno == EINTR)
                continue;
            return false;
        }
        sent += static_cast<std::uint64_t>(n);
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// How long a peer waits for its one client before its run ends with nothing done.
constexpr std::chrono::milliseconds kAcceptTimeout {5000};

} // namespace

// Binds port 0 so the kernel picks a free port, and getsockname reads the chosen number back into
// `port`. `port` is written only when every step succeeded.
int listenOnLoopback(std::uint16_t& port, int backlog)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address = loopbackAddress(0);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, backlog) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

int connectToLoopback(std::uint16_t port, std::chrono::milliseconds receiveTimeout)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const sockaddr_in address = loopbackAddress(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setTimeout(fd, SO_RCVTIMEO, receiveTimeout);
    return fd;
}

// The listener is closed again, so the number is free when probed but is not held for the caller.
std::uint16_t freeLoopbackPort()
{
    std::uint16_t port = 0;
    const int fd = listenOnLoopback(port);
    if (fd < 0)
        return 0;
    ::close(fd);
    return port;
}

int bindUdpOnLoopback(std::uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Unlike listenOnLoopback, this binds the `port` passed in, with 0 letting the kernel choose.
    sockaddr_in address = loopbackAddress(port);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

std::uint16_t freeLoopbackUdpPort()
{
    std::uint16_t port = 0;
    const int fd = bindUdpOnLoopback(port);
    if (fd < 0)
        return 0;
    ::close(fd);
    return port;
}

bool waitForUdpBind(std::uint16_t port, Clock::time_point deadline)
{
    // /proc/net/udp prints the address as the integer the network-order field holds.
    const unsigned long loopback = htonl(INADDR_LOOPBACK);
    for (;;) {
        if (std::FILE* file = std::fopen("/proc/net/udp", "r")) {
            bool bound = false;
            char line[512];
            while (!bound && std::fgets(line, sizeof line, file)) {
                unsigned long address = 0;
                unsigned int localPort = 0;
                // The header line does not match this format and is skipped. Address and port are
                // hexadecimal, so port 8080 shows as 1F90.
                if (std::sscanf(line, " %*u: %lx:%x", &address, &localPort) == 2)
                    bound = localPort == port && (address == loopback || address == 0);
            }
            std::fclose(file);
            if (bound)
                return true;
        }
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

BlockBlaster::BlockBlaster(std::size_t blockSize, std::uint64_t byteLimit, std::chrono::milliseconds timeLimit)
    : blockSize_(blockSize), byteLimit_(byteLimit), timeLimit_(timeLimit)
{
}

BlockBlaster::~BlockBlaster()
{
    // Joining first ensures run() is no longer polling or accepting on the listener when it is
    // closed.
    join();
    if (listener_ >= 0)
        ::close(listener_);
}

bool BlockBlaster::start()
{
    listener_ = listenOnLoopback(port_);
    if (listener_ < 0)
        return false;
    // port_ is set before the thread starts, so the caller can pass it to the engine right after
    // start().
    thread_ = std::thread([this] { run(); });
    return true;
}

const BlockBlaster::Result& BlockBlaster::join()
{
    if (thread_.joinable())
        thread_.join();
    return result_;
}

void BlockBlaster::run()
{
    // With no client within 5 s, `accepted` stays false and no timestamps are set.
    const int fd = acceptOne(listener_, kAcceptTimeout);
    if (fd < 0)
        return;
    result_.accepted = true;
    // A receiver that stops reading ends the blast after a second instead of blocking it.
    setTimeout(fd, SO_SNDTIMEO, std::chrono::milliseconds(1000));
    std::vector<std::uint8_t> block(blockSize_);
    // Fixed pattern, byte i = (i*7+1) mod 256: block[0] is 1, block[1] is 8.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i * 7 + 1);

    result_.firstWrite = Clock::now();
    const Clock::time_point stopAt = result_.firstWrite + timeLimit_;
    // The last send is cut to the bytes left: byteLimit 10000 with blockSize 4096 sends 4096, 4096
    // and 1808.
    while (result_.bytesWritten < byteLimit_) {
        const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), byteLimit_ - result_.bytesWritten));
        if (!sendAll(fd, block.data(), size, result_.bytesWritten))
            break;
        // The time limit is checked after each block, so a run can go past it by one block's send
        // time.
        if (Clock::now() >= stopAt)
            break;
    }
    // shutdown(SHUT_WR) ends the stream after the last byte, so the receiver reads a zero-length
    // receive as the peer's close.
    result_.lastWrite = Clock::now();
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

// The 200 ms receive timeout makes recv return EAGAIN when nothing arrives, so the deadline is
// checked even on a stalled connection.
ReceiveResult rawReceive(std::uint16_t port, std::size_t bufferSize, Clock::time_point deadline)
{
    ReceiveResult result;
    const int fd = connectToLoopback(port, std::chrono::milliseconds(200));
    if (fd < 0)
        return result;
    std::vector<std::uint8_t> buffer(bufferSize);
    while (Clock::now() < deadline) {
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n > 0) {
            result.bytes += static_cast<std::uint64_t>(n);
            ++result.blocks;
            result.lastBlock = Clock::now();
            continue;
        }
        // A zero-length receive is the peer's orderly close, the case `ended` records.
        if (n == 0) {
            result.ended = true;
            break;
        }
        // EAGAIN here is the receive timeout, and the loop tries again; any other error ends the
        // run with `ended` still false.
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            break;
    }
    ::close(fd);
    return result;
}

RawEchoServer::RawEchoServer(std::chrono::milliseconds timeLimit) : timeLimit_(timeLimit) {}

RawEchoServer::~RawEchoServer()
{
    join();
    if (listener_ >= 0)
        ::close(listener_);
}

bool RawEchoServer::start()
{
    listener_ = listenOnLoopback(port_);
    if (listener_ < 0)
        return false;
    thread_ = std::thread([this] { run(); });
    return true;
}

void RawEchoServer::join()
{
    if (thread_.joinable())
        thread_.join();
}

void RawEchoServer::run()
{
    // The limit starts before accept, so time spent waiting for the client counts against it.
    const Clock::time_point stopAt = Clock::now() + timeLimit_;
    const int fd = acceptOne(listener_, kAcceptTimeout);
    if (fd < 0)
        return;
    setTimeout(fd, SO_RCVTIMEO, std::chrono::milliseconds(200));
    setTimeout(fd, SO_SNDTIMEO, std::chrono::milliseconds(1000));
    std::vector<std::uint8_t> buffer(4096);
    while (Clock::now() < stopAt) {
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n > 0) {
            std::uint64_t sent = 0;
            // Each chunk is sent back as it was read, with no message boundaries; the client
            // reassembles them.
            if (!sendAll(fd, buffer.data(), static_cast<std::size_t>(n), sent))
                break;
            continue;
        }
        if (n == 0)
            break;
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            break;
    }
    ::close(fd);
}

// Warm-up round trips run but are not timed. Then up to `count` timed trips are made, each
// recorded in microseconds. The first failure or the deadline stops both loops.
PingPongResult pingPong(std::uint16_t port, std::size_t messageSize, int warmUp, int count, Clock::time_point deadline)
{
    PingPongResult result;
    const int fd = connectToLoopback(port, std::chrono::milliseconds(1000));
    if (fd < 0)
        return result;
    std::vector<std::uint8_t> message(messageSize, 0x5A);
    std::vector<std::uint8_t> echo(messageSize);
    result.roundTripsUs.reserve(static_cast<std::size_t>(count));

    // One round trip: false when the peer failed, closed, or answered with other bytes.
    const auto roundTrip = [&]() -> bool {
        std::uint64_t sent = 0;
        if (!sendAll(fd, message.data(), message.size(), sent))
            return false;
        std::size_t got = 0;
        while (got < echo.size()) {
            // The echo can come back in pieces, so reads go on until the whole message is back.
            const ssize_t n = ::recv(fd, echo.data() + got, echo.size() - got, 0);
            if (n > 0) {
                got += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            // A close (0), the 1 s receive timeout or another error fails the trip.
            return false;
        }
        // Comparing the bytes catches an answer of the right length with the wrong content.
        return echo == message;
    };

    bool ok = true;
    for (int i = 0; ok && i < warmUp && Clock::now() < deadline; ++i)
        ok = roundTrip();
    for (int i = 0; ok && i < count && Clock::now() < deadline; ++i) {
        const Clock::time_point before = Clock::now();
        ok = roundTrip();
        const Clock::time_point after = Clock::now();
        if (ok)
            result.roundTripsUs.push_back(std::chrono::duration<double, std::micro>(after - before).count());
    }
    // For example, count 1000 with the deadline hit after 600 trips keeps 600 samples and leaves
    // complete false.
    result.complete = ok && result.roundTripsUs.size() == static_cast<std::size_t>(count);
    ::close(fd);
    return result;
}

DatagramSender::DatagramSender(std::uint16_t port, const DatagramLoad& load) : port_(port), load_(load) {}

DatagramSender::~DatagramSender()
{
    join();
    if (socket_ >= 0)
        ::close(socket_);
}

bool DatagramSender::start()
{
    // The socket is not connected; each sendto names the destination.
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0)
        return false;
    thread_ = std::thread([this] { run(); });
    return true;
}

const DatagramSender::Result& DatagramSender::join()
{
    if (thread_.joinable())
        thread_.join();
    return result_;
}

void DatagramSender::run()
{
    const sockaddr_in to = loopbackAddress(port_);
    std::vector<std::uint8_t> payload(load_.size);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<std::uint8_t>(i * 7 + 1);
    const auto rate = static_cast<std::uint64_t>(load_.rate);
    // rate times duration.count() divided by 1000: rate 10000 and a count of 2000 give 20000
    // datagrams due.
    result_.due = rate * static_cast<std::uint64_t>(load_.duration.count()) / 1000;

    result_.firstSend = Clock::now();
    // A sender that falls behind (a busy machine) gives up a second late rather than run on.
    const Clock::time_point stopAt = result_.firstSend + load_.duration + std::chrono::seconds(1);
    while (result_.attempted < result_.due) {
        const Clock::time_point now = Clock::now();
        if (now >= stopAt)
            break;
        // Due by the clock, so a late wake-up sends a larger burst instead of lowering the rate.
        const auto elapsedUs = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(now - result_.firstSend).count());
        // For example, 2500 µs after the first send at rate 10000, 25 datagrams are due, capped at
        // the total.
        const std::uint64_t due = std::min(result_.due, elapsedUs * rate / 1000000);
        for (; result_.attempted < due; ++result_.attempted) {
            // A burst after a long stall can be large; it looks at the time now and then too.
            if (result_.attempted % 256 == 0 && Clock::now() >= stopAt)
                break;
            // Never blocks: a datagram the socket cannot take now is counted as not sent.
            const ssize_t n = ::sendto(socket_, payload.data(), payload.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                reinterpret_cast<const sockaddr*>(&to), sizeof to);
            // A failed or short sendto counts as attempted but not as sent.
            if (n == static_cast<ssize_t>(payload.size()))
                ++result_.sent;
        }
        if (result_.attempted < result_.due)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    result_.lastSend = Clock::now();
    // Set after lastSend, so a receiver that sees done() knows sending is over.
    done_ = true;
}

DatagramRun rawUdpReceive(const DatagramLoad& load, std::size_t bufferSize, Clock::time_point deadline)
{
    DatagramRun run;
    std::uint16_t port = 0;
    const int fd = bindUdpOnLoopback(port);
    if (fd < 0)
        return run;
    // The timeout lets the loop see the sender's end once the datagrams stop coming.
    setTimeout(fd, SO_RCVTIMEO, kDatagramQuietEnd);
    std::vector<std::uint8_t> buffer(bufferSize);
    {
        DatagramSender sender(port, load);
        run.ready = sender.start();
        while (run.ready && Clock::now() < deadline) {
            sockaddr_in from {};
            socklen_t fromLength = sizeof from;
            const ssize_t n = ::recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            // Each datagram counts one, a zero-length one included.
            if (n >= 0) {
                ++run.received;
                run.lastReceived = Clock::now();
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // A quiet period while the sender still runs is waited through; the same quiet
                // after done() ends the run.
                if (sender.done())
                    break;
                continue;
            }
            if (errno != EINTR)
                break;
        }
        // The sender is joined and destroyed at the end of this scope, before the receiving socket
        // is closed.
        run.sender = sender.join();
    }
    ::close(fd);
    return run;
}

// The threads share `next` as a ticket counter, so at most `count` connects are tried in total
// across all of them. Each connection is closed at once, and the counts are read after every
// thread has joined.
ChurnClients churnClients(std::uint16_t port, int count, int parallel, Clock::time_point deadline)
{
    std::atomic<int> next {0};
    std::atomic<int> connected {0};
    std::atomic<int> failed {0};
    const Clock::time_point first = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < parallel; ++t) {
        threads.emplace_back([&] {
            // The ticket is drawn before the deadline check, so a ticket drawn after the deadline
            // is dropped.
            while (next.fetch_add(1) < count && Clock::now() < deadline) {
                const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                const sockaddr_in address = loopbackAddress(port);
                if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                    ++failed;
                } else {
                    // Linger on with a zero timeout makes close send a reset instead of a normal
                    // close, so the client sockets leave no TIME_WAIT entries behind across
                    // thousands of connects.
                    const linger reset {1, 0};
                    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                    ++connected;
                }
                // Closed whether or not connect succeeded.
                if (fd >= 0)
                    ::close(fd);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    ChurnClients result;
    result.connected = connected.load();
    result.failed = failed.load();
    result.first = first;
    result.last = Clock::now();
    return result;
}

RawAcceptLoop::RawAcceptLoop(int count, Clock::time_point deadline)
    : count_(count), deadline_(deadline)
{
}

RawAcceptLoop::~RawAcceptLoop()
{
    if (thread_.joinable())
        thread_.join();
    if (listener_ >= 0)
        ::close(listener_);
}

bool RawAcceptLoop::start()
{
    // Backlog 4096 lets bursts of parallel connects wait in the queue rather than be refused.
    listener_ = listenOnLoopback(port_, 4096);
    if (listener_ < 0)
        return false;
    thread_ = std::thread([this] { run(); });
    return true;
}

// lastAccepted stays at its default value when nothing was accepted.
int RawAcceptLoop::join(Clock::time_point& lastAccepted)
{
    if (thread_.joinable())
        thread_.join();
    lastAccepted = lastAccepted_;
    return accepted_;
}

void RawAcceptLoop::run()
{
    while (accepted_ < count_ && Clock::now() < deadline_) {
        pollfd p {listener_, POLLIN, 0};
        // The 100 ms poll lets the loop check the deadline again even when no client comes.
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        ::close(client);
        ++accepted_;
        lastAccepted_ = Clock::now();
    }
}

// The second field of statm is resident pages. Times the page size it gives bytes: 2500 pages ×
// 4096 = 10240000. Returns 0 when the file cannot be read or parsed.
std::size_t residentBytes()
{
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file)
        return 0;
    unsigned long size = 0;
    unsigned long resident = 0;
    const int fields = std::fscanf(file, "%lu %lu", &size, &resident);
    std::fclose(file);
    if (fields != 2)
        return 0;
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// User plus system CPU time of the whole process, all threads included.
std::chrono::microseconds processCpuTime()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto micros = [](const timeval& tv) {
        return std::chrono::seconds(tv.tv_sec) + std::chrono::microseconds(tv.tv_usec);
    };
    return micros(usage.ru_utime) + micros(usage.ru_stime);
}

} // namespace wirelisk::bench
