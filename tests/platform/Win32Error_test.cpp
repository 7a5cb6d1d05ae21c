#include "platform/Win32Error.h"

#include "platform/SystemErrorText.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace wirelisk::platform {
namespace {

TEST(Win32Error, TableMapsErrnoToTheNumbersTheSystemGives)
{
    struct Case {
        int errnoValue;
        std::int32_t win32;
    };
    const Case cases[] = {
        {0, 0},
        {EPERM, 5},
        {ENOENT, 2},
        {EINTR, 995},
        {EIO, 1117},
        {ENXIO, 2},
        {EBADF, 6},
        {EAGAIN, 21},
        {ENOMEM, 8},
        {EACCES, 5},
        {EFAULT, 1784},
        {EBUSY, 5},
        {EEXIST, 80},
        {EXDEV, 17},
        {ENODEV, 2},
        {ENOTDIR, 3},
        {EISDIR, 5},
        {EINVAL, 87},
        {ENFILE, 4},
        {EMFILE, 4},
        {ENOTTY, 1},
        {ETXTBSY, 32},
        {ENOSPC, 112},
        {EROFS, 19},
        {EPIPE, 109},
        {ENAMETOOLONG, 206},
        {ENOSYS, 120},
        {ENOTEMPTY, 145},
        {ELOOP, 1921},
        {EOPNOTSUPP, 50},
        {ENOBUFS, 1450},
        {ETIMEDOUT, 1460},
        {EDQUOT, 112},
        {ENOMEDIUM, 21},
        {ECANCELED, 995},
        // One number, two names.
        {EWOULDBLOCK, 21},
        {ENOTSUP, 50},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win32ErrorFromErrno(c.errnoValue), c.win32) << "errno " << c.errnoValue;
}

TEST(Win32Error, UnknownErrnoIsADeviceThatIsNotFunctioning)
{
    EXPECT_EQ(win32ErrorFromErrno(EHOSTDOWN), 31);
    EXPECT_EQ(win32ErrorFromErrno(ESRCH), 31);
    EXPECT_EQ(win32ErrorFromErrno(-1), 31);
    EXPECT_EQ(win32ErrorFromErrno(100000), 31);
}

TEST(Win32Error, EveryNumberTheTableGivesHasItsSystemText)
{
    for (int e = 0; e < 200; ++e) {
        const std::int32_t win32 = win32ErrorFromErrno(e);
        EXPECT_FALSE(knownSystemErrorText(win32).empty()) << "errno " << e << " -> " << win32;
    }
    // The numbers the serial device gives of its own.
    EXPECT_EQ(systemErrorText(1167), "The device is not connected.\r\n");
    EXPECT_EQ(systemErrorText(87), "The parameter is incorrect.\r\n");
    EXPECT_EQ(systemErrorText(1), "Incorrect function.\r\n");
}

} // namespace
} // namespace wirelisk::platform
