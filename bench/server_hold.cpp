// wirelisk_server_hold: how many simultaneous clients one TCP server port holds, and what each
// costs. Port1 listens on 127.0.0.1; N clients connect and stay; once every one is accepted and
// logged, the threads and resident memory of the process are read again, the send command goes
// to every client, and each client must receive the send data. Then all close and every end must
// be logged. Everything is bounded by its count and a deadline and ends by itself.
//
// The clients live in a child process, so the figures read in this one are the server's alone
// and each process needs one descriptor per client, not both ends.
//
// Usage: wirelisk_server_hold [--clients N] (default 10000, at most 20000)
#include "side_by_side/LoopbackPeers.h"

#include "commset/CommSet.h"
#include "commset/MessageIds.h"
#include "engine/HeadlessSession.h"
#include "engine/PortController.h"
#include "log/LogStore.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace wirelisk;
using Clock = std::chrono::steady_clock;

namespace {

int countEntries(const char* folder)
{
    int n = 0;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(folder, error); !error && it != std::filesystem::directory_iterator();
         it.increment(error))
        ++n;
    return n;
}

bool waitFor(const std::atomic<int>& counter, int wanted, Clock::time_point deadline)
{
    while (counter.load() < wanted && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return counter.load() >= wanted;
}

int connectClient(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Raises the soft descriptor limit to `wanted` (the hard limit too where allowed); false when it
// stays below.
bool raiseDescriptorLimit(rlim_t wanted, rlim_t needed)
{
    rlimit files {};
    getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_max < wanted) {
        rlimit raised {wanted, wanted};
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            files = raised;
    }
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < needed) {
        std::fprintf(stderr, "the descriptor limit %llu is too low (%llu needed)\n", static_cast<unsigned long long>(files.rlim_cur),
            static_cast<unsigned long long>(needed));
        return false;
    }
    return true;
}

bool writeInt(int fd, int value)
{
    return ::write(fd, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
}

// Reads one int, waiting at most until `deadline`; -1 on time-out or a closed pipe.
int readInt(int fd, Clock::time_point deadline)
{
    int value = 0;
    std::size_t got = 0;
    while (got < sizeof value && Clock::now() < deadline) {
        pollfd p {fd, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0)
            continue;
        const ssize_t n = ::read(fd, reinterpret_cast<char*>(&value) + got, sizeof value - got);
        if (n <= 0)
            return -1;
        got += static_cast<std::size_t>(n);
    }
    return got == sizeof value ? value : -1;
}

// The child: connects on command 1 (answers how many), reads the send data on each on command 2
// (answers how many got it), closes all on any other command or a closed pipe and ends. Ends by
// itself after 200 s.
[[noreturn]] void runClients(std::uint16_t port, int clients, int commands, int answers)
{
    ::alarm(200);
    const auto deadline = Clock::now() + std::chrono::seconds(190);
    std::vector<int> fds;
    fds.reserve(static_cast<std::size_t>(clients));
    for (;;) {
        const int command = readInt(commands, deadline);
        if (command == 1) {
            for (int i = 0; i < clients && Clock::now() < deadline; ++i) {
                const int fd = connectClient(port);
                if (fd < 0)
                    break;
                fds.push_back(fd);
            }
            writeInt(answers, static_cast<int>(fds.size()));
        } else if (command == 2) {
            int served = 0;
            for (int fd : fds) {
                char data[4];
                std::size_t got = 0;
                while (got < sizeof data && Clock::now() < deadline) {
                    pollfd p {fd, POLLIN, 0};
                    if (::poll(&p, 1, 1000) <= 0)
                        continue;
                    const ssize_t n = ::recv(fd, data + got, sizeof data - got, 0);
                    if (n <= 0)
                        break;
                    got += static_cast<std::size_t>(n);
                }
                if (got == sizeof data && std::memcmp(data, "ping", 4) == 0)
                    ++served;
            }
            writeInt(answers, served);
        } else {
            for (int fd : fds)
                ::close(fd);
            writeInt(answers, 0);
            ::_exit(0);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    int clients = 10000;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--clients") == 0)
            clients = std::clamp(std::atoi(argv[i + 1]), 1, 20000);

    const std::uint16_t port = bench::freeLoopbackPort();
    // Before any thread exists: the child only connects, reads and closes.
    int toChild[2];
    int fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
        return 1;
    const rlim_t perProcess = static_cast<rlim_t>(clients + 500);
    const pid_t child = ::fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        if (!raiseDescriptorLimit(perProcess, perProcess))
            ::_exit(1);
        runClients(port, clients, toChild[0], fromChild[1]);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    const int commands = toChild[1];
    const int answers = fromChild[0];
    auto endChild = [&] {
        ::close(commands);
        int status = 0;
        ::waitpid(child, &status, 0);
    };
    // The server needs one descriptor per client (its socket) and a few of its own.
    if (!raiseDescriptorLimit(perProcess, perProcess)) {
        endChild();
        return 1;
    }
    commset::CommSet set;
    set.ports[0].usePort = 1;
    set.ports[0].commType = commset::TcpServer;
    set.ports[0].tcpServerLocalPort = port;
    set.ports[1].usePort = 0;
    set.sendData = {'p', 'i', 'n', 'g'};

    std::atomic<int> accepted {0};
    std::atomic<int> ended {0};
    engine::HeadlessSession session(set, log::LogStore::kMaxLogCount);
    session.setRecordCallback([&](const log::LogRecord& record, const log::LogStore&) {
        if (record.port != 0 || record.kind != log::Message)
            return;
        if (record.messageId == commset::msg::engine::AcceptPortOk)
            ++accepted;
        if (record.messageId == commset::msg::engine::AcceptPortExit)
            ++ended;
    });
    session.start(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the listener is up long before this

    const int threadsBefore = countEntries("/proc/self/task");
    const std::size_t residentBefore = bench::residentBytes();
    const auto connectStart = Clock::now();
    const auto deadline = connectStart + std::chrono::seconds(180);
    writeInt(commands, 1);
    const int connected = std::max(readInt(answers, deadline), 0);
    const bool allAccepted = waitFor(accepted, connected, deadline);
    const double acceptSeconds = std::chrono::duration<double>(Clock::now() - connectStart).count();
    const int threadsHolding = countEntries("/proc/self/task");
    const std::size_t residentHolding = bench::residentBytes();

    // The send command reaches every connection the window knows of: wait until all are.
    std::size_t known = 0;
    while (Clock::now() < deadline) {
        session.inspect([&](engine::PortController& controller, log::LogStore&) { known = controller.connections().size(); });
        if (known >= static_cast<std::size_t>(connected))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto sendStart = Clock::now();
    session.send(0);
    writeInt(commands, 2);
    const int served = readInt(answers, deadline);
    const double sendSeconds = std::chrono::duration<double>(Clock::now() - sendStart).count();

    const auto closeStart = Clock::now();
    writeInt(commands, 3);
    readInt(answers, deadline);
    endChild();
    const bool allEnded = waitFor(ended, connected, deadline);
    const double closeSeconds = std::chrono::duration<double>(Clock::now() - closeStart).count();
    session.stopAllAndWait(std::chrono::seconds(30));

    const double n = static_cast<double>(std::max(connected, 1));
    std::printf("clients connected        %d of %d\n", connected, clients);
    std::printf("accepted and logged      %d%s in %.2f s\n", accepted.load(), allAccepted ? "" : " (INCOMPLETE)", acceptSeconds);
    std::printf("threads                  %d before, %d holding: %.2f per client\n", threadsBefore, threadsHolding,
        (threadsHolding - threadsBefore) / n);
    std::printf("resident memory          %.1f MB before, %.1f MB holding: %.1f KB per client\n", static_cast<double>(residentBefore) / 1e6,
        static_cast<double>(residentHolding) / 1e6, (static_cast<double>(residentHolding) - static_cast<double>(residentBefore)) / n / 1024.0);
    std::printf("connections known        %zu\n", known);
    std::printf("send command served      %d of %d in %.2f s\n", served, connected, sendSeconds);
    std::printf("ends logged              %d%s in %.2f s\n", ended.load(), allEnded ? "" : " (INCOMPLETE)", closeSeconds);
    return allAccepted && allEnded && served == connected && connected == clients ? 0 : 3;
}
