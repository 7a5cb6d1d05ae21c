#pragma once
// The vocabulary shared by the engines, the port controller and whoever receives the engines'
// reports: port status codes, connection kinds and send kinds. Plain values.
#include <cstdint>
#include <string>

namespace wirelisk::engine {

inline constexpr int kPortCount = 2;

enum class PortStatus : std::int32_t {
    EngineStarted = 0,
    EngineEnded = 1,
    Connecting = 2,
    Connected = 3,
    Listening = 4,
    ClientAccepted = 5,
    ClientClosed = 6,
};

enum class ConnectionKind : std::int32_t { TcpClient = 0, TcpServerClient = 1, Udp = 2, Com = 3 };

// 1: queued by the user's send command; 0: queued automatically (periodic send, reply, routing).
inline constexpr std::int32_t kSendKindUser = 1;
inline constexpr std::int32_t kSendKindAutomatic = 0;

} // namespace wirelisk::engine
