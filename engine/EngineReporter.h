#pragma once
// EngineReporter: the reports of one engine thread (or one connection of it) for its port and
// sub-port, sent through the environment's sink. Log records and status changes are queued; the
// connection opened and closed reports are synchronous, because the controller holds on to the
// Connection between them. Each record is stamped with the local time just before it goes.
// Owned by one engine thread.
#include "engine/EngineEnvironment.h"
#include "log/LogRecord.h"
#include "platform/Socket.h"

#include <string_view>

namespace wirelisk::engine {

class Connection;

class EngineReporter {
public:
    EngineReporter(EngineEnvironment& env, std::int32_t port, std::int32_t subPort);

    void message(std::int32_t messageId, std::int32_t errorCode = 0);
    // A message whose data is a text with its terminating NUL counted.
    void messageWithText(std::int32_t messageId, std::string_view text, std::int32_t errorCode = 0);
    void sent(ByteSpan data);
    void received(ByteSpan data);
    void receivedFrom(ByteSpan data, platform::SocketAddress from);
    void status(PortStatus status);
    void opened(Connection& connection);
    void closed(Connection& connection);

    // For the waits of the reporting thread: hands over its reports before it sleeps.
    platform::BeforeBlocking beforeBlocking() const { return flushBeforeBlocking(env_.sink); }

    std::int32_t port() const { return port_; }
    std::int32_t subPort() const { return subPort_; }

private:
    // A record of this reporter's port and sub-port with no peer; the time is taken at posting.
    log::LogRecord record(std::int32_t kind, std::int32_t messageId, std::int32_t errorCode) const;
    void post(log::LogRecord record);

    EngineEnvironment& env_;
    const std::int32_t port_;
    const std::int32_t subPort_;
};

} // namespace wirelisk::engine
