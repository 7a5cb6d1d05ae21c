#pragma once
// SerialProperties: what a serial port says about itself right after it is opened, in the terms
// of the comm structures the COM tool's report shows (COMMPROP, DCB, the event mask and the modem
// status), filled from what a Linux tty offers. The members keep the Win32 names so that each
// line of the report reads against its member. Pure data plus one query; any thread.
//
// Members Linux has no counterpart for stay 0:
//   COMMPROP: dwReserved1, dwMaxTxQueue and dwMaxRxQueue (the tty layer has no fixed maximum it
//             reports), dwCurrentRxQueue (the line discipline's buffer is not reported),
//             dwProvSpec1, dwProvSpec2.
//   DCB:      fOutxDsrFlow, fDsrSensitivity (no DSR flow control), fTXContinueOnXoff, fErrorChar,
//             fNull, fAbortOnError, fDummy2, wReserved, XonLim, XoffLim (the line discipline's
//             thresholds are internal), ErrorChar, EvtChar, wReserved1.
//   Event mask: always 0, a freshly opened port waits for no events.
// On a tty without a UART behind it (a pseudo-terminal), the serial and modem ioctls fail, so
// dwMaxBaud, dwProvSubType, dwCurrentTxQueue, fDtrControl and the modem status stay 0 too.
#include <cstdint>
#include <string>

namespace wirelisk::platform {

struct CommProperties {
    // The sizes of the structure this mirrors: COMMPROP is 64 bytes, and 2 is the version its
    // drivers report.
    std::uint16_t wPacketLength = 64;
    std::uint16_t wPacketVersion = 2;
    std::uint32_t dwServiceMask = 0; // SP_SERIALCOMM (1) for a tty
    std::uint32_t dwReserved1 = 0;
    std::uint32_t dwMaxTxQueue = 0;
    std::uint32_t dwMaxRxQueue = 0;
    std::uint32_t dwMaxBaud = 0;     // BAUD_* flags of the rates up to the UART's base, and BAUD_USER
    std::uint32_t dwProvSubType = 0; // PST_RS232 (1) when the driver names a UART type
    std::uint32_t dwProvCapabilities = 0;
    std::uint32_t dwSettableParams = 0;
    std::uint32_t dwSettableBaud = 0;
    std::uint16_t wSettableData = 0;
    std::uint16_t wSettableStopParity = 0;
    std::uint32_t dwCurrentTxQueue = 0; // the UART's transmit FIFO
    std::uint32_t dwCurrentRxQueue = 0;
    std::uint32_t dwProvSpec1 = 0;
    std::uint32_t dwProvSpec2 = 0;
    // The provider's text, here the name of the tty's driver ("ftdi_sio", "serial8250"); UTF-8,
    // ASCII in practice. Empty when the device has none in sysfs.
    std::string wcProvChar;
};

struct CommState {
    std::uint32_t DCBlength = 28;
    std::uint32_t BaudRate = 0;
    // The bit fields of the flags word, each as its own value (fDtrControl and fRtsControl are
    // 0..3, fDummy2 0..0x1FFFF).
    std::uint32_t fBinary = 0;
    std::uint32_t fParity = 0;
    std::uint32_t fOutxCtsFlow = 0;
    std::uint32_t fOutxDsrFlow = 0;
    std::uint32_t fDtrControl = 0;
    std::uint32_t fDsrSensitivity = 0;
    std::uint32_t fTXContinueOnXoff = 0;
    std::uint32_t fOutX = 0;
    std::uint32_t fInX = 0;
    std::uint32_t fErrorChar = 0;
    std::uint32_t fNull = 0;
    std::uint32_t fRtsControl = 0;
    std::uint32_t fAbortOnError = 0;
    std::uint32_t fDummy2 = 0;
    std::uint16_t wReserved = 0;
    std::uint16_t XonLim = 0;
    std::uint16_t XoffLim = 0;
    std::uint8_t ByteSize = 0;
    std::uint8_t Parity = 0;   // 0 none, 1 odd, 2 even, 3 mark, 4 space
    std::uint8_t StopBits = 0; // 0 one, 2 two
    std::uint8_t XonChar = 0;
    std::uint8_t XoffChar = 0;
    std::uint8_t ErrorChar = 0;
    std::uint8_t EofChar = 0;
    std::uint8_t EvtChar = 0;
    std::uint16_t wReserved1 = 0;
};

// Modem status bits, as the comm modem status has them.
inline constexpr std::uint32_t kMsCtsOn = 0x0010;
inline constexpr std::uint32_t kMsDsrOn = 0x0020;
inline constexpr std::uint32_t kMsRingOn = 0x0040;
inline constexpr std::uint32_t kMsRlsdOn = 0x0080;

struct SerialProperties {
    CommProperties properties;
    CommState state;
    std::uint32_t commMask = 0;
    std::uint32_t modemStatus = 0; // kMs* bits
};

// Opens `path` for reading and writing, exclusively and without blocking, as the serial device
// does, fills `out` and closes it again. 0, or the Win32 error of the open: 2 when the device does
// not exist, 5 when another program holds it. Once open, nothing fails: what the device does not
// answer stays 0.
int querySerialProperties(const std::string& path, SerialProperties& out);

} // namespace wirelisk::platform
