#pragma once
// The IPv4 datagram inside a captured link-layer frame, for every link type a Linux interface or
// a capture file gives: Ethernet (with VLAN tags), Linux cooked captures v1 and v2, raw IP, and
// the BSD loopback/null encapsulations. Used by the live capture and the capture-file reader.
// Pure; any thread.
#include "platform/Bytes.h"

#include <optional>

namespace wirelisk::platform {

// The frame layouts told apart; everything else is Other.
enum class PcapLinkType {
    Ethernet,  // Ethernet II, possibly 802.1Q/802.1ad-tagged
    Null,      // BSD loopback: 4-byte address family in the writer's byte order
    Loop,      // OpenBSD loopback: 4-byte address family in network byte order
    Raw,       // the IP header first (raw IP, or IPv4 only)
    LinuxSll,  // Linux cooked capture, 16-byte header
    LinuxSll2, // Linux cooked capture v2, 20-byte header
    Other,
};

// The layout of libpcap's DLT value.
PcapLinkType linkTypeOf(int dlt);

// The datagram from the first byte of its IP header, or nullopt for a frame that carries no IPv4
// datagram (another protocol, a frame shorter than its link header, link type Other). The result
// may be shorter than an IP header: callers that decode it check its length.
std::optional<ByteSpan> ipv4OfFrame(PcapLinkType linkType, ByteSpan frame);

} // namespace wirelisk::platform
