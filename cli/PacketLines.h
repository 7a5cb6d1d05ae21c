#pragma once
// The terminal forms of captured packets shared by the capture and packets commands: a row of the
// packet list's nine cells in fixed columns, and the CSV digest's header and lines.
#include "capture/PacketFilter.h"
#include "capture/PacketStore.h"

#include <cstdint>
#include <optional>
#include <string>

namespace wirelisk::cli {

// The column titles, in the row's layout.
std::string packetHeaderLine();
// The packet at store `position` (its "No." is position + 1) as one line, UTF-8, no newline.
std::string packetLine(const capture::PacketView& packet, std::size_t position);
// The CSV digest's header line and one packet's line, UTF-8, each ending in CR LF.
std::string packetCsvHeader();
std::string packetCsvLine(const capture::PacketView& packet, std::size_t position);

// "0", "1" or "2" as a filter mode; nullopt for anything else.
std::optional<capture::FilterMode> parseFilterMode(const std::string& text);
// A dotted IPv4 address, its bytes in network order (the first octet in the lowest byte);
// nullopt when it is not one.
std::optional<std::uint32_t> parseIpv4(const std::string& text);

} // namespace wirelisk::cli
