/*
 * Measures the engine side of each benchmark by running a headless session. A CommSet makes Port1
 * a TCP client, a TCP server or a UDP port. A record callback on the session's dispatcher thread
 * counts the log records that matter. The calling thread waits on a mutex and condition variable
 * until that callback reports an end or a deadline passes. Every session run starts port 0, drives
 * a loopback peer from LoopbackPeers, and calls stopAllAndWait before it reads its counts, which
 * it reads either under the shared lock or through inspect(). measureStoreMemory works on a
 * LogStore alone, with no session.
 */
#include "EngineRuns.h"

#include "commset/CommSet.h"
#include "commset/MessageIds.h"
#include "engine/HeadlessSession.h"
#include "log/LogStore.h"
#include "platform/LocalTime.h"

#include <condition_variable>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <thread>

namespace wirelisk::bench {

using namespace std::chrono_literals;

// True for the messages after which Port1's connection can deliver no more data. engineReceive
// uses it to stop waiting as soon as the peer is gone, so it does not run on to the deadline.
bool endsTheConnection(std::int32_t messageId)
{
    switch (messageId) {
    case commset::msg::engine::SocketEnd:
    case commset::msg::engine::ConnectFailed:
    case commset::msg::engine::PeerClosed:
    case commset::msg::engine::ClosedOnError:
    case commset::msg::engine::ReceiveError:
    case commset::msg::engine::PeerClosedZeroReceive:
    case commset::msg::engine::TlsHandshakeFailed:
    case commset::msg::engine::TlsSetupFailed:
    case commset::msg::engine::TlsError:
        return true;
    default:
        return false;
    }
}

// The status callback is installed before start(), so an icon change right at start is still seen.
// The call then blocks for at most 5 s.
bool startAndWaitForIcon(engine::HeadlessSession& session, int icon)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false;
    session.setStatusCallback([&](int statusPort, const engine::PortController& controller) {
        // Only port 0's status is compared, through its icon slot 0; other ports and other icons
        // leave `reached` false.
        if (statusPort == 0 && controller.statusIcon(0) == icon) {
            std::lock_guard lock(mutex);
            reached = true;
            changed.notify_all();
        }
    });
    session.start(0);
    std::unique_lock lock(mutex);
    // The predicate is checked before the first wait, so a notify that arrived before this line
    // still counts.
    const bool ok = changed.wait_for(lock, 5s, [&] { return reached; });
    lock.unlock();
    // The callback refers to this frame; it goes on the thread that calls it.
    session.inspect([&](engine::PortController&, log::LogStore&) { session.setStatusCallback(nullptr); });
    return ok;
}

namespace {

// Engine threads get this long to end once the port is stopped.
constexpr std::chrono::seconds kStopTimeout {10};

// A set with Port1 a TCP server on `port` and Port2 off.
commset::CommSet serverSet(std::uint16_t port)
{
    // Only Port1 is switched on; the backlog and every other setting keep CommSet's defaults.
    commset::CommSet set;
    commset::PortSettings& p = set.ports[0];
    p.usePort = 1;
    p.commType = commset::TcpServer;
    p.tcpServerLocalPort = port;
    set.ports[1].usePort = 0;
    return set;
}

// A port under script control runs `script` instead of the automatic actions (nullptr: plain).
void useScript(commset::PortSettings& p, const char* script)
{
    if (!script)
        return;
    p.scriptOn = 1;
    p.scriptText.assign(script, script + std::strlen(script));
    // Automatic replies are turned off, so the script alone decides what is sent back.
    p.replyOn = 0;
}

// A port driven by the extension library at `path` (nullptr: not).
void useExtension(commset::PortSettings& p, const char* path)
{
    if (!path)
        return;
    p.extensionOn = 1;
    p.extensionDllPath = path;
    // As with a script, the reply is turned off so the library's answers are the only ones.
    p.replyOn = 0;
}

} // namespace

// The caller has already started the sending peer on `port`. Reaching the deadline is not a
// failure: `ended` stays false and the counts gathered so far are returned.
ReceiveResult engineReceive(std::uint16_t port, std::size_t bufferSize, int maxLogCount, Clock::time_point deadline,
    std::size_t& storedRecords, bool watchdog, const char* script, const char* extension)
{
    commset::CommSet set;
    commset::PortSettings& p = set.ports[0];
    p.usePort = 1;
    p.commType = commset::TcpClient;
    p.tcpClientRemoteAddr = commset::kLoopback;
    p.tcpClientRemotePort = port;
    p.recvBufferSize = static_cast<std::int32_t>(bufferSize);
    p.watchdogOn = watchdog ? 1 : 0;
    // The period applies only when watchdogOn is 1.
    p.watchdogPeriodMs = 5000;
    useScript(p, script);
    useExtension(p, extension);
    set.ports[1].usePort = 0;

    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
    // Written on the dispatcher thread only; read here once `ended` was seen under the lock, or
    // after the engine threads have ended.
    ReceiveResult result;

    engine::HeadlessSession session(set, maxLogCount);
    session.setRecordCallback([&](const log::LogRecord& record, const log::LogStore&) {
        // Records from other ports are ignored; Port2 is switched off in this set.
        if (record.port != 0)
            return;
        if (record.kind == log::Recv) {
            result.bytes += record.data.size();
            ++result.blocks;
            // lastBlock is when the latest received-data record reached the callback, so the
            // store's throughput is taken up to this moment.
            result.lastBlock = Clock::now();
        } else if (record.kind == log::Message && endsTheConnection(record.messageId)) {
            std::lock_guard lock(mutex);
            ended = true;
            changed.notify_all();
        }
    });
    session.start(0);
    {
        std::unique_lock lock(mutex);
        // The wait's result is not needed: a timeout takes the same stop path, and `ended` tells
        // which way the wait ended.
        changed.wait_until(lock, deadline, [&] { return ended; });
    }
    // The engine threads end here, before `result` and the store's count are read.
    session.stopAllAndWait(kStopTimeout);
    // The count is taken inside inspect(), which hands over the store, rather than from this
    // thread directly.
    session.inspect([&](engine::PortController&, log::LogStore& store) { storedRecords = store.count(); });
    std::lock_guard lock(mutex);
    result.ended = ended;
    return result;
}

PingPongResult engineEcho(std::size_t messageSize, int warmUp, int count, int maxLogCount, Clock::time_point deadline,
    const char* script, const char* extension, const std::vector<responder::RuleSpec>* rules)
{
    // Port 0 means no free port could be found, and a default-constructed result is returned. The
    // probe socket is already closed, so the engine binds this number afresh.
    const std::uint16_t port = freeLoopbackPort();
    if (port == 0)
        return {};
    commset::CommSet set = serverSet(port);
    commset::PortSettings& p = set.ports[0];
    p.recvBufferSize = 4096;
    p.replyOn = 1;
    p.replyKind = commset::ReplyEcho;
    p.replyTarget = commset::ReplyReceivingConnection;
    useScript(p, script);
    useExtension(p, extension);
    if (rules)
        p.rules = *rules;

    engine::HeadlessSession session(set, maxLogCount);
    // Icon 4 is the accepting state. pingPong connects only once the server listens; otherwise the
    // result stays default-constructed.
    const bool ready = startAndWaitForIcon(session, 4);
    PingPongResult result;
    if (ready)
        result = pingPong(port, messageSize, warmUp, count, deadline);
    session.stopAllAndWait(kStopTimeout);
    return result;
}

DatagramRun engineUdpReceive(const DatagramLoad& load, std::size_t bufferSize, int maxLogCount)
{
    // Two different free UDP ports: one is bound by Port1, and the other fills the destination the
    // UDP settings require.
    const std::uint16_t port = freeLoopbackUdpPort();
    // Where Port1 would send to; nothing is sent in this run.
    std::uint16_t destination = freeLoopbackUdpPort();
    // The kernel can hand back the same number twice, so one more probe is made. If it still
    // matches, or either probe failed, the run returns empty.
    if (destination == port)
        destination = freeLoopbackUdpPort();
    if (port == 0 || destination == 0 || destination == port)
        return {};
    commset::CommSet set;
    commset::PortSettings& p = set.ports[0];
    p.usePort = 1;
    p.commType = commset::Udp;
    p.udpCastMode = commset::Unicast;
    p.udpBindMode = commset::BindAddress;
    p.udpBindAddr = commset::kLoopback;
    p.udpBindPort = port;
    p.udpDestAddr = commset::kLoopback;
    p.udpDestPort = destination;
    p.recvBufferSize = static_cast<std::int32_t>(bufferSize);
    set.ports[1].usePort = 0;

    // Written on the dispatcher thread only; read there too, through inspect().
    std::uint64_t received = 0;
    Clock::time_point lastReceived {};

    engine::HeadlessSession session(set, maxLogCount);
    session.setRecordCallback([&](const log::LogRecord& record, const log::LogStore&) {
        if (record.port == 0 && record.kind == log::Recv) {
            ++received;
            lastReceived = Clock::now();
        }
    });
    DatagramRun run;
    // A UDP port has no peer to wait for, so it reaches icon 3 (connected) by itself.
    run.ready = startAndWaitForIcon(session, 3);
    // The indicator turns to connected just before the engine binds its socket; datagrams sent
    // in between would be lost to no fault of the receiving side.
    run.ready = run.ready && waitForUdpBind(port, Clock::now() + 5s);
    if (run.ready) {
        DatagramSender sender(port, load);
        run.ready = sender.start();
        // join() is called even when start() failed; with no thread running it just returns the
        // untouched result.
        run.sender = sender.join();
        // The quiet period gives datagrams still queued in the socket time to reach the store
        // before the port stops.
        if (run.ready)
            std::this_thread::sleep_for(kDatagramQuietEnd);
    }
    session.stopAllAndWait(kStopTimeout);
    session.inspect([&](engine::PortController&, log::LogStore&) {
        run.received = received;
        run.lastReceived = lastReceived;
    });
    return run;
}

// Each AcceptPortExit message on port 0 counts one served connection. The wait ends once these
// match the connections the clients made, or at the deadline.
ChurnRun engineChurn(int count, int parallel, int maxLogCount, Clock::time_point deadline)
{
    const std::uint16_t port = freeLoopbackPort();
    if (port == 0)
        return {};
    const commset::CommSet set = serverSet(port);

    std::mutex mutex;
    std::condition_variable changed;
    int ends = 0;
    Clock::time_point lastEnd {};
    engine::HeadlessSession session(set, maxLogCount);
    session.setRecordCallback([&](const log::LogRecord& record, const log::LogStore&) {
        if (record.port == 0 && record.kind == log::Message && record.messageId == commset::msg::engine::AcceptPortExit) {
            std::lock_guard lock(mutex);
            ++ends;
            lastEnd = Clock::now();
            changed.notify_all();
        }
    });
    ChurnRun run;
    run.ready = startAndWaitForIcon(session, 4);
    if (run.ready) {
        run.clients = churnClients(port, count, parallel, deadline);
        std::unique_lock lock(mutex);
        // The count is compared with `connected`, not `count`: failed connects never reach the
        // server, so waiting for `count` would run on to the deadline whenever one failed.
        changed.wait_until(lock, deadline, [&] { return ends >= run.clients.connected; });
    }
    session.stopAllAndWait(kStopTimeout);
    // Read under the lock, as the callback's writes were made under it.
    std::lock_guard lock(mutex);
    run.served = ends;
    run.last = lastEnd;
    return run;
}

// Measures a LogStore with no session. It fills a store capped at `count` with copies of one
// record, reading resident size and malloc's in-use bytes before and after. It then adds `count`
// more, so every add trims the oldest record. For example, count 100000 with recordSize 1024 puts
// about 100 MB of payload in the store.
StoreMemory measureStoreMemory(int count, std::size_t recordSize)
{
    StoreMemory m;
    log::LogRecord record;
    record.kind = log::Recv;
    record.time = platform::localTimeNow();
    record.data.assign(recordSize, 0x41);

    auto store = std::make_unique<log::LogStore>();
    store->setMaxLogCount(count);
    m.residentBefore = residentBytes();
    // mallinfo2 is glibc's; uordblks is the number of bytes malloc has handed out and not freed.
    m.heapBefore = mallinfo2().uordblks;
    for (int i = 0; i < count; ++i)
        store->addRecord(record);
    m.residentFull = residentBytes();
    m.heapFull = mallinfo2().uordblks;
    m.records = store->count();
    for (int i = 0; i < count; ++i)
        store->addRecord(record);
    m.residentSteady = residentBytes();
    return m;
}

} // namespace wirelisk::bench
