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

} // namespace

PcapLinkType linkTypeOf(int dlt)
{
    switch (dlt) {
    case DLT_EN10MB:
        return PcapLinkType::Ethernet;
    case DLT_NULL:
        return PcapLinkType::Null;
    case DLT_LOOP:
        return PcapLinkType::Loop;
    // libpcap reports LINKTYPE_RAW (101) as this system's DLT_RAW; the BSD/OS value 14 and the
    // IPv4-only type come through unchanged.
    case DLT_RAW:
#if DLT_RAW != 14
    case 14:
#endif
    case DLT_IPV4:
        return PcapLinkType::Raw;
    case DLT_LINUX_SLL:
        return PcapLinkType::LinuxSll;
    case DLT_LINUX_SLL2:
        return PcapLinkType::LinuxSll2;
    default:
        return PcapLinkType::Other;
    }
}

std::optional<ByteSpan> ipv4OfFrame(PcapLinkType linkType, ByteSpan frame)
{
    const std::size_t n = frame.size();
    switch (linkType) {
    case PcapLinkType::Ethernet: {
        if (n < 14)
            return std::nullopt;
        std::size_t typeAt = 12;
        std::uint16_t type = big16(frame, typeAt);
        // VLAN tags put 4 bytes each before the type that counts.
        while ((type == kEtherTypeVlan || type == kEtherTypeQinQ) && typeAt + 6 <= n) {
            typeAt += 4;
            type = big16(frame, typeAt);
        }
        if (type != kEtherTypeIpv4)
            return std::nullopt;
        return frame.subspan(typeAt + 2);
    }
    case PcapLinkType::LinuxSll:
        if (n < 16 || big16(frame, 14) != kEtherTypeIpv4)
            return std::nullopt;
        return frame.subspan(16);
    case PcapLinkType::LinuxSll2:
        if (n < 20 || big16(frame, 0) != kEtherTypeIpv4)
            return std::nullopt;
        return frame.subspan(20);
    case PcapLinkType::Null:
    case PcapLinkType::Loop: {
        if (n < 4)
            return std::nullopt;
        // The null header is in the writing host's byte order, which a file does not say, so both
        // orders are taken; the loop header is always big-endian.
        const std::uint32_t big = static_cast<std::uint32_t>(frame[0]) << 24 | frame[1] << 16 | frame[2] << 8 | frame[3];
        const std::uint32_t little = frame[0] | frame[1] << 8 | frame[2] << 16 | static_cast<std::uint32_t>(frame[3]) << 24;
        if (big != kAfInet && !(linkType == PcapLinkType::Null && little == kAfInet))
            return std::nullopt;
        return frame.subspan(4);
    }
    case PcapLinkType::Raw:
        // Raw links carry IPv6 too.
        if (n < 1 || (frame[0] >> 4) != 4)
            return std::nullopt;
        return frame;
    case PcapLinkType::Other:
        break;
    }
    return std::nullopt;
}

} // namespace wirelisk::platform
