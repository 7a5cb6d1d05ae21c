#pragma once
// The loop that serves one open connection until it ends: the TCP connection loop (run by the TCP
// client engine and by every accepted client of a TCP server) and its datagram form for UDP.
// Both run in the calling engine thread, take ownership of the socket and close it.
//
// The loop waits for, in this order of precedence, the port's stop event, timer 0 (periodic
// send), timer 1 (reception watchdog), the socket and the connection's send event.
// Extension and script control take over the connection in their own loops; until those are part
// of the program such a connection is refused with a message (see runTcpConnection).
#include "engine/EngineEnvironment.h"
#include "platform/Socket.h"

#include <string>

namespace wirelisk::engine {

enum class LoopEnd { Ended, StoppedByUser };

// A run's own stop event and event names, taken when its engine thread starts. A server's client
// uses its listener's: it may open its events after the listener has ended, when the port's
// current names no longer lead to that run's stop event.
struct RunEvents {
    platform::EventPtr stop; // nullptr when it could not be opened
    std::string stopName;
    std::string sendName;
};
RunEvents openRunEvents(EngineEnvironment& env, std::int32_t port);

// `address` is the local address of a client's socket or the peer of a server's client.
LoopEnd runTcpConnection(EngineEnvironment& env, const RunEvents& run, ConnectionKind kind,
    platform::SocketAddress address, platform::Socket socket, std::int32_t port, std::int32_t subPort);

// `destination` is where every queued element goes; in broadcast mode SO_BROADCAST is set first.
LoopEnd runUdpConnection(EngineEnvironment& env, const RunEvents& run, platform::SocketAddress destination,
    platform::Socket socket, std::int32_t port, bool broadcast);

} // namespace wirelisk::engine
