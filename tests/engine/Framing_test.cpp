// Message framing end to end: a peer on 127.0.0.1 or a pseudo-terminal writes, and the log holds
// exactly the framed messages, one received record each.
#include "EngineHarness.h"
#include "LoopbackPeer.h"
#include "PtyPeer.h"
#include "commset/MessageIds.h"
#include "platform/SerialPortMap.h"

#include <gtest/gtest.h>

#include <netinet/tcp.h>

namespace wirelisk::test {
namespace {

namespace msg = commset::msg;

Bytes bytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// A message with a two-byte big-endian length of its body in front.
Bytes framed(std::string_view body)
{
    // High byte first, then low: a 10-byte body gets 0x00 0x0A, matching the two-byte big-endian
    // field set in the first test.
    Bytes out {static_cast<std::uint8_t>(body.size() >> 8), static_cast<std::uint8_t>(body.size() & 0xFF)};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Data of every received record on the port, in log order, so tests compare framed messages one
// for one.
std::vector<Bytes> received(EngineHarness& h, int port)
{
    std::vector<Bytes> out;
    for (const auto& r : h.recordsOf(port, log::Recv))
        out.push_back(r.data);
    return out;
}

// Turns off Nagle's algorithm on the peer's socket so small writes are sent without waiting to
// join later ones, making separate writes likelier to reach the engine as separate reads.
void noDelay(const PeerSocket& peer)
{
    const int on = 1;
    ::setsockopt(peer.fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

TEST(Framing, LengthFieldOverTcpGivesExactlyTheMessagesHoweverTheyWereWritten)
{
    PeerSocket listener = peerListen();
    commset::CommSet set;
    useTcpClient(set.ports[0], listener.localPort());
    set.ports[0].framing = commset::FramingLength;
    set.ports[0].lengthSize = 2;
    set.ports[0].lengthBigEndian = 1;
    EngineHarness h(set);
    h.start(0);
    PeerSocket peer = peerAccept(listener);
    ASSERT_TRUE(peer.valid());
    ASSERT_TRUE(h.waitForConnections(0, 1));
    noDelay(peer);

    // Two messages in one write.
    Bytes both = framed("first");
    const Bytes second = framed("second one");
    both.insert(both.end(), second.begin(), second.end());
    ASSERT_TRUE(peer.sendAll(both));
    // Waiting for both records before writing the third keeps its pieces from reaching the engine
    // together with these.
    ASSERT_TRUE(h.waitForRecords(0, log::Recv, 2));
    // One message in three writes: a piece of the header, the rest of it with some body, the end.
    const Bytes third = framed("third, written in pieces");
    // The pieces are byte 0 (half the header), bytes 1 to 6 (the rest of the header and five body
    // bytes) and the remainder.
    ASSERT_TRUE(peer.sendAll(ByteSpan(third).first(1)));
    ASSERT_TRUE(peer.sendAll(ByteSpan(third).subspan(1, 6)));
    ASSERT_TRUE(peer.sendAll(ByteSpan(third).subspan(7)));
    ASSERT_TRUE(h.waitForRecords(0, log::Recv, 3));
    h.stop(0);
    ASSERT_TRUE(h.waitForEnded(0));

    EXPECT_EQ(received(h, 0), (std::vector<Bytes> {framed("first"), second, third}));
}

// A script's OnReceive gets each message whole: its echo is one sent record per message.
TEST(Framing, AScriptReceivesEachMessageWhole)
{
    PeerSocket listener = peerListen();
    commset::CommSet set;
    useTcpClient(set.ports[0], listener.localPort());
    set.ports[0].framing = commset::FramingLength;
    set.ports[0].scriptOn = 1;
    // OnReceive echoes its argument, so each call becomes one sent record; a message split across
    // calls would show up as extra or shorter sent records.
    set.ports[0].scriptText = toBytes("function OnConnected() end\nfunction OnReceive(t) SendData(t) end\n");
    EngineHarness h(set);
    h.start(0);
    PeerSocket peer = peerAccept(listener);
    ASSERT_TRUE(peer.valid());
    ASSERT_TRUE(h.waitForConnections(0, 1));
    noDelay(peer);
    const std::vector<Bytes> messages {framed("one"), framed("two"), framed("three, in pieces")};
    Bytes firstTwo = messages[0];
    firstTwo.insert(firstTwo.end(), messages[1].begin(), messages[1].end());
    ASSERT_TRUE(peer.sendAll(firstTwo));
    // The header and one body byte first, the rest after.
    ASSERT_TRUE(peer.sendAll(ByteSpan(messages[2]).first(3)));
    ASSERT_TRUE(peer.sendAll(ByteSpan(messages[2]).subspan(3)));
    ASSERT_TRUE(h.waitForRecords(0, log::Send, 3));
    h.stop(0);
    ASSERT_TRUE(h.waitForEnded(0));
    std::vector<Bytes> sent;
    for (const auto& r : h.recordsOf(0, log::Send))
        sent.push_back(r.data);
    EXPECT_EQ(sent, messages);
    EXPECT_EQ(received(h, 0), messages);
}

TEST(Framing, ALengthOverTheMaximumWithTheCloseRuleIsLoggedAndEndsTheServersClient)
{
    const std::uint16_t port = freeTcpPort();
    commset::CommSet set;
    useTcpServer(set.ports[0], port);
    set.ports[0].framing = commset::FramingLength;
    set.ports[0].lengthMax = 64;
    set.ports[0].lengthOnError = commset::LengthErrorClose;
    EngineHarness h(set);
    h.start(0);
    ASSERT_TRUE(h.waitForMessage(0, msg::engine::SocketStart));
    PeerSocket peer = peerConnect(port, 5s);
    ASSERT_TRUE(peer.valid());
    ASSERT_TRUE(h.waitForConnections(0, 1));
    Bytes bytes = framed("ok");
    // 0x01 0x00 announces 256 body bytes, 258 in all, far over the 64 maximum, while the ok
    // message before it is 4 bytes and frames normally.
    const Bytes tooLong {0x01, 0x00, 'x'};
    bytes.insert(bytes.end(), tooLong.begin(), tooLong.end());
    ASSERT_TRUE(peer.sendAll(bytes));

    ASSERT_TRUE(h.waitForMessage(0, msg::engine::FrameLengthError));
    // Under the close rule the engine drops the connection: the peer reads end of stream and the
    // connection count falls to zero, with only the message before the bad header logged.
    EXPECT_TRUE(peer.waitEndOfStream()) << "the connection stayed open";
    ASSERT_TRUE(h.waitForConnections(0, 0));
    EXPECT_EQ(received(h, 0), (std::vector<Bytes> {framed("ok")}));
    // Exactly one error: the bytes after the bad header are not framed again.
    EXPECT_EQ(h.count(0, msg::engine::FrameLengthError), 1);
}

TEST(Framing, IdleGapOverTcpHandsEachPausedMessageOver)
{
    PeerSocket listener = peerListen();
    commset::CommSet set;
    useTcpClient(set.ports[0], listener.localPort());
    set.ports[0].framing = commset::FramingIdle;
    set.ports[0].framingIdleMs = 5;
    EngineHarness h(set);
    h.start(0);
    PeerSocket peer = peerAccept(listener);
    ASSERT_TRUE(peer.valid());
    ASSERT_TRUE(h.waitForConnections(0, 1));
    // Each message goes once the one before it is in the log, so the pause between them is sure.
    const std::vector<Bytes> messages {bytesOf("alpha"), bytesOf("beta"), bytesOf("gamma")};
    for (std::size_t i = 0; i < messages.size(); ++i) {
        ASSERT_TRUE(peer.sendAll(messages[i]));
        ASSERT_TRUE(h.waitForRecords(0, log::Recv, i + 1));
    }
    h.stop(0);
    ASSERT_TRUE(h.waitForEnded(0));
    EXPECT_EQ(received(h, 0), messages);
}

TEST(Framing, IdleGapOnASerialLineTakesItsDefaultFromTheLineAndReplacesTheDelimitMode)
{
    PtyPeer pty;
    ASSERT_TRUE(pty.ok()) << "no pseudo-terminal available";
    commset::CommSet set;
    commset::PortSettings& p = set.ports[0];
    p.usePort = 1;
    p.commType = commset::Com;
    p.comPortIndex = 0;
    p.comBaudRate = 115200;
    // The delimiter would cut at every 'a'; framing takes its place.
    p.comDelimitMode = commset::DelimitChar;
    p.comDelimiterBytes = {'a'};
    // No framingIdleMs is set, so the gap is the default the engine derives from the serial
    // settings.
    p.framing = commset::FramingIdle;
    p.replyOn = 1;
    p.replyKind = commset::ReplyEcho;
    EngineHarness h(set);
    // On the UI thread, the port map's first entry becomes the pseudo-terminal, which comPortIndex
    // 0 then opens.
    h.onUi([&] { h.controller->setSerialPortMap(platform::SerialPortMap(std::vector<std::string> {pty.path()})); });
    h.start(0);
    ASSERT_TRUE(h.waitForConnections(0, 1));

    // The first two hold the delimiter 'a' many times, so a delimiter cut would split them; the
    // third is binary.
    const std::vector<Bytes> messages {bytesOf("banana split"), Bytes(300, 'a'), Bytes {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}};
    for (std::size_t i = 0; i < messages.size(); ++i) {
        pty.write(messages[i]);
        ASSERT_TRUE(h.waitForRecords(0, log::Recv, i + 1));
        // The automatic reply answers the message, not a piece of it.
        EXPECT_EQ(pty.read(messages[i].size()), messages[i]);
    }
    h.stop(0);
    ASSERT_TRUE(h.waitForEnded(0));
    // Three received records equal to the three writes show that neither the delimiter nor the
    // 300-byte run split anything.
    EXPECT_EQ(received(h, 0), messages);
}

} // namespace
} // namespace wirelisk::test
