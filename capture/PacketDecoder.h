#pragma once
// PacketDecoder: the text of one captured IPv4 datagram (IPv4, TCP, UDP, ICMP, IGMP): the cells
// of its row in the packet list, the rows of the header pane, and the description of its data
// part. Pure: it reads the bytes it is given and nothing outside them.
#include "capture/CapturedPacket.h"

#include <string>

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

} // namespace wirelisk::capture
