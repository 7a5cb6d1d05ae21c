/*
 * Fills the version dialog's fields from the Linux socket layer and formats them as the dialog's
 * text block.
 */
#include "platform/SocketStartupInfo.h"

#include <climits>
#include <cstdio>
#include <sys/resource.h>

namespace wirelisk::platform {

SocketStartupInfo socketStartupInfo()
{
    SocketStartupInfo info;
    info.description = "Linux sockets (BSD API)";
    info.systemStatus = "Running";
    rlimit limit {};
    // The soft open-file limit caps the sockets: unlimited or above INT_MAX shows as INT_MAX, 1024
    // as 1024, and a failed getrlimit leaves 0.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0)
        info.maxSockets = (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > INT_MAX) ? INT_MAX : static_cast<int>(limit.rlim_cur);
    info.maxUdpDatagram = 65507; // 65535 less the IPv4 and UDP headers
    return info;
}

std::string socketInformationText(const SocketStartupInfo& info)
{
    // The field names and the odd spellings ("Infomation", "iMaxSockets ;") are the dialog's own.
    char text[512];
    // The description and status are cut to 256 and 128 characters, and snprintf never writes past
    // the 512-byte buffer.
    std::snprintf(text, sizeof text,
                  "[Socket Infomation]\r\nwVersion : %d\r\nwHighVersion : %d\r\nszDescription : %s\r\nszSystemStatus : %s\r\n"
                  "iMaxSockets ; %d\r\niMaxUdpDg : %d\r\n",
                  info.version, info.highVersion, info.description.substr(0, 256).c_str(), info.systemStatus.substr(0, 128).c_str(),
                  info.maxSockets, info.maxUdpDatagram);
    return text;
}

} // namespace wirelisk::platform
