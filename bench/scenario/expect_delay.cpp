// How late a missed expectation is decided: a scenario of N cases, each one `expect ... within
// W ms` that nothing fits, run by the scenario runner against a TCP peer on 127.0.0.1. Each
// step's decision time minus its deadline is collected, once with the peer silent and once with
// it sending a steady stream of blocks the runner must log and look at (the benchmark's own
// load). Prints p50, p99 and the largest delay. Bounded: N cases of W ms, the stream by a rate
// and the run's end, every wait by a time-out.
#include "scenario/ScenarioReader.h"
#include "scenario/ScenarioRunner.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace wirelisk;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
    int cases = 200;
    int withinMs = 50;
    int rate = 5000; // blocks a second while loaded
    int blockSize = 256;
};

// One client accepted on 127.0.0.1; while `loaded`, blocks at `rate` a second until told to stop
// (or 300 s have passed).
class Peer {
public:
    Peer(bool loaded, const Options& o) : loaded_(loaded), options_(o)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa {};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof sa;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(listener_, 1) != 0
            || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&sa), &length) != 0) {
            std::perror("listen");
            std::exit(1);
        }
        port_ = ntohs(sa.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~Peer()
    {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    std::uint16_t port() const { return port_; }

private:
    void run()
    {
        pollfd p {listener_, POLLIN, 0};
        if (::poll(&p, 1, 10'000) <= 0)
            return;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        const std::vector<char> block(static_cast<std::size_t>(options_.blockSize), 'x');
        const auto started = Clock::now();
        const auto period = std::chrono::nanoseconds(1'000'000'000LL / std::max(1, options_.rate));
        auto next = started;
        long long sent = 0;
        while (!stop_ && Clock::now() - started < std::chrono::seconds(300)) {
            if (!loaded_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            next += period;
            std::this_thread::sleep_until(next);
            if (::send(client, block.data(), block.size(), MSG_NOSIGNAL) <= 0)
                break;
            ++sent;
        }
        ::close(client);
    }

    bool loaded_;
    Options options_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_ {false};
    std::thread thread_;
};

struct Collector : scenario::ScenarioListener {
    std::vector<double> delaysMs;
    std::atomic<long long> records {0};
    std::vector<const scenario::Step*> steps;
    void recordLogged(const log::LogRecord&) override { ++records; }
    void stepDone(std::size_t, std::size_t, const scenario::StepResult& r) override
    {
        if (r.deadline != Clock::time_point {} && r.verdict == scenario::Verdict::Failed)
            delaysMs.push_back(std::chrono::duration<double, std::milli>(r.decided - r.deadline).count());
    }
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

void measure(const char* label, bool loaded, const Options& o)
{
    Peer peer(loaded, o);
    std::string text = "[set]\n[set.port1]\ncommType = \"TcpClient\"\ntcpClientRemoteAddr = \"127.0.0.1\"\ntcpClientRemotePort = "
        + std::to_string(peer.port()) + "\n[set.port2]\nusePort = false\n"
        + "[[case]]\nname = \"connected\"\n[[case.step]]\nwait = \"open\"\nport = 1\nwithin = 10000\n";
    for (int i = 0; i < o.cases; ++i)
        text += "[[case]]\nname = \"miss " + std::to_string(i + 1) + "\"\n[[case.step]]\nexpect = 1\ntext = \"never\"\nwithin = "
            + std::to_string(o.withinMs) + "\n";
    scenario::Scenario s;
    std::string error;
    if (!scenario::parseScenario(text, "bench.wkt", "", s, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    Collector collector;
    const auto started = Clock::now();
    const scenario::ScenarioResult result = scenario::runScenario(s, {}, &collector);
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    const bool connected = !result.cases.empty() && result.cases[0].passed;
    std::printf("%-8s %5zu misses  p50 %6.3f ms  p99 %6.3f ms  max %6.3f ms  %8.0f records/s%s\n", label,
        collector.delaysMs.size(), percentile(collector.delaysMs, 0.5), percentile(collector.delaysMs, 0.99),
        percentile(collector.delaysMs, 1.0), static_cast<double>(collector.records.load()) / seconds,
        connected ? "" : "  (NOT CONNECTED)");
}

int number(const char* text, int low, int high)
{
    const int n = std::atoi(text);
    if (n < low || n > high) {
        std::fprintf(stderr, "expect_delay: %s is outside %d..%d\n", text, low, high);
        std::exit(2);
    }
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--cases") == 0)
            o.cases = number(argv[i + 1], 1, 5000);
        else if (std::strcmp(argv[i], "--within") == 0)
            o.withinMs = number(argv[i + 1], 1, 1000);
        else if (std::strcmp(argv[i], "--rate") == 0)
            o.rate = number(argv[i + 1], 1, 100'000);
        else {
            std::fprintf(stderr, "usage: wirelisk_expect_delay [--cases N] [--within MS] [--rate BLOCKS_PER_S]\n");
            return 2;
        }
    }
    std::printf("expect ... within %d ms, missed, %d cases; decision time after the deadline\n", o.withinMs, o.cases);
    measure("idle", false, o);
    measure("loaded", true, o);
    return 0;
}
