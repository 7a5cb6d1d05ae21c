/*
 * Implements the set's accessors and defaults. Socket option entries are read and written directly
 * in the block's raw bytes, so the unused bytes are left as they were. A port's 45 connection
 * fields are reached as numbered 32-bit slots through one table of pointers, whose order is the
 * file order. Defaults come from the member initialisers, and resetDefaults then either rebuilds
 * or keeps the four paths.
 */
#include "commset/CommSet.h"

#include "platform/FileIo.h"

#include <filesystem>

namespace wirelisk::commset {
namespace {

// A connection slot is either a signed word or an address word.
struct SlotRef {
    std::int32_t* word = nullptr;
    Ipv4* address = nullptr;
};

// The table is built afresh on each call from the given object's addresses. Its order must match
// the file order of the 45 slots: the three Ipv4 fields are address entries, and all the others
// are words.
std::array<SlotRef, PortSettings::kConnectionSlots> connectionSlots(PortSettings& p)
{
    return {{
        {&p.usePort}, {&p.commType}, {&p.recvBufferSize}, {nullptr, &p.tcpClientRemoteAddr},
        {&p.tcpClientLocalPort}, {&p.tcpClientRemotePort}, {&p.tcpClientConnectTimeoutOn},
        {&p.tcpClientReconnectOn}, {&p.tcpClientConnectTimeoutMs}, {&p.tcpClientReconnectIntervalMs},
        {&p.tcpServerLocalPort}, {&p.tcpServerBacklog}, {&p.udpCastMode}, {nullptr, &p.udpDestAddr},
        {&p.udpDestPort}, {&p.udpBindMode}, {nullptr, &p.udpBindAddr}, {&p.udpBindPort},
        {&p.udpIgnoreResetErrors}, {&p.udpRetryOn}, {&p.udpRetryCycleMs}, {&p.udpRecvBufferSize},
        {&p.comPortIndex}, {&p.comBaudRate}, {&p.comDataBitsIndex}, {&p.comParity}, {&p.comStopBits},
        {&p.comFlowControl}, {&p.comRetryCycleMs}, {&p.comDelimitMode}, {&p.comFixedSize},
        {&p.comInQueueSize}, {&p.comOutQueueSize}, {&p.fOutxCtsFlow}, {&p.fOutxDsrFlow},
        {&p.fDtrControl}, {&p.fRtsControl}, {&p.fDsrSensitivity}, {&p.fInX}, {&p.fOutX},
        {&p.fTXContinueOnXoff}, {&p.XonLim}, {&p.XoffLim}, {&p.XonChar}, {&p.XoffChar},
    }};
}

} // namespace

SocketOptionBlock::Entry SocketOptionBlock::entry(Option option) const
{
    // Entry n starts at byte 16*n. For example, KeepAlive (2) takes enabled from bytes 32-33 and
    // value from bytes 34-35, low byte first.
    const std::size_t at = static_cast<std::size_t>(option) * kEntrySize;
    Entry e;
    e.enabled = static_cast<std::uint16_t>(bytes_[at] | (bytes_[at + 1] << 8));
    e.value = static_cast<std::uint16_t>(bytes_[at + 2] | (bytes_[at + 3] << 8));
    return e;
}

void SocketOptionBlock::setEntry(Option option, Entry e)
{
    const std::size_t at = static_cast<std::size_t>(option) * kEntrySize;
    // Only the first four bytes of the entry are written; its other 12 bytes keep whatever they
    // held.
    bytes_[at] = static_cast<std::uint8_t>(e.enabled);
    bytes_[at + 1] = static_cast<std::uint8_t>(e.enabled >> 8);
    bytes_[at + 2] = static_cast<std::uint8_t>(e.value);
    bytes_[at + 3] = static_cast<std::uint8_t>(e.value >> 8);
}

int SocketOptionBlock::appliedValue(Option option, Entry e)
{
    switch (option) {
    case ReuseAddr:
    case KeepAlive:
    case MulticastLoop:
        // Switch values are combo indices, so a stored 0 applies 1 and a stored 1 applies 0.
        return e.value == 0 ? 1 : 0;
    case IpTtl:
    case MulticastTtl:
        break;
    }
    return e.value;
}

std::int32_t PortSettings::connectionSlot(int slot) const
{
    // Slot numbers outside 0..44 read as 0 rather than failing.
    if (slot < 0 || slot >= kConnectionSlots)
        return 0;
    // The const_cast only lets the shared table be built; this path only reads through it.
    const SlotRef ref = connectionSlots(const_cast<PortSettings&>(*this))[static_cast<std::size_t>(slot)];
    return ref.word ? *ref.word : static_cast<std::int32_t>(*ref.address);
}

void PortSettings::setConnectionSlot(int slot, std::int32_t value)
{
    if (slot < 0 || slot >= kConnectionSlots)
        return;
    const SlotRef ref = connectionSlots(*this)[static_cast<std::size_t>(slot)];
    if (ref.word)
        *ref.word = value;
    else
        *ref.address = static_cast<Ipv4>(value);
}

std::int32_t LogDisplaySettings::displayWord(int port, int kind) const
{
    // Any port other than 0 or 1, like any kind outside 0..2, yields 0.
    if (port < 0 || port > 1)
        return 0;
    const auto p = static_cast<std::size_t>(port);
    switch (kind) {
    case 0:
        return showMessages[p];
    case 1:
        return sendLogFlags[p];
    case 2:
        return recvLogFlags[p];
    default:
        return 0;
    }
}

Colorref LogDisplaySettings::textColor(int port, int kind) const
{
    // Any port other than 1 falls back to port 0's colours instead of being rejected, unlike
    // displayWord.
    const auto p = static_cast<std::size_t>(port == 1 ? 1 : 0);
    switch (kind) {
    case 1:
        return sendColor[p];
    case 2:
        return recvColor[p];
    default:
        return messageColor[p];
    }
}

CommSet CommSet::defaultsWithoutPaths()
{
    // The tag constructor skips resetDefaults, so the fields hold only their initialisers. The
    // default constructor would call resetDefaults, which calls back into this function without
    // end.
    CommSet set {NoDefaultsTag {}};
    set.setName = "Default";
    set.setComment = "Please Config Comment...";
    // Only the first port is switched on; the second keeps usePort 0.
    set.ports[0].usePort = 1;
    return set;
}

void CommSet::resetDefaults(bool withPaths)
{
    // These copies are taken before the assignment below overwrites the paths with empty strings.
    const std::string documentPathKept = documentPath;
    const std::string logFilePathKept = logFilePath;
    const std::string csvFilePathKept = csvFilePath;
    const std::string textFilePathKept = textFilePath;

    *this = defaultsWithoutPaths();
    if (withPaths) {
        // With /work as the current directory, this gives /work/default.wkx, /work/default.wkl,
        // /work/default.csv and /work/default.txt.
        const std::string base = (std::filesystem::path(platform::currentDirectory()) / "default").string();
        documentPath = base + ".wkx";
        logFilePath = base + ".wkl";
        csvFilePath = base + ".csv";
        textFilePath = base + ".txt";
    } else {
        documentPath = documentPathKept;
        logFilePath = logFilePathKept;
        csvFilePath = csvFilePathKept;
        textFilePath = textFilePathKept;
    }
}

bool displayDiffers(const CommSet& a, const CommSet& b)
{
    // Only logDisplay is compared; send data, ports and paths do not count.
    return !(a.logDisplay == b.logDisplay);
}

std::int32_t normalizedRecvBufferSize(std::int32_t typed)
{
    // Anything below 16, negatives included, becomes 16; 4096 stays 4096.
    return typed < 16 ? 16 : typed;
}

std::int32_t normalizedBaudRate(std::int32_t typed)
{
    return typed == 0 ? 9600 : typed;
}

} // namespace wirelisk::commset
