#pragma once
// Connection: one live data path of a port (a TCP client's connection, one accepted client of a
// TCP server, an open UDP socket). The engine thread serving the path creates it, reports it
// opened, and destroys it only after reporting it closed, so the port controller may use it on
// the user-interface thread between those two reports. The controller pushes data and signals;
// the engine pops. push/pop are thread-safe; the other fields are fixed once it is reported.
#include "engine/EngineTypes.h"
#include "platform/Bytes.h"
#include "platform/Event.h"
#include "platform/LocalTime.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace wirelisk::engine {

class Connection {
public:
    Connection(std::int32_t port, std::int32_t subPort, ConnectionKind kind, std::uint32_t address, std::uint16_t portNumber,
        std::string sendEventName, platform::EventPtr sendEvent);

    const std::int32_t port;
    const std::int32_t subPort;
    const ConnectionKind kind;
    const std::uint32_t address;     // network order in memory
    const std::uint16_t portNumber;  // host order (a COM port's index for COM)
    const platform::SystemTime connectTime;
    const std::string sendEventName;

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
