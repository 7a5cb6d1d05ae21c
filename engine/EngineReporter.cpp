/*
 * Turns engine events into reports for the environment's sink. Log records carry this reporter's
 * port and sub-port, a kind, a message id and an error code, plus data and the peer where given.
 * post() stamps each record with the local time just before queueing it. Status, opened and closed
 * reports go to the sink directly, and the sink is flushed after the opened and closed ones.
 */
#include "engine/EngineReporter.h"

#include "engine/Connection.h"

namespace wirelisk::engine {

EngineReporter::EngineReporter(EngineEnvironment& env, std::int32_t port, std::int32_t subPort)
    : env_(env)
    , port_(port)
    , subPort_(subPort)
{
}

log::LogRecord EngineReporter::record(std::int32_t kind, std::int32_t messageId, std::int32_t errorCode) const
{
    log::LogRecord r;
    r.port = port_;
    r.subPort = subPort_;
    r.kind = kind;
    r.messageId = messageId;
    r.errorCode = errorCode;
    return r;
}

void EngineReporter::post(log::LogRecord r)
{
    // The time is taken here rather than in record(), so a record that is filled in first carries
    // the moment it was posted.
    r.time = platform::localTimeNow();
    env_.sink.post(LogReport {std::move(r)});
}

void EngineReporter::message(std::int32_t messageId, std::int32_t errorCode)
{
    post(record(log::Message, messageId, errorCode));
}

void EngineReporter::messageWithText(std::int32_t messageId, std::string_view text, std::int32_t errorCode)
{
    log::LogRecord r = record(log::Message, messageId, errorCode);
    // One byte more for the NUL: "abc" becomes 4 data bytes.
    r.data.reserve(text.size() + 1);
    r.data.assign(text.begin(), text.end());
    r.data.push_back(0);
    post(std::move(r));
}

void EngineReporter::sent(ByteSpan data)
{
    log::LogRecord r = record(log::Send, 0, 0);
    r.data.assign(data.begin(), data.end());
    post(std::move(r));
}

void EngineReporter::received(ByteSpan data)
{
    log::LogRecord r = record(log::Recv, 0, 0);
    r.data.assign(data.begin(), data.end());
    post(std::move(r));
}

void EngineReporter::receivedFrom(ByteSpan data, platform::SocketAddress from)
{
    log::LogRecord r = record(log::Recv, 0, 0);
    // An IPv6 peer fills the v6 address and scope id and sets the flag; an IPv4 peer fills only
    // remoteAddr. Both keep the port.
    if (from.isIpv6()) {
        r.remoteIpv6 = true;
        r.remoteAddr6 = from.address6;
        r.remoteScopeId = from.scopeId;
    } else {
        r.remoteAddr = from.address;
    }
    r.remotePort = from.port;
    r.data.assign(data.begin(), data.end());
    post(std::move(r));
}

void EngineReporter::status(PortStatus status)
{
    env_.sink.post(StatusReport {port_, status});
}

void EngineReporter::opened(Connection& connection)
{
    // Shown at once, even when the driver then keeps the thread busy; nothing waits for the window.
    env_.sink.post(ConnectionOpenedReport {connection.info()});
    env_.sink.flush();
}

void EngineReporter::closed(Connection& connection)
{
    // Only the connection's id goes with the closed report, and the sink is flushed just as for
    // the opened report.
    env_.sink.post(ConnectionClosedReport {connection.id});
    env_.sink.flush();
}

} // namespace wirelisk::engine
