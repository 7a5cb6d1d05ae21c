#pragma once
// SerialDevice: one serial line in the terms of the serial engine (the comm calls it was written
// for): line settings, queue sizes, the modem-control functions, purge, the line state with its
// errors and modem lines, events, and reads and writes that never block. Every failure is
// returned as a Win32 system error number (Win32Error.h), as the engine's messages show them.
//
// makeSystemSerialDevice() gives the real device on a Linux tty (termios2 and the modem ioctls);
// tests put a scripted device behind the same interface for what a pseudo-terminal cannot do
// (modem lines, line errors, break).
//
// Events, as the engine waits for them: eventWaits() gives the items that become ready when
// something may have happened (bytes to read, a modem line or error counter changed); after one
// fires, takeEvents() tells which event bits happened since the last call. clearError() gives the
// error bits since its own last call, so the two may be called in either order.
//
// Threads: one engine thread uses a device. A device may run a helper thread of its own (the
// modem-change wait) and stops it in close() and in its destructor.
#include "platform/Bytes.h"
#include "platform/Wait.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wirelisk::platform {

// Event bits, as the comm event mask has them.
inline constexpr std::uint32_t kEvRxChar = 0x0001;
inline constexpr std::uint32_t kEvCts = 0x0008;
inline constexpr std::uint32_t kEvDsr = 0x0010;
inline constexpr std::uint32_t kEvRlsd = 0x0020;
inline constexpr std::uint32_t kEvBreak = 0x0040;
inline constexpr std::uint32_t kEvErr = 0x0080;
inline constexpr std::uint32_t kEvRing = 0x0100;
inline constexpr std::uint32_t kEvAllLineEvents = kEvRxChar | kEvCts | kEvDsr | kEvRlsd | kEvBreak | kEvErr | kEvRing; // 0x1F9

// Line error bits, as the comm error word has them.
inline constexpr std::uint32_t kCeRxOver = 0x0001;
inline constexpr std::uint32_t kCeOverrun = 0x0002;
inline constexpr std::uint32_t kCeRxParity = 0x0004;
inline constexpr std::uint32_t kCeFrame = 0x0008;
inline constexpr std::uint32_t kCeBreak = 0x0010;

// The modem-control functions of a control request.
enum class SerialFunction { SetRts, ClrRts, SetDtr, ClrDtr, SetBreak, ClrBreak };
// "SETRTS", "CLRRTS", "SETDTR", "CLRDTR", "SETBREAK", "CLRBREAK".
const char* serialFunctionName(SerialFunction function);

// The line settings the engine reads and sets (the DCB members it uses).
struct SerialLineSettings {
    std::uint32_t baudRate = 9600; // any rate; non-standard rates through BOTHER
    std::uint8_t byteSize = 8;     // 5..8
    std::uint8_t parity = 0;       // 0 none, 1 odd, 2 even, 3 mark, 4 space
    std::uint8_t stopBits = 0;     // 0 one, 1 one and a half, 2 two
    bool outxCtsFlow = false;
    bool outxDsrFlow = false;
    bool dsrSensitivity = false;
    bool outX = false;
    bool inX = false;
    bool txContinueOnXoff = false;
    std::uint8_t dtrControl = 0; // 0 disable, 1 enable, 2 handshake
    std::uint8_t rtsControl = 0; // 0 disable, 1 enable, 2 handshake
    std::uint16_t xonLim = 2048;
    std::uint16_t xoffLim = 2048;
    std::uint8_t xonChar = 0x11;
    std::uint8_t xoffChar = 0x13;

    bool operator==(const SerialLineSettings&) const = default;
};

// What a clear-error call reports.
struct SerialLineState {
    std::uint32_t errors = 0; // kCe* bits since the last clearError()
    bool cts = false;         // the modem lines as they are now
    bool dsr = false;
    bool rlsd = false;
    bool ring = false;
    std::uint32_t inQueue = 0;  // bytes waiting to be read
    std::uint32_t outQueue = 0; // bytes not yet sent
};

// The input lines alone, as a port that logs their changes reads them.
struct SerialModemLines {
    bool cts = false;
    bool dsr = false;
    bool dcd = false;
    bool ring = false;

    bool operator==(const SerialModemLines&) const = default;
};

class SerialDevice {
public:
    virtual ~SerialDevice() = default;

    // Opens the device for reading and writing, exclusively: a device another program (or
    // another port of this one) holds is refused. 0, or 2 when it does not exist, 5 when it is in
    // use or not accessible, or another mapped error.
    virtual int open(const std::string& path) = 0;
    virtual int getState(SerialLineSettings& out) = 0;
    // A setting the driver refuses (a baud rate, 1.5 stop bits) gives 87.
    virtual int setState(const SerialLineSettings& settings) = 0;
    virtual int setupQueues(std::uint32_t inSize, std::uint32_t outSize) = 0;
    virtual int escape(SerialFunction function) = 0;
    // Drops what is waiting in both directions, written or not.
    virtual int purge() = 0;
    virtual int clearError(SerialLineState& out) = 0;
    // The input lines as they are now, without touching the error counters clearError() keeps.
    // A driver without modem lines (a pseudo-terminal) gives 1 ("Incorrect function.").
    virtual int readModemLines(SerialModemLines& out) = 0;

    // The items that become ready when an event may have happened (see above).
    virtual std::vector<WaitItem> eventWaits() = 0;
    // The event bits (kEv*) that happened since the last call; 0 when none.
    virtual int takeEvents(std::uint32_t& events) = 0;

    // Reads up to `count` bytes that are waiting; `got` 0 when none are.
    virtual int read(std::uint8_t* out, std::size_t count, std::size_t& got) = 0;
    // Writes what the device takes now without waiting; `written` may be less than the size.
    virtual int write(ByteSpan data, std::size_t& written) = 0;
    // The item that becomes ready when the device takes more bytes.
    virtual WaitItem writeWait() = 0;

    // Closes the device; a closed device may be opened again.
    virtual void close() = 0;
};

std::unique_ptr<SerialDevice> makeSystemSerialDevice();

} // namespace wirelisk::platform
