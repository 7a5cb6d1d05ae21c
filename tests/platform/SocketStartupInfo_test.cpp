#include "platform/SocketStartupInfo.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

using namespace wirelisk::platform;

TEST(SocketStartupInfo, ReportsVersionTwoTwoAndTheOpenFileLimit)
{
    const SocketStartupInfo info = socketStartupInfo();
    EXPECT_EQ(info.version, 514);
    EXPECT_EQ(info.highVersion, 514);
    EXPECT_EQ(info.description, "Linux sockets (BSD API)");
    EXPECT_EQ(info.systemStatus, "Running");
    EXPECT_EQ(info.maxUdpDatagram, 65507);
    rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_cur < 100000) {
        EXPECT_EQ(info.maxSockets, static_cast<int>(limit.rlim_cur));
    }
    EXPECT_GT(info.maxSockets, 0);
}

TEST(SocketStartupInfo, TextKeepsTheDialogsFieldNames)
{
    SocketStartupInfo info;
    info.description = "WinSock 2.0";
    info.systemStatus = "Running";
    info.maxSockets = 1024;
    info.maxUdpDatagram = 65507;
    EXPECT_EQ(socketInformationText(info), "[Socket Infomation]\r\nwVersion : 514\r\nwHighVersion : 514\r\nszDescription : WinSock 2.0\r\n"
                                           "szSystemStatus : Running\r\niMaxSockets ; 1024\r\niMaxUdpDg : 65507\r\n");
}
