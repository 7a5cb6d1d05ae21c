#pragma once
// The IPv4 datagram inside a captured link-layer frame, for every link type a Linux interface or
// a capture file gives: Ethernet (with one or two VLAN tags), Linux cooked captures v1 and v2, raw
// IP, IPv4, and the BSD loopback/null encapsulation. Pure; any thread.
#include "platform/Bytes.h"

#include <optional>

namespace wirelisk::platform {

// The datagram from the first byte of its IP header, or nullopt for a frame that carries no IPv4
// datagram (another protocol, a link type not known here, a frame shorter than its header).
// `linkType` is libpcap's DLT value.
std::optional<ByteSpan> ipv4OfFrame(int linkType, ByteSpan frame);

} // namespace wirelisk::platform
