#pragma once
// Router: the live connections of both ports, for every send that picks its connections by port
// rather than being made by the connection itself: the route sends of scripts and extensions,
// the receive-time reply to a port's connections, and the user's send command. Engine threads
// and the user-interface thread call it directly; nothing travels through the window.
//
// A connection is in it from just after its loop creates it until just before the loop lets it
// go; pushes happen under the router's lock, so a connection is never used after it left.
// Owned by the engine environment. Any thread.
#include "engine/Connection.h"
#include "platform/Bytes.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace wirelisk::engine {

class Router {
public:
    void add(Connection& connection);
    void remove(Connection& connection);

    // Queues `data` on every connection of `port` (0 or 1) and signals each; a connection's own
    // reply goes on its own queue, never through here. Returns how many connections got it.
    int toPort(std::int32_t port, const Bytes& data, std::int32_t sendKind);
    // The same for the one connection of `port` numbered `subPort` (a server's client); false
    // when it is not open.
    bool toConnection(std::int32_t port, std::int32_t subPort, const Bytes& data, std::int32_t sendKind);
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::vector<Connection*> live_;
};

} // namespace wirelisk::engine
