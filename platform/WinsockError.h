#pragma once
// Socket failures are reported with Winsock error numbers, as the log and its error catalog
// expect; this maps the system's errno values onto them. Pure functions; any thread.
namespace wirelisk::platform {

inline constexpr int kWsaEWouldBlock = 10035;
inline constexpr int kWsaEInval = 10022;
inline constexpr int kWsaENotSock = 10038;
inline constexpr int kWsaEMsgSize = 10040;
inline constexpr int kWsaEAfNoSupport = 10047;
inline constexpr int kWsaEAddrInUse = 10048;
inline constexpr int kWsaEConnReset = 10054;
inline constexpr int kWsaETimedOut = 10060;
inline constexpr int kWsaEConnRefused = 10061;
inline constexpr int kWsaSysCallFailure = 10107;

// The Winsock number of an errno value; an errno without a counterpart gives 10107
// (WSASYSCALLFAILURE), and 0 gives 0.
int winsockError(int errnoValue);

} // namespace wirelisk::platform
