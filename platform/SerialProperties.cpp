// The termios2 structure (for the baud rate as a plain number) comes from the kernel's own header,
// which clashes with <termios.h>: this file uses the kernel's definitions only.
#include "platform/SerialProperties.h"

#include "platform/Win32Error.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

#include <asm/termbits.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace wirelisk::platform {

namespace {

// The BAUD_* flags with their rates in tenths (134.5 baud is one of them).
struct BaudFlag {
    std::uint32_t flag;
    std::uint32_t tenths;
};
constexpr std::array<BaudFlag, 19> kBaudFlags = {{
    {0x00000001, 750},     {0x00000002, 1100},    {0x00000004, 1345},    {0x00000008, 1500},
    {0x00000010, 3000},    {0x00000020, 6000},    {0x00000040, 12000},   {0x00000080, 18000},
    {0x00000100, 24000},   {0x00000200, 48000},   {0x00000400, 72000},   {0x00000800, 96000},
    {0x00001000, 144000},  {0x00002000, 192000},  {0x00004000, 384000},  {0x00008000, 560000},
    {0x00040000, 576000},  {0x00020000, 1152000}, {0x00010000, 1280000},
}};
constexpr std::uint32_t kBaudUser = 0x10000000;

// What a Linux tty lets a program set, whatever the device.
constexpr std::uint32_t kSettableParams = 0x7F;       // SP_PARITY .. SP_RLSD
constexpr std::uint16_t kSettableData = 0x0F;         // DATABITS_5 .. DATABITS_8
constexpr std::uint16_t kSettableStopParity = 0x1F05; // STOPBITS_10 | STOPBITS_20 | PARITY_*
// DTRDSR, RTSCTS, RLSD, PARITY_CHECK, XONXOFF, SETXCHAR, TOTALTIMEOUTS, INTTIMEOUTS,
// SPECIALCHARS.
constexpr std::uint32_t kProvCapabilities = 0x1FF;
constexpr std::uint32_t kServiceSerialComm = 0x1;
constexpr std::uint32_t kProvRs232 = 0x1;

std::uint32_t settableBauds()
{
    std::uint32_t all = kBaudUser;
    for (const BaudFlag& entry : kBaudFlags)
        all |= entry.flag;
    return all;
}

std::uint32_t baudsUpTo(std::uint32_t baudBase)
{
    if (baudBase == 0)
        return 0;
    std::uint32_t flags = kBaudUser;
    for (const BaudFlag& entry : kBaudFlags)
        if (static_cast<std::uint64_t>(entry.tenths) <= static_cast<std::uint64_t>(baudBase) * 10)
            flags |= entry.flag;
    return flags;
}

// The name of the driver behind a tty device ("/dev/ttyUSB0" -> "ftdi_sio"); "" when sysfs has
// none, as for a pseudo-terminal. Newer kernels put a serial-base "port" device between the tty
// and the UART; the driver named is the first one above it that is not of that bus.
std::string driverName(const std::string& path)
{
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr)
        return {};
    const std::string_view full(resolved);
    constexpr std::string_view kDev = "/dev/";
    // Only a device directly under /dev has an entry of its own name in /sys/class/tty.
    if (full.substr(0, kDev.size()) != kDev || full.find('/', kDev.size()) != std::string_view::npos)
        return {};
    const std::string device = "/sys/class/tty/" + std::string(full.substr(kDev.size())) + "/device";
    if (realpath(device.c_str(), resolved) == nullptr)
        return {};
    std::string dir = resolved;
    for (int level = 0; level < 4 && dir.size() > 1; ++level) {
        char target[PATH_MAX];
        const ssize_t length = readlink((dir + "/driver").c_str(), target, sizeof target - 1);
        if (length > 0) {
            const std::string_view text(target, static_cast<std::size_t>(length));
            if (text.find("/bus/serial-base/") == std::string_view::npos) {
                const std::size_t slash = text.rfind('/');
                return std::string(slash == std::string_view::npos ? text : text.substr(slash + 1));
            }
        }
        dir.erase(dir.rfind('/'));
    }
    return {};
}

void fillFromTermios(const termios2& tio, int modemLines, bool modemKnown, CommState& dcb)
{
    dcb.BaudRate = tio.c_ospeed;
    dcb.fBinary = 1; // a tty never has the text mode of the comm driver
    dcb.fParity = (tio.c_iflag & INPCK) != 0 ? 1 : 0;
    const bool ctsRts = (tio.c_cflag & CRTSCTS) != 0;
    dcb.fOutxCtsFlow = ctsRts ? 1 : 0;
    // DTR and RTS as the driver left them after the open; without modem lines they are unknown.
    dcb.fDtrControl = modemKnown && (modemLines & TIOCM_DTR) != 0 ? 1 : 0;
    dcb.fRtsControl = ctsRts ? 2 : (modemKnown && (modemLines & TIOCM_RTS) != 0 ? 1 : 0);
    dcb.fOutX = (tio.c_iflag & IXON) != 0 ? 1 : 0;
    dcb.fInX = (tio.c_iflag & IXOFF) != 0 ? 1 : 0;
    switch (tio.c_cflag & CSIZE) {
    case CS5:
        dcb.ByteSize = 5;
        break;
    case CS6:
        dcb.ByteSize = 6;
        break;
    case CS7:
        dcb.ByteSize = 7;
        break;
    default:
        dcb.ByteSize = 8;
        break;
    }
    if ((tio.c_cflag & PARENB) == 0)
        dcb.Parity = 0;
    else if ((tio.c_cflag & CMSPAR) != 0)
        dcb.Parity = (tio.c_cflag & PARODD) != 0 ? 3 : 4;
    else
        dcb.Parity = (tio.c_cflag & PARODD) != 0 ? 1 : 2;
    dcb.StopBits = (tio.c_cflag & CSTOPB) != 0 ? 2 : 0;
    dcb.XonChar = static_cast<std::uint8_t>(tio.c_cc[VSTART]);
    dcb.XoffChar = static_cast<std::uint8_t>(tio.c_cc[VSTOP]);
    dcb.EofChar = static_cast<std::uint8_t>(tio.c_cc[VEOF]);
}

std::uint32_t modemStatusOf(int lines)
{
    std::uint32_t status = 0;
    if ((lines & TIOCM_CTS) != 0)
        status |= kMsCtsOn;
    if ((lines & TIOCM_DSR) != 0)
        status |= kMsDsrOn;
    if ((lines & TIOCM_RNG) != 0)
        status |= kMsRingOn;
    if ((lines & TIOCM_CAR) != 0)
        status |= kMsRlsdOn;
    return status;
}

} // namespace

int querySerialProperties(const std::string& path, SerialProperties& out)
{
    out = SerialProperties {};
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return win32ErrorFromErrno(errno);
    // The lock first: on failure the tty's exclusive flag, which may be its holder's, stays as it is.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        return win32ErrorFromErrno(error);
    }
    // Exclusive while we look; undone before closing, since a pseudo-terminal's flag outlives
    // this open and would refuse the next one. A flag already set is someone else's: left alone.
    int alreadyExclusive = 0;
    bool exclusive = false;
    if (ioctl(fd, TIOCGEXCL, &alreadyExclusive) == 0 && alreadyExclusive == 0)
        exclusive = ioctl(fd, TIOCEXCL) == 0;

    CommProperties& prop = out.properties;
    prop.dwSettableParams = kSettableParams;
    prop.dwSettableBaud = settableBauds();
    prop.wSettableData = kSettableData;
    prop.wSettableStopParity = kSettableStopParity;
    prop.dwProvCapabilities = kProvCapabilities;

    termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) == 0) {
        prop.dwServiceMask = kServiceSerialComm;
        int lines = 0;
        const bool modemKnown = ioctl(fd, TIOCMGET, &lines) == 0;
        fillFromTermios(tio, lines, modemKnown, out.state);
        if (modemKnown)
            out.modemStatus = modemStatusOf(lines);
    }

    serial_struct serial {};
    if (ioctl(fd, TIOCGSERIAL, &serial) == 0) {
        if (serial.type != PORT_UNKNOWN)
            prop.dwProvSubType = kProvRs232;
        prop.dwMaxBaud = baudsUpTo(static_cast<std::uint32_t>(serial.baud_base > 0 ? serial.baud_base : 0));
        prop.dwCurrentTxQueue = static_cast<std::uint32_t>(serial.xmit_fifo_size > 0 ? serial.xmit_fifo_size : 0);
    }
    prop.wcProvChar = driverName(path);

    if (exclusive)
        ioctl(fd, TIOCNXCL);
    ::close(fd);
    return 0;
}

} // namespace wirelisk::platform
