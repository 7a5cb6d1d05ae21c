#include "engine/EngineReporter.h"

#include "engine/Connection.h"

namespace wirelisk::engine {

EngineReporter::EngineReporter(EngineEnvironment& env, std::int32_t port, std::int32_t subPort) : env_(env)
{
    record_.port = port;
    record_.subPort = subPort;
}

void EngineReporter::sendRecord()
{
    record_.time = platform::localTimeNow();
    env_.sink.report(ReportKind::LogRecord, &record_);
}

void EngineReporter::prepare(std::int32_t kind, std::int32_t messageId, std::int32_t errorCode)
{
    record_.kind = kind;
    record_.messageId = messageId;
    record_.errorCode = errorCode;
    record_.remoteAddr = 0;
    record_.remotePort = -1;
}

void EngineReporter::message(std::int32_t messageId, std::int32_t errorCode)
{
    prepare(log::Message, messageId, errorCode);
    record_.data.clear();
    sendRecord();
}

void EngineReporter::messageWithText(std::int32_t messageId, std::string_view text)
{
    prepare(log::Message, messageId, 0);
    record_.data.assign(text.begin(), text.end());
    record_.data.push_back(0);
    sendRecord();
}

void EngineReporter::sent(ByteSpan data)
{
    prepare(log::Send, 0, 0);
    record_.data.assign(data.begin(), data.end());
    sendRecord();
}

void EngineReporter::received(ByteSpan data)
{
    prepare(log::Recv, 0, 0);
    record_.data.assign(data.begin(), data.end());
    sendRecord();
}

void EngineReporter::receivedFrom(ByteSpan data, platform::SocketAddress from)
{
    prepare(log::Recv, 0, 0);
    record_.remoteAddr = from.address;
    record_.remotePort = from.port;
    record_.data.assign(data.begin(), data.end());
    sendRecord();
}

void EngineReporter::status(PortStatus status)
{
    const StatusReport report {record_.port, status};
    env_.sink.report(ReportKind::StatusChange, &report);
}

void EngineReporter::opened(Connection& connection)
{
    env_.sink.report(ReportKind::ConnectionOpened, &connection);
}

void EngineReporter::closed(Connection& connection)
{
    env_.sink.report(ReportKind::ConnectionClosed, &connection);
}

} // namespace wirelisk::engine
