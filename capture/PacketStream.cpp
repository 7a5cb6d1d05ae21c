/*
 * Writes and reads the capture helper's packet stream, in the layout the header file describes.
 * `packetStreamHeader` and `appendPacketRecord` build the 16-byte stream header and the 16-byte
 * record headers. `PacketStreamReader` parses them back from chunks of any size. `buffer_` holds
 * the fed bytes and `pos_` marks the first unread one: `feed` appends, `next` reads the header
 * once and then one record per call, and `finish` checks the stream stopped on a record boundary.
 * Every refusal goes through `fail`, which keeps the reason and empties the buffer, so later calls
 * return `Error`.
 */
#include "capture/PacketStream.h"

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"

namespace wirelisk::capture {

namespace {
constexpr char kMagic[4] = {'W', 'K', 'C', 'H'};
} // namespace

Bytes packetStreamHeader(std::uint32_t snapLength)
{
    platform::ByteWriter w;
    w.text(std::string_view(kMagic, 4));
    w.u16(kPacketStreamVersion);
    w.u16(static_cast<std::uint16_t>(kPacketStreamHeaderSize));
    w.u32(kPacketStreamLinkType);
    w.u32(snapLength);
    return w.take();
}

// The captured length is taken from `data.size()` and `originalLength` is written as given. For
// example, a 1500-byte datagram cut to 96 bytes becomes 16 + 96 bytes, with captured length 96 and
// original length 1500.
void appendPacketRecord(Bytes& out, std::uint32_t seconds, std::uint32_t microseconds, ByteSpan data,
    std::uint32_t originalLength)
{
    std::uint8_t header[kPacketRecordHeaderSize];
    platform::storeU32(header, seconds);
    platform::storeU32(header + 4, microseconds);
    platform::storeU32(header + 8, static_cast<std::uint32_t>(data.size()));
    platform::storeU32(header + 12, originalLength);
    out.insert(out.end(), header, header + sizeof header);
    out.insert(out.end(), data.begin(), data.end());
}

void PacketStreamReader::feed(ByteSpan chunk)
{
    if (!error_.empty() || chunk.empty())
        return;
    // Dropping the consumed bytes before appending means `buffer_` grows only by unread data. It
    // also moves or reallocates the bytes, which is why a packet's `data` from an earlier `next`
    // no longer holds after `feed`.
    compact();
    buffer_.insert(buffer_.end(), chunk.begin(), chunk.end());
}

void PacketStreamReader::compact()
{
    if (pos_ == 0)
        return;
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos_));
    pos_ = 0;
}

// Clearing the buffer and `pos_` leaves nothing to parse. Returning `Next::Error` lets callers
// write `return fail(...)`.
PacketStreamReader::Next PacketStreamReader::fail(std::string why)
{
    error_ = std::move(why);
    buffer_.clear();
    pos_ = 0;
    return Next::Error;
}

PacketStreamReader::Next PacketStreamReader::next(StreamPacket& packet)
{
    if (!error_.empty())
        return Next::Error;
    const ByteSpan rest = ByteSpan(buffer_).subspan(pos_);
    platform::ByteReader r(rest);
    if (!headerRead_) {
        if (rest.size() < kPacketStreamHeaderSize) {
            // A wrong start is told at once, not only once sixteen bytes have come.
            for (std::size_t i = 0; i < rest.size() && i < 4; ++i) {
                // Checks only the mark bytes present so far. A first chunk "WX" fails here at i =
                // 1, without waiting for sixteen bytes.
                if (rest[i] != static_cast<std::uint8_t>(kMagic[i]))
                    return fail("the capture stream does not start with its mark");
            }
            return Next::NeedMore;
        }
        std::string magic;
        std::uint16_t version = 0, headerSize = 0;
        std::uint32_t linkType = 0, snap = 0;
        r.text(4, magic);
        r.u16(version);
        r.u16(headerSize);
        r.u32(linkType);
        r.u32(snap);
        if (magic != std::string_view(kMagic, 4))
            return fail("the capture stream does not start with its mark");
        if (version != kPacketStreamVersion || headerSize != kPacketStreamHeaderSize)
            return fail("the capture stream has version " + std::to_string(version) + ", not "
                + std::to_string(kPacketStreamVersion));
        if (linkType != kPacketStreamLinkType)
            return fail("the capture stream carries link type " + std::to_string(linkType) + ", not IPv4");
        // The snap length must lie in 64..262144. Each record's captured length is later checked
        // against it.
        if (snap < 64 || snap > kPacketStreamMaxLength)
            return fail("the capture stream's snap length " + std::to_string(snap) + " is out of range");
        headerRead_ = true;
        snapLength_ = snap;
        // Moving past the header and calling `next` again returns the first record in the same
        // call, if it is buffered. The recursion goes one level deep because `headerRead_` is now
        // true.
        pos_ += kPacketStreamHeaderSize;
        return next(packet);
    }
    if (rest.size() < kPacketRecordHeaderSize)
        return Next::NeedMore;
    std::uint32_t seconds = 0, microseconds = 0, captured = 0, original = 0;
    r.u32(seconds);
    r.u32(microseconds);
    r.u32(captured);
    r.u32(original);
    // All three lengths are checked as soon as the record header is complete, before waiting for
    // its bytes. With snap length 96, a record announcing 200 bytes fails at once rather than
    // buffering them.
    if (microseconds >= 1000000)
        return fail("a captured packet's time has " + std::to_string(microseconds) + " microseconds");
    if (captured > snapLength_)
        return fail("a captured packet of " + std::to_string(captured) + " bytes exceeds the snap length "
            + std::to_string(snapLength_));
    if (original < captured || original > kPacketStreamMaxLength)
        return fail("a captured packet's original length " + std::to_string(original) + " does not fit its "
            + std::to_string(captured) + " captured bytes");
    // `rest.size()` is at least 16 here, so the subtraction cannot wrap.
    if (rest.size() - kPacketRecordHeaderSize < captured)
        return Next::NeedMore;
    packet.seconds = seconds;
    packet.microseconds = microseconds;
    packet.originalLength = original;
    // The span points into `buffer_`. Advancing `pos_` moves no bytes, so it stays valid until the
    // next `feed` compacts or grows the buffer.
    packet.data = rest.subspan(kPacketRecordHeaderSize, captured);
    pos_ += kPacketRecordHeaderSize + captured;
    return Next::Packet;
}

bool PacketStreamReader::finish()
{
    if (!error_.empty())
        return false;
    if (!headerRead_) {
        fail("the capture stream ended before its header");
        return false;
    }
    // Bytes fed but not yet taken with `next` count as left. Ten bytes of a partial record give
    // "(10 bytes left)".
    if (pos_ != buffer_.size()) {
        fail("the capture stream ended inside a packet (" + std::to_string(buffer_.size() - pos_) + " bytes left)");
        return false;
    }
    return true;
}

} // namespace wirelisk::capture
