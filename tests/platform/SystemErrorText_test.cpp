#include "platform/SystemErrorText.h"

#include <gtest/gtest.h>

namespace wirelisk::platform {
namespace {

TEST(SystemErrorText, KnownNumbersGiveTheSystemSentence)
{
    struct Case {
        int code;
        const char* text;
    };
    const Case cases[] = {
        {2, "The system cannot find the file specified.\r\n"},
        {5, "Access is denied.\r\n"},
        {31, "A device attached to the system is not functioning.\r\n"},
        {87, "The parameter is incorrect.\r\n"},
        {121, "The semaphore timeout period has expired.\r\n"},
        {995, "The I/O operation has been aborted because of either a thread exit or an application request.\r\n"},
        {1167, "The device is not connected.\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(systemErrorText(c.code), c.text) << c.code;
}

TEST(SystemErrorText, UnknownNumberSaysSoInHexadecimal)
{
    EXPECT_TRUE(knownSystemErrorText(7).empty());
    EXPECT_EQ(systemErrorText(0x1234), "The system cannot find message text for message number 0x1234.\r\n");
    EXPECT_EQ(systemErrorText(-1), "The system cannot find message text for message number 0xFFFFFFFF.\r\n");
}

} // namespace
} // namespace wirelisk::platform
