#pragma once
// CapturedPacket: one captured IPv4 datagram, from the first byte of its IP header, with the
// local time of its capture (the SYSTEMTIME layout the packet files store). A value: copying it
// copies the bytes. PacketView is the same without ownership, as the store hands packets out.
#include "platform/Bytes.h"
#include "platform/LocalTime.h"

namespace wirelisk::capture {

using CaptureTime = platform::SystemTime;

// The largest datagram a packet holds: the IPv4 total length's limit.
inline constexpr std::size_t kMaxDatagramSize = 65535;

struct PacketView {
    CaptureTime captureTime;
    ByteSpan data;
};

struct CapturedPacket {
    CaptureTime captureTime;
    Bytes data;

    PacketView view() const { return {captureTime, data}; }
    bool operator==(const CapturedPacket&) const = default;
};

} // namespace wirelisk::capture
