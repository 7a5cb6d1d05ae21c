// The automatic actions that span the controller and the engines: the receive-time reply with
// its kinds and targets, random regions in the send data, and ending after one send.
#include "EngineHarness.h"
#include "LoopbackPeer.h"

#include "bintools/RandomRegion.h"
#include "commset/MessageIds.h"

using namespace wirelisk;
using namespace wirelisk::test;
namespace msg = wirelisk::commset::msg;

namespace {

struct ReplyCase {
    const char* name;
    std::int32_t kind;
    Bytes expected; // what the peer gets back for "HELLO" with send data "DATA!" and fill 0xFF
};

class ReplyKinds : public testing::TestWithParam<ReplyCase> {};

} // namespace

// Guards the three reply kinds: the send data, the received bytes, or the fill byte as many
// times as bytes were received, sent back on the receiving connection.
TEST_P(ReplyKinds, ReplyGoesBackOnTheReceivingConnection)
{
    const ReplyCase& c = GetParam();
    const std::uint16_t serverPort = freeTcpPort();
    commset::CommSet set;
    useTcpServer(set.ports[0], serverPort);
    set.ports[0].replyOn = 1;
    set.ports[0].replyTarget = commset::ReplyReceivingConnection;
    set.ports[0].replyKind = c.kind;
    set.ports[0].replyFillByte = 0xFF;
    EngineHarness h(set);
    h.sendData.replace(toBytes("DATA!"));
    h.start(0);
    ASSERT_TRUE(h.waitForStatusText(0, "接続受付中 [0000]"));
    PeerSocket client = peerConnect(serverPort);
    ASSERT_TRUE(h.waitForConnections(0, 1));
    ASSERT_TRUE(client.sendAll(asBytes("HELLO")));
    EXPECT_EQ(client.readExactly(c.expected.size()), c.expected);
    ASSERT_TRUE(h.waitForBytes(0, log::Send, c.expected.size()));
    EXPECT_EQ(h.joined(0, log::Send), c.expected);
    for (const auto& r : h.recordsOf(0, log::Send))
        EXPECT_EQ(r.subPort, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplyKinds,
    testing::Values(ReplyCase {"SendData", commset::ReplySendData, toBytes("DATA!")},
        ReplyCase {"Echo", commset::ReplyEcho, toBytes("HELLO")},
        ReplyCase {"FillByte", commset::ReplyFill, Bytes(5, 0xFF)}),
    [](const testing::TestParamInfo<ReplyCase>& param) { return std::string(param.param.name); });

// Guards the reply target "every Port2 connection": what Port1's server receives goes out on
// Port2's client connection, and nothing goes back to the sender.
TEST(AutomaticActions, ReplyToPort2IsSentByPort2sClient)
{
    PeerSocket farServer = peerListen();
    const std::uint16_t serverPort = freeTcpPort();
    commset::CommSet set;
    useTcpServer(set.ports[0], serverPort);
    set.ports[0].replyOn = 1;
    set.ports[0].replyTarget = commset::ReplyAllOfPort2;
    set.ports[0].replyKind = commset::ReplyEcho;
    useTcpClient(set.ports[1], farServer.localPort());
    EngineHarness h(set);
    h.start(1);
    PeerSocket far = peerAccept(farServer);
    ASSERT_TRUE(far.valid());
    ASSERT_TRUE(h.waitForConnections(1, 1));
    h.start(0);
    ASSERT_TRUE(h.waitForStatusText(0, "接続受付中 [0000]"));
    PeerSocket client = peerConnect(serverPort);
    ASSERT_TRUE(h.waitForConnections(0, 1));
    ASSERT_TRUE(client.sendAll(asBytes("relay me")));
    EXPECT_EQ(toText(far.readExactly(8)), "relay me");
    ASSERT_TRUE(h.waitForBytes(1, log::Send, 8));
    EXPECT_EQ(h.joined(1, log::Send), toBytes("relay me"));
    for (const auto& r : h.recordsOf(1, log::Send))
        EXPECT_EQ(r.subPort, 0);
    EXPECT_TRUE(h.recordsOf(0, log::Send).empty());
    EXPECT_TRUE(client.readFor(200ms).empty());
}

// Guards the reply target "every Port1 connection": every client of the server gets the reply.
TEST(AutomaticActions, ReplyToPort1ReachesEveryClient)
{
    const std::uint16_t serverPort = freeTcpPort();
    commset::CommSet set;
    useTcpServer(set.ports[0], serverPort);
    set.ports[0].replyOn = 1;
    set.ports[0].replyTarget = commset::ReplyAllOfPort1;
    set.ports[0].replyKind = commset::ReplyEcho;
    EngineHarness h(set);
    h.start(0);
    ASSERT_TRUE(h.waitForStatusText(0, "接続受付中 [0000]"));
    PeerSocket first = peerConnect(serverPort);
    ASSERT_TRUE(h.waitForConnections(0, 1));
    PeerSocket second = peerConnect(serverPort);
    ASSERT_TRUE(h.waitForConnections(0, 2));
    ASSERT_TRUE(first.sendAll(asBytes("all")));
    EXPECT_EQ(toText(first.readExactly(3)), "all");
    EXPECT_EQ(toText(second.readExactly(3)), "all");
}

// Guards the reply to a connection that ends on the same reception: it is dropped with it.
TEST(AutomaticActions, ReplyToAConnectionEndingOnReceptionIsDropped)
{
    PeerSocket listener = peerListen();
    commset::CommSet set;
    useTcpClient(set.ports[0], listener.localPort());
    set.ports[0].replyOn = 1;
    set.ports[0].replyKind = commset::ReplyEcho;
    set.ports[0].disconnectAfterRecv = 1;
    EngineHarness h(set);
    h.start(0);
    PeerSocket peer = peerAccept(listener);
    ASSERT_TRUE(peer.valid());
    ASSERT_TRUE(peer.sendAll(asBytes("once")));
    ASSERT_TRUE(h.waitForEnded(0));
    EXPECT_TRUE(peer.readFor(200ms).empty());
    EXPECT_TRUE(h.recordsOf(0, log::Send).empty());
}

namespace {

// A client port with one eight-byte BYTE region in the middle of 16 bytes of send data.
commset::CommSet randomRegionClient(std::uint16_t remotePort, bool perSend, int refreshSec)
{
    commset::CommSet set;
    useTcpClient(set.ports[0], remotePort);
    bintools::RandomRegion region = bintools::fullRangeRegion(bintools::RandomByte);
    region.start = 4;
    region.end = 11;
    set.ports[0].randomRegions = bintools::serializeRegions({region});
    set.ports[0].randomRegionOn = 1;
    set.ports[0].randomPerSend = perSend ? 1 : 0;
    set.ports[0].randomRefreshSec = refreshSec;
    return set;
}

// Sends `times` times and returns the eight region bytes of each send, checking the rest.
std::vector<Bytes> regionsOfSends(EngineHarness& h, PeerSocket& peer, int times)
{
    const Bytes data = toBytes("HEAD--------TAIL");
    h.sendData.replace(data);
    for (int i = 0; i < times; ++i)
        h.send(0);
    const Bytes got = peer.readExactly(data.size() * static_cast<std::size_t>(times));
    EXPECT_EQ(got.size(), data.size() * static_cast<std::size_t>(times));
    std::vector<Bytes> regions;
    for (std::size_t at = 0; at + data.size() <= got.size(); at += data.size()) {
        EXPECT_EQ(toText(ByteSpan(got).subspan(at, 4)), "HEAD");
        EXPECT_EQ(toText(ByteSpan(got).subspan(at + 12, 4)), "TAIL");
        regions.emplace_back(got.begin() + static_cast<std::ptrdiff_t>(at + 4), got.begin() + static_cast<std::ptrdiff_t>(at + 12));
    }
    EXPECT_EQ(h.sendData.sendDataCopy(), data) << "the send data itself must stay as it was";
    return regions;
}

} // namespace

// Guards "a new value per send": consecutive sends carry different region bytes (eight random
// bytes coincide with a chance of 2^-64 per pair).
TEST(AutomaticActions, RandomRegionChangesWithEverySend)
{
    PeerSocket listener = peerListen();
    EngineHarness h(randomRegionClient(listener.localPort(), true, 10));
    h.start(0);
    PeerSocket peer = peerAccept(listener);
    ASSERT_TRUE(h.waitForConnections(0, 1));
    const std::vector<Bytes> regions = regionsOfSends(h, peer, 4);
    ASSERT_EQ(regions.size(), 4u);
    for (std::size_t i = 1; i < regions.size(); ++i)
        EXPECT_NE(regions[i], regions[i - 1]) << "send " << i;
}

// Guards the refresh interval: within ten seconds every send carries the same region bytes.
TEST(AutomaticActions, RandomRegionHoldsWithinTheRefreshInterval)
{
    PeerSocket listener = peerListen();
    EngineHarness h(randomRegionClient(listener.localPort(), false, 10));
    h.start(0);
    PeerSocket peer = peerAccept(listener);
    ASSERT_TRUE(h.waitForConnections(0, 1));
    const std::vector<Bytes> regions = regionsOfSends(h, peer, 4);
    ASSERT_EQ(regions.size(), 4u);
    EXPECT_NE(regions[0], toBytes("--------")) << "the region was not filled";
    for (std::size_t i = 1; i < regions.size(); ++i)
        EXPECT_EQ(regions[i], regions[0]) << "send " << i;
}

// Guards "end after one send" with three elements queued: only the first goes out.
TEST(AutomaticActions, DisconnectAfterSendDropsTheRestOfTheQueue)
{
    PeerSocket listener = peerListen();
    commset::CommSet set;
    useTcpClient(set.ports[0], listener.localPort());
    set.ports[0].disconnectAfterSend = 1;
    EngineHarness h(set);
    h.start(0);
    PeerSocket peer = peerAccept(listener);
    ASSERT_TRUE(h.waitForConnections(0, 1));
    // All three are queued inside one user-interface task, before the engine can end.
    h.onUi([&] {
        for (const char* text : {"first", "second", "third"}) {
            h.sendData.replace(toBytes(text));
            h.controller->sendPort(0);
        }
    });
    ASSERT_TRUE(h.waitForEnded(0));
    EXPECT_EQ(toText(peer.readFor(300ms)), "first");
    const auto sent = h.recordsOf(0, log::Send);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].data, toBytes("first"));
    EXPECT_EQ(h.messages(0), (std::vector<int> {msg::engine::SocketStart, msg::engine::Connected, msg::engine::SocketEnd}));
}

// Guards the send queue without the rule: elements queued together all go out, in order.
TEST(AutomaticActions, QueuedElementsAreSentInOrder)
{
    PeerSocket listener = peerListen();
    commset::CommSet set;
    useTcpClient(set.ports[0], listener.localPort());
    EngineHarness h(set);
    h.start(0);
    PeerSocket peer = peerAccept(listener);
    ASSERT_TRUE(h.waitForConnections(0, 1));
    h.onUi([&] {
        for (const char* text : {"first", "", "third"}) {
            h.sendData.replace(toBytes(text));
            h.controller->sendPort(0);
        }
    });
    EXPECT_EQ(toText(peer.readExactly(10)), "firstthird");
    ASSERT_TRUE(h.waitForMessage(0, msg::engine::SendDataZero)) << "the empty element is reported, not sent";
    ASSERT_TRUE(h.waitForRecords(0, log::Send, 2));
    EXPECT_EQ(h.recordsOf(0, log::Send).size(), 2u);
    EXPECT_TRUE(h.isRunning(0));
}

// Guards the region bounds at the end of the data: a region reaching past the end is cut there,
// one starting beyond it is ignored, and the data keeps its length.
TEST(AutomaticActions, RandomRegionsStayWithinTheData)
{
    PeerSocket listener = peerListen();
    commset::CommSet set;
    useTcpClient(set.ports[0], listener.localPort());
    bintools::RandomRegion cut = bintools::fullRangeRegion(bintools::RandomByte);
    cut.start = 10;
    cut.end = 20;
    bintools::RandomRegion beyond = bintools::fullRangeRegion(bintools::RandomByte);
    beyond.start = 50;
    beyond.end = 60;
    set.ports[0].randomRegions = bintools::serializeRegions({cut, beyond});
    set.ports[0].randomRegionOn = 1;
    set.ports[0].randomPerSend = 1;
    EngineHarness h(set);
    h.sendData.replace(toBytes("ABCDEFGHIJKL"));
    h.start(0);
    PeerSocket peer = peerAccept(listener);
    ASSERT_TRUE(h.waitForConnections(0, 1));
    h.send(0);
    const Bytes got = peer.readExactly(12);
    ASSERT_EQ(got.size(), 12u);
    EXPECT_EQ(toText(ByteSpan(got).first(10)), "ABCDEFGHIJ");
    EXPECT_TRUE(peer.readFor(100ms).empty()) << "the data grew";
}
