/*
 * Formats captured packets for the terminal and parses two option values. row lays nine cells out
 * in fixed-width columns. The header passes titles through the same row, so the columns line up.
 * Packet lines decode a packet's cells, lay them out, and convert the result from CP932 to UTF-8.
 */
#include "cli/PacketLines.h"

#include "cli/Output.h"

#include "capture/PacketDecoder.h"
#include "capture/PacketReport.h"
#include "commset/MessageCatalog.h"
#include "commset/MessageIds.h"
#include "platform/Cp932.h"

#include "commset/CommSet.h"

#include <charconv>
#include <cstdio>

namespace wirelisk::cli {

namespace {

std::string row(const std::string& number, const std::string& time, const std::string& source, const std::string& sourcePort,
    const std::string& destination, const std::string& destPort, const std::string& size, const std::string& protocol,
    const std::string& info)
{
    // snprintf truncates a row longer than the buffer, such as one with a very long Info cell,
    // instead of writing past it.
    char line[512];
    std::snprintf(line, sizeof line, "%7s  %-12s  %15s %-5s -> %15s %-5s %6s  %-10s  %s", number.c_str(), time.c_str(),
        source.c_str(), sourcePort.c_str(), destination.c_str(), destPort.c_str(), size.c_str(), protocol.c_str(),
        info.c_str());
    return line;
}

} // namespace

std::string packetHeaderLine()
{
    return row("No.", "Time", "Source", "S Port", "Destination", "D Port", "Size", "Protocol", "Info");
}

std::string packetLine(const capture::PacketView& packet, std::size_t position)
{
    const capture::PacketCells c = capture::decodeCells(packet);
    // Positions are 0-based and the shown numbers 1-based: position 0 prints as "1".
    return platform::cp932ToUtf8(row(std::to_string(position + 1), c.time, c.source, c.sourcePort, c.destination,
        c.destPort, c.size, c.protocol, c.info));
}

std::string packetCsvHeader()
{
    return platform::cp932ToUtf8(commset::messageTextNarrow(outputLanguage(), commset::msg::text::PacketCsvHeader));
}

std::string packetCsvLine(const capture::PacketView& packet, std::size_t position)
{
    std::string line;
    // The CSV line is built in CP932 and converted as a whole afterwards.
    capture::appendCsvLine(line, position + 1, capture::decodeCells(packet));
    return platform::cp932ToUtf8(line);
}

std::optional<capture::FilterMode> parseFilterMode(const std::string& text)
{
    if (text == "0")
        return capture::FilterMode::ShowAll;
    if (text == "1")
        return capture::FilterMode::ShowChecked;
    if (text == "2")
        return capture::FilterMode::HideChecked;
    return std::nullopt;
}

std::optional<std::uint32_t> parseIpv4(const std::string& text)
{
    std::uint8_t octets[4] = {};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (at == end || *at != '.')
                return std::nullopt;
            ++at;
        }
        unsigned value = 256;
        // from_chars takes no sign, so "-1" fails. The length check rejects "0001" and the range
        // check rejects "256". "1.2.3" fails when the next dot is missing.
        const auto [next, error] = std::from_chars(at, end, value);
        if (error != std::errc() || next == at || next - at > 3 || value > 255)
            return std::nullopt;
        octets[i] = static_cast<std::uint8_t>(value);
        at = next;
    }
    if (at != end)
        return std::nullopt;
    // The first octet in the lowest byte: the address's bytes in network order.
    return commset::ipv4(octets[0], octets[1], octets[2], octets[3]);
}

} // namespace wirelisk::cli
