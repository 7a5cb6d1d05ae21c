#include "platform/Win32Error.h"

#include <algorithm>
#include <array>
#include <cerrno>

namespace wirelisk::platform {
namespace {

struct ErrnoEntry {
    int errnoValue;
    std::int32_t win32;
};

// In ascending order of errno, for the binary search below. Every Win32 number here has its text
// in SystemErrorText.cpp. Choices that are not one-to-one:
//   EPERM, EACCES, EBUSY, EISDIR  5   the system says "access denied" for a port another program
//                                     holds and for a folder opened as a file
//   ENXIO, ENODEV                 2   a device node with no device or driver behind it: the
//                                     device does not exist
//   EAGAIN                        21  "not ready"; the serial device turns the EAGAIN of a
//                                     non-blocking read or write into 0 bytes and success, and
//                                     a refused advisory lock into 5, so this is what is left
//   ENOTTY                        1   "Incorrect function.": an ioctl the driver does not have
//                                     (a modem line on a pseudo-terminal), or a path that is not
//                                     a terminal at all
//   EIO                           1117 an I/O device error; the serial device reports the EIO of
//                                     a line that hung up (the other side of a pseudo-terminal
//                                     closed, a USB adapter unplugged) as 1167 itself
constexpr std::array<ErrnoEntry, 35> kTable {{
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
}};

constexpr bool sortedWithoutDuplicates()
{
    for (std::size_t i = 1; i < kTable.size(); ++i) {
        if (kTable[i - 1].errnoValue >= kTable[i].errnoValue)
            return false;
    }
    return true;
}
static_assert(sortedWithoutDuplicates(), "the errno table must be in ascending order of errno");

} // namespace

std::int32_t win32ErrorFromErrno(int errnoValue)
{
    const auto it = std::lower_bound(kTable.begin(), kTable.end(), errnoValue, [](const ErrnoEntry& e, int value) { return e.errnoValue < value; });
    if (it == kTable.end() || it->errnoValue != errnoValue)
        return 31;
    return it->win32;
}

} // namespace wirelisk::platform
