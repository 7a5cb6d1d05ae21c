#pragma once
// Test helpers: IPv4 datagrams and capture files (classic pcap in either byte order and
// precision, pcapng) built byte by byte, as other programs would write them.
#include "platform/Bytes.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace wirelisk::test {

struct Ipv4Spec {
    std::uint8_t protocol = 17;
    std::uint32_t source = 0xC0A80001;      // 192.168.0.1
    std::uint32_t destination = 0xC0A80002; // 192.168.0.2
    Bytes options;                          // a multiple of 4 bytes
    Bytes payload;
    std::uint16_t flagsAndOffset = 0; // 0x2000 = more fragments, low 13 bits = offset / 8
    std::uint16_t id = 0x1234;
    int totalLength = -1;  // -1: the real one
    std::size_t cutTo = 0; // when not 0, the datagram is cut to this many bytes
};

inline void putBig16(Bytes& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}

inline void putBig32(Bytes& b, std::size_t at, std::uint32_t v)
{
    putBig16(b, at, static_cast<std::uint16_t>(v >> 16));
    putBig16(b, at + 2, static_cast<std::uint16_t>(v));
}

inline Bytes ipv4(const Ipv4Spec& s)
{
    const std::size_t headerLength = 20 + s.options.size();
    Bytes d(headerLength);
    d[0] = static_cast<std::uint8_t>(0x40 | (headerLength / 4));
    const std::size_t total = headerLength + s.payload.size();
    putBig16(d, 2, static_cast<std::uint16_t>(s.totalLength >= 0 ? s.totalLength : static_cast<int>(total)));
    putBig16(d, 4, s.id);
    putBig16(d, 6, s.flagsAndOffset);
    d[8] = 64;
    d[9] = s.protocol;
    putBig32(d, 12, s.source);
    putBig32(d, 16, s.destination);
    std::copy(s.options.begin(), s.options.end(), d.begin() + 20);
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < headerLength; i += 2)
        sum += static_cast<std::uint32_t>((d[i] << 8) | d[i + 1]);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    putBig16(d, 10, static_cast<std::uint16_t>(~sum));
    d.insert(d.end(), s.payload.begin(), s.payload.end());
    if (s.cutTo != 0 && s.cutTo < d.size())
        d.resize(s.cutTo);
    return d;
}

inline Bytes bytesOf(std::initializer_list<int> values)
{
    Bytes b;
    for (int v : values)
        b.push_back(static_cast<std::uint8_t>(v));
    return b;
}

inline Bytes concat(std::initializer_list<ByteSpan> parts)
{
    Bytes b;
    for (ByteSpan p : parts)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}

// Little- or big-endian field writer.
class Fields {
public:
    explicit Fields(bool bigEndian = false) : big_(bigEndian) {}
    Fields& u16(std::uint32_t v)
    {
        const auto x = static_cast<std::uint16_t>(v);
        if (big_)
            out_.insert(out_.end(), {static_cast<std::uint8_t>(x >> 8), static_cast<std::uint8_t>(x)});
        else
            out_.insert(out_.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x >> 8)});
        return *this;
    }
    Fields& u32(std::uint32_t v)
    {
        if (big_) {
            u16(v >> 16);
            u16(v & 0xFFFF);
        } else {
            u16(v & 0xFFFF);
            u16(v >> 16);
        }
        return *this;
    }
    Fields& bytes(ByteSpan b)
    {
        out_.insert(out_.end(), b.begin(), b.end());
        return *this;
    }
    Fields& pad4()
    {
        while (out_.size() % 4 != 0)
            out_.push_back(0);
        return *this;
    }
    const Bytes& data() const { return out_; }
    std::size_t size() const { return out_.size(); }

private:
    bool big_;
    Bytes out_;
};

struct FrameRecord {
    std::uint32_t seconds;
    std::uint32_t fraction; // micro- or nanoseconds as the file says
    Bytes frame;
};

// A classic pcap file: magic A1B2C3D4 (microseconds) or A1B23C4D (nanoseconds) in the chosen
// byte order.
inline Bytes classicPcap(std::uint32_t linkType, std::initializer_list<FrameRecord> records, bool bigEndian = false,
    bool nanoseconds = false)
{
    Fields f(bigEndian);
    f.u32(nanoseconds ? 0xA1B23C4D : 0xA1B2C3D4).u16(2).u16(4).u32(0).u32(0).u32(65535).u32(linkType);
    for (const FrameRecord& r : records) {
        const auto size = static_cast<std::uint32_t>(r.frame.size());
        f.u32(r.seconds).u32(r.fraction).u32(size).u32(size).bytes(r.frame);
    }
    return f.data();
}

// A pcapng file: section header, one interface of `linkType` (microsecond resolution by
// default), an enhanced packet block per record (timestamp in microseconds since the epoch).
inline Bytes pcapng(std::uint16_t linkType, std::initializer_list<FrameRecord> records)
{
    Fields f;
    // Section header block.
    f.u32(0x0A0D0D0A).u32(28).u32(0x1A2B3C4D).u16(1).u16(0).u32(0xFFFFFFFF).u32(0xFFFFFFFF).u32(28);
    // Interface description block, no options.
    f.u32(1).u32(20).u16(linkType).u16(0).u32(0).u32(20);
    for (const FrameRecord& r : records) {
        const std::uint64_t stamp = std::uint64_t(r.seconds) * 1000000u + r.fraction;
        const std::size_t padded = (r.frame.size() + 3) & ~std::size_t(3);
        const auto length = static_cast<std::uint32_t>(32 + padded);
        const auto size = static_cast<std::uint32_t>(r.frame.size());
        f.u32(6).u32(length).u32(0).u32(static_cast<std::uint32_t>(stamp >> 32)).u32(static_cast<std::uint32_t>(stamp));
        f.u32(size).u32(size).bytes(r.frame).pad4().u32(length);
    }
    return f.data();
}

inline Bytes ethernet(ByteSpan datagram, std::uint16_t type = 0x0800)
{
    Bytes frame = bytesOf({0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, type >> 8, type & 0xFF});
    frame.insert(frame.end(), datagram.begin(), datagram.end());
    return frame;
}

inline Bytes vlanEthernet(ByteSpan datagram)
{
    Bytes frame = bytesOf({0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0x81, 0x00, 0x00,
        0x05, 0x08, 0x00});
    frame.insert(frame.end(), datagram.begin(), datagram.end());
    return frame;
}

// Linux cooked capture v1: packet type, ARPHRD, address length, 8 address bytes, protocol.
inline Bytes sll(ByteSpan datagram, std::uint16_t protocol = 0x0800)
{
    Bytes frame = bytesOf({0x00, 0x00, 0x00, 0x01, 0x00, 0x06, 1, 2, 3, 4, 5, 6, 0, 0, protocol >> 8, protocol & 0xFF});
    frame.insert(frame.end(), datagram.begin(), datagram.end());
    return frame;
}

// Linux cooked capture v2: protocol, reserved, interface index, ARPHRD, packet type, address
// length, 8 address bytes.
inline Bytes sll2(ByteSpan datagram, std::uint16_t protocol = 0x0800)
{
    Bytes frame = bytesOf({protocol >> 8, protocol & 0xFF, 0, 0, 0, 0, 0, 2, 0x00, 0x01, 0x04, 6, 1, 2, 3, 4, 5, 6, 0,
        0});
    frame.insert(frame.end(), datagram.begin(), datagram.end());
    return frame;
}

} // namespace wirelisk::test
