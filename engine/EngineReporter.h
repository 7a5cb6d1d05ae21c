#pragma once
// EngineReporter: the one log record an engine thread keeps for its whole run, and the reports it
// sends through the environment's sink. Each report stamps the local time just before it goes;
// the data of a message record is emptied unless given. Owned by one engine thread.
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
    void messageWithText(std::int32_t messageId, std::string_view text);
    void sent(ByteSpan data);
    void received(ByteSpan data);
    void receivedFrom(ByteSpan data, platform::SocketAddress from);
    void status(PortStatus status);
    void opened(Connection& connection);
    void closed(Connection& connection);

    std::int32_t port() const { return record_.port; }

private:
    // Rewrites the fields every report sets; the peer fields go back to "no peer".
    void prepare(std::int32_t kind, std::int32_t messageId, std::int32_t errorCode);
    void sendRecord();

    EngineEnvironment& env_;
    log::LogRecord record_;
};

} // namespace wirelisk::engine
