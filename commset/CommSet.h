#pragma once
// CommSet: the one current communication set. It describes both ports (connection settings,
// automatic actions, socket options, extension library, script), how the log is displayed, and
// the send data that belongs to the set. There is one current set per process; the frame owns it,
// dialogs edit copies, engines read their port's fields while the port runs. Plain value type:
// copying copies every byte string and block.
//
// Text fields (setName, setComment, scriptText) hold Windows-31J bytes. Paths are native.
// IPv4 addresses are 32-bit values whose bytes in memory order are the address in network order,
// so 127.0.0.1 is 0x0100007F on this little-endian machine; see ipv4().
#include "commset/SystemColors.h"
#include "platform/Bytes.h"
#include "responder/RuleSpec.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace wirelisk::commset {

using Ipv4 = std::uint32_t;

constexpr Ipv4 ipv4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    return static_cast<Ipv4>(a) | (static_cast<Ipv4>(b) << 8) | (static_cast<Ipv4>(c) << 16) | (static_cast<Ipv4>(d) << 24);
}
constexpr std::uint8_t ipv4Octet(Ipv4 address, int index)
{
    return static_cast<std::uint8_t>(address >> (8 * index));
}
inline constexpr Ipv4 kLoopback = ipv4(127, 0, 0, 1);

enum CommType : std::int32_t { TcpClient = 0, TcpServer = 1, Udp = 2, Com = 3 };
enum UdpCastMode : std::int32_t { Unicast = 0, Broadcast = 1, Multicast = 2 };
enum UdpBindMode : std::int32_t { BindAny = 0, NoBind = 1, BindAddress = 2 };
enum ComDelimitMode : std::int32_t { DelimitRaw = 0, DelimitFixedSize = 1, DelimitChar = 2 };
enum Framing : std::int32_t { FramingNone = 0, FramingIdle = 1, FramingLength = 2 };
enum LengthOnError : std::int32_t { LengthErrorSkip = 0, LengthErrorClose = 1 };
enum AddressFamilyChoice : std::int32_t { FamilyIpv4 = 0, FamilyIpv6 = 1, FamilyAny = 2 };
enum TlsMinVersionChoice : std::int32_t { TlsMin12 = 0, TlsMin13 = 1 };
enum ReplyTarget : std::int32_t { ReplyReceivingConnection = 0, ReplyAllOfPort1 = 1, ReplyAllOfPort2 = 2 };
enum ReplyKind : std::int32_t { ReplySendData = 0, ReplyEcho = 1, ReplyFill = 2 };

// The 1024-byte socket option block: 16-byte entries, of which the first five are used. Each
// entry starts with two little-endian 16-bit values, `enabled` and `value`. The raw bytes are kept
// so that whatever a file carried in the unused area survives a load and save.
class SocketOptionBlock {
public:
    static constexpr std::size_t kSize = 1024;
    static constexpr std::size_t kEntrySize = 16;
    enum Option : int { IpTtl = 0, ReuseAddr = 1, KeepAlive = 2, MulticastTtl = 3, MulticastLoop = 4 };
    static constexpr int kUsedEntries = 5;

    struct Entry {
        std::uint16_t enabled = 0;
        std::uint16_t value = 0;
    };

    Entry entry(Option option) const;
    void setEntry(Option option, Entry entry);
    // An option is applied only when enabled. For the TRUE/FALSE options the stored value is a
    // combo index: index 0 means the option value 1, any other index 0.
    static int appliedValue(Option option, Entry entry);

    std::array<std::uint8_t, kSize>& raw() { return bytes_; }
    const std::array<std::uint8_t, kSize>& raw() const { return bytes_; }
    void clear() { bytes_.fill(0); }

    bool operator==(const SocketOptionBlock&) const = default;

private:
    std::array<std::uint8_t, kSize> bytes_ {};
};

struct PortSettings {
    // Connection slots 0..44, in file order.
    std::int32_t usePort = 0;
    std::int32_t commType = TcpClient;
    std::int32_t recvBufferSize = 4096;
    Ipv4 tcpClientRemoteAddr = kLoopback;
    std::int32_t tcpClientLocalPort = 0;
    std::int32_t tcpClientRemotePort = 1024;
    std::int32_t tcpClientConnectTimeoutOn = 0;
    std::int32_t tcpClientReconnectOn = 0;
    std::int32_t tcpClientConnectTimeoutMs = 2000;
    std::int32_t tcpClientReconnectIntervalMs = 1000;
    std::int32_t tcpServerLocalPort = 1024;
    std::int32_t tcpServerBacklog = 5;
    std::int32_t udpCastMode = Unicast;
    Ipv4 udpDestAddr = kLoopback;
    std::int32_t udpDestPort = 1024;
    std::int32_t udpBindMode = BindAny;
    Ipv4 udpBindAddr = kLoopback;
    std::int32_t udpBindPort = 1024;
    std::int32_t udpIgnoreResetErrors = 1;
    std::int32_t udpRetryOn = 0;
    std::int32_t udpRetryCycleMs = 3000;
    std::int32_t udpRecvBufferSize = 0;
    std::int32_t comPortIndex = 0;
    std::int32_t comBaudRate = 9600;
    std::int32_t comDataBitsIndex = 0;
    std::int32_t comParity = 0;
    std::int32_t comStopBits = 0;
    std::int32_t comFlowControl = 0;
    std::int32_t comRetryCycleMs = 0;
    std::int32_t comDelimitMode = DelimitRaw;
    std::int32_t comFixedSize = 32;
    std::int32_t comInQueueSize = 2048;
    std::int32_t comOutQueueSize = 2048;
    std::int32_t fOutxCtsFlow = 0;
    std::int32_t fOutxDsrFlow = 0;
    std::int32_t fDtrControl = 0;
    std::int32_t fRtsControl = 0;
    std::int32_t fDsrSensitivity = 0;
    std::int32_t fInX = 0;
    std::int32_t fOutX = 0;
    std::int32_t fTXContinueOnXoff = 0;
    std::int32_t XonLim = 2048;
    std::int32_t XoffLim = 2048;
    std::int32_t XonChar = 0x11;
    std::int32_t XoffChar = 0x13;

    // Automatic-action slots 0..14.
    std::int32_t watchdogOn = 0;
    std::int32_t watchdogPeriodMs = 5000;
    std::int32_t autoSendOn = 0;
    std::int32_t autoSendPeriodMs = 3000;
    std::int32_t randomRegionOn = 0;
    std::int32_t randomPerSend = 0;
    std::int32_t randomRefreshSec = 10;
    std::int32_t disconnectAfterSend = 0;
    std::int32_t disconnectAfterRecv = 0;
    std::int32_t replyOn = 0;
    std::int32_t replyTarget = ReplyReceivingConnection;
    std::int32_t replyKind = ReplySendData;
    std::uint8_t replyFillByte = 0;
    std::int32_t extensionOn = 0;
    std::int32_t scriptOn = 0;

    // Message framing of TCP and serial ports. The text form keeps these; a .wkx has no place for
    // them, so a binary set always reads back with the defaults (no framing).
    std::int32_t framing = FramingNone;
    std::int32_t framingIdleMs = 0; // 0: Modbus RTU's 3.5 characters on a serial line, 10 ms on TCP
    std::int32_t lengthOffset = 0;
    std::int32_t lengthSize = 2;
    std::int32_t lengthBigEndian = 1;
    std::int32_t lengthIncludesHeader = 0;
    std::int32_t lengthAdjust = 0;
    std::int32_t lengthMax = 65536;
    std::int32_t lengthOnError = LengthErrorSkip;
    // Responder rules, tried in order on each received message before the receive-time reply.
    // Text form only, like the framing.
    std::vector<responder::RuleSpec> rules;

    // Addresses beyond the IPv4 fields of a .wkx, in the text form only as well. A host field
    // (a name, or an IPv4 or IPv6 literal with an optional "%scope") replaces its IPv4 field
    // when not empty; names resolve to the families `addressFamily` allows.
    std::int32_t addressFamily = FamilyIpv4;
    std::int32_t dualStack = 0;       // an IPv6 server or UDP socket also takes IPv4 peers
    std::string tcpClientRemoteHost;  // replaces tcpClientRemoteAddr
    std::string udpDestHost;          // replaces udpDestAddr (the group in multicast mode)
    std::string udpBindHost;          // replaces udpBindAddr in BindAddress mode
    std::string multicastInterface;   // IPv6 multicast: the interface to join on, name or index

    // A serial port logs each change of its input lines and each DTR/RTS/break switch of the
    // user; text form only, like the settings above.
    std::int32_t modemLineEvents = 0;
    // TLS on TCP client and server ports, in the text form only too. Files are PEM.
    std::int32_t tls = 0;
    std::string tlsServerName;        // client: SNI and the name to verify; "" the remote host
    std::string tlsCaFile;            // "" the system's CA store
    std::string tlsCertFile;          // server: its chain; client: an optional client certificate
    std::string tlsKeyFile;           // owner-readable only
    std::string tlsAlpn;              // comma-separated protocol names
    std::int32_t tlsMinVersion = TlsMin12;
    std::int32_t tlsRequireClientCert = 0;
    std::string tlsKeyLogFile;        // NSS key log appended to (SSLKEYLOGFILE format)

    Bytes comDelimiterBytes;
    SocketOptionBlock socketOptions;
    Bytes randomRegions;
    std::string extensionDllPath;
    Bytes extensionDllSettings;
    Bytes scriptText;

    bool operator==(const PortSettings&) const = default;

    static constexpr int kConnectionSlots = 45;
    static constexpr int kActionSlots = 15;
    // The connection slots as 32-bit words in file order; addresses as their stored value.
    std::int32_t connectionSlot(int slot) const;
    void setConnectionSlot(int slot, std::int32_t value);
};

struct LogDisplaySettings {
    std::int32_t dateFormat = 1; // 0 "YYYY/MM/DD HH:MI:SS.SSS", 1 "HH:MI:SS.SSS"
    std::array<Colorref, 2> backColor {0xDDFFFF, 0xDDFFDD};
    std::array<Colorref, 2> messageColor {0x000000, 0x000000};
    std::array<Colorref, 2> sendColor {0xA00000, 0xA00000};
    std::array<Colorref, 2> recvColor {0x0000A0, 0x0000A0};
    std::array<std::int32_t, 2> showMessages {1, 1};
    std::array<std::int32_t, 2> sendLogFlags {15, 15};
    std::array<std::int32_t, 2> recvLogFlags {15, 15};

    bool operator==(const LogDisplaySettings&) const = default;

    // The display word of a port (0/1) and record kind (0 message, 1 send, 2 receive): the
    // (3*port + kind)-th of Port1 showMessages, sendLogFlags, recvLogFlags, then Port2's. Bit 1
    // of it says whether such records are listed. Out-of-range arguments give 0.
    std::int32_t displayWord(int port, int kind) const;
    bool isShown(int port, int kind) const { return (displayWord(port, kind) & 1) != 0; }
    // The text colour of a record of that port and kind (kind outside 0..2 uses messageColor).
    Colorref textColor(int port, int kind) const;
};

// Bits of sendLogFlags / recvLogFlags.
inline constexpr std::int32_t kLogFlagShow = 1;
inline constexpr std::int32_t kLogFlagByteCount = 2;
inline constexpr std::int32_t kLogFlagHexDigest = 4;
inline constexpr std::int32_t kLogFlagAsciiDigest = 8;

struct CommSet {
    std::string documentPath;
    std::string logFilePath;
    std::string csvFilePath;
    std::string textFilePath;
    std::string setName;
    std::string setComment;
    std::int32_t autoStartOnLoad = 0;
    Bytes sendData;
    Bytes sendDataMarkers;
    Bytes logDataMarkers;
    LogDisplaySettings logDisplay;
    std::array<PortSettings, 2> ports;

    CommSet() { resetDefaults(true); }

    // Sets every field to its default. With `withPaths` the four paths are rebuilt from the
    // current directory; without, they are kept (reading a file relies on that).
    void resetDefaults(bool withPaths);

    bool operator==(const CommSet&) const = default;

private:
    struct NoDefaultsTag {};
    explicit CommSet(NoDefaultsTag) {}
    static CommSet defaultsWithoutPaths();
};

// True when the two sets would draw the log differently: date format, colours or display words.
bool displayDiffers(const CommSet& a, const CommSet& b);

// Corrections the settings dialog applies to what was typed.
std::int32_t normalizedRecvBufferSize(std::int32_t typed); // at least 16
std::int32_t normalizedBaudRate(std::int32_t typed);       // 0 becomes 9600
// A value guarded by a check box is stored as 0 while the box is clear.
constexpr std::int32_t valueIfChecked(bool checked, std::int32_t typed) { return checked ? typed : 0; }

} // namespace wirelisk::commset
