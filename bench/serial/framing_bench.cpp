// Idle-gap framing on a pseudo-terminal: a writer thread writes numbered messages of 4..64 bytes,
// one write each, with a pause between them longer than the gap; the engine (a HeadlessSession,
// Port1 a COM port at 115,200 baud 8N1 with framing "idle" and its default gap, Modbus RTU's
// 1750 us above 19,200 baud) must log each message as exactly one received record. Prints how
// many came whole, split or merged, and the decision delay: the time from the end of the gap
// (the message's write returned, plus the gap) until its record reaches the record callback,
// p50/p99/max. The same messages without framing give the hand-off's own share (write returned
// to record callback). A bare poll() loop with the Framer on the device side, waiting as the
// connection loop waits (a timeout rounded up to the next millisecond of the gap's end), gives
// the decision alone, without the engine's threads and its record hand-off.
// A pseudo-terminal moves bytes at memory speed whatever the baud rate; the rate only sets the gap.
// Usage: wirelisk_framing_bench [--messages 1..10000] [--pause-us 2000..20000]. Bounded by count
// and by a time limit of two minutes a run.
#include "commset/CommSet.h"
#include "commset/MessageIds.h"
#include "engine/Framer.h"
#include "engine/HeadlessSession.h"
#include "log/LogStore.h"
#include "platform/SerialPortMap.h"

#include "BenchPty.h"

#include <algorithm>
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
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace wirelisk;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using bench::Pty;

// Message i: its number in four bytes, then filler up to 4..64 bytes in all.
Bytes message(std::size_t i)
{
    const std::size_t size = 4 + (i * 37) % 61;
    Bytes out(size);
    for (std::size_t k = 0; k < 4; ++k)
        out[k] = static_cast<std::uint8_t>(i >> (8 * k));
    for (std::size_t k = 4; k < size; ++k)
        out[k] = static_cast<std::uint8_t>('a' + (i + k) % 26);
    return out;
}

struct Run {
    std::size_t whole = 0;
    std::size_t records = 0;
    std::size_t bytes = 0;
    std::vector<double> delaysUs; // delivery minus the reference time of each whole message
    bool timedOut = false;
};

Run runOnce(std::size_t count, std::chrono::microseconds pause, bool framed)
{
    Pty pty;
    commset::CommSet set;
    commset::PortSettings& p = set.ports[0];
    p.usePort = 1;
    p.commType = commset::Com;
    p.comBaudRate = 115200;
    p.framing = framed ? commset::FramingIdle : commset::FramingNone;
    set.ports[1].usePort = 0;
    const std::chrono::microseconds gap = engine::modbusSilentInterval(115200, 8, false, 0);

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Clock::time_point> written(count);
    std::vector<Bytes> got;
    std::vector<Clock::time_point> gotAt;
    bool open = false;
    engine::HeadlessSession session(set, log::LogStore::kMaxLogCount);
    session.setSerialPortMap(platform::SerialPortMap(std::vector<std::string> {pty.path}));
    session.setRecordCallback([&](const log::LogRecord& r, const log::LogStore&) {
        const auto now = Clock::now();
        std::lock_guard lock(mutex);
        if (r.kind == log::Recv) {
            got.push_back(r.data);
            gotAt.push_back(now);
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
    std::this_thread::sleep_for(100ms); // the line is set up once its start is logged
    std::size_t total = 0;
    const auto limit = Clock::now() + 120s;
    for (std::size_t i = 0; i < count && Clock::now() < limit; ++i) {
        const Bytes m = message(i);
        total += m.size();
        std::size_t done = 0;
        while (done < m.size()) {
            const ssize_t n = ::write(pty.peer, m.data() + done, m.size() - done);
            if (n > 0)
                done += static_cast<std::size_t>(n);
        }
        written[i] = Clock::now();
        std::this_thread::sleep_until(written[i] + pause);
    }
    Run run;
    {
        std::unique_lock lock(mutex);
        std::size_t bytes = 0;
        run.timedOut = !changed.wait_for(lock, 10s, [&] {
            bytes = 0;
            for (const Bytes& b : got)
                bytes += b.size();
            return bytes >= total;
        });
        run.records = got.size();
        run.bytes = bytes;
        for (std::size_t k = 0; k < got.size(); ++k) {
            const Bytes& b = got[k];
            if (b.size() < 4)
                continue;
            std::size_t i = 0;
            for (std::size_t s = 0; s < 4; ++s)
                i |= static_cast<std::size_t>(b[s]) << (8 * s);
            if (i >= count || b != message(i))
                continue;
            ++run.whole;
            const auto reference = written[i] + (framed ? gap : 0us);
            run.delaysUs.push_back(std::chrono::duration<double, std::micro>(gotAt[k] - reference).count());
        }
    }
    session.stopAllAndWait(10s);
    return run;
}

// The Framer in a bare poll() loop on the device side; the writer is a thread here.
Run bareLoop(std::size_t count, std::chrono::microseconds pause)
{
    Pty pty;
    ::fcntl(pty.device, F_SETFL, ::fcntl(pty.device, F_GETFL) | O_NONBLOCK);
    engine::FramingRule rule;
    rule.mode = engine::FramingRule::Mode::Idle;
    rule.idleGap = engine::modbusSilentInterval(115200, 8, false, 0);
    engine::Framer framer(rule);
    std::vector<Clock::time_point> written(count);
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i)
        total += message(i).size();
    std::thread writer([&] {
        for (std::size_t i = 0; i < count; ++i) {
            const Bytes m = message(i);
            std::size_t done = 0;
            while (done < m.size()) {
                const ssize_t n = ::write(pty.peer, m.data() + done, m.size() - done);
                if (n > 0)
                    done += static_cast<std::size_t>(n);
            }
            written[i] = Clock::now();
            std::this_thread::sleep_until(written[i] + pause);
        }
    });
    std::vector<Bytes> got;
    std::vector<Clock::time_point> gotAt;
    std::vector<engine::Framer::Output> out;
    std::size_t bytes = 0;
    std::uint8_t buffer[4096];
    const auto limit = Clock::now() + 120s;
    while (bytes < total && Clock::now() < limit) {
        int timeout = 100;
        if (const auto due = framer.deadline())
            timeout = static_cast<int>(std::max<long long>(
                std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now()).count(), 0));
        pollfd item {pty.device, POLLIN, 0};
        const int ready = ::poll(&item, 1, timeout);
        const auto now = Clock::now();
        if (ready > 0) {
            const ssize_t n = ::read(pty.device, buffer, sizeof buffer);
            if (n > 0)
                framer.feed(ByteSpan(buffer, static_cast<std::size_t>(n)), now, out);
        } else {
            framer.expire(now, out);
        }
        for (engine::Framer::Output& o : out) {
            bytes += o.data.size();
            got.push_back(std::move(o.data));
            gotAt.push_back(now);
        }
        out.clear();
    }
    writer.join();
    Run run;
    run.records = got.size();
    run.bytes = bytes;
    run.timedOut = bytes < total;
    for (std::size_t k = 0; k < got.size(); ++k) {
        const Bytes& b = got[k];
        if (b.size() < 4)
            continue;
        std::size_t i = 0;
        for (std::size_t s = 0; s < 4; ++s)
            i |= static_cast<std::size_t>(b[s]) << (8 * s);
        if (i >= count || b != message(i))
            continue;
        ++run.whole;
        run.delaysUs.push_back(std::chrono::duration<double, std::micro>(gotAt[k] - (written[i] + rule.idleGap)).count());
    }
    return run;
}

double percentile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

void print(const char* name, std::size_t count, const Run& run)
{
    std::printf("  %-28s%9zu%9zu%9zu%11.0f%11.0f%11.0f%s\n", name, count, run.records, run.whole,
        percentile(run.delaysUs, 0.5), percentile(run.delaysUs, 0.99), percentile(run.delaysUs, 1.0),
        run.timedOut ? "  (bytes missing)" : "");
}

} // namespace

int main(int argc, char** argv)
{
    long messages = 10000;
    long pauseUs = 5000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const long value = std::strtol(argv[i + 1], nullptr, 10);
        if (std::strcmp(argv[i], "--messages") == 0)
            messages = std::clamp(value, 1L, 10000L);
        else if (std::strcmp(argv[i], "--pause-us") == 0)
            pauseUs = std::clamp(value, 2000L, 20000L);
    }
    const auto count = static_cast<std::size_t>(messages);
    const std::chrono::microseconds pause(pauseUs);
    const Run framed = runOnce(count, pause, true);
    const Run raw = runOnce(count, pause, false);
    const Run bare = bareLoop(count, pause);

    std::printf("Idle-gap framing on a pseudo-terminal, 115200 baud 8N1: gap %lld us, character %lld us, "
                "%zu messages of 4..64 bytes, one write each, %ld us apart\n",
        static_cast<long long>(engine::modbusSilentInterval(115200, 8, false, 0).count()),
        static_cast<long long>(engine::characterTime(115200, 8, false, 0).count()), count, pauseUs);
    std::printf("  %-28s%9s%9s%9s%11s%11s%11s\n", "", "sent", "records", "whole", "p50 us", "p99 us", "max us");
    print("idle framing (after gap)", count, framed);
    print("no framing (after write)", count, raw);
    print("bare Framer loop (after gap)", count, bare);
    std::printf("  split or merged records: engine %zu, bare loop %zu\n", framed.records - framed.whole, bare.records - bare.whole);
    return 0;
}
