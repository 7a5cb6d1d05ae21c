#include "platform/LinkLayer.h"

#include <pcap/dlt.h>

namespace wirelisk::platform {

namespace {

constexpr std::uint16_t kEtherTypeIpv4 = 0x0800;
constexpr std::uint16_t kEtherTypeVlan = 0x8100;
constexpr std::uint16_t kEtherTypeQinQ = 0x88A8;
constexpr std::uint32_t kAfInet = 2;

std::uint16_t big16(ByteSpan b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

// An IPv4 datagram starts with version 4; anything else (IPv6 on a raw link) is not ours.
std::optional<ByteSpan> ipv4At(ByteSpan frame, std::size_t offset)
{
    if (frame.size() <= offset || (frame[offset] >> 4) != 4)
        return std::nullopt;
    return frame.subspan(offset);
}

} // namespace

std::optional<ByteSpan> ipv4OfFrame(int linkType, ByteSpan frame)
{
    switch (linkType) {
    case DLT_EN10MB: {
        std::size_t typeAt = 12;
        // Up to two VLAN tags (802.1Q, 802.1ad) before the type of the payload.
        for (int tags = 0; tags < 2 && frame.size() >= typeAt + 2; ++tags) {
            const std::uint16_t type = big16(frame, typeAt);
            if (type != kEtherTypeVlan && type != kEtherTypeQinQ)
                break;
            typeAt += 4;
        }
        if (frame.size() < typeAt + 2 || big16(frame, typeAt) != kEtherTypeIpv4)
            return std::nullopt;
        return ipv4At(frame, typeAt + 2);
    }
    case DLT_LINUX_SLL:
        if (frame.size() < 16 || big16(frame, 14) != kEtherTypeIpv4)
            return std::nullopt;
        return ipv4At(frame, 16);
    case DLT_LINUX_SLL2:
        if (frame.size() < 20 || big16(frame, 0) != kEtherTypeIpv4)
            return std::nullopt;
        return ipv4At(frame, 20);
    case DLT_RAW:
    case DLT_IPV4:
        return ipv4At(frame, 0);
    case DLT_NULL:
    case DLT_LOOP: {
        if (frame.size() < 4)
            return std::nullopt;
        // DLT_NULL keeps the family in the writer's byte order, DLT_LOOP in network order: take
        // either reading.
        const std::uint32_t little = frame[0] | frame[1] << 8 | frame[2] << 16 | static_cast<std::uint32_t>(frame[3]) << 24;
        const std::uint32_t big = static_cast<std::uint32_t>(frame[0]) << 24 | frame[1] << 16 | frame[2] << 8 | frame[3];
        if (little != kAfInet && big != kAfInet)
            return std::nullopt;
        return ipv4At(frame, 4);
    }
    default:
        return std::nullopt;
    }
}

} // namespace wirelisk::platform
