#pragma once
// The capture helper's output: a stream of IPv4 datagrams with their time stamps, written to a
// pipe and read back by the capture engine with the checks of a file reader (docs/capture-helper.md).
// Little-endian throughout:
//   header, 16 bytes: "WKCH", u16 version (1), u16 header size (16), u32 link type (228, IPv4),
//                     u32 snap length (64..262144)
//   per packet, 16 bytes then the bytes: u32 seconds since 1970, u32 microseconds (< 1000000),
//                     u32 captured length (<= snap length), u32 original length (>= captured,
//                     <= 262144), then the captured bytes from the first byte of the IP header.
// Pure; one thread per object.
#include "platform/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace wirelisk::capture {

inline constexpr std::uint16_t kPacketStreamVersion = 1;
inline constexpr std::size_t kPacketStreamHeaderSize = 16;
inline constexpr std::size_t kPacketRecordHeaderSize = 16;
inline constexpr std::uint32_t kPacketStreamLinkType = 228; // LINKTYPE_IPV4
inline constexpr std::uint32_t kPacketStreamMaxLength = 262144;

Bytes packetStreamHeader(std::uint32_t snapLength);
// Appends one packet; `data` is cut to the header's snap length by the caller.
void appendPacketRecord(Bytes& out, std::uint32_t seconds, std::uint32_t microseconds, ByteSpan data,
    std::uint32_t originalLength);

struct StreamPacket {
    std::uint32_t seconds = 0;
    std::uint32_t microseconds = 0;
    std::uint32_t originalLength = 0;
    ByteSpan data; // valid until the next call of the reader
};

// Takes the stream in pieces as they arrive and hands out whole packets. It holds at most one
// unfinished packet besides what was fed since the last next(); every length is checked before
// any byte of what it announces is awaited.
class PacketStreamReader {
public:
    enum class Next { Packet, NeedMore, Error };

    void feed(ByteSpan chunk);
    // The next whole packet, NeedMore until more is fed, or Error (then error() says why, and
    // every later call is Error too).
    Next next(StreamPacket& packet);
    // The stream has ended: false with error() set when it stopped inside the header or a packet.
    bool finish();
    const std::string& error() const { return error_; }
    bool headerRead() const { return headerRead_; }
    std::uint32_t snapLength() const { return snapLength_; }

private:
    Next fail(std::string why);
    void compact();

    Bytes buffer_;
    std::size_t pos_ = 0;
    bool headerRead_ = false;
    std::uint32_t snapLength_ = 0;
    std::string error_;
};

} // namespace wirelisk::capture
