#pragma once
// EngineRuns: the engine's side of the side-by-side measurements. Each run builds a whole
// headless program instance (set, dispatcher thread as user-interface thread, port controller,
// log store), starts Port1 against a loopback peer, measures, and stops every engine thread
// before it returns. Called from the main thread; nothing is shared between runs.
#include "LoopbackPeers.h"
#include "responder/RuleSpec.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wirelisk::engine {
class HeadlessSession;
}

namespace wirelisk::bench {

// Messages after which a TCP connection of Port1 serves no more data: the peer's close, a
// communication or TLS error, a receive error, a zero receive, the engine's end, a failed connect.
bool endsTheConnection(std::int32_t messageId);

// Starts Port1 and waits (at most 5 s) until its indicator shows `icon`: 3 connected, 4 accepting
// connections. False when it did not.
bool startAndWaitForIcon(engine::HeadlessSession& session, int icon);

// Port1 as a TCP client of 127.0.0.1:port with the given receive buffer, log store holding at
// most `maxLogCount` records. Counts the received-data records that reach the store until the
// peer's close is logged or `deadline` passes. `storedRecords` is the store's count at the end.
// With `watchdog`, the reception watchdog runs (period 5 s, re-armed by every block). With a
// `script`, the port runs it under script control instead of the automatic actions; with an
// `extension` (a library's path), the library drives it.
ReceiveResult engineReceive(std::uint16_t port, std::size_t bufferSize, int maxLogCount, Clock::time_point deadline,
    std::size_t& storedRecords, bool watchdog = false, const char* script = nullptr, const char* extension = nullptr);

// Port1 as a TCP server on a free loopback port, replying to each received block with an echo,
// under pingPong() from this thread. With a `script` or an `extension`, that answers instead of
// the reply; with `rules`, the port's responder rules come before the reply.
PingPongResult engineEcho(std::size_t messageSize, int warmUp, int count, int maxLogCount, Clock::time_point deadline,
    const char* script = nullptr, const char* extension = nullptr, const std::vector<responder::RuleSpec>* rules = nullptr);

// Port1 as UDP bound to 127.0.0.1 with the given receive buffer (default SO_RCVBUF), log store
// holding at most `maxLogCount` records. Once the port shows it is connected and its socket is
// bound, a DatagramSender sends `load` to it; the received-data records that reach the store are
// counted until kDatagramQuietEnd after the sender's end.
DatagramRun engineUdpReceive(const DatagramLoad& load, std::size_t bufferSize, int maxLogCount);

// One connect/close churn: the connections the clients made, and how many the server saw through
// to their end (the engine: the client's end logged; raw: accepted and closed) by `last`.
struct ChurnRun {
    ChurnClients clients;
    int served = 0;
    Clock::time_point last {};
    bool ready = false;
};

// Port1 as a TCP server on a free loopback port with the set's default backlog, under
// churnClients(); counts the clients' ends logged until all `count` are or `deadline` passes.
ChurnRun engineChurn(int count, int parallel, int maxLogCount, Clock::time_point deadline);

// Memory of a log store holding `count` received-data records of `recordSize` bytes each.
struct StoreMemory {
    std::size_t residentBefore = 0;
    std::size_t residentFull = 0;     // after `count` adds
    std::size_t residentSteady = 0;   // after as many adds again, each trimming the oldest
    std::size_t heapBefore = 0;       // bytes malloc has handed out
    std::size_t heapFull = 0;
    std::size_t records = 0;          // records the store held when full
};
StoreMemory measureStoreMemory(int count, std::size_t recordSize);

} // namespace wirelisk::bench
