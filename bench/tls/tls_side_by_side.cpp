// TLS on a port next to the openssl tool's own programs, over 127.0.0.1 only.
//   Receive: a TLS sender in this process (OpenSSL, blocking, 16 KiB writes) sends a stream to
//     (a) Port1 as a TLS TCP client, logging every block, and (b) `openssl s_client -quiet`.
//     The rate is taken at the sender, from its first write to the receiver's close after the
//     sender's close_notify, so both receivers are timed the same way.
//   Echo: 64-byte round trips from a TLS client in this process against (a) Port1 as a TLS TCP
//     server answering with the echo reply and (b) `openssl s_server -rev` (a line echo; the
//     message is 63 'Z's and a newline, which reversing leaves as it is).
// Certificates are made by `openssl req` in a temporary folder that is removed at the end.
#include "side_by_side/EngineRuns.h"
#include "side_by_side/LoopbackPeers.h"

#include "commset/CommSet.h"
#include "commset/MessageIds.h"
#include "engine/HeadlessSession.h"
#include "log/LogStore.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace wirelisk;
using bench::Clock;
using namespace std::chrono_literals;

// 16 KiB matches the largest plaintext a single TLS record carries, so each full write can go out
// as one record.
constexpr std::size_t kWriteSize = 16384;
constexpr std::size_t kPingSize = 64;
// Round trips run before timing starts and are not counted in the percentiles.
constexpr int kWarmUp = 200;

// Defaults used when the matching flag is absent; parseOptions clamps any given value into its
// range.
struct Options {
    int rounds = 3;
    std::uint64_t mib = 256;
    int pings = 5000;
};

// Arguments are read as name/value pairs. A value that is not a number parses as 0 and is then
// clamped, so "--pings abc" gives 100 and "--rounds 20" gives 10. An unknown name fails the whole
// parse.
bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const long value = std::strtol(argv[i + 1], nullptr, 10);
        if (name == "--rounds")
            options.rounds = static_cast<int>(std::clamp(value, 1L, 10L));
        else if (name == "--mib")
            options.mib = static_cast<std::uint64_t>(std::clamp(value, 1L, 4096L));
        else if (name == "--pings")
            options.pings = static_cast<int>(std::clamp(value, 100L, 100000L));
        else
            return false;
    }
    // An odd argc means the program name plus whole pairs; "prog --mib" has argc 2, skips the loop
    // and is rejected here.
    return argc % 2 == 1;
}

// The certificate (CN localhost, SAN 127.0.0.1) and its key, made once for the whole run.
struct Credentials {
    std::filesystem::path dir;
    std::string cert;
    std::string key;
    bool ok = false;
};

// Runs a command found on PATH with stdin, stdout and stderr all on /dev/null, then waits for it.
// Returns its exit code, or -1 when spawning fails or it ended without a normal exit.
int runQuiet(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    // waitpid is retried when a signal interrupts it, so the status is read only after a real
    // reap.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ok is true only when the openssl tool exits 0; if mkdtemp fails, dir stays empty and ok stays
// false.
Credentials makeCredentials()
{
    Credentials c;
    // mkdtemp rewrites the XXXXXX in place, which is why this is a writable array and not a string
    // literal.
    char pattern[] = "/tmp/wirelisk-tls-bench-XXXXXX";
    if (!::mkdtemp(pattern))
        return c;
    c.dir = pattern;
    c.cert = (c.dir / "cert.pem").string();
    c.key = (c.dir / "key.pem").string();
    c.ok = runQuiet({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
               "-keyout", c.key, "-out", c.cert, "-days", "2", "-subj", "/CN=localhost", "-addext",
               "subjectAltName=IP:127.0.0.1,DNS:localhost"})
        == 0;
    ::chmod(c.key.c_str(), 0600);
    return c;
}

// A child process (the openssl tool) that is killed when this goes.
class Child {
public:
    // stdout goes to a pipe when `readOutput`, else to /dev/null; stdin and stderr to /dev/null.
    bool start(const std::vector<std::string>& args, bool readOutput)
    {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int fds[2] = {-1, -1};
        // The pipe is made close-on-exec; dup2 onto fd 1 gives the child a copy without that flag,
        // so only its stdout holds the write end.
        if (readOutput && ::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (readOutput)
            posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // Closing the parent's write end means read sees end-of-file once the child and its stdout
        // are gone.
        if (readOutput) {
            ::close(fds[1]);
            output_ = fds[0];
        }
        return spawned == 0;
    }
    // Reads the output until a line holding `text` or `deadline`.
    bool waitForLine(const char* text, Clock::time_point deadline)
    {
        // All output read so far is kept, so the text still matches when it arrives split across
        // two reads.
        std::string seen;
        char buffer[512];
        ::fcntl(output_, F_SETFL, O_NONBLOCK);
        while (Clock::now() < deadline) {
            const ssize_t n = ::read(output_, buffer, sizeof buffer);
            if (n > 0) {
                seen.append(buffer, static_cast<std::size_t>(n));
                if (seen.find(text) != std::string::npos)
                    return true;
            } else if (n == 0) {
                // End-of-file: the child closed its stdout, so the line can no longer appear.
                return false;
            } else {
                // Nothing to read yet (EAGAIN); poll again after a short pause.
                std::this_thread::sleep_for(5ms);
            }
        }
        return false;
    }
    // Waits for the child's end until `deadline`; false when it was still running.
    bool waitForExit(Clock::time_point deadline)
    {
        while (pid_ > 0 && Clock::now() < deadline) {
            int status = 0;
            // WNOHANG polls without blocking; a reaped child has pid_ cleared, so the destructor
            // does not kill it.
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            std::this_thread::sleep_for(2ms);
        }
        // Also true when nothing was ever started or the child was already reaped.
        return pid_ <= 0;
    }
    ~Child()
    {
        // SIGKILL cannot be caught, and the blocking waitpid reaps the child so no zombie is left
        // behind.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0)
            ::close(output_);
    }

private:
    pid_t pid_ = -1;
    int output_ = -1;
};

// Returns null when the context cannot be made or the certificate or key file does not load.
SSL_CTX* serverContext(const Credentials& c)
{
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (ctx && (SSL_CTX_use_certificate_chain_file(ctx, c.cert.c_str()) != 1
                   || SSL_CTX_use_PrivateKey_file(ctx, c.key.c_str(), SSL_FILETYPE_PEM) != 1)) {
        SSL_CTX_free(ctx);
        return nullptr;
    }
    return ctx;
}

// The self-signed certificate is the only trusted CA. With SSL_VERIFY_PEER the handshake fails
// unless the server presents a certificate that chains to it.
SSL_CTX* clientContext(const Credentials& c)
{
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (ctx && SSL_CTX_load_verify_locations(ctx, c.cert.c_str(), nullptr) != 1) {
        SSL_CTX_free(ctx);
        return nullptr;
    }
    if (ctx)
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    return ctx;
}

// Blocking calls on fd give up after the limit instead of waiting forever on a stalled peer. On
// Linux the receive timeout also bounds accept on a listening socket.
void setTimeouts(int fd, std::chrono::seconds limit)
{
    timeval tv {};
    tv.tv_sec = static_cast<time_t>(limit.count());
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Accepts one client, sends `total` bytes in kWriteSize writes, sends close_notify and waits for
// the client to close. Every socket call times out after 30 s.
class TlsSender {
public:
    // handshake and closed tell how far run() got; the rate is only taken from first and end when
    // closed is set.
    struct Result {
        bool handshake = false;
        bool closed = false;
        std::uint64_t bytes = 0;
        Clock::time_point first {};
        Clock::time_point end {};
    };

    TlsSender(SSL_CTX* ctx, std::uint64_t total) : ctx_(ctx), total_(total) {}
    // Joining here keeps the thread from outliving the object it writes into.
    ~TlsSender() { join(); }

    bool start()
    {
        listener_ = bench::listenOnLoopback(port_);
        if (listener_ < 0)
            return false;
        setTimeouts(listener_, 30s);
        // The accept and the whole transfer run on this thread, so the caller can start the
        // receiver afterwards.
        thread_ = std::thread([this] { run(); });
        return true;
    }
    std::uint16_t port() const { return port_; }
    // Safe to call more than once. The returned reference is valid as long as the sender exists.
    const Result& join()
    {
        if (thread_.joinable())
            thread_.join();
        if (listener_ >= 0)
            ::close(listener_);
        listener_ = -1;
        return result_;
    }

private:
    void run()
    {
        // Only one client is accepted per sender.
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        setTimeouts(fd, 30s);
        SSL* ssl = SSL_new(ctx_);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) == 1) {
            result_.handshake = true;
            std::vector<unsigned char> block(kWriteSize, 'A');
            result_.first = Clock::now();
            // total is a multiple of kWriteSize here: 256 MiB = 268435456 bytes, exactly 16384
            // writes. Any other total could be overshot by up to one block.
            while (result_.bytes < total_) {
                const int n = SSL_write(ssl, block.data(), static_cast<int>(block.size()));
                if (n <= 0)
                    break;
                result_.bytes += static_cast<std::uint64_t>(n);
            }
            // Sends close_notify. The drain loop below then reads until the receiver's side ends,
            // so the timing covers the receiver's own close.
            SSL_shutdown(ssl);
            unsigned char sink[4096];
            while (SSL_read(ssl, sink, sizeof sink) > 0) {
            }
            // end is taken only after SSL_read stops returning data, which makes the measured span
            // run from the first write to the receiver's close.
            result_.end = Clock::now();
            result_.closed = true;
        }
        SSL_free(ssl);
        ::close(fd);
    }

    SSL_CTX* ctx_;
    const std::uint64_t total_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    Result result_;
};

// Decimal megabytes: 268435456 bytes over 0.5 s gives about 536.9. The result is 0 when the stream
// did not close or no time passed.
double megabytesPerSecond(const TlsSender::Result& r)
{
    const double seconds = std::chrono::duration<double>(r.end - r.first).count();
    return r.closed && seconds > 0 ? static_cast<double>(r.bytes) / seconds / 1e6 : 0;
}

struct Receive {
    double megabytesPerSecond = 0;
    std::uint64_t received = 0; // what the receiver took (the engine: its records' bytes)
    bool complete = false;
};

// Runs the engine as a TLS TCP client on port 0 only, with the sender's certificate as its CA. It
// counts the received bytes from log records and waits up to 120 s for the record that ends the
// connection.
Receive engineReceive(const Credentials& c, SSL_CTX* server, std::uint64_t total)
{
    TlsSender sender(server, total);
    if (!sender.start())
        return {};
    commset::CommSet set;
    commset::PortSettings& p = set.ports[0];
    p.usePort = 1;
    p.commType = commset::TcpClient;
    p.tcpClientRemoteAddr = commset::kLoopback;
    p.tcpClientRemotePort = sender.port();
    // Each read can take one full 16 KiB record.
    p.recvBufferSize = static_cast<std::int32_t>(kWriteSize);
    p.tls = 1;
    p.tlsCaFile = c.cert;
    set.ports[1].usePort = 0;

    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
    std::uint64_t bytes = 0; // dispatcher thread only until `ended`
    engine::HeadlessSession session(set, log::LogStore::kMaxLogCount);
    // Only port 0 records count: Recv records add their data size, and the connection-ending
    // message wakes the waiting thread.
    session.setRecordCallback([&](const log::LogRecord& record, const log::LogStore&) {
        if (record.port != 0)
            return;
        if (record.kind == log::Recv) {
            bytes += record.data.size();
        } else if (record.kind == log::Message && bench::endsTheConnection(record.messageId)) {
            // The lock pairs with the predicate wait below, so the notify cannot be lost between
            // the check and the wait.
            std::lock_guard lock(mutex);
            ended = true;
            changed.notify_all();
        }
    });
    session.start(0);
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, 120s, [&] { return ended; });
    }
    // The session is stopped before joining the sender, whose drain loop ends only when the
    // engine's side has closed or timed out.
    session.stopAllAndWait(10s);
    const TlsSender::Result& r = sender.join();
    Receive out;
    out.megabytesPerSecond = megabytesPerSecond(r);
    out.received = bytes;
    // Complete needs the sender to finish and the engine's own count to match what was sent, byte
    // for byte.
    out.complete = r.closed && bytes == total;
    return out;
}

// s_client's output goes to /dev/null and is never read, so the bytes received are the sender's
// count.
Receive opensslReceive(const Credentials& c, SSL_CTX* server, std::uint64_t total)
{
    TlsSender sender(server, total);
    if (!sender.start())
        return {};
    Child client;
    // -quiet also keeps s_client from ending its connection when stdin hits end-of-file.
    // -verify_return_error aborts the handshake if the certificate does not verify.
    if (!client.start({"openssl", "s_client", "-quiet", "-connect", "127.0.0.1:" + std::to_string(sender.port()),
                          "-CAfile", c.cert, "-verify_return_error"},
            false))
        return {};
    const TlsSender::Result& r = sender.join();
    // The child gets 10 s after the sender finishes to exit on its own; otherwise the run counts
    // as incomplete and the Child destructor kills it.
    const bool exited = client.waitForExit(Clock::now() + 10s);
    Receive out;
    out.megabytesPerSecond = megabytesPerSecond(r);
    out.received = r.bytes;
    out.complete = r.closed && exited && r.bytes == total;
    return out;
}

struct Latency {
    double p50 = 0;
    double p99 = 0;
    bool complete = false;
};

// Round trips of kPingSize bytes over TLS to 127.0.0.1:port.
Latency pingPong(SSL_CTX* client, std::uint16_t port, int count)
{
    // On any failure out stays complete=false with zero percentiles.
    Latency out;
    const int fd = bench::connectToLoopback(port, 5000ms);
    if (fd < 0)
        return out;
    setTimeouts(fd, 5s);
    SSL* ssl = SSL_new(client);
    SSL_set_fd(ssl, fd);
    SSL_set1_host(ssl, "127.0.0.1");
    std::vector<double> times;
    if (SSL_connect(ssl) == 1) {
        std::vector<unsigned char> message(kPingSize, 'Z');
        // The trailing newline ends the line for s_server -rev; the engine echo returns the bytes
        // unchanged.
        message.back() = '\n';
        std::vector<unsigned char> reply(kPingSize);
        const Clock::time_point giveUp = Clock::now() + 120s;
        for (int i = 0; i < kWarmUp + count && Clock::now() < giveUp; ++i) {
            const Clock::time_point start = Clock::now();
            if (SSL_write(ssl, message.data(), static_cast<int>(message.size())) <= 0)
                break;
            std::size_t got = 0;
            // TLS can split the reply across reads, so reading goes on until all 64 bytes are
            // back.
            while (got < kPingSize) {
                const int n = SSL_read(ssl, reply.data() + got, static_cast<int>(kPingSize - got));
                if (n <= 0)
                    break;
                got += static_cast<std::size_t>(n);
            }
            // A short reply ends the run; the samples taken so far stay, but complete will be
            // false.
            if (got < kPingSize)
                break;
            // Only iterations after the warm-up are timed, in microseconds from the write to the
            // last byte read.
            if (i >= kWarmUp)
                times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    ::close(fd);
    // Complete only when every requested round trip was timed within the 120 s limit.
    out.complete = times.size() == static_cast<std::size_t>(count);
    if (times.empty())
        return out;
    std::sort(times.begin(), times.end());
    // Nearest-rank at floor(q*(n-1)): with 5000 samples, p50 is index 2499 and p99 is index
    // floor(4949.01) = 4949.
    const auto at = [&](double q) { return times[static_cast<std::size_t>(q * static_cast<double>(times.size() - 1))]; };
    out.p50 = at(0.50);
    out.p99 = at(0.99);
    return out;
}

// Port 0 is a TLS TCP server that echoes each receipt back on the same connection. Pings only run
// when a free port was found and the session start wait succeeded.
Latency engineEcho(const Credentials& c, SSL_CTX* client, int count)
{
    const std::uint16_t port = bench::freeLoopbackPort();
    commset::CommSet set;
    commset::PortSettings& p = set.ports[0];
    p.usePort = 1;
    p.commType = commset::TcpServer;
    p.tcpServerLocalPort = port;
    p.recvBufferSize = 4096;
    p.replyOn = 1;
    p.replyKind = commset::ReplyEcho;
    p.replyTarget = commset::ReplyReceivingConnection;
    p.tls = 1;
    p.tlsCertFile = c.cert;
    p.tlsKeyFile = c.key;
    set.ports[1].usePort = 0;
    engine::HeadlessSession session(set, log::LogStore::kMaxLogCount);
    Latency out;
    if (port != 0 && bench::startAndWaitForIcon(session, 4))
        out = pingPong(client, port, count);
    session.stopAllAndWait(10s);
    return out;
}

Latency opensslEcho(const Credentials& c, SSL_CTX* client, int count)
{
    const std::uint16_t port = bench::freeLoopbackPort();
    Child server;
    // -naccept 1 makes s_server exit after one connection. Its stdout is piped only so the ACCEPT
    // line can show that it is listening before the client connects.
    if (port == 0
        || !server.start({"openssl", "s_server", "-rev", "-accept", "127.0.0.1:" + std::to_string(port), "-cert", c.cert,
                             "-key", c.key, "-naccept", "1"},
            true)
        || !server.waitForLine("ACCEPT", Clock::now() + 10s))
        return {};
    // When this returns, the Child destructor kills s_server if it has not yet exited.
    return pingPong(client, port, count);
}

// Takes a copy, so the caller's vector stays in round order. For even sizes it returns the upper
// middle: {1,2,3,4} gives 3.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void row(const char* name, double engine, double openssl)
{
    // The ratio is engine over openssl, or 0 when openssl is 0. For MB/s above 1 means the engine
    // is faster; for latency above 1 means it is slower.
    std::printf("  %-34s%12.1f%12.1f%12.3f\n", name, engine, openssl, openssl > 0 ? engine / openssl : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--rounds 1..10] [--mib 1..4096] [--pings 100..100000]\n", argv[0]);
        return 2;
    }
    // Writing to a socket whose peer has closed then fails with EPIPE instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    const Credentials credentials = makeCredentials();
    SSL_CTX* server = credentials.ok ? serverContext(credentials) : nullptr;
    SSL_CTX* client = credentials.ok ? clientContext(credentials) : nullptr;
    // If either context fails, the certificate folder is removed before exiting.
    if (!server || !client) {
        std::fprintf(stderr, "cannot make a certificate with the openssl tool\n");
        std::filesystem::remove_all(credentials.dir);
        return 1;
    }
    std::printf("machine: %u CPUs; %d rounds, %llu MiB per stream, %d pings of %zu bytes after %d warm-up\n\n",
        std::thread::hardware_concurrency(), options.rounds, static_cast<unsigned long long>(options.mib), options.pings,
        kPingSize, kWarmUp);
    // MiB to bytes: 256 << 20 = 268435456.
    const std::uint64_t total = options.mib << 20;
    std::vector<double> engineRate, opensslRate, engineP50, opensslP50, engineP99, opensslP99;
    bool complete = true;
    // Each round runs all four measurements in turn, each with fresh connections and processes.
    for (int i = 0; i < options.rounds; ++i) {
        const Receive e = engineReceive(credentials, server, total);
        const Receive o = opensslReceive(credentials, server, total);
        const Latency el = engineEcho(credentials, client, options.pings);
        const Latency ol = opensslEcho(credentials, client, options.pings);
        std::printf("round %d%37s%12s%12s\n", i + 1, "engine", "openssl", "ratio");
        row("receive MB/s (1e6 bytes)", e.megabytesPerSecond, o.megabytesPerSecond);
        row("echo p50 us", el.p50, ol.p50);
        row("echo p99 us", el.p99, ol.p99);
        // Any incomplete measurement is printed and makes the exit status 1, but its numbers are
        // still recorded.
        const auto flag = [&](bool ok, const char* what) {
            if (!ok) {
                std::printf("  INCOMPLETE: %s\n", what);
                complete = false;
            }
        };
        flag(e.complete, "engine receive");
        flag(o.complete, "openssl s_client receive");
        flag(el.complete, "engine echo");
        flag(ol.complete, "openssl s_server -rev echo");
        engineRate.push_back(e.megabytesPerSecond);
        opensslRate.push_back(o.megabytesPerSecond);
        engineP50.push_back(el.p50);
        opensslP50.push_back(ol.p50);
        engineP99.push_back(el.p99);
        opensslP99.push_back(ol.p99);
    }
    // Failed measurements add 0 to these vectors, so they take part in the medians.
    std::printf("\nmedian of %d rounds%27s%12s%12s\n", options.rounds, "engine", "openssl", "ratio");
    row("receive MB/s (1e6 bytes)", median(engineRate), median(opensslRate));
    row("echo p50 us", median(engineP50), median(opensslP50));
    row("echo p99 us", median(engineP99), median(opensslP99));
    SSL_CTX_free(server);
    SSL_CTX_free(client);
    std::filesystem::remove_all(credentials.dir);
    return complete ? 0 : 1;
}
