// wirelisk_side_by_side: the engine measured next to minimal raw-socket programs on the same
// machine, in the same process, over 127.0.0.1 only.
//
//   1. Receive throughput: Port1 as a TCP client fed by a blaster thread writing 4096-byte blocks,
//      counted as records arriving in the log store, against a plain recv() loop on the same
//      blaster.
//   2. Reply latency: Port1 as a TCP server echoing each received block, under a 64-byte
//      ping-pong client, against a blocking recv()/send() echo thread.
//   3. Memory of a log store holding 9999 records of 4096 bytes.
//   4. UDP receive: Port1 as UDP bound to 127.0.0.1 under a paced sender of 64-byte datagrams,
//      counted as records arriving in the log store, against a plain recvfrom() loop.
//   5. Connection churn: Port1 as a TCP server at the set's default backlog under clients that
//      connect and close, counted as client ends in the log, against a plain accept()/close()
//      loop.
//   6. Scripts: 64-byte blocks into a TCP client under a script whose OnReceive counts them,
//      against the same port with the automatic actions; and the ping-pong against a script
//      echoing with SendData, next to the raw echo.
//   7. Extensions: the same 64-byte blocks into a port driven by the heartbeat example (one
//      Received call per block, nothing sent), and the ping-pong against the echo example.
//
// Usage: wirelisk_side_by_side [--rounds N] [--seconds S] [--mib M] [--pings N]
//                              [--udp-rate R] [--udp-seconds S] [--churn N]
//                              [--part receive|echo|udp|churn|script|extension|all]
//                              [--side engine|raw|both] [--quiet-wait S]
// Every run is bounded by its byte or datagram count and its time limit and ends by itself. On a
// shared machine, --quiet-wait lets each round wait (at most S seconds) until nothing else has
// been runnable for two seconds, since other work on the CPUs moves these figures a lot.
#include "EngineRuns.h"
#include "LoopbackPeers.h"

#include "log/LogStore.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace wirelisk::bench;

namespace {

// The script runs: 64-byte blocks, each one OnReceive call.
constexpr std::size_t kScriptBlockSize = 64;
constexpr const char* kCountingScript =
    "n = 0\nfunction OnConnected() end\nfunction OnReceive(t) n = n + #t end\nfunction OnDisConnected() end\n";
constexpr const char* kEchoScript =
    "function OnConnected() end\nfunction OnReceive(t) SendData(t) end\nfunction OnDisConnected() end\n";

// `count` responder rules of which only the last takes the ping (64 bytes of 'Z'): the others are
// of every kind, most of them agreeing with its first bytes, so all of them are really tried.
std::vector<wirelisk::responder::RuleSpec> responderRules(int count)
{
    std::vector<wirelisk::responder::RuleSpec> rules;
    const char* kinds[] = {"exact", "startsWith", "contains", "regex", "hex", "byte"};
    for (int i = 0; i + 1 < count; ++i) {
        wirelisk::responder::RuleSpec rule;
        rule.match = kinds[i % 6];
        const std::string tag = "rule" + std::to_string(i);
        if (rule.match == "regex")
            rule.regex = "^Z+\\d*" + tag;
        else if (rule.match == "hex")
            rule.bytes = "5A ?? ?? ??";
        else if (rule.match == "byte")
            rule.offset = 10, rule.value = 0xFF;
        else
            rule.text = "Z" + tag;
        rule.replyText = "no ${counter}";
        rules.push_back(rule);
    }
    wirelisk::responder::RuleSpec last;
    last.name = "echo";
    last.match = "startsWith";
    last.text = "ZZZZ";
    last.replyBytes = "${0}";
    rules.push_back(last);
    return rules;
}

struct Options {
    int rounds = 3;
    int seconds = 3;
    std::uint64_t mib = 4096;
    int pings = 5000;
    int udpRate = 200000; // datagrams a second
    int udpSeconds = 5;
    bool receive = true; // --part receive|echo|udp|churn|script|extension|all
    bool echo = true;
    bool udp = true;
    bool churn = true;
    bool script = true;
    bool extension = true;
    bool responder = true;
    int rules = 100; // --rules: how many responder rules, the last one matching
    int churnClients = 20000;
    bool engine = true; // --side engine|raw|both
    bool raw = true;
    int quietWaitSeconds = 0;
};

constexpr std::size_t kBlockSize = 4096;
constexpr int kMaxLogCount = wirelisk::log::LogStore::kMaxLogCount;
constexpr std::size_t kPingSize = 64;
constexpr int kWarmUpPings = 200;
constexpr std::size_t kDatagramSize = 64;
constexpr int kChurnThreads = 4;

bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string text = argv[i + 1];
        const long value = std::strtol(text.c_str(), nullptr, 10);
        if (name == "--rounds") {
            options.rounds = static_cast<int>(std::clamp(value, 1L, 10L));
        } else if (name == "--seconds") {
            options.seconds = static_cast<int>(std::clamp(value, 1L, 30L));
        } else if (name == "--mib") {
            options.mib = static_cast<std::uint64_t>(std::clamp(value, 1L, 65536L));
        } else if (name == "--pings") {
            options.pings = static_cast<int>(std::clamp(value, 100L, 100000L));
        } else if (name == "--udp-rate") {
            options.udpRate = static_cast<int>(std::clamp(value, 1000L, 1000000L));
        } else if (name == "--udp-seconds") {
            options.udpSeconds = static_cast<int>(std::clamp(value, 1L, 30L));
        } else if (name == "--churn") {
            options.churnClients = static_cast<int>(std::clamp(value, 100L, 100000L));
        } else if (name == "--rules") {
            options.rules = static_cast<int>(std::clamp(value, 1L, 1000L));
        } else if (name == "--quiet-wait") {
            options.quietWaitSeconds = static_cast<int>(std::clamp(value, 0L, 3600L));
        } else if (name == "--part"
            && (text == "receive" || text == "echo" || text == "udp" || text == "churn" || text == "script" || text == "extension"
                || text == "responder" || text == "all")) {
            // --part and --side narrow a run down to one measurement, for profiling it alone.
            options.receive = text == "receive" || text == "all";
            options.echo = text == "echo" || text == "all";
            options.udp = text == "udp" || text == "all";
            options.churn = text == "churn" || text == "all";
            options.script = text == "script" || text == "all";
            options.extension = text == "extension" || text == "all";
            options.responder = text == "responder" || text == "all";
        } else if (name == "--side" && (text == "engine" || text == "raw" || text == "both")) {
            options.engine = text != "raw";
            options.raw = text != "engine";
        } else {
            return false;
        }
    }
    return argc % 2 == 1;
}

std::string cpuModel()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("model name", 0) == 0) {
            const auto colon = line.find(':');
            return colon == std::string::npos ? line : line.substr(colon + 2);
        }
    }
    return "unknown";
}

struct Throughput {
    double megabytesPerSecond = 0;
    double recordsPerSecond = 0;
    double bytesPerRecord = 0;
    double cpuSecondsPerGigabyte = 0;
    std::uint64_t bytes = 0;
    bool complete = false; // every byte written arrived and the close was seen
};

struct DatagramReceive {
    double recordsPerSecond = 0;
    double cpuSeconds = 0;
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
    bool complete = false; // the receiver was ready and every datagram due was offered
};

struct Churn {
    double connectionsPerSecond = 0;
    int connected = 0;
    int served = 0;
    bool complete = false; // every client connected and was served within the deadline
};

// Connections per second from the first connect to the last client served.
Churn churnOf(const ChurnClients& clients, int served, Clock::time_point last, int wanted)
{
    Churn c;
    c.connected = clients.connected;
    c.served = served;
    c.complete = clients.connected == wanted && clients.failed == 0 && served == wanted;
    const double seconds = std::chrono::duration<double>(last - clients.first).count();
    if (served > 0 && seconds > 0)
        c.connectionsPerSecond = static_cast<double>(served) / seconds;
    return c;
}

struct Latency {
    double p50 = 0;
    double p99 = 0;
    double mean = 0;
    double max = 0;
    std::size_t samples = 0;
    bool complete = false;
};

Throughput throughputOf(const BlockBlaster::Result& blast, const ReceiveResult& received, std::chrono::microseconds cpu)
{
    Throughput t;
    t.bytes = received.bytes;
    t.complete = blast.accepted && received.ended && received.bytes == blast.bytesWritten;
    if (!blast.accepted || received.blocks == 0)
        return t;
    const double seconds = std::chrono::duration<double>(received.lastBlock - blast.firstWrite).count();
    if (seconds <= 0)
        return t;
    t.megabytesPerSecond = static_cast<double>(received.bytes) / seconds / 1e6;
    t.recordsPerSecond = static_cast<double>(received.blocks) / seconds;
    t.bytesPerRecord = static_cast<double>(received.bytes) / static_cast<double>(received.blocks);
    t.cpuSecondsPerGigabyte = std::chrono::duration<double>(cpu).count() / (static_cast<double>(received.bytes) / 1e9);
    return t;
}

// One blast against either receiver; `receive` connects to the blaster's port and returns what it saw.
template <typename Receive>
Throughput runBlast(const Options& options, Receive receive, std::size_t blockSize = kBlockSize)
{
    BlockBlaster blaster(blockSize, options.mib << 20, std::chrono::seconds(options.seconds));
    if (!blaster.start())
        return {};
    const auto cpuBefore = processCpuTime();
    // The receiver may take a while to drain what the kernel buffered after the blast ends.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(options.seconds + 30);
    const ReceiveResult received = receive(blaster.port(), deadline);
    const BlockBlaster::Result& blast = blaster.join();
    return throughputOf(blast, received, processCpuTime() - cpuBefore);
}

// Datagrams the kernel dropped are simply not received: the rate counts what the receiver took,
// from the sender's first datagram to the last one received.
DatagramReceive datagramReceiveOf(const DatagramRun& run, std::chrono::microseconds cpu)
{
    DatagramReceive d;
    d.sent = run.sender.sent;
    d.received = run.received;
    d.cpuSeconds = std::chrono::duration<double>(cpu).count();
    d.complete = run.ready && run.sender.due > 0 && run.sender.attempted == run.sender.due;
    if (run.received == 0)
        return d;
    const double seconds = std::chrono::duration<double>(run.lastReceived - run.sender.firstSend).count();
    if (seconds > 0)
        d.recordsPerSecond = static_cast<double>(run.received) / seconds;
    return d;
}

template <typename Receive>
DatagramReceive runDatagrams(Receive receive)
{
    const auto cpuBefore = processCpuTime();
    const DatagramRun run = receive();
    return datagramReceiveOf(run, processCpuTime() - cpuBefore);
}

Latency latencyOf(const PingPongResult& result, int wanted)
{
    Latency l;
    std::vector<double> sorted = result.roundTripsUs;
    l.samples = sorted.size();
    l.complete = result.complete && l.samples == static_cast<std::size_t>(wanted);
    if (sorted.empty())
        return l;
    std::sort(sorted.begin(), sorted.end());
    const auto at = [&](double q) { return sorted[static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1))]; };
    l.p50 = at(0.50);
    l.p99 = at(0.99);
    l.max = sorted.back();
    double sum = 0;
    for (double v : sorted)
        sum += v;
    l.mean = sum / static_cast<double>(sorted.size());
    return l;
}

// Runnable threads on the machine besides this one, from /proc/stat: other work competing for
// the CPUs while a figure is taken, printed with each round so a disturbed round stands out.
int otherRunnableThreads()
{
    std::ifstream in("/proc/stat");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("procs_running ", 0) == 0)
            return std::atoi(line.c_str() + 14) - 1;
    }
    return -1;
}

// Waits until no other thread has been runnable for two seconds, or until `limit` has passed.
void waitForQuietMachine(std::chrono::seconds limit)
{
    const Clock::time_point giveUp = Clock::now() + limit;
    int quietSamples = 0;
    while (quietSamples < 8 && Clock::now() < giveUp) {
        quietSamples = otherRunnableThreads() <= 0 ? quietSamples + 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

double ratio(double a, double b)
{
    return b > 0 ? a / b : 0;
}

void printRow(const char* name, double engine, double raw, const char* format = "%12.1f")
{
    std::printf("  %-34s", name);
    std::printf(format, engine);
    std::printf(format, raw);
    std::printf("%12.3f\n", ratio(engine, raw));
}

struct Round {
    Throughput engineRecv;
    Throughput engineRecvWatchdog;
    Throughput rawRecv;
    Latency engineEcho;
    Latency rawEcho;
    DatagramReceive engineUdp;
    DatagramReceive rawUdp;
    Churn engineChurn;
    Churn rawChurn;
    Throughput plainSmall;  // 64-byte blocks, the automatic actions
    Throughput scriptSmall; // 64-byte blocks, OnReceive counting them
    Latency scriptEcho;     // OnReceive sending the block back
    Throughput extensionSmall; // 64-byte blocks, one Received call each
    Latency extensionEcho;     // the echo example sending the block back
    Latency responderEcho;     // 100 rules, the last answering with the message
};

void printRound(const Round& r, const Options& options)
{
    std::printf("  %-34s%12s%12s%12s\n", "", "engine", "raw", "engine/raw");
    std::printf(" Receive throughput (4096-byte blocks, recv buffer 4096, store max %d)\n", kMaxLogCount);
    printRow("MB/s (1e6 bytes)", r.engineRecv.megabytesPerSecond, r.rawRecv.megabytesPerSecond);
    printRow("records/s (raw: recv calls/s)", r.engineRecv.recordsPerSecond, r.rawRecv.recordsPerSecond, "%12.0f");
    printRow("MB/s, engine with the watchdog on", r.engineRecvWatchdog.megabytesPerSecond, r.rawRecv.megabytesPerSecond);
    printRow("bytes per record", r.engineRecv.bytesPerRecord, r.rawRecv.bytesPerRecord, "%12.0f");
    printRow("CPU seconds per GB (process)", r.engineRecv.cpuSecondsPerGigabyte, r.rawRecv.cpuSecondsPerGigabyte, "%12.2f");
    printRow("MB received", static_cast<double>(r.engineRecv.bytes) / 1e6, static_cast<double>(r.rawRecv.bytes) / 1e6, "%12.0f");
    std::printf(" Reply latency (%zu-byte echo, %d round trips after %d warm-up), microseconds\n", kPingSize, options.pings,
        kWarmUpPings);
    printRow("p50", r.engineEcho.p50, r.rawEcho.p50);
    printRow("p99", r.engineEcho.p99, r.rawEcho.p99);
    printRow("mean", r.engineEcho.mean, r.rawEcho.mean);
    printRow("max", r.engineEcho.max, r.rawEcho.max);
    std::printf(" UDP receive (%zu-byte datagrams, %d a second for %d s, recv buffer 4096, store max %d)\n", kDatagramSize,
        options.udpRate, options.udpSeconds, kMaxLogCount);
    printRow("records/s (raw: datagrams/s)", r.engineUdp.recordsPerSecond, r.rawUdp.recordsPerSecond, "%12.0f");
    printRow("datagrams sent", static_cast<double>(r.engineUdp.sent), static_cast<double>(r.rawUdp.sent), "%12.0f");
    printRow("datagrams received", static_cast<double>(r.engineUdp.received), static_cast<double>(r.rawUdp.received),
        "%12.0f");
    printRow("CPU seconds (process)", r.engineUdp.cpuSeconds, r.rawUdp.cpuSeconds, "%12.2f");
    std::printf(" Connection churn (%d clients connecting and closing from %d threads; engine at backlog 5)\n",
        options.churnClients, kChurnThreads);
    printRow("connections/s", r.engineChurn.connectionsPerSecond, r.rawChurn.connectionsPerSecond, "%12.0f");
    printRow("clients served", r.engineChurn.served, r.rawChurn.served, "%12.0f");
    std::printf(" Script (%zu-byte blocks, recv buffer %zu, one OnReceive per block; echo against the raw echo)\n",
        kScriptBlockSize, kScriptBlockSize);
    printRow("blocks/s, script vs plain driver", r.scriptSmall.recordsPerSecond, r.plainSmall.recordsPerSecond, "%12.0f");
    printRow("script echo p50 us", r.scriptEcho.p50, r.rawEcho.p50);
    printRow("script echo p99 us", r.scriptEcho.p99, r.rawEcho.p99);
    std::printf(" Extension (%zu-byte blocks, one Received call per block; echo example against the raw echo)\n",
        kScriptBlockSize);
    printRow("blocks/s, extension vs plain driver", r.extensionSmall.recordsPerSecond, r.plainSmall.recordsPerSecond,
        "%12.0f");
    printRow("extension echo p50 us", r.extensionEcho.p50, r.rawEcho.p50);
    printRow("extension echo p99 us", r.extensionEcho.p99, r.rawEcho.p99);
    std::printf(" Responder (%d rules, the last answering with the message; against the raw echo)\n", options.rules);
    printRow("responder p50 us", r.responderEcho.p50, r.rawEcho.p50);
    printRow("responder p99 us", r.responderEcho.p99, r.rawEcho.p99);
    printRow("responder p50 us vs reply echo", r.responderEcho.p50, r.engineEcho.p50);
    // A run that lost bytes, missed the close or ran out of time is named, so its figures are
    // not taken at face value.
    const auto flag = [](bool wanted, bool complete, const char* what) {
        if (wanted && !complete)
            std::printf("  INCOMPLETE: %s\n", what);
    };
    flag(options.receive && options.engine, r.engineRecv.complete, "engine receive");
    flag(options.receive && options.raw, r.rawRecv.complete, "raw receive");
    flag(options.receive && options.engine, r.engineRecvWatchdog.complete, "engine receive with the watchdog");
    flag(options.echo && options.engine, r.engineEcho.complete, "engine echo");
    flag(options.echo && options.raw, r.rawEcho.complete, "raw echo");
    flag(options.udp && options.engine, r.engineUdp.complete, "engine UDP receive");
    flag(options.udp && options.raw, r.rawUdp.complete, "raw UDP receive");
    flag(options.churn && options.engine, r.engineChurn.complete, "engine churn");
    flag(options.churn && options.raw, r.rawChurn.complete, "raw churn");
    flag(options.script && options.engine, r.scriptSmall.complete, "script receive");
    flag(options.script && options.engine, r.plainSmall.complete, "plain receive of small blocks");
    flag(options.script && options.engine, r.scriptEcho.complete, "script echo");
    flag(options.extension && options.engine, r.extensionSmall.complete, "extension receive");
    flag(options.extension && options.engine, r.extensionEcho.complete, "extension echo");
    flag(options.responder && options.engine, r.responderEcho.complete, "responder echo");
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Field>
double medianOf(const std::vector<Round>& rounds, Field field)
{
    std::vector<double> values;
    for (const Round& r : rounds)
        values.push_back(field(r));
    return median(values);
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr,
            "usage: %s [--rounds 1..10] [--seconds 1..30] [--mib 1..65536] [--pings 100..100000]\n"
            "          [--udp-rate 1000..1000000] [--udp-seconds 1..30] [--churn 100..100000]\n"
            "          [--part receive|echo|udp|churn|script|extension|responder|all] [--rules 1..1000]\n"
            "          [--side engine|raw|both] [--quiet-wait 0..3600]\n",
            argv[0]);
        return 2;
    }
    std::printf("machine: %u CPUs, %s\n", std::thread::hardware_concurrency(), cpuModel().c_str());
    std::printf("settings: %d rounds, blast limit %d s or %llu MiB, %d pings, UDP %d datagrams/s for %d s\n\n",
        options.rounds, options.seconds, static_cast<unsigned long long>(options.mib), options.pings, options.udpRate,
        options.udpSeconds);

    // First, while the process is still small and single-threaded, so that no freed memory of
    // the other runs hides the store's growth.
    const StoreMemory memory = measureStoreMemory(kMaxLogCount, kBlockSize);
    const double perRecordRss = static_cast<double>(memory.residentFull - memory.residentBefore) / static_cast<double>(memory.records);
    const double perRecordHeap = static_cast<double>(memory.heapFull - memory.heapBefore) / static_cast<double>(memory.records);
    std::printf("Log store memory, %zu records of %zu bytes\n", memory.records, kBlockSize);
    std::printf("  RSS before %.1f MB, full %.1f MB, after %d more adds (trimming) %.1f MB\n",
        static_cast<double>(memory.residentBefore) / 1e6, static_cast<double>(memory.residentFull) / 1e6, kMaxLogCount,
        static_cast<double>(memory.residentSteady) / 1e6);
    std::printf("  bytes per record: %.0f by RSS, %.0f by heap in use (payload %zu, overhead %.0f)\n\n", perRecordRss,
        perRecordHeap, kBlockSize, perRecordRss - static_cast<double>(kBlockSize));

    std::vector<Round> rounds;
    for (int i = 0; i < options.rounds; ++i) {
        Round r;
        if (options.quietWaitSeconds > 0)
            waitForQuietMachine(std::chrono::seconds(options.quietWaitSeconds));
        const int busyBefore = otherRunnableThreads();
        if (options.receive && options.engine) {
            r.engineRecv = runBlast(options, [&](std::uint16_t port, Clock::time_point deadline) {
                std::size_t stored = 0;
                return engineReceive(port, kBlockSize, kMaxLogCount, deadline, stored);
            });
            r.engineRecvWatchdog = runBlast(options, [&](std::uint16_t port, Clock::time_point deadline) {
                std::size_t stored = 0;
                return engineReceive(port, kBlockSize, kMaxLogCount, deadline, stored, true);
            });
        }
        if (options.receive && options.raw) {
            r.rawRecv = runBlast(options, [](std::uint16_t port, Clock::time_point deadline) {
                return rawReceive(port, kBlockSize, deadline);
            });
        }
        // A ping-pong run of either side ends within a minute whatever the peer does.
        if ((options.echo || options.responder) && options.engine) {
            const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
            r.engineEcho = latencyOf(engineEcho(kPingSize, kWarmUpPings, options.pings, kMaxLogCount, deadline), options.pings);
        }
        // The script's echo is compared with the same raw echo.
        if ((options.echo || options.script || options.extension || options.responder) && options.raw) {
            RawEchoServer echo(std::chrono::seconds(60));
            if (echo.start()) {
                const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
                r.rawEcho = latencyOf(pingPong(echo.port(), kPingSize, kWarmUpPings, options.pings, deadline), options.pings);
            }
        }
        if ((options.script || options.extension) && options.engine) {
            r.plainSmall = runBlast(options, [&](std::uint16_t port, Clock::time_point deadline) {
                std::size_t stored = 0;
                return engineReceive(port, kScriptBlockSize, kMaxLogCount, deadline, stored);
            }, kScriptBlockSize);
        }
        if (options.script && options.engine) {
            r.scriptSmall = runBlast(options, [&](std::uint16_t port, Clock::time_point deadline) {
                std::size_t stored = 0;
                return engineReceive(port, kScriptBlockSize, kMaxLogCount, deadline, stored, false, kCountingScript);
            }, kScriptBlockSize);
            const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
            r.scriptEcho = latencyOf(engineEcho(kPingSize, kWarmUpPings, options.pings, kMaxLogCount, deadline, kEchoScript),
                options.pings);
        }
        if (options.extension && options.engine) {
            r.extensionSmall = runBlast(options, [&](std::uint16_t port, Clock::time_point deadline) {
                std::size_t stored = 0;
                return engineReceive(port, kScriptBlockSize, kMaxLogCount, deadline, stored, false, nullptr,
                    WIRELISK_HEARTBEAT_EXTENSION);
            }, kScriptBlockSize);
            const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
            r.extensionEcho = latencyOf(engineEcho(kPingSize, kWarmUpPings, options.pings, kMaxLogCount, deadline, nullptr,
                                            WIRELISK_EXAMPLE_EXTENSION),
                options.pings);
        }
        if (options.responder && options.engine) {
            const std::vector<wirelisk::responder::RuleSpec> rules = responderRules(options.rules);
            const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
            r.responderEcho = latencyOf(
                engineEcho(kPingSize, kWarmUpPings, options.pings, kMaxLogCount, deadline, nullptr, nullptr, &rules), options.pings);
        }
        const DatagramLoad load {kDatagramSize, options.udpRate, std::chrono::seconds(options.udpSeconds)};
        if (options.udp && options.engine)
            r.engineUdp = runDatagrams([&] { return engineUdpReceive(load, kBlockSize, kMaxLogCount); });
        if (options.udp && options.raw) {
            // A bound of its own for the receive loop, whatever else comes to its port.
            const Clock::time_point deadline = Clock::now() + std::chrono::seconds(options.udpSeconds + 30);
            r.rawUdp = runDatagrams([&] { return rawUdpReceive(load, kBlockSize, deadline); });
        }
        // Each churn run ends within two minutes whatever the peers do.
        if (options.churn && options.engine) {
            const ChurnRun run = engineChurn(options.churnClients, kChurnThreads, kMaxLogCount, Clock::now() + std::chrono::minutes(2));
            r.engineChurn = churnOf(run.clients, run.served, run.last, options.churnClients);
        }
        if (options.churn && options.raw) {
            RawAcceptLoop loop(options.churnClients, Clock::now() + std::chrono::minutes(2));
            if (loop.start()) {
                const ChurnClients clients = churnClients(loop.port(), options.churnClients, kChurnThreads, Clock::now() + std::chrono::minutes(2));
                Clock::time_point last {};
                const int served = loop.join(last);
                r.rawChurn = churnOf(clients, served, last, options.churnClients);
            }
        }
        std::printf("Round %d (other runnable threads at its start: %d, after: %d)\n", i + 1, busyBefore,
            otherRunnableThreads());
        printRound(r, options);
        std::printf("\n");
        std::fflush(stdout);
        rounds.push_back(r);
    }

    const double mbEngine = medianOf(rounds, [](const Round& r) { return r.engineRecv.megabytesPerSecond; });
    const double mbRaw = medianOf(rounds, [](const Round& r) { return r.rawRecv.megabytesPerSecond; });
    const double mbWatchdog = medianOf(rounds, [](const Round& r) { return r.engineRecvWatchdog.megabytesPerSecond; });
    const double watchdogRatio = medianOf(rounds, [](const Round& r) {
        return ratio(r.engineRecvWatchdog.megabytesPerSecond, r.engineRecv.megabytesPerSecond);
    });
    const double recEngine = medianOf(rounds, [](const Round& r) { return r.engineRecv.recordsPerSecond; });
    const double recRaw = medianOf(rounds, [](const Round& r) { return r.rawRecv.recordsPerSecond; });
    const double recvRatio = medianOf(rounds, [](const Round& r) { return ratio(r.engineRecv.megabytesPerSecond, r.rawRecv.megabytesPerSecond); });
    const double p50Engine = medianOf(rounds, [](const Round& r) { return r.engineEcho.p50; });
    const double p50Raw = medianOf(rounds, [](const Round& r) { return r.rawEcho.p50; });
    const double p99Engine = medianOf(rounds, [](const Round& r) { return r.engineEcho.p99; });
    const double p99Raw = medianOf(rounds, [](const Round& r) { return r.rawEcho.p99; });
    const double p50Ratio = medianOf(rounds, [](const Round& r) { return ratio(r.engineEcho.p50, r.rawEcho.p50); });
    const double udpEngine = medianOf(rounds, [](const Round& r) { return r.engineUdp.recordsPerSecond; });
    const double udpRaw = medianOf(rounds, [](const Round& r) { return r.rawUdp.recordsPerSecond; });
    const double udpRatio = medianOf(rounds, [](const Round& r) { return ratio(r.engineUdp.recordsPerSecond, r.rawUdp.recordsPerSecond); });
    const double cpuEngine = medianOf(rounds, [](const Round& r) { return r.engineRecv.cpuSecondsPerGigabyte; });
    const double cpuRaw = medianOf(rounds, [](const Round& r) { return r.rawRecv.cpuSecondsPerGigabyte; });
    const double cpuRatio = medianOf(rounds, [](const Round& r) { return ratio(r.engineRecv.cpuSecondsPerGigabyte, r.rawRecv.cpuSecondsPerGigabyte); });
    const double p99Ratio = medianOf(rounds, [](const Round& r) { return ratio(r.engineEcho.p99, r.rawEcho.p99); });

    std::printf("Summary (median of %d rounds)\n", options.rounds);
    std::printf("  %-34s%12s%12s%12s%10s\n", "", "engine", "raw", "ratio", "target");
    // A verdict needs both sides.
    const auto verdict = [&](bool part, bool met) { return !(part && options.engine && options.raw) ? "-" : met ? "met" : "MISSED"; };
    // Under load (other runnable threads) the receive target is 0.3 x raw.
    std::printf("  %-34s%12.1f%12.1f%12.3f%10s  %s\n", "receive MB/s", mbEngine, mbRaw, recvRatio, ">= 0.5",
        verdict(options.receive, recvRatio >= 0.5));
    std::printf("  %-34s%12.0f%12.0f%12.3f\n", "receive records/s", recEngine, recRaw, ratio(recEngine, recRaw));
    // Against the engine without the watchdog, not against raw.
    std::printf("  %-34s%12.1f%12.1f%12.3f%10s  %s\n", "receive MB/s, watchdog on vs off", mbWatchdog, mbEngine, watchdogRatio,
        ">= 0.9", !(options.receive && options.engine) ? "-" : watchdogRatio >= 0.9 ? "met" : "MISSED");
    std::printf("  %-34s%12.2f%12.2f%12.3f%10s  %s\n", "receive CPU s per GB", cpuEngine, cpuRaw, cpuRatio, "<= 3",
        verdict(options.receive, cpuRatio <= 3.0));
    std::printf("  %-34s%12.1f%12.1f%12.3f%10s  %s\n", "echo p50 us", p50Engine, p50Raw, p50Ratio, "<= 1.5",
        verdict(options.echo, p50Ratio <= 1.5));
    std::printf("  %-34s%12.1f%12.1f%12.3f%10s  %s\n", "echo p99 us", p99Engine, p99Raw, p99Ratio, "<= 3",
        verdict(options.echo, p99Ratio <= 3.0));
    std::printf("  %-34s%12.0f%12.0f%12.3f%10s  %s\n", "UDP receive records/s", udpEngine, udpRaw, udpRatio, ">= 0.3",
        verdict(options.udp, udpRatio >= 0.3 && udpEngine >= 100000));
    const double churnEngine = medianOf(rounds, [](const Round& r) { return r.engineChurn.connectionsPerSecond; });
    const double churnRaw = medianOf(rounds, [](const Round& r) { return r.rawChurn.connectionsPerSecond; });
    std::printf("  %-34s%12.0f%12.0f%12.3f\n", "churn connections/s", churnEngine, churnRaw, ratio(churnEngine, churnRaw));
    const double scriptBlocks = medianOf(rounds, [](const Round& r) { return r.scriptSmall.recordsPerSecond; });
    const double plainBlocks = medianOf(rounds, [](const Round& r) { return r.plainSmall.recordsPerSecond; });
    const double scriptRatio = medianOf(rounds, [](const Round& r) { return ratio(r.scriptSmall.recordsPerSecond, r.plainSmall.recordsPerSecond); });
    std::printf("  %-34s%12.0f%12.0f%12.3f%10s  %s\n", "script blocks/s (vs plain driver)", scriptBlocks, plainBlocks,
        scriptRatio, ">= 0.5", !(options.script && options.engine) ? "-" : scriptRatio >= 0.5 && scriptBlocks >= 100000 ? "met" : "MISSED");
    const double scriptP50 = medianOf(rounds, [](const Round& r) { return r.scriptEcho.p50; });
    const double scriptP50Ratio = medianOf(rounds, [](const Round& r) { return ratio(r.scriptEcho.p50, r.rawEcho.p50); });
    std::printf("  %-34s%12.1f%12.1f%12.3f%10s  %s\n", "script echo p50 us", scriptP50, p50Raw, scriptP50Ratio, "<= 2",
        verdict(options.script, scriptP50Ratio <= 2.0));
    const double extensionBlocks = medianOf(rounds, [](const Round& r) { return r.extensionSmall.recordsPerSecond; });
    const double extensionRatio = medianOf(rounds, [](const Round& r) { return ratio(r.extensionSmall.recordsPerSecond, r.plainSmall.recordsPerSecond); });
    std::printf("  %-34s%12.0f%12.0f%12.3f\n", "extension blocks/s (vs plain)", extensionBlocks, plainBlocks, extensionRatio);
    const double extensionP50 = medianOf(rounds, [](const Round& r) { return r.extensionEcho.p50; });
    std::printf("  %-34s%12.1f%12.1f%12.3f\n", "extension echo p50 us", extensionP50, p50Raw,
        medianOf(rounds, [](const Round& r) { return ratio(r.extensionEcho.p50, r.rawEcho.p50); }));
    std::printf("  %-34s%12.0f\n", "store bytes per 4096-byte record", perRecordRss);
    return 0;
}
