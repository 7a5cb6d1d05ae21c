// A TCP server and a TCP client of the same program talking to each other over 127.0.0.1.
#include "EngineHarness.h"
#include "commset/MessageIds.h"

using namespace wirelisk;
using namespace wirelisk::test;
namespace msg = wirelisk::commset::msg;

namespace {

commset::CommSet serverAndClient(std::uint16_t port)
{
    commset::CommSet set;
    auto& server = set.ports[0];
    server.usePort = 1;
    server.commType = commset::TcpServer;
    server.tcpServerLocalPort = port;
    auto& client = set.ports[1];
    client.usePort = 1;
    client.commType = commset::TcpClient;
    client.tcpClientRemotePort = port;
    return set;
}

} // namespace

// Guards the round trip between the two engine kinds: send, echo reply, and a clean stop.
TEST(TcpEngines, ClientTalksToServerAndTheServerEchoes)
{
    commset::CommSet set = serverAndClient(freeTcpPort());
    set.ports[0].replyOn = 1;
    set.ports[0].replyKind = commset::ReplyEcho;
    EngineHarness h(set);
    h.sendData.replace(toBytes("hello"));
    h.start(0);
    // 10001 comes before the listener binds; only the Listening indicator says it accepts.
    ASSERT_TRUE(h.waitForStatusText(0, "接続受付中 [0000]"));
    h.start(1);
    ASSERT_TRUE(h.waitForConnections(1, 1));
    ASSERT_TRUE(h.waitForConnections(0, 1));
    h.send(1);
    EXPECT_TRUE(h.waitForReceived(0, toBytes("hello")));
    EXPECT_TRUE(h.waitForReceived(1, toBytes("hello")));
    h.stop(1);
    ASSERT_TRUE(h.waitIdle(1));
    EXPECT_EQ(h.messages(1), (std::vector<int> {msg::engine::SocketStart, msg::engine::Connected, msg::engine::SocketStopped}));
}
