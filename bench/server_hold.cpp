// wirelisk_server_hold: how many simultaneous clients one TCP server port holds, and what each
// costs. Port1 listens on 127.0.0.1; N clients connect and stay; once every one is accepted and
// logged, the threads and resident memory of the process are read again, the send command goes
// to every client, and each client must receive the send data. Then all close and every end must
// be logged. Everything is bounded by its count and a deadline and ends by itself.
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

} // namespace

int main(int argc, char** argv)
{
    int clients = 10000;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--clients") == 0)
            clients = std::clamp(std::atoi(argv[i + 1]), 1, 20000);

    // Each client costs this process two descriptors (its end and the accepted one) and the
    // engine one more for the connection's send event.
    rlimit files {};
    getrlimit(RLIMIT_NOFILE, &files);
    const rlim_t wanted = static_cast<rlim_t>(4 * clients + 1000);
    // The hard limit too where the process may raise it (as root).
    if (files.rlim_max < wanted) {
        rlimit raised {wanted, wanted};
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            files = raised;
    }
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < static_cast<rlim_t>(3 * clients + 200)) {
        std::fprintf(stderr, "the descriptor limit %llu is too low for %d clients\n", static_cast<unsigned long long>(files.rlim_cur),
            clients);
        return 1;
    }

    const std::uint16_t port = bench::freeLoopbackPort();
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
    std::vector<int> fds;
    fds.reserve(static_cast<std::size_t>(clients));
    for (int i = 0; i < clients && Clock::now() < deadline; ++i) {
        const int fd = connectClient(port);
        if (fd < 0)
            break;
        fds.push_back(fd);
    }
    const bool allAccepted = waitFor(accepted, static_cast<int>(fds.size()), deadline);
    const double acceptSeconds = std::chrono::duration<double>(Clock::now() - connectStart).count();
    const int threadsHolding = countEntries("/proc/self/task");
    const std::size_t residentHolding = bench::residentBytes();

    // The send command reaches every connection the window knows of: wait until all are.
    std::size_t known = 0;
    while (Clock::now() < deadline) {
        session.inspect([&](engine::PortController& controller, log::LogStore&) { known = controller.connections().size(); });
        if (known >= fds.size())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto sendStart = Clock::now();
    session.send(0);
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
    const double sendSeconds = std::chrono::duration<double>(Clock::now() - sendStart).count();

    const auto closeStart = Clock::now();
    for (int fd : fds)
        ::close(fd);
    const bool allEnded = waitFor(ended, static_cast<int>(fds.size()), deadline);
    const double closeSeconds = std::chrono::duration<double>(Clock::now() - closeStart).count();
    session.stopAllAndWait(std::chrono::seconds(30));

    const double n = static_cast<double>(std::max<std::size_t>(fds.size(), 1));
    std::printf("clients connected        %zu of %d\n", fds.size(), clients);
    std::printf("accepted and logged      %d%s in %.2f s\n", accepted.load(), allAccepted ? "" : " (INCOMPLETE)", acceptSeconds);
    std::printf("threads                  %d before, %d holding: %.2f per client\n", threadsBefore, threadsHolding,
        (threadsHolding - threadsBefore) / n);
    std::printf("resident memory          %.1f MB before, %.1f MB holding: %.1f KB per client\n", static_cast<double>(residentBefore) / 1e6,
        static_cast<double>(residentHolding) / 1e6, (static_cast<double>(residentHolding) - static_cast<double>(residentBefore)) / n / 1024.0);
    std::printf("connections known        %zu\n", known);
    std::printf("send command served      %d of %zu in %.2f s\n", served, fds.size(), sendSeconds);
    std::printf("ends logged              %d%s in %.2f s\n", ended.load(), allEnded ? "" : " (INCOMPLETE)", closeSeconds);
    return allAccepted && allEnded && served == static_cast<int>(fds.size()) ? 0 : 3;
}
