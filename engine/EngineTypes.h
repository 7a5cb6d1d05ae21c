#pragma once
// The vocabulary shared by the engines, the port controller and whoever receives the engines'
// reports: report kinds, port status codes, connection kinds and send kinds. Plain values.
#include <cstdint>
#include <string>

namespace wirelisk::engine {

inline constexpr int kPortCount = 2;

// What an engine report's payload is (the numbers are the report's wParam).
enum class ReportKind : int {
    StatusChange = 1,     // payload: StatusReport
    LogRecord = 2,        // payload: log::LogRecord
    ConnectionOpened = 3, // payload: Connection
    ConnectionClosed = 4, // payload: the same Connection
    RouteSend = 6,        // payload: log::LogRecord whose data is to be routed by `target`
};

enum class PortStatus : std::int32_t {
    EngineStarted = 0,
    EngineEnded = 1,
    Connecting = 2,
    Connected = 3,
    Listening = 4,
    ClientAccepted = 5,
    ClientClosed = 6,
};

struct StatusReport {
    std::int32_t port = 0;
    PortStatus status = PortStatus::EngineStarted;
};

enum class ConnectionKind : std::int32_t { TcpClient = 0, TcpServerClient = 1, Udp = 2, Com = 3 };

// 1: queued by the user's send command; 0: queued automatically (periodic send, reply, routing).
inline constexpr std::int32_t kSendKindUser = 1;
inline constexpr std::int32_t kSendKindAutomatic = 0;

} // namespace wirelisk::engine
