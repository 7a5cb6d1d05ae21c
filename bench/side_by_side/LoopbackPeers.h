#pragma once
// LoopbackPeers: the minimal raw-socket programs the engine is measured against, and the load
// generators both sides share. Everything listens on and connects to 127.0.0.1 only. Every loop
// here is bounded by a count and by a deadline, and every blocking call carries a timeout, so a
// peer that stops answering ends the measurement instead of hanging it.
// Threads: a BlockBlaster, a RawEchoServer and a DatagramSender each run one thread of their own,
// started by start() and joined by join() or the destructor; the free functions run on the
// calling thread.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace wirelisk::bench {

using Clock = std::chrono::steady_clock;

// A listening TCP socket on 127.0.0.1 with a port chosen by the system; -1 on failure.
int listenOnLoopback(std::uint16_t& port, int backlog = 4);
// A blocking TCP connection to 127.0.0.1:port with TCP_NODELAY and a receive timeout; -1 on failure.
int connectToLoopback(std::uint16_t port, std::chrono::milliseconds receiveTimeout);
// A loopback port that was free a moment ago (for a listener the engine opens itself).
std::uint16_t freeLoopbackPort();
// A UDP socket bound to 127.0.0.1:port (0: chosen by the system, written back); -1 on failure.
int bindUdpOnLoopback(std::uint16_t& port);
// A UDP port on 127.0.0.1 that was free a moment ago (for a socket the engine binds itself).
std::uint16_t freeLoopbackUdpPort();
// Waits until some socket is bound to UDP 127.0.0.1:port (seen in /proc/net/udp) or `deadline`
// passes; false on the deadline.
bool waitForUdpBind(std::uint16_t port, Clock::time_point deadline);

// Accepts one client and writes blocks of `blockSize` bytes to it as fast as it can, until
// `byteLimit` bytes have gone or `timeLimit` has passed, then closes the connection.
class BlockBlaster {
public:
    struct Result {
        std::uint64_t bytesWritten = 0;
        Clock::time_point firstWrite {};
        Clock::time_point lastWrite {};
        bool accepted = false;
    };

    BlockBlaster(std::size_t blockSize, std::uint64_t byteLimit, std::chrono::milliseconds timeLimit);
    ~BlockBlaster();
    BlockBlaster(const BlockBlaster&) = delete;
    BlockBlaster& operator=(const BlockBlaster&) = delete;

    // Listens and starts the thread; false when no listener could be opened.
    bool start();
    std::uint16_t port() const { return port_; }
    // Waits for the thread; the result is complete afterwards.
    const Result& join();

private:
    void run();

    const std::size_t blockSize_;
    const std::uint64_t byteLimit_;
    const std::chrono::milliseconds timeLimit_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    Result result_;
};

// What a receiver saw of one blast.
struct ReceiveResult {
    std::uint64_t bytes = 0;
    std::uint64_t blocks = 0; // receive calls that returned data (records, for the engine)
    Clock::time_point lastBlock {};
    bool ended = false; // the peer's close was seen before the deadline
};

// The raw receiver: connects to 127.0.0.1:port and recv()s into a buffer of `bufferSize` bytes
// until the peer closes or `deadline` passes.
ReceiveResult rawReceive(std::uint16_t port, std::size_t bufferSize, Clock::time_point deadline);

// The raw echo server: accepts one client, then recv()s into a 4096-byte buffer and sends back
// what came, on a blocking socket, until the client closes or `timeLimit` passes.
class RawEchoServer {
public:
    explicit RawEchoServer(std::chrono::milliseconds timeLimit);
    ~RawEchoServer();
    RawEchoServer(const RawEchoServer&) = delete;
    RawEchoServer& operator=(const RawEchoServer&) = delete;

    bool start();
    std::uint16_t port() const { return port_; }
    void join();

private:
    void run();

    const std::chrono::milliseconds timeLimit_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

// Round trips of `messageSize` bytes against an echo peer at 127.0.0.1:port: `warmUp` untimed
// ones, then up to `count` timed ones, stopping early at `deadline` or when the peer fails.
struct PingPongResult {
    std::vector<double> roundTripsUs;
    bool complete = false; // every timed round trip was done
};
PingPongResult pingPong(std::uint16_t port, std::size_t messageSize, int warmUp, int count, Clock::time_point deadline);

// A paced stream of datagrams of `size` bytes: `rate` a second for `duration`.
struct DatagramLoad {
    std::size_t size = 0;
    int rate = 0;
    std::chrono::milliseconds duration {};
};

// Sends a DatagramLoad to 127.0.0.1:port from a thread of its own: every millisecond, as many
// datagrams as are due by the clock, without blocking. Stops after rate x duration datagrams,
// or one second late at the latest.
class DatagramSender {
public:
    struct Result {
        std::uint64_t due = 0;       // rate x duration
        std::uint64_t attempted = 0; // sendto() calls; fewer than due only when time ran out
        std::uint64_t sent = 0;      // the ones sendto() took (ENOBUFS, EAGAIN: not sent)
        Clock::time_point firstSend {};
        Clock::time_point lastSend {};
    };

    DatagramSender(std::uint16_t port, const DatagramLoad& load);
    ~DatagramSender();
    DatagramSender(const DatagramSender&) = delete;
    DatagramSender& operator=(const DatagramSender&) = delete;

    // Opens the socket and starts the thread; false when no socket could be opened.
    bool start();
    // True once the last datagram has gone (or the time ran out).
    bool done() const { return done_.load(); }
    // Waits for the thread; the result is complete afterwards.
    const Result& join();

private:
    void run();

    const std::uint16_t port_;
    const DatagramLoad load_;
    int socket_ = -1;
    std::atomic<bool> done_ {false};
    std::thread thread_;
    Result result_;
};

// What a receiver counted of one DatagramLoad.
struct DatagramRun {
    DatagramSender::Result sender;
    std::uint64_t received = 0; // datagrams (records, for the engine)
    Clock::time_point lastReceived {};
    bool ready = false; // the receiver was bound before the sender started
};

// A receiver's quiet time after the sender's end before it stops counting.
constexpr std::chrono::milliseconds kDatagramQuietEnd {500};

// The raw UDP receiver: binds 127.0.0.1 (default SO_RCVBUF), starts a DatagramSender at it and
// recvfrom()s into a buffer of `bufferSize` bytes until the sender is done and nothing came for
// kDatagramQuietEnd, or `deadline` passes.
DatagramRun rawUdpReceive(const DatagramLoad& load, std::size_t bufferSize, Clock::time_point deadline);

// Connect/close churn: `parallel` threads connect to 127.0.0.1:port and close again (with a
// reset, so no TIME_WAIT uses up the local ports), until `count` connections are made or
// `deadline` passes. `failed` counts connects that did not succeed.
struct ChurnClients {
    int connected = 0;
    int failed = 0;
    Clock::time_point first {};
    Clock::time_point last {};
};
ChurnClients churnClients(std::uint16_t port, int count, int parallel, Clock::time_point deadline);

// The raw accept loop: a non-blocking listener with a backlog of 4096 that accepts and closes
// each client, until `count` are accepted or `deadline` passes. Runs on a thread of its own.
class RawAcceptLoop {
public:
    RawAcceptLoop(int count, Clock::time_point deadline);
    ~RawAcceptLoop();
    RawAcceptLoop(const RawAcceptLoop&) = delete;
    RawAcceptLoop& operator=(const RawAcceptLoop&) = delete;

    bool start();
    std::uint16_t port() const { return port_; }
    // Waits for the thread; returns the connections accepted and when the last one was.
    int join(Clock::time_point& lastAccepted);

private:
    void run();

    const int count_;
    const Clock::time_point deadline_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    int accepted_ = 0;
    Clock::time_point lastAccepted_ {};
    std::thread thread_;
};

// Resident set size of this process, from /proc/self/statm.
std::size_t residentBytes();
// CPU time (user + system) this process has used so far.
std::chrono::microseconds processCpuTime();

} // namespace wirelisk::bench
