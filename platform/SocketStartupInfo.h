#pragma once
// What the socket layer says about itself, in the fields the version dialog lists as Windows
// sockets would report them after starting version 2.2: the version pair, a description, a
// status, how many sockets the process may open and the largest UDP datagram it can send.
// Plain values; any thread.
#include <string>

namespace wirelisk::platform {

struct SocketStartupInfo {
    int version = 0x0202; // 2.2: major in the low byte
    int highVersion = 0x0202;
    std::string description;
    std::string systemStatus;
    int maxSockets = 0;      // the process's open-file limit
    int maxUdpDatagram = 0;  // the largest IPv4 UDP payload
};

SocketStartupInfo socketStartupInfo();

// The "[Socket Infomation]" block of the version dialog, with CR LF line ends.
std::string socketInformationText(const SocketStartupInfo& info);

} // namespace wirelisk::platform
