/*
 * Builds the five display texts of one connection's row: its connect time, its port and sub-port,
 * its peer address, its port or COM number, and a comment picked by the connection's kind.
 */
#include "engine/ConnectionTable.h"

#include "commset/MessageCatalog.h"
#include "commset/MessageIds.h"

#include <cstdio>

namespace wirelisk::engine {

namespace msg = commset::msg;

std::array<std::string, 5> connectionRowTexts(const ConnectionInfo& c)
{
    std::array<std::string, 5> row;
    char text[64];
    const platform::SystemTime& t = c.connectTime;
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", int {t.hour}, int {t.minute}, int {t.second}, int {t.milliseconds});
    row[0] = text;
    // Ports are shown one-based, and a sub-port of 0 or less shows as "(-)". For example, port 0
    // with sub-port 3 gives "1:(3)", and port 1 with sub-port 0 gives "2:(-)".
    if (c.subPort > 0)
        std::snprintf(text, sizeof text, "%d:(%d)", static_cast<int>(c.port) + 1, static_cast<int>(c.subPort));
    else
        std::snprintf(text, sizeof text, "%d:(-)", static_cast<int>(c.port) + 1);
    row[1] = text;
    int comment = msg::text::ComPort;
    if (c.kind == ConnectionKind::Com) {
        // A COM connection leaves the IP cell empty and keeps the ComPort comment. Its number is
        // one-based, so portNumber 2 gives "COM3".
        std::snprintf(text, sizeof text, "COM%u", static_cast<unsigned>(c.portNumber) + 1);
        row[3] = text;
    } else {
        if (c.endpoint.isIpv6()) {
            row[2] = platform::addressText(c.endpoint);
        } else {
            const std::uint32_t a = c.address;
            std::snprintf(text, sizeof text, "%u.%u.%u.%u", a & 0xFF, (a >> 8) & 0xFF, (a >> 16) & 0xFF, (a >> 24) & 0xFF);
            row[2] = text;
        }
        std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(c.portNumber));
        row[3] = text;
        // A UDP connection falls through to Destination.
        comment = c.kind == ConnectionKind::TcpClient         ? msg::text::LocalPort
                  : c.kind == ConnectionKind::TcpServerClient ? msg::text::Peer
                                                              : msg::text::Destination;
    }
    row[4] = commset::messageText(comment);
    return row;
}

} // namespace wirelisk::engine
