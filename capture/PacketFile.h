#pragma once
// Packet files: the packet log (".wkp") written and read byte for byte, capture files of other
// programs read through libpcap (classic pcap of either byte order and precision, pcapng), and
// classic pcap files written from the store.
//
// Packet log layout (little-endian): the magic "WKP ", then records until the end of the file,
// each L (u32, 16 + datagram length), the capture time as eight u16 (year, month, dayOfWeek, day,
// hour, minute, second, milliseconds), and the datagram from the first byte of its IP header.
//
// Reading replaces the store; on any error the store is left empty. A record or frame whose
// datagram is shorter than an IPv4 header (20 bytes; a log record with L < 36) is skipped: no
// datagram reaches the decoder that cannot hold the header it reads. Capture-file frames that do
// not carry IPv4 are skipped as well. Writers write into a temporary file beside the target and
// rename it over the target only when complete. Packet numbers count from 1; numbers outside
// 1..size are not written. All of it runs on the caller's thread.
#include "capture/PacketStore.h"
#include "platform/Bytes.h"
#include "platform/PcapFile.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace wirelisk::capture {

// Whether the packet at a store position (from 0) is shown by the packet list's filter.
using ShownPredicate = std::function<bool(std::size_t position)>;

inline constexpr char kPacketFileMagic[4] = {'W', 'K', 'P', ' '};
inline constexpr std::size_t kPacketRecordHeader = 20; // L and the capture time
inline constexpr std::size_t kMinIpv4Header = 20;

enum class PacketFileError {
    None,
    CannotOpen,          // missing, not a regular file, unreadable
    UnknownFormat,       // neither "WKP " nor a capture file libpcap takes
    Truncated,           // a record cut short by the end of the file
    BadLength,           // a log record's L outside 16..16 + 65535
    Damaged,             // libpcap gave up inside the file
    UnsupportedLinkType, // a capture file of frames that cannot carry IPv4 as read here
};

struct PacketFileResult {
    PacketFileError error = PacketFileError::None;
    std::size_t skipped = 0; // records or frames not taken
    std::string detail;      // why it failed, in English (libpcap's words for capture files)

    bool ok() const { return error == PacketFileError::None; }
    // The text to show for a failure (the read error message, CP932); empty on success.
    std::string message() const;
};

// How far a read has come: bytes of the file read so far, and the file's size. Called now and then
// on the reading thread.
using ReadProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Reads a packet log or a capture file into `store`, told apart by their first bytes.
PacketFileResult readPacketFile(const std::string& path, PacketStore& store, const ReadProgress& progress = {});
// The packet log reader over an image in memory (after the same rules).
PacketFileResult readPacketLogImage(ByteSpan image, PacketStore& store);
// The capture-file path alone.
PacketFileResult readCaptureFile(const std::string& path, PacketStore& store, const ReadProgress& progress = {});

// Packets first..last (from 1); with `onlyShown` set, only those it accepts. False when the file
// cannot be created or written (the file that was there stays as it was).
bool writePacketFile(const std::string& path, const PacketStore& store, std::size_t first, std::size_t last,
    const ShownPredicate& onlyShown = {});
// The same as a classic pcap file of raw IPv4 (LINKTYPE_RAW), microsecond timestamps taken from
// the local capture times.
bool writePcapFile(const std::string& path, const PacketStore& store, std::size_t first, std::size_t last,
    const ShownPredicate& onlyShown = {});

// A packet log image of the whole store (for tests and in-memory use).
Bytes packetLogImage(const PacketStore& store);
// The 20-byte head of a packet's log record (L and the time); the datagram follows it.
void encodeRecordHeader(const PacketView& packet, std::uint8_t (&header)[kPacketRecordHeader]);

} // namespace wirelisk::capture
