#pragma once
// PacketDecoder: the text of one captured IPv4 datagram (IPv4, TCP, UDP, ICMP, IGMP): the cells
// of its row in the packet list, the rows of the header pane, and the description of its data
// part. Pure: it reads the bytes it is given and nothing outside them. Any thread.
//
// Conventions: `hl` (the IP header length) is the low four bits of byte 0 times 4, and the
// transport header starts there; 16- and 32-bit fields are read in network order; the packet
// length is the number of captured bytes, not the IP total length. Text is ASCII (a subset of
// the program's CP932).
//
// Fragments: a TCP or UDP datagram whose fragment offset is not 0 is a continuation fragment. It
// carries no transport header, so it has no ports anywhere (the packet filter agrees): its list
// cells are "TCP" or "UDP" without a service name and with empty port cells, Info "Datagram
// Continuation" for UDP and empty for TCP; its header pane shows the IP rows (with "Protcol" TCP
// or UDP alone) and one "data" row from hl; its data part is a UDP continuation's (kind 2) or,
// for TCP, none (nothing to join it by).
//
// Short datagrams: any byte string is decoded, the empty one included, and nothing outside it is
// read. What is present is shown; what is missing stays out:
// - The transport header is decoded only when the IP header is whole: 20 <= hl <= length. With
//   IHL below 5 or a header running past the end, only the IP fields are decoded.
// - List cells whose bytes are missing stay empty ("Time" and "Size" are always there; a port
//   cell of ICMP, IGMP and other protocols is "---" as soon as the protocol byte is there). A
//   missing port reads as having no service name, so "Protocol" is "TCP" or "UDP" alone. TCP's
//   "Info" needs sequence, acknowledgement and flags; ICMP's needs the type.
// - Header rows stop at the first field that is not wholly present; one row "truncated" then
//   covers the bytes left from that field's start (value "%u Byte" of them, possibly 0), in the
//   colour of the header it belongs to. A TCP header length below 20 gives no data row; one
//   beyond the end ends the TCP rows with "truncated" from the options on.
// - The data part needs its header whole (TCP: the 20 fixed bytes; UDP: 8); otherwise its kind is
//   0. A TCP header length below 20 or beyond the end gives a data length of 0.
#include "capture/CapturedPacket.h"
#include "commset/SystemColors.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wirelisk::capture {

// The cells of a packet's row after "No." (which is the store position + 1, the caller's).
struct PacketCells {
    std::string time;        // "Time"
    std::string source;      // "Source"
    std::string sourcePort;  // "S Port"
    std::string destination; // "Destination"
    std::string destPort;    // "D Port"
    std::string size;        // "Size"
    std::string protocol;    // "Protocol"
    std::string info;        // "Info"
    bool operator==(const PacketCells&) const = default;
};

PacketCells decodeCells(const PacketView& packet);

// The packet list's columns in their order, with their titles and initial widths in pixels.
struct PacketColumn {
    std::string_view title;
    int width;
};
inline constexpr std::size_t kPacketColumnCount = 9;
inline constexpr std::array<PacketColumn, kPacketColumnCount> kPacketColumns {{
    {"No.", 40},
    {"Time", 100},
    {"Source", 110},
    {"Destination", 110},
    {"Protocol", 80},
    {"Size", 50},
    {"Info", 300},
    {"S Port", 60},
    {"D Port", 60},
}};

// All nine cells of a row: "No." and the others.
struct PacketRow {
    std::string number; // "No."
    PacketCells cells;

    // The cell of column `column` in kPacketColumns order (an index past the end gives "No.").
    const std::string& cell(std::size_t column) const;
    bool operator==(const PacketRow&) const = default;
};

// `position` is the packet's index in the packet store; "No." shows it + 1, so filtered-out
// packets leave gaps in the numbers.
PacketRow decodeRow(const PacketView& packet, std::size_t position);

// "No.": "%zu" of position + 1.
std::string packetNumberText(std::size_t position);
// "Time": "%02d:%02d:%02d.%03d" of hour, minute, second, milliseconds.
std::string packetTimeText(const CaptureTime& time);

// The well-known service of a port: "SMTP", "DNS", "HTTP", "POP3", "NBNS", "SMB"; empty otherwise.
std::string_view serviceName(std::uint16_t port);

// "TCP" (protocol 6) or "UDP" (17), then "-" and the source port's service name, or failing
// that the destination port's. Any other protocol gives "Unknown".
std::string protocolText(std::uint8_t protocol, std::uint16_t sourcePort, std::uint16_t destPort);

// The name of an ICMP message type; empty when the type has none.
std::string_view icmpTypeName(std::uint8_t type);

// Separators between TCP flag names: the list's and the header pane's.
inline constexpr char kListFlagSeparator = '.';
inline constexpr char kHeaderFlagSeparator = ',';
// The names of the flags set in the TCP word at transport offset 12, tested in the order Syn,
// Fin, Rst, Psh, Ack, Urg; the first alone, each later one after `separator`. Empty when none.
std::string tcpFlagNames(std::uint16_t flagWord, char separator);

inline constexpr std::uint8_t kProtocolIcmp = 1;
inline constexpr std::uint8_t kProtocolIgmp = 2;
inline constexpr std::uint8_t kProtocolTcp = 6;
inline constexpr std::uint8_t kProtocolUdp = 17;

// hl: the IP header length in bytes (0 for an empty datagram).
std::size_t ipHeaderLength(ByteSpan datagram);
// The fragment offset in 8-byte units: the low 13 bits of the word at byte 6 (0 when missing).
std::uint16_t fragmentOffset(ByteSpan datagram);
// A TCP or UDP datagram whose fragment offset is not 0: it carries no transport header.
bool isContinuationFragment(ByteSpan datagram);

// Colours of the header pane's rows and of their bytes in the binary pane (0x00BBGGRR).
constexpr commset::Colorref rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return commset::Colorref {red} | commset::Colorref {green} << 8 | commset::Colorref {blue} << 16;
}
inline constexpr commset::Colorref kIpRowColor = rgb(0x44, 0x44, 0x44);
inline constexpr commset::Colorref kTcpRowColor = rgb(0x00, 0x00, 0x88);
inline constexpr commset::Colorref kUdpRowColor = rgb(0x00, 0x88, 0x00);
inline constexpr commset::Colorref kIcmpRowColor = rgb(0x88, 0x88, 0x00);
inline constexpr commset::Colorref kIgmpRowColor = rgb(0x00, 0x88, 0x88);
inline constexpr commset::Colorref kDataRowColor = rgb(0x88, 0x00, 0x00);

// Title of the row that ends a header cut short by the end of the datagram.
inline constexpr std::string_view kTruncatedRowTitle = "truncated";

// One row of the header pane; offset and length give the bytes it covers in the datagram
// (always within it).
struct HeaderRow {
    std::string title;
    std::string value;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    commset::Colorref color = kIpRowColor;
    bool isData = false; // stands for the data part rather than a header field
    bool operator==(const HeaderRow&) const = default;
};

// The rows of the header pane, IP first, then the transport's, then the data row if any.
std::vector<HeaderRow> decodeHeader(const PacketView& packet);

// Kinds of data part.
inline constexpr std::uint8_t kDataPartNone = 0;
inline constexpr std::uint8_t kDataPartSegment = 1;      // TCP, or UDP with its header
inline constexpr std::uint8_t kDataPartContinuation = 2; // UDP continuation fragment

// Where a packet's data part is and what it belongs to, for joining the data of the segments of
// one TCP direction or the fragments of one UDP datagram. Fields not set stay 0: other protocols
// set only the addresses.
struct DataPartInfo {
    std::uint8_t kind = kDataPartNone;
    std::uint8_t protocol = 0;
    // Network order: the first octet in the lowest byte, as the program keeps addresses.
    std::uint32_t sourceAddr = 0;
    std::uint32_t destAddr = 0;
    // Port numbers as numbers (only compared for equality).
    std::uint16_t sourcePort = 0;
    std::uint16_t destPort = 0;
    // TCP: the sequence number; UDP: the IP identification.
    std::uint32_t sequence = 0;
    // The data part is the last dataLength bytes of the datagram.
    std::uint32_t dataLength = 0;
    // Continuation fragment: the fragment offset in 8-byte units.
    std::uint32_t fragmentOffset = 0;
    bool syn = false; // TCP with the SYN bit
    bool operator==(const DataPartInfo&) const = default;
};

DataPartInfo locateDataPart(const PacketView& packet);
// The last dataLength bytes when kind and dataLength are not 0; empty otherwise.
Bytes extractDataPart(const PacketView& packet);

} // namespace wirelisk::capture
