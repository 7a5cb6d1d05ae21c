/*
 * Checks the text row the connection table shows for each kind of connection. For example, Port2's
 * server client with sub-port 3 gives the id "2:(3)", and a COM connection gives an empty address
 * column and port number 2 as "COM3".
 */
#include "engine/ConnectionTable.h"

#include "commset/CommSet.h"
#include "commset/MessageCatalog.h"
#include "commset/MessageIds.h"

#include <gtest/gtest.h>

using namespace wirelisk;
using namespace wirelisk::engine;
namespace msg = wirelisk::commset::msg;

TEST(ConnectionTable, RowsFollowTheKindOfConnection)
{
    struct Case {
        std::int32_t port;
        std::int32_t subPort;
        ConnectionKind kind;
        std::uint16_t portNumber;
        const char* id;
        const char* ip;
        const char* portText;
        int comment;
    };
    const Case cases[] = {
        {0, 0, ConnectionKind::TcpClient, 50123, "1:(-)", "127.0.0.1", "50123", msg::text::LocalPort},
        {1, 3, ConnectionKind::TcpServerClient, 40000, "2:(3)", "127.0.0.1", "40000", msg::text::Peer},
        {0, 0, ConnectionKind::Udp, 1024, "1:(-)", "127.0.0.1", "1024", msg::text::Destination},
        {1, 0, ConnectionKind::Com, 2, "2:(-)", "", "COM3", msg::text::ComPort},
    };
    // Every row must start with a 12-character time. The last column must be the catalog text of
    // the comment message that fits the kind of connection.
    for (const Case& c : cases) {
        const ConnectionInfo connection = Connection(c.port, c.subPort, c.kind, commset::kLoopback, c.portNumber).info();
        const auto row = connectionRowTexts(connection);
        EXPECT_EQ(row[0].size(), 12u) << "HH:MM:SS.mmm";
        EXPECT_EQ(row[1], c.id);
        EXPECT_EQ(row[2], c.ip);
        EXPECT_EQ(row[3], c.portText);
        EXPECT_EQ(row[4], commset::messageText(c.comment));
    }
}
