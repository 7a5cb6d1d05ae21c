#pragma once
// PacketFilter: the capture window's one ordered list of filter entries. The list colours the
// rows of the packet list (the first matching entry gives a row its colours) and, with the filter
// mode, decides which packets are shown at all. The list is stored in colour filter files
// (".wkc", little-endian, layout in PacketFilter.cpp) and survives program runs in "default.wkc"
// in the program's configuration folder.
//
// Matching reads the datagram's IPv4 header itself and never reads outside the datagram's bytes:
// - an address condition needs the address's 4 bytes (offset 12 or 16), the protocol condition
//   byte 9; a datagram too short for them does not match;
// - a port condition needs a TCP or UDP datagram that is not a continuation fragment (fragment
//   offset 0, for TCP as for UDP: a later fragment carries payload where the ports would be), a
//   header length of at least 20 bytes, and both 16-bit ports (header length + 4 bytes) inside
//   the datagram; anything else has no ports and does not match;
// - a byte condition at or beyond the datagram's end does not match.
// Matching allocates nothing; the header is read once per packet however many entries there are.
//
// Text (names) is Windows-31J (CP932). Plain values and free functions; any thread may use its
// own copies.
#include "capture/CapturedPacket.h"
#include "commset/CommSet.h"
#include "commset/SystemColors.h"
#include "platform/Bytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wirelisk::capture {

using commset::Colorref; // 0x00BBGGRR
using commset::Ipv4;     // first octet in the low byte, as the bytes stand in the datagram

constexpr Colorref rgbColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return static_cast<Colorref>(red) | (static_cast<Colorref>(green) << 8) | (static_cast<Colorref>(blue) << 16);
}

inline constexpr Colorref kFilterBlack = rgbColor(0x00, 0x00, 0x00);
inline constexpr Colorref kFilterWhite = rgbColor(0xFF, 0xFF, 0xFF);

// protocolIndex values: the items of the entry dialog's protocol list.
inline constexpr std::int32_t kFilterAnyProtocol = 0;
inline constexpr std::int32_t kFilterTcp = 1;
inline constexpr std::int32_t kFilterUdp = 2;
inline constexpr std::int32_t kFilterIcmp = 3;
inline constexpr std::int32_t kFilterIgmp = 4;
inline constexpr std::int32_t kFilterProtocolCount = 5;

// The IP protocol number an index requires (6, 17, 1, 2); 0 for "any" and any other index.
constexpr std::uint8_t filterProtocolNumber(std::int32_t protocolIndex)
{
    switch (protocolIndex) {
    case kFilterTcp:
        return 6;
    case kFilterUdp:
        return 17;
    case kFilterIcmp:
        return 1;
    case kFilterIgmp:
        return 2;
    default:
        return 0;
    }
}

// The byte of the datagram at `offset` (from the first byte of the IP header) must be `value`.
struct ByteCondition {
    std::uint32_t offset = 0;
    std::uint8_t value = 0;

    bool operator==(const ByteCondition&) const = default;
};

// One entry; 0 in a condition field means "any".
struct FilterEntry {
    std::string name;           // CP932
    bool checked = false;       // only checked entries show or hide packets
    Ipv4 sourceIp = 0;
    Ipv4 destIp = 0;
    std::int32_t protocolIndex = kFilterAnyProtocol; // 0..4 from the dialog; a file may hold any
    std::uint16_t sourcePort = 0; // the port number itself (80 is port 80), TCP or UDP
    std::uint16_t destPort = 0;
    Colorref textColor = kFilterBlack;
    Colorref backColor = kFilterWhite;
    std::uint32_t reserved = 0; // kept as read, 0 in new entries
    // In the user's order. The entry dialog allows one per offset; a file may hold more, and
    // then each must hold.
    std::vector<ByteCondition> byteConditions;

    bool operator==(const FilterEntry&) const = default;
};

using FilterList = std::vector<FilterEntry>;

// A new entry: named "New Name" (catalog text), black on white, no condition.
FilterEntry newFilterEntry();

// The sixteen entries used when "default.wkc" cannot be read: NBNS, SMB, HTTP, POP3, SMTP and DNS
// by source and by destination port, all checked.
FilterList builtInFilters();

// The filter mode: which packets the list shows. Any other value shows every packet.
enum class FilterMode : std::int32_t {
    ShowAll = 0,       // all; checked entries colour
    ShowChecked = 1,   // those that match at least one checked entry
    HideChecked = 2,   // those that match no checked entry
};

// The header fields matching needs, read once per datagram.
struct PacketFields {
    ByteSpan data;
    bool hasSourceIp = false;
    bool hasDestIp = false;
    bool hasProtocol = false;
    bool hasPorts = false;
    Ipv4 sourceIp = 0;
    Ipv4 destIp = 0;
    std::uint8_t protocol = 0;
    std::uint16_t sourcePort = 0;
    std::uint16_t destPort = 0;
};

PacketFields readPacketFields(ByteSpan datagram);

// Whether every condition of `entry` holds for the datagram (its `checked` is not looked at).
bool matchFilter(const FilterEntry& entry, const PacketFields& packet);
bool matchFilter(const FilterEntry& entry, ByteSpan datagram);

// Whether the packet list (and the exports) show the packet: mode 1 needs a matching checked
// entry, mode 2 no matching checked entry, every other mode shows all.
bool isShown(const FilterList& filters, FilterMode mode, ByteSpan datagram);
inline bool isShown(const FilterList& filters, FilterMode mode, const PacketView& packet)
{
    return isShown(filters, mode, packet.data);
}

struct RowColors {
    Colorref text = kFilterBlack;
    Colorref back = kFilterWhite;

    bool operator==(const RowColors&) const = default;
};

// The colours of the first entry in list order that matches, or nullopt when none does. In mode 0
// (and any unknown mode) only checked entries count; in modes 1 and 2 every entry does, checked or
// not.
std::optional<RowColors> matchedRowColors(const FilterList& filters, FilterMode mode, ByteSpan datagram);
// The same, black on white when no entry matches.
RowColors rowColors(const FilterList& filters, FilterMode mode, ByteSpan datagram);
inline RowColors rowColors(const FilterList& filters, FilterMode mode, const PacketView& packet)
{
    return rowColors(filters, mode, packet.data);
}

// ---- Colour filter files (".wkc")

// Larger files are refused unread: a list of a few hundred entries takes a few tens of kilobytes.
inline constexpr std::uint64_t kMaxFilterFileSize = std::uint64_t(16) << 20;
// Entry data without byte conditions and name: 32-byte block, K, M and the name's zero byte.
inline constexpr std::size_t kFilterEntryFixedSize = 41;

enum class FilterFileStatus : std::int32_t {
    Ok = 0,
    OpenFailed = 1,    // missing, not a regular file, or unreadable
    TooLarge = 2,      // above kMaxFilterFileSize
    BadMagic = 3,      // the first four bytes are not "wkc" and a zero byte
    Truncated = 4,     // the file ends inside the count, a record length or a record
    BadCount = 5,      // more entries than the remaining bytes can hold
    BadRecord = 6,     // a record whose length disagrees with its counts and lengths
    TrailingBytes = 7, // bytes after the last entry
    WriteFailed = 8,   // could not be written; the file that was there before is unchanged
};

// A few English words for logs and the command line ("not a colour filter file").
const char* filterFileStatusText(FilterFileStatus status);
// The catalog message the user sees: "could not be read" or "could not be saved"; 0 for Ok.
int filterFileStatusMessageId(FilterFileStatus status);

// The whole file image of the list.
Bytes buildFilterFileImage(const FilterList& filters);
// Decodes a whole file image. `out` is replaced only on success; on failure it is unchanged.
FilterFileStatus parseFilterFileImage(ByteSpan image, FilterList& out);

// Reads a ".wkc" file; `out` is replaced only on success. Never waits on a FIFO or a device.
FilterFileStatus loadFilterFile(const std::string& path, FilterList& out);
// Writes the list atomically: the old file is replaced only by a completely written new one.
FilterFileStatus saveFilterFile(const std::string& path, const FilterList& filters);

// ---- "default.wkc"

inline constexpr const char* kDefaultFilterFileName = "default.wkc";

// The program's configuration folder: Trelvik under configHome() ($XDG_CONFIG_HOME, or .config
// in the home directory), where the preferences file lives too. Empty without a home directory.
std::string defaultFilterFolder();
// <folder>/default.wkc; empty for an empty folder.
std::string defaultFilterFilePath(const std::string& folder);

// The list kept in <folder>/default.wkc, or the built-in list when that file is missing or cannot
// be read (silently; `status`, when given, tells why).
FilterList loadDefaultFilters(const std::string& folder, FilterFileStatus* status = nullptr);
// Saves the list to <folder>/default.wkc, creating the folder when needed. WriteFailed for an
// empty folder (no home directory).
FilterFileStatus saveDefaultFilters(const std::string& folder, const FilterList& filters);

} // namespace wirelisk::capture
