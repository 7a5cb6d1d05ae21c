#pragma once
// Connection: one live data path of a port (a TCP client's connection, one accepted client of a
// TCP server, an open UDP socket, a COM port). The engine thread serving the path owns it; others
// reach it only through the Router, which puts data into its inbox (the send queue and the event
// its loop waits on), and the window knows it only by its ConnectionInfo, a copy sent with the
// opened report. push/pop/signal are thread-safe; the other fields are fixed from the start.
#include "engine/EngineTypes.h"
#include "platform/Bytes.h"
#include "platform/Event.h"
#include "platform/LocalTime.h"
#include "platform/SocketAddress.h"

#include <cstdint>
#include <deque>
#include <mutex>

namespace wirelisk::engine {

// What the window shows of a connection, and the id its closed report names it by.
struct ConnectionInfo {
    std::uint64_t id = 0;
    std::int32_t port = 0;
    std::int32_t subPort = 0;
    ConnectionKind kind = ConnectionKind::TcpClient;
    std::uint32_t address = 0;    // network order in memory
    std::uint16_t portNumber = 0; // host order (a COM port's index for COM)
    platform::SystemTime connectTime {};
    platform::SocketAddress endpoint; // the whole address (IPv6 too); `address` is 0 for IPv6
};

class Connection {
public:
    // The send event has no descriptor of its own (its loop's thread is the only one to wait on
    // it), so a connection costs its socket alone.
    Connection(std::int32_t port, std::int32_t subPort, ConnectionKind kind, std::uint32_t address, std::uint16_t portNumber);
    Connection(std::int32_t port, std::int32_t subPort, ConnectionKind kind, const platform::SocketAddress& endpoint);

    const std::uint64_t id; // unique in the process
    const std::int32_t port;
    const std::int32_t subPort;
    const ConnectionKind kind;
    const std::uint32_t address;     // network order in memory
    const std::uint16_t portNumber;  // host order (a COM port's index for COM)
    const platform::SystemTime connectTime;
    const platform::SocketAddress endpoint;

    ConnectionInfo info() const { return {id, port, subPort, kind, address, portNumber, connectTime, endpoint}; }

    void push(Bytes data, std::int32_t sendKind);
    // Takes the front element; false when the queue is empty.
    bool pop(Bytes& data, std::int32_t& sendKind);
    std::size_t count();
    void signal();
    platform::Event& sendEvent() { return *sendEvent_; }

private:
    platform::EventPtr sendEvent_;
    std::mutex queueLock_;
    std::deque<std::pair<Bytes, std::int32_t>> queue_;
};

} // namespace wirelisk::engine
