// The Linux serial device: a tty in raw mode, driven through termios2 and the modem ioctls.
//
// <asm/termbits.h> (termios2, BOTHER, the kernel's flag values) and glibc's <termios.h> define
// the same names differently, so this file never includes <termios.h>: the termios2 structure
// and its flags come from the kernel header, the ioctl numbers (TCGETS2, TCSETS2, TCFLSH, ...)
// from <sys/ioctl.h>, which takes them from <asm/ioctls.h>.
//
// What the Win32 terms become here:
// - Errors: errno through win32ErrorFromErrno() (Win32Error.h), with two numbers of the device's
//   own. A path that is not a terminal (not a character device, or a device without terminal
//   ioctls) gives 1 "Incorrect function.", as ENOTTY does. Once the device is open, EIO means the
//   line hung up (the other side of a pseudo-terminal closed, a USB adapter was unplugged: the
//   kernel then answers every call with EIO and every read with end of file), and reads, writes
//   and ioctls report it as 1167 "The device is not connected."
// - Reads: the tty is in raw mode with VMIN=1 and VTIME=0 (as cfmakeraw sets them) and the
//   descriptor is non-blocking, so a read with nothing waiting fails with EAGAIN (0 bytes and
//   success) and a read that returns 0 can only be the end of a line that hung up (1167). With
//   VMIN=0 both would return 0 and the engine would spin on a dead line.
// - Flow control: RTS/CTS is the kernel's CRTSCTS, which is both directions, so outxCtsFlow and
//   rtsControl 2 each turn it on. DTR/DSR flow (outxDsrFlow, dtrControl 2), dsrSensitivity,
//   txContinueOnXoff, xonLim and xoffLim have no termios counterpart: the device keeps them so
//   that getState() returns what was set, and they change nothing on the line.
// - DTR and RTS: like the Win32 call, setState() sets DTR by dtrControl (0 off, 1 and 2 on) and
//   RTS by rtsControl (0 off, 1 on, 2 left to the kernel's handshake). A driver without modem
//   lines (a pseudo-terminal) ignores this silently. Note that Linux raises both lines when a tty
//   is opened; nothing can prevent that.
// - 1.5 stop bits: Linux has none. With 5 data bits a UART sends 1.5 stop bits when asked for
//   two, so stopBits 1 with byteSize 5 is CSTOPB, and getState() reports CSTOPB with 5 data bits
//   as 1.5. As the Win32 driver does, 1.5 stop bits with 6..8 data bits and 2 stop bits with 5
//   data bits are refused with 87.
// - A pseudo-terminal keeps every termios value except the character size and parity: the kernel
//   forces CS8 and clears PARENB on every set. A pty has no line for them to act on, so the
//   device remembers the byteSize and parity set last and getState() reports those on a pty. On
//   any other tty a setting the driver did not take (read back after the set: speed more than 2%
//   away, character size, parity, stop bits or RTS/CTS changed) restores the old settings and
//   gives 87.
// - setupQueues(): Linux tty queues have a fixed size; the sizes are kept and the call succeeds.
//
// A line that hangs up: poll() reports it ready (POLLIN with POLLHUP) at once and for good, so
// takeEvents() gives kEvRxChar and clearError() an empty line without errors, and the read that
// follows gives 1167; writes and the other calls give 1167 too.
//
// Events: eventWaits() gives the descriptor for POLLIN (bytes to read, or a hang-up) and an
// auto-reset Event that a helper thread sets whenever ioctl(TIOCMIWAIT) returns, that is when CTS,
// DSR, CD or RI changed. The helper is an InterruptibleThread; a driver without TIOCMIWAIT (a
// pty) ends it at once. takeEvents() and clearError() compare the driver's TIOCGICOUNT counters
// against baselines of their own, so each reports what happened since its own last call.
#include "platform/SerialDevice.h"

#include "platform/Event.h"
#include "platform/InterruptibleThread.h"
#include "platform/Win32Error.h"

#include <asm/termbits.h>
#include <linux/serial.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace wirelisk::platform {

const char* serialFunctionName(SerialFunction function)
{
    switch (function) {
    case SerialFunction::SetRts:
        return "SETRTS";
    case SerialFunction::ClrRts:
        return "CLRRTS";
    case SerialFunction::SetDtr:
        return "SETDTR";
    case SerialFunction::ClrDtr:
        return "CLRDTR";
    case SerialFunction::SetBreak:
        return "SETBREAK";
    case SerialFunction::ClrBreak:
        return "CLRBREAK";
    }
    return "";
}

namespace {

constexpr std::int32_t kIncorrectFunction = 1; // not a terminal
constexpr std::int32_t kFileNotFound = 2;
constexpr std::int32_t kAccessDenied = 5;
constexpr std::int32_t kInvalidHandle = 6;
constexpr std::int32_t kInvalidParameter = 87;
constexpr std::int32_t kNoResources = 1450;
constexpr std::int32_t kNotConnected = 1167;

// The kernel's "no such ioctl" before it becomes ENOTTY; a driver may still leak it.
constexpr int kENOIOCTLCMD = 515;

// The majors of the UNIX98 pseudo-terminal slaves (/dev/pts/N).
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;

constexpr int kModemWaitMask = TIOCM_CTS | TIOCM_DSR | TIOCM_CD | TIOCM_RNG;

// The framing bits a driver may refuse (read back after a set).
constexpr tcflag_t kFramingBits = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;

// An ioctl the driver does not have (a pseudo-terminal's modem lines and counters).
bool unsupported(int error)
{
    return error == ENOTTY || error == EINVAL || error == kENOIOCTLCMD || error == EOPNOTSUPP;
}

// The error of a call on an open device: EIO is a line that hung up.
std::int32_t deviceError(int error)
{
    return error == EIO ? kNotConnected : win32ErrorFromErrno(error);
}

template <typename Arg>
int retryIoctl(int fd, unsigned long request, Arg arg)
{
    for (;;) {
        const int result = ::ioctl(fd, request, arg);
        if (result >= 0 || errno != EINTR)
            return result;
    }
}

int retryIoctl(int fd, unsigned long request)
{
    for (;;) {
        const int result = ::ioctl(fd, request);
        if (result >= 0 || errno != EINTR)
            return result;
    }
}

// The driver's interrupt counters; all zero where the driver has none.
struct Counters {
    int cts = 0, dsr = 0, rng = 0, dcd = 0;
    int frame = 0, overrun = 0, parity = 0, brk = 0, bufOverrun = 0;

    static Counters read(int fd)
    {
        serial_icounter_struct icount {};
        Counters c;
        if (retryIoctl(fd, TIOCGICOUNT, &icount) != 0)
            return c;
        c.cts = icount.cts;
        c.dsr = icount.dsr;
        c.rng = icount.rng;
        c.dcd = icount.dcd;
        c.frame = icount.frame;
        c.overrun = icount.overrun;
        c.parity = icount.parity;
        c.brk = icount.brk;
        c.bufOverrun = icount.buf_overrun;
        return c;
    }
    bool sameModemCounts(const Counters& o) const { return cts == o.cts && dsr == o.dsr && rng == o.rng && dcd == o.dcd; }
};

// The modem lines (TIOCM_* bits); 0 where the driver has none or the line hung up.
int modemLines(int fd)
{
    int bits = 0;
    if (retryIoctl(fd, TIOCMGET, &bits) != 0)
        return 0;
    return bits;
}

void makeRaw(termios2& t)
{
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

std::uint8_t byteSizeOf(tcflag_t cflag)
{
    switch (cflag & CSIZE) {
    case CS5:
        return 5;
    case CS6:
        return 6;
    case CS7:
        return 7;
    default:
        return 8;
    }
}

std::uint8_t parityOf(tcflag_t cflag)
{
    if (!(cflag & PARENB))
        return 0;
    if (cflag & CMSPAR)
        return (cflag & PARODD) ? 3 : 4;
    return (cflag & PARODD) ? 1 : 2;
}

tcflag_t parityBits(std::uint8_t parity)
{
    switch (parity) {
    case 1:
        return PARENB | PARODD;
    case 2:
        return PARENB;
    case 3:
        return PARENB | PARODD | CMSPAR;
    case 4:
        return PARENB | CMSPAR;
    default:
        return 0;
    }
}

tcflag_t sizeBits(std::uint8_t byteSize)
{
    switch (byteSize) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

// The framing bits that matter: PARODD and CMSPAR only with PARENB.
tcflag_t meaningfulFraming(tcflag_t cflag)
{
    tcflag_t bits = cflag & kFramingBits;
    if (!(bits & PARENB))
        bits &= ~static_cast<tcflag_t>(PARODD | CMSPAR);
    return bits;
}

bool speedClose(std::uint32_t want, speed_t got)
{
    const std::uint64_t difference = want > got ? want - got : got - want;
    return difference * 50 <= want;
}

class SystemSerialDevice final : public SerialDevice {
public:
    SystemSerialDevice() = default;
    ~SystemSerialDevice() override { close(); }
    SystemSerialDevice(const SystemSerialDevice&) = delete;
    SystemSerialDevice& operator=(const SystemSerialDevice&) = delete;

    int open(const std::string& path) override;
    int getState(SerialLineSettings& out) override;
    int setState(const SerialLineSettings& settings) override;
    int setupQueues(std::uint32_t inSize, std::uint32_t outSize) override;
    int escape(SerialFunction function) override;
    int purge() override;
    int clearError(SerialLineState& out) override;
    int readModemLines(SerialModemLines& out) override;
    std::vector<WaitItem> eventWaits() override;
    int takeEvents(std::uint32_t& events) override;
    int read(std::uint8_t* out, std::size_t count, std::size_t& got) override;
    int write(ByteSpan data, std::size_t& written) override;
    WaitItem writeWait() override;
    void close() override;

private:
    int openDescriptor(const std::string& path, int& fd);
    bool startModemWait();
    int applyModemLines(const SerialLineSettings& settings);

    int fd_ = -1;
    bool pty_ = false;
    // What termios cannot hold (see the top of the file), and on a pty the framing.
    SerialLineSettings remembered_;
    // Kept for what may report them; Linux tty queues have a fixed size.
    [[maybe_unused]] std::uint32_t inQueueSize_ = 0;
    [[maybe_unused]] std::uint32_t outQueueSize_ = 0;
    // Baselines: clearError()'s counters, and takeEvents()' counters and modem lines.
    Counters errorBase_;
    Counters eventBase_;
    int eventLines_ = 0;
    // What the driver has, found at the open: a pseudo-terminal has neither, and asking it again
    // at every look would double the system calls of a busy line.
    bool haveCounters_ = false;
    bool haveLines_ = false;
    Counters counters() const { return haveCounters_ ? Counters::read(fd_) : Counters {}; }
    int lines() const { return haveLines_ ? modemLines(fd_) : 0; }
    EventPtr modemEvent_;
    InterruptibleThread modemWait_;
};

int SystemSerialDevice::openDescriptor(const std::string& path, int& fd)
{
    fd = -1;
    if (path.empty())
        return kFileNotFound;
    // Look first, so a FIFO, a folder or a regular file is never opened as a line.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return win32ErrorFromErrno(errno);
    if (!S_ISCHR(info.st_mode))
        return kIncorrectFunction;
    // Non-blocking: the open does not wait for a carrier, and reads and writes never wait.
    do {
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return win32ErrorFromErrno(errno); // EBUSY (another holder's TIOCEXCL) and EACCES give 5
    auto fail = [&fd](std::int32_t error) {
        ::close(fd);
        fd = -1;
        return error;
    };
    if (::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode))
        return fail(kIncorrectFunction);
    // TIOCEXCL below does not stop root; the advisory lock stops every program that takes it and
    // every other device of this process (a lock belongs to one open description).
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0)
        return fail(errno == EWOULDBLOCK ? kAccessDenied : win32ErrorFromErrno(errno));
    termios2 t {};
    if (retryIoctl(fd, TCGETS2, &t) != 0)
        return fail(errno == ENOTTY ? kIncorrectFunction : win32ErrorFromErrno(errno));
    retryIoctl(fd, TIOCEXCL);
    makeRaw(t);
    if (retryIoctl(fd, TCSETS2, &t) != 0)
        return fail(win32ErrorFromErrno(errno));
    const unsigned major = ::major(info.st_rdev);
    pty_ = major >= kPtySlaveMajorFirst && major <= kPtySlaveMajorLast;
    return 0;
}

int SystemSerialDevice::open(const std::string& path)
{
    close();
    int fd = -1;
    if (const int error = openDescriptor(path, fd); error != 0)
        return error;
    if (!modemEvent_)
        modemEvent_ = Event::create(Event::Reset::Auto);
    if (!modemEvent_) {
        ::close(fd);
        return win32ErrorFromErrno(EMFILE);
    }
    modemEvent_->reset();
    fd_ = fd;

    // What termios holds comes from the line; DTR and RTS as they are now (Linux raises both on
    // open, which is also what a driver without modem lines is taken to do).
    remembered_ = SerialLineSettings {};
    termios2 t {};
    if (retryIoctl(fd_, TCGETS2, &t) == 0) {
        remembered_.byteSize = byteSizeOf(t.c_cflag);
        remembered_.parity = parityOf(t.c_cflag);
    }
    int present = 0;
    const bool haveLines = retryIoctl(fd_, TIOCMGET, &present) == 0;
    remembered_.dtrControl = !haveLines || (present & TIOCM_DTR) ? 1 : 0;
    remembered_.rtsControl = (t.c_cflag & CRTSCTS) ? 2 : (!haveLines || (present & TIOCM_RTS) ? 1 : 0);
    remembered_.outxCtsFlow = (t.c_cflag & CRTSCTS) != 0;
    inQueueSize_ = outQueueSize_ = 0;

    haveLines_ = haveLines;
    serial_icounter_struct icount {};
    haveCounters_ = retryIoctl(fd_, TIOCGICOUNT, &icount) == 0;
    errorBase_ = eventBase_ = counters();
    eventLines_ = lines();
    if (!startModemWait()) {
        close();
        return kNoResources;
    }
    return 0;
}

bool SystemSerialDevice::startModemWait()
{
    const int fd = fd_;
    EventPtr event = modemEvent_;
    return modemWait_.start([fd, event](const std::atomic<bool>& stop) {
        // A change between two waits is caught by the counters the kernel keeps for the lines;
        // only one in the microseconds between the look and the next wait can be missed.
        Counters seen = Counters::read(fd);
        while (!stop) {
            const Counters now = Counters::read(fd);
            if (!now.sameModemCounts(seen)) {
                seen = now;
                event->set();
            }
            if (::ioctl(fd, TIOCMIWAIT, kModemWaitMask) == 0) {
                seen = Counters::read(fd);
                event->set();
                continue;
            }
            const int error = errno;
            if (error == EINTR)
                continue; // stop() interrupts; the loop looks at the flag
            if (error == EIO)
                event->set(); // the line hung up: let the engine look (its read gives 1167)
            return;           // no modem-change wait here (a pty), or the line is gone
        }
    });
}

int SystemSerialDevice::getState(SerialLineSettings& out)
{
    if (fd_ < 0)
        return kInvalidHandle;
    termios2 t {};
    if (retryIoctl(fd_, TCGETS2, &t) != 0)
        return deviceError(errno);
    SerialLineSettings s = remembered_;
    s.baudRate = t.c_ospeed;
    if (!pty_) {
        s.byteSize = byteSizeOf(t.c_cflag);
        s.parity = parityOf(t.c_cflag);
    }
    s.stopBits = (t.c_cflag & CSTOPB) ? (s.byteSize == 5 ? 1 : 2) : 0;
    const bool crtscts = (t.c_cflag & CRTSCTS) != 0;
    // The kept pair stands when it agrees with the line; otherwise the line tells.
    if (crtscts != (remembered_.outxCtsFlow || remembered_.rtsControl == 2)) {
        s.outxCtsFlow = crtscts;
        s.rtsControl = crtscts ? 2 : (remembered_.rtsControl == 2 ? 1 : remembered_.rtsControl);
    }
    s.outX = (t.c_iflag & IXON) != 0;
    s.inX = (t.c_iflag & IXOFF) != 0;
    s.xonChar = t.c_cc[VSTART];
    s.xoffChar = t.c_cc[VSTOP];
    out = s;
    return 0;
}

int SystemSerialDevice::setState(const SerialLineSettings& settings)
{
    if (fd_ < 0)
        return kInvalidHandle;
    const SerialLineSettings& s = settings;
    // A rate of 0 would be B0, which hangs the line up.
    if (s.baudRate == 0 || s.byteSize < 5 || s.byteSize > 8 || s.parity > 4 || s.stopBits > 2 || s.dtrControl > 2 || s.rtsControl > 2)
        return kInvalidParameter;
    if ((s.stopBits == 1 && s.byteSize != 5) || (s.stopBits == 2 && s.byteSize == 5))
        return kInvalidParameter;
    if (s.xonChar == s.xoffChar && (s.outX || s.inX))
        return kInvalidParameter;

    termios2 old {};
    if (retryIoctl(fd_, TCGETS2, &old) != 0)
        return deviceError(errno);
    termios2 t = old;
    t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT) | kFramingBits);
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT) | sizeBits(s.byteSize) | parityBits(s.parity);
    if (s.stopBits != 0)
        t.c_cflag |= CSTOPB;
    if (s.outxCtsFlow || s.rtsControl == 2)
        t.c_cflag |= CRTSCTS;
    t.c_ispeed = s.baudRate;
    t.c_ospeed = s.baudRate;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    if (s.outX)
        t.c_iflag |= IXON;
    if (s.inX)
        t.c_iflag |= IXOFF;
    t.c_cc[VSTART] = s.xonChar;
    t.c_cc[VSTOP] = s.xoffChar;
    if (retryIoctl(fd_, TCSETS2, &t) != 0)
        return deviceError(errno);

    // The driver puts what it really did into the termios; anything else is a refusal.
    termios2 back {};
    if (retryIoctl(fd_, TCGETS2, &back) != 0)
        return deviceError(errno);
    bool taken = speedClose(s.baudRate, back.c_ospeed);
    if (!pty_)
        taken = taken && meaningfulFraming(back.c_cflag) == meaningfulFraming(t.c_cflag);
    if (!taken) {
        retryIoctl(fd_, TCSETS2, &old);
        return kInvalidParameter;
    }
    remembered_ = s;
    return applyModemLines(s);
}

int SystemSerialDevice::applyModemLines(const SerialLineSettings& settings)
{
    auto apply = [this](unsigned long request, int bit) {
        if (retryIoctl(fd_, request, &bit) == 0 || unsupported(errno))
            return 0;
        return deviceError(errno);
    };
    if (const int error = apply(settings.dtrControl == 0 ? TIOCMBIC : TIOCMBIS, TIOCM_DTR); error != 0)
        return error;
    if (settings.rtsControl != 2 && !settings.outxCtsFlow)
        return apply(settings.rtsControl == 0 ? TIOCMBIC : TIOCMBIS, TIOCM_RTS);
    return 0;
}

int SystemSerialDevice::setupQueues(std::uint32_t inSize, std::uint32_t outSize)
{
    if (fd_ < 0)
        return kInvalidHandle;
    // A Linux tty has queues of a fixed size; the sizes are only kept.
    inQueueSize_ = inSize;
    outQueueSize_ = outSize;
    return 0;
}

int SystemSerialDevice::escape(SerialFunction function)
{
    if (fd_ < 0)
        return kInvalidHandle;
    int result = 0;
    int bit = 0;
    switch (function) {
    case SerialFunction::SetRts:
        bit = TIOCM_RTS;
        result = retryIoctl(fd_, TIOCMBIS, &bit);
        break;
    case SerialFunction::ClrRts:
        bit = TIOCM_RTS;
        result = retryIoctl(fd_, TIOCMBIC, &bit);
        break;
    case SerialFunction::SetDtr:
        bit = TIOCM_DTR;
        result = retryIoctl(fd_, TIOCMBIS, &bit);
        break;
    case SerialFunction::ClrDtr:
        bit = TIOCM_DTR;
        result = retryIoctl(fd_, TIOCMBIC, &bit);
        break;
    case SerialFunction::SetBreak:
        result = retryIoctl(fd_, TIOCSBRK);
        break;
    case SerialFunction::ClrBreak:
        result = retryIoctl(fd_, TIOCCBRK);
        break;
    default:
        return kInvalidParameter;
    }
    // A pty has no modem lines: ENOTTY, which is 1 ("Incorrect function.").
    return result == 0 ? 0 : deviceError(errno);
}

int SystemSerialDevice::purge()
{
    if (fd_ < 0)
        return kInvalidHandle;
    return retryIoctl(fd_, TCFLSH, TCIOFLUSH) == 0 ? 0 : deviceError(errno);
}

int SystemSerialDevice::clearError(SerialLineState& out)
{
    if (fd_ < 0)
        return kInvalidHandle;
    // A line that hung up answers EIO: it shows an empty line, and the read that follows tells.
    int waiting = 0;
    if (retryIoctl(fd_, FIONREAD, &waiting) != 0) {
        if (errno != EIO)
            return deviceError(errno);
        waiting = 0;
    }
    int unsent = 0;
    if (retryIoctl(fd_, TIOCOUTQ, &unsent) != 0)
        unsent = 0;
    const Counters now = counters();
    SerialLineState state;
    if (now.frame != errorBase_.frame)
        state.errors |= kCeFrame;
    if (now.overrun != errorBase_.overrun)
        state.errors |= kCeOverrun;
    if (now.bufOverrun != errorBase_.bufOverrun)
        state.errors |= kCeRxOver;
    if (now.parity != errorBase_.parity)
        state.errors |= kCeRxParity;
    if (now.brk != errorBase_.brk)
        state.errors |= kCeBreak;
    errorBase_ = now;
    const int modem = lines();
    state.cts = (modem & TIOCM_CTS) != 0;
    state.dsr = (modem & TIOCM_DSR) != 0;
    state.rlsd = (modem & TIOCM_CD) != 0;
    state.ring = (modem & TIOCM_RI) != 0;
    state.inQueue = waiting > 0 ? static_cast<std::uint32_t>(waiting) : 0;
    state.outQueue = unsent > 0 ? static_cast<std::uint32_t>(unsent) : 0;
    out = state;
    return 0;
}

int SystemSerialDevice::readModemLines(SerialModemLines& out)
{
    if (fd_ < 0)
        return kInvalidHandle;
    int bits = 0;
    if (retryIoctl(fd_, TIOCMGET, &bits) != 0)
        return deviceError(errno);
    out.cts = (bits & TIOCM_CTS) != 0;
    out.dsr = (bits & TIOCM_DSR) != 0;
    out.dcd = (bits & TIOCM_CD) != 0;
    out.ring = (bits & TIOCM_RI) != 0;
    return 0;
}

std::vector<WaitItem> SystemSerialDevice::eventWaits()
{
    if (fd_ < 0)
        return {};
    return {WaitItem::forDescriptor(fd_, POLLIN), WaitItem::forEvent(modemEvent_.get())};
}

int SystemSerialDevice::takeEvents(std::uint32_t& events)
{
    events = 0;
    if (fd_ < 0)
        return kInvalidHandle;
    std::uint32_t found = 0;
    int waiting = 0;
    if (retryIoctl(fd_, FIONREAD, &waiting) != 0) {
        if (errno != EIO)
            return deviceError(errno);
        // The line hung up: the engine's read tells it so (1167).
        found |= kEvRxChar;
    } else if (waiting > 0) {
        found |= kEvRxChar;
    }
    const int modem = lines();
    const Counters now = counters();
    if (((modem ^ eventLines_) & TIOCM_CTS) || now.cts != eventBase_.cts)
        found |= kEvCts;
    if (((modem ^ eventLines_) & TIOCM_DSR) || now.dsr != eventBase_.dsr)
        found |= kEvDsr;
    if (((modem ^ eventLines_) & TIOCM_CD) || now.dcd != eventBase_.dcd)
        found |= kEvRlsd;
    // The counter counts the trailing edge of a ring, so a ring between two calls counts too.
    if (((modem & TIOCM_RI) && !(eventLines_ & TIOCM_RI)) || now.rng != eventBase_.rng)
        found |= kEvRing;
    if (now.frame != eventBase_.frame || now.overrun != eventBase_.overrun || now.parity != eventBase_.parity
        || now.bufOverrun != eventBase_.bufOverrun)
        found |= kEvErr;
    if (now.brk != eventBase_.brk)
        found |= kEvBreak;
    eventLines_ = modem;
    eventBase_ = now;
    events = found;
    return 0;
}

int SystemSerialDevice::read(std::uint8_t* out, std::size_t count, std::size_t& got)
{
    got = 0;
    if (fd_ < 0)
        return kInvalidHandle;
    if (count == 0)
        return 0;
    for (;;) {
        const ssize_t n = ::read(fd_, out, count);
        if (n > 0) {
            got = static_cast<std::size_t>(n);
            return 0;
        }
        if (n == 0)
            return kNotConnected; // end of file: with VMIN=1 only a hung-up line gives it
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        return deviceError(errno);
    }
}

int SystemSerialDevice::write(ByteSpan data, std::size_t& written)
{
    written = 0;
    if (fd_ < 0)
        return kInvalidHandle;
    if (data.empty())
        return 0;
    for (;;) {
        const ssize_t n = ::write(fd_, data.data(), data.size());
        if (n >= 0) {
            written = static_cast<std::size_t>(n);
            return 0;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        return deviceError(errno);
    }
}

WaitItem SystemSerialDevice::writeWait()
{
    return WaitItem::forDescriptor(fd_, POLLOUT);
}

void SystemSerialDevice::close()
{
    modemWait_.stop();
    if (fd_ >= 0) {
        // The exclusive flag stays with the tty (a pty outlives this descriptor): take it back.
        retryIoctl(fd_, TIOCNXCL);
        ::close(fd_); // releases the advisory lock
        fd_ = -1;
    }
    if (modemEvent_)
        modemEvent_->reset();
    pty_ = false;
}

} // namespace

std::unique_ptr<SerialDevice> makeSystemSerialDevice()
{
    return std::make_unique<SystemSerialDevice>();
}

} // namespace wirelisk::platform
