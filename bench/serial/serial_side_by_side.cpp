// The serial engine next to a plain read() loop on the same kind of line, a pseudo-terminal pair,
// printed as a table:
//   1. Receive throughput: a writer thread writes 4096-byte blocks into the peer side as fast as
//      the line takes them, for a bounded time and size. Engine: a whole HeadlessSession with
//      Port1 a COM port in raw mode on the device side (the set's defaults otherwise:
//      recvBufferSize 4096, in-queue 2048), counting received-data records and bytes reaching the
//      store. Raw: read() into a 4096-byte buffer on the device side.
//   2. Delimiting: 64-byte lines ending CR LF, cut at LF (delimit mode 2); lines a second.
// Usage: wirelisk_serial_bench [--seconds 1..30] [--mib 1..4096]. Bounded by count and time.
#include "commset/CommSet.h"
#include "commset/MessageIds.h"
#include "engine/HeadlessSession.h"
#include "log/LogStore.h"
#include "platform/SerialPortMap.h"

#include "BenchPty.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace wirelisk;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using bench::Pty;

// Writes `block` repeatedly into `fd` until `bytes` are written or `deadline`; returns the count.
std::size_t writeBlocks(int fd, const std::vector<std::uint8_t>& block, std::size_t bytes, Clock::time_point deadline)
{
    std::size_t written = 0;
    std::size_t offset = 0;
    while (written < bytes && Clock::now() < deadline) {
        const ssize_t n = ::write(fd, block.data() + offset, block.size() - offset);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            offset = (offset + static_cast<std::size_t>(n)) % block.size();
            continue;
        }
        pollfd item {fd, POLLOUT, 0};
        ::poll(&item, 1, 50);
    }
    return written;
}

struct Result {
    std::size_t bytes = 0;
    std::size_t records = 0;
    double seconds = 0;
};

// The engine on the device side of a fresh pty while a writer fills the peer side.
Result engineRun(const std::vector<std::uint8_t>& block, std::size_t limit, std::chrono::seconds duration,
    const std::function<void(commset::PortSettings&)>& adjust)
{
    Pty pty;
    ::fcntl(pty.peer, F_SETFL, ::fcntl(pty.peer, F_GETFL) | O_NONBLOCK);
    commset::CommSet set;
    commset::PortSettings& p = set.ports[0];
    p.usePort = 1;
    p.commType = commset::Com;
    p.comBaudRate = 115200;
    set.ports[1].usePort = 0;
    adjust(p);

    std::mutex mutex;
    std::condition_variable changed;
    std::size_t bytes = 0;
    std::size_t records = 0;
    bool open = false;
    Clock::time_point last;
    engine::HeadlessSession session(set, log::LogStore::kMaxLogCount);
    session.setSerialPortMap(platform::SerialPortMap(std::vector<std::string> {pty.path}));
    session.setRecordCallback([&](const log::LogRecord& r, const log::LogStore&) {
        std::lock_guard lock(mutex);
        if (r.kind == log::Recv) {
            bytes += r.data.size();
            ++records;
            last = Clock::now();
        } else if (r.kind == log::Message && r.messageId == commset::msg::serial::SerialStart) {
            open = true;
        }
        changed.notify_all();
    });
    session.start(0);
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, 5s, [&] { return open; });
    }
    // The engine has the line set up once its connection is listed; give it that moment.
    std::this_thread::sleep_for(100ms);
    const auto begin = Clock::now();
    const std::size_t written = writeBlocks(pty.peer, block, limit, begin + duration);
    Result result;
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, 10s, [&] { return bytes >= written; });
        result.bytes = bytes;
        result.records = records;
        result.seconds = std::chrono::duration<double>(last - begin).count();
    }
    session.stopAllAndWait(10s);
    return result;
}

Result rawRun(const std::vector<std::uint8_t>& block, std::size_t limit, std::chrono::seconds duration)
{
    Pty pty;
    std::atomic<std::size_t> written {0};
    std::atomic<bool> done {false};
    const auto begin = Clock::now();
    std::thread writer([&] {
        written = writeBlocks(pty.peer, block, limit, begin + duration);
        done = true;
    });
    Result result;
    std::vector<std::uint8_t> buffer(4096);
    Clock::time_point last = begin;
    const auto deadline = begin + duration + 10s;
    while (Clock::now() < deadline && !(done && result.bytes >= written)) {
        pollfd item {pty.device, POLLIN, 0};
        if (::poll(&item, 1, 50) <= 0)
            continue;
        const ssize_t n = ::read(pty.device, buffer.data(), buffer.size());
        if (n <= 0)
            continue;
        result.bytes += static_cast<std::size_t>(n);
        ++result.records;
        last = Clock::now();
    }
    writer.join();
    result.seconds = std::chrono::duration<double>(last - begin).count();
    return result;
}

double perSecond(double count, double seconds)
{
    return seconds > 0 ? count / seconds : 0;
}

} // namespace

int main(int argc, char** argv)
{
    long seconds = 3;
    long mib = 1024;
    for (int i = 1; i + 1 < argc; i += 2) {
        const long value = std::strtol(argv[i + 1], nullptr, 10);
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::clamp(value, 1L, 30L);
        else if (std::strcmp(argv[i], "--mib") == 0)
            mib = std::clamp(value, 1L, 4096L);
    }
    const std::size_t limit = static_cast<std::size_t>(mib) << 20;
    const std::chrono::seconds duration(seconds);

    std::vector<std::uint8_t> block(4096);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i * 7);
    const Result engine = engineRun(block, limit, duration, [](commset::PortSettings&) {});
    const Result raw = rawRun(block, limit, duration);

    std::vector<std::uint8_t> lines;
    for (int i = 0; i < 64; ++i) {
        for (int k = 0; k < 62; ++k)
            lines.push_back(static_cast<std::uint8_t>('A' + (i + k) % 26));
        lines.push_back('\r');
        lines.push_back('\n');
    }
    const Result delimited = engineRun(lines, limit, duration, [](commset::PortSettings& p) {
        p.comDelimitMode = commset::DelimitChar;
        p.comDelimiterBytes = {0x0A};
    });

    std::printf("Serial line (pseudo-terminal), %ld s or %ld MiB per run\n", seconds, mib);
    std::printf("  %-34s%14s%14s%10s\n", "", "engine", "raw read()", "ratio");
    const double engineMb = perSecond(static_cast<double>(engine.bytes) / 1e6, engine.seconds);
    const double rawMb = perSecond(static_cast<double>(raw.bytes) / 1e6, raw.seconds);
    std::printf("  %-34s%14.1f%14.1f%10.3f\n", "receive MB/s (4096-byte writes)", engineMb, rawMb, rawMb > 0 ? engineMb / rawMb : 0);
    std::printf("  %-34s%14.0f%14.0f\n", "receive records (reads)/s", perSecond(static_cast<double>(engine.records), engine.seconds),
        perSecond(static_cast<double>(raw.records), raw.seconds));
    std::printf("  %-34s%14.0f\n", "delimit mode 2, 64-byte lines/s", perSecond(static_cast<double>(delimited.records), delimited.seconds));
    std::printf("  bytes: engine %zu, raw %zu, lines %zu\n", engine.bytes, raw.bytes, delimited.records);
    return 0;
}
