// wirelisk_capture_bench: the capture subsystem measured, one run per figure, on 127.0.0.1 only.
//
//   1. Files: a generated capture file of N packets (mixed TCP, UDP, ICMP over Ethernet) turned
//      into the CSV digest by `wirelisk-cli packets F --csv OUT`, next to a minimal C reader that
//      only parses the headers and prints the same kind of fields with printf (the floor), and
//      next to `tshark -r F -T fields` when tshark is installed.
//   2. Live: a sender thread sends 64-byte UDP datagrams to 127.0.0.1 at a paced rate while a
//      capture run on 127.0.0.1 stores them; counts what was sent, what was stored and what the
//      kernel dropped, first at the target rate and then at rising rates, to find the highest
//      rate without a drop. Needs the capture permission (root); skipped otherwise.
//   3. Store: the bytes a packet store holds per 64-byte datagram, at N packets.
//
// Usage: wirelisk_capture_bench [--packets N] [--rate R] [--seconds S] [--store-packets N]
//                               [--part files|live|store|all]
// Every run is bounded by its count and its time and ends by itself.
#include "capture/CaptureEngine.h"
#include "capture/PacketStore.h"
#include "MixedCaptureFile.h"

#include <arpa/inet.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace wirelisk;
using bench::residentBytes;
using bench::writeCaptureFile;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
    std::size_t packets = 1000000;
    int rate = 200000;
    int seconds = 5;
    std::size_t storePackets = 10000000;
    bool files = true;
    bool live = true;
    bool store = true;
};

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs a shell line (the bench's own programs and files, no outside input) and times it.
double timed(const std::string& command, bool* ok = nullptr)
{
    const auto start = Clock::now();
    const int status = std::system(command.c_str());
    const double seconds = secondsSince(start);
    if (ok)
        *ok = status == 0;
    return seconds;
}

std::size_t lineCount(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::size_t lines = 0;
    std::string line;
    while (std::getline(in, line))
        ++lines;
    return lines;
}

void runFiles(const Options& options)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("wirelisk-capture-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string pcap = (dir / "mixed.pcap").string();
    auto start = Clock::now();
    writeCaptureFile(pcap, options.packets);
    std::printf(" Files (%zu packets, %.1f MB capture file, written in %.2f s)\n", options.packets,
        static_cast<double>(std::filesystem::file_size(pcap)) / 1e6, secondsSince(start));

    bool ok = false;
    const std::string csv = (dir / "digest.csv").string();
    const double ours = timed(std::string(WIRELISK_CLI) + " packets " + pcap + " --csv " + csv, &ok);
    const std::size_t ourLines = lineCount(csv);
    std::printf("  %-44s%10.2f s %12.0f packets/s  (%zu lines%s)\n", "wirelisk-cli packets F --csv", ours,
        static_cast<double>(options.packets) / ours, ourLines, ok ? "" : ", FAILED");
    const std::string floorOut = (dir / "floor.csv").string();
    const double floor = timed(std::string(WIRELISK_MINIMAL_READER) + " " + pcap + " > " + floorOut, &ok);
    std::printf("  %-44s%10.2f s %12.0f packets/s  (%zu lines%s)\n", "minimal C reader with printf (the floor)", floor,
        static_cast<double>(options.packets) / floor, lineCount(floorOut), ok ? "" : ", FAILED");
    std::printf("  %-44s%10.3f   (target >= 0.5)\n", "wirelisk / floor, packets/s", floor / ours);
    if (std::system("command -v tshark >/dev/null 2>&1") == 0) {
        const std::string tsharkOut = (dir / "tshark.txt").string();
        const double tshark = timed("tshark -r " + pcap
                + " -T fields -e frame.number -e frame.time -e ip.src -e ip.dst -e _ws.col.Protocol -e frame.len"
                  " -e tcp.srcport -e tcp.dstport > "
                + tsharkOut + " 2>/dev/null",
            &ok);
        std::printf("  %-44s%10.2f s %12.0f packets/s\n", "tshark -r F -T fields", tshark, static_cast<double>(options.packets) / tshark);
    } else {
        std::printf("  %-44s  not installed\n", "tshark -r F -T fields");
    }
    std::filesystem::remove_all(dir);
}

// Counts the datagrams to the bench's port that a capture run stores.
class CountingSink : public capture::CaptureSink {
public:
    explicit CountingSink(std::uint16_t port) : port_(port) {}
    void packets(capture::PacketStore&& batch) override
    {
        std::size_t marked = 0;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            const ByteSpan d = batch.at(i).data;
            const std::size_t hl = (d[0] & 0x0F) * 4u;
            if (d.size() >= hl + 4 && d[9] == 17 && (d[hl + 2] << 8 | d[hl + 3]) == port_)
                ++marked;
        }
        // Kept as the window would keep them, so the cost of storing is in the figure.
        store_.appendAll(batch);
        stored.fetch_add(marked);
    }
    void failed(const std::string& text) override
    {
        std::lock_guard lock(mutex_);
        failure = text;
    }
    void ended(const capture::CaptureCounts& c) override
    {
        std::lock_guard lock(mutex_);
        counts = c;
        done = true;
        changed_.notify_all();
    }
    bool waitEnded(std::chrono::seconds timeout)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return done; });
    }

    std::atomic<std::size_t> stored {0};
    std::string failure;
    capture::CaptureCounts counts;

private:
    const std::uint16_t port_;
    capture::PacketStore store_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done = false;
};

struct LiveRun {
    std::size_t sent = 0;
    std::size_t stored = 0;
    std::uint64_t dropped = 0;
    double sendSeconds = 0;
    std::string failure;
};

LiveRun liveRun(int rate, int seconds)
{
    LiveRun run;
    const int receiver = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(receiver, reinterpret_cast<sockaddr*>(&to), sizeof to);
    socklen_t length = sizeof to;
    ::getsockname(receiver, reinterpret_cast<sockaddr*>(&to), &length);
    // The receiving socket is never read: a small buffer, so its drops cost nothing.
    CountingSink sink(ntohs(to.sin_port));
    capture::CaptureEngine engine(sink);
    engine.start(htonl(INADDR_LOOPBACK));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (!engine.running()) {
        engine.wait();
        run.failure = sink.failure;
        ::close(receiver);
        return run;
    }
    const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    char payload[64 - 28] = {};
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    // Paced per millisecond: the datagrams due by now are sent, then the thread waits a little.
    for (;;) {
        const auto now = Clock::now();
        if (now >= end)
            break;
        const auto due = static_cast<std::size_t>(std::chrono::duration<double>(now - start).count() * rate);
        while (run.sent < due) {
            ::sendto(sender, payload, sizeof payload, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
            ++run.sent;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    run.sendSeconds = secondsSince(start);
    ::close(sender);
    // What is in the kernel's buffer arrives within moments.
    const auto settle = Clock::now() + std::chrono::seconds(3);
    std::size_t last = 0;
    while (Clock::now() < settle) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::size_t now = sink.stored.load();
        if (now >= run.sent || (now == last && now > 0))
            break;
        last = now;
    }
    engine.stop();
    sink.waitEnded(std::chrono::seconds(10));
    engine.wait();
    ::close(receiver);
    run.stored = sink.stored.load();
    run.dropped = sink.counts.droppedByKernel;
    run.failure = sink.failure;
    return run;
}

void printLive(const char* label, int rate, const LiveRun& run)
{
    std::printf("  %-14s rate %7d/s  sent %9zu (%8.0f/s)  stored %9zu  lost %6.2f%%  kernel drops %llu\n", label, rate,
        run.sent, static_cast<double>(run.sent) / run.sendSeconds, run.stored,
        run.sent ? 100.0 * static_cast<double>(run.sent - std::min(run.sent, run.stored)) / static_cast<double>(run.sent) : 0.0,
        static_cast<unsigned long long>(run.dropped));
}

void runLive(const Options& options)
{
    std::printf(" Live capture on lo (64-byte UDP datagrams to 127.0.0.1, stored as the window stores them)\n");
    const LiveRun target = liveRun(options.rate, options.seconds);
    if (!target.failure.empty()) {
        std::printf("  skipped: %s\n", target.failure.c_str());
        return;
    }
    printLive("target", options.rate, target);
    int best = 0;
    for (int rate : {50000, 100000, 200000, 300000, 400000, 600000, 800000}) {
        const LiveRun run = liveRun(rate, 2);
        printLive("ramp (2 s)", rate, run);
        // The sender itself may fall short of the rate: what counts is that all it sent was kept.
        if (run.stored < run.sent || run.dropped != 0)
            break;
        best = std::max(best, static_cast<int>(static_cast<double>(run.sent) / run.sendSeconds));
    }
    std::printf("  highest rate with nothing lost: about %d datagrams/s\n", best);
}

void runStore(const Options& options)
{
    const std::size_t before = residentBytes();
    capture::PacketStore store;
    std::uint8_t datagram[64] = {0x45};
    capture::CaptureTime time {2026, 12, 1, 14, 12, 0, 0, 0};
    const auto start = Clock::now();
    std::printf(" Store (64-byte datagrams)\n");
    std::size_t next = 1000000;
    for (std::size_t i = 0; i < options.storePackets; ++i) {
        store.append(time, datagram);
        if (i + 1 == next || i + 1 == options.storePackets) {
            std::printf("  %10zu packets: %7.1f MB allocated, %6.1f bytes/packet, RSS +%7.1f MB\n", i + 1,
                static_cast<double>(store.allocatedBytes()) / 1e6,
                static_cast<double>(store.allocatedBytes()) / static_cast<double>(i + 1),
                static_cast<double>(residentBytes() - before) / 1e6);
            next *= 2;
        }
    }
    std::printf("  appended in %.2f s (%.0f packets/s)\n", secondsSince(start),
        static_cast<double>(options.storePackets) / secondsSince(start));
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        const long long n = std::atoll(value.c_str());
        if (name == "--packets" && n > 0 && n <= 100000000)
            options.packets = static_cast<std::size_t>(n);
        else if (name == "--rate" && n > 0 && n <= 2000000)
            options.rate = static_cast<int>(n);
        else if (name == "--seconds" && n > 0 && n <= 60)
            options.seconds = static_cast<int>(n);
        else if (name == "--store-packets" && n > 0 && n <= 100000000)
            options.storePackets = static_cast<std::size_t>(n);
        else if (name == "--part" && (value == "files" || value == "live" || value == "store" || value == "all")) {
            options.files = value == "files" || value == "all";
            options.live = value == "live" || value == "all";
            options.store = value == "store" || value == "all";
        } else {
            std::fprintf(stderr,
                "usage: %s [--packets N] [--rate R] [--seconds S] [--store-packets N] [--part files|live|store|all]\n", argv[0]);
            return 2;
        }
    }
    if (options.files)
        runFiles(options);
    if (options.live)
        runLive(options);
    if (options.store)
        runStore(options);
    return 0;
}
