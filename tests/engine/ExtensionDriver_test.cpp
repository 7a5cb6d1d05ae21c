// Ports whose data path goes through an extension library, over real loopback sockets and a
// pseudo-terminal: the load and version checks, timers, the Sending answer, routes, ActEnd, the
// library's messages, the editor round trip, the guarded boundary, per-connection state, and the
// example libraries.
#include "EngineHarness.h"
#include "LoopbackPeer.h"
#include "PtyPeer.h"

#include "commset/MessageIds.h"
#include "platform/SerialPortMap.h"

using namespace wirelisk;
using namespace wirelisk::test;

namespace {

namespace msg = commset::msg;

// Turns a port's extension on, with the library to load and the settings bytes handed to it.
void useExtension(commset::PortSettings& p, const std::string& library, const Bytes& settings)
{
    p.extensionOn = 1;
    p.extensionDllPath = library;
    p.extensionDllSettings = settings;
}

// The fixture library in one of its modes.
void useScripted(commset::PortSettings& p, const std::string& mode)
{
    // The mode text becomes the settings bytes, so the library receives "drop" as those four
    // bytes.
    useExtension(p, WIRELISK_SCRIPTED_EXTENSION, toBytes(mode));
}

// Message texts a port's records carry (without the terminating NUL), in order.
std::vector<std::string> textsOf(EngineHarness& h, int port, int messageId)
{
    std::vector<std::string> texts;
    // Each text loses its last byte. An empty record has no last byte, so it is skipped.
    for (const auto& r : h.recordsOf(port, log::Message))
        if (r.messageId == messageId && !r.data.empty())
            texts.push_back(toText(ByteSpan(r.data).first(r.data.size() - 1)));
    return texts;
}

// Polls every 5 ms instead of using the harness's waitUntil. textsOf takes the harness's lock
// through recordsOf, so it must not run inside a waitUntil predicate. Returns whether `text`
// appeared before the timeout.
bool waitForText(EngineHarness& h, int port, int messageId, const std::string& text, std::chrono::milliseconds timeout = 5s)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto texts = textsOf(h, port, messageId);
        if (std::find(texts.begin(), texts.end(), text) != texts.end())
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// An extension-driven TCP client on Port1, connected to a listener of the test.
struct ExtensionClient {
    // Members are built in declaration order. The listener therefore exists before the lambda
    // builds the CommSet from its port. Then the send data is set, Port1 is started, and the
    // connection it makes is accepted as `peer`.
    explicit ExtensionClient(const std::function<void(commset::PortSettings&)>& configure, const Bytes& sendData = {})
        : listener(peerListen())
        , h([&] {
            commset::CommSet set;
            useTcpClient(set.ports[0], listener.localPort());
            configure(set.ports[0]);
            return set;
        }())
    {
        h.sendData.replace(sendData);
        h.start(0);
        peer = peerAccept(listener);
        EXPECT_TRUE(peer.valid());
    }
    // Shorthand for the scripted fixture library in one mode.
    explicit ExtensionClient(const std::string& mode, const Bytes& sendData = {})
        : ExtensionClient([&](commset::PortSettings& p) { useScripted(p, mode); }, sendData)
    {
    }

    // Must stay declared before `h`, whose settings take this listener's port.
    PeerSocket listener;
    EngineHarness h;
    PeerSocket peer;
};

} // namespace

TEST(ExtensionDriver, LibraryThatCannotServeClosesEveryConnectionWithItsMessage)
{
    struct Case {
        const char* library;
        int message;
    };
    // One library is not found, and the other fails the version check. Either way, every accepted
    // connection must be closed with that case's message.
    for (const Case& c : {Case {"no_such_extension.so", msg::engine::DllLoadError},
             Case {WIRELISK_VERSION200_EXTENSION, msg::engine::DllNoVersion}}) {
        SCOPED_TRACE(c.library);
        const std::uint16_t port = freeTcpPort();
        commset::CommSet set;
        useTcpServer(set.ports[0], port);
        useExtension(set.ports[0], c.library, {});
        EngineHarness h(set);
        h.start(0);
        // Peers connect only after the indicator shows this text, so the server is accepting.
        ASSERT_TRUE(h.waitForStatusText(0, "接続受付中 [0000]"));
        PeerSocket first = peerConnect(port);
        PeerSocket second = peerConnect(port);
        ASSERT_TRUE(first.valid() && second.valid());
        // End of stream on both sides shows the port closed each connection rather than serving
        // it.
        EXPECT_TRUE(first.waitEndOfStream());
        EXPECT_TRUE(second.waitEndOfStream());
        // One message per connection, so two for the two peers.
        ASSERT_TRUE(h.waitForCount(0, c.message, 2));
    }
}

TEST(ExtensionDriver, MissingLibraryNamesWhereItWasLookedFor)
{
    ExtensionClient c([](commset::PortSettings& p) { useExtension(p, "no_such_extension.so", {}); });
    EXPECT_TRUE(c.peer.waitEndOfStream());
    // The load error's text must say where the missing library was looked for, not only that
    // loading failed.
    ASSERT_TRUE(c.h.waitForMessage(0, msg::engine::DllLoadError));
    const auto texts = textsOf(c.h, 0, msg::engine::DllLoadError);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("no_such_extension.so: not found in the extension folders"), std::string::npos) << texts[0];
}

TEST(ExtensionDriver, OneTickTimerTicksOnce)
{
    ExtensionClient c("onetick");
    // The tick starts a 10 ms witness timer that ticks ten times: a repeating 30 ms timer 0 would
    // have ticked again meanwhile, and it goes first in the wait.
    ASSERT_TRUE(waitForText(c.h, 0, msg::engine::DllInfo, "witness #10"));
    // A single "tick 0" ahead of the ten witness ticks shows that timer 0 fired exactly once.
    std::vector<std::string> expected {"tick 0"};
    for (int i = 1; i <= 10; ++i)
        expected.push_back("witness #" + std::to_string(i));
    EXPECT_EQ(textsOf(c.h, 0, msg::engine::DllInfo), expected);
}

TEST(ExtensionDriver, TimerOneTicksUntilKilledAndCloseIsDelivered)
{
    ExtensionClient c("timer1");
    ASSERT_TRUE(waitForText(c.h, 0, msg::engine::DllInfo, "tick 1 #3"));
    // Data from the peer starts a 10 ms witness timer that ticks ten times: a 20 ms timer 1 that
    // outlived its kill would have ticked meanwhile.
    ASSERT_TRUE(c.peer.sendAll(toBytes("w")));
    ASSERT_TRUE(waitForText(c.h, 0, msg::engine::DllInfo, "witness #10"));
    // Exactly three ticks of timer 1, and then only witness ticks, so the kill held.
    std::vector<std::string> expected {"tick 1 #1", "tick 1 #2", "tick 1 #3"};
    for (int i = 1; i <= 10; ++i)
        expected.push_back("witness #" + std::to_string(i));
    EXPECT_EQ(textsOf(c.h, 0, msg::engine::DllInfo), expected);
    // Stopping the port must still hand the library its close, which it logs as "close".
    c.h.stop(0);
    ASSERT_TRUE(c.h.waitForEnded(0));
    EXPECT_TRUE(waitForText(c.h, 0, msg::engine::DllInfo, "close"));
}

TEST(ExtensionDriver, SendingAnswerDropsOrSendsTheChangedBytes)
{
    ExtensionClient c("drop", toBytes("Xab"));
    ASSERT_TRUE(c.h.waitForConnections(0, 1));
    // The first send, "Xab", is dropped by the library in this mode. The second, after the data is
    // replaced with "abc", reaches the peer as "ABC". The 100 ms of silence afterwards shows
    // nothing else arrived.
    c.h.send(0);
    c.h.sendData.replace(toBytes("abc"));
    c.h.send(0);
    EXPECT_EQ(c.peer.readExactly(3), toBytes("ABC"));
    EXPECT_TRUE(c.peer.readFor(100ms).empty());
    // The dropped element was neither sent nor logged.
    ASSERT_TRUE(c.h.waitForRecords(0, log::Send, 1));
    EXPECT_EQ(c.h.recordsOf(0, log::Send).size(), 1u);
    EXPECT_EQ(c.h.joined(0, log::Send), toBytes("ABC"));
}

TEST(ExtensionDriver, TakesPrecedenceOverAScriptAlsoForTheSendCommand)
{
    ExtensionClient c([](commset::PortSettings& p) {
        useScripted(p, "drop");
        p.scriptOn = 1;
        // The script would log on connect and send "s" on the send command if it ran.
        p.scriptText = toBytes("function OnConnected() Logput(1, 'script') end\nfunction OnSendPush() SendData('s') end\n");
    }, toBytes("abc"));
    ASSERT_TRUE(c.h.waitForConnections(0, 1));
    c.h.send(0);
    // Only the library's "ABC" reaches the peer, and no script message is logged, so the extension
    // handled both the connection and the send command.
    EXPECT_EQ(c.peer.readExactly(3), toBytes("ABC"));
    EXPECT_EQ(c.h.count(0, msg::engine::ScriptInfo), 0);
}

TEST(ExtensionDriver, RouteTwoReachesEveryConnectionOfPort2WithoutAskingItsLibrary)
{
    PeerSocket listener = peerListen();
    const std::uint16_t serverPort = freeTcpPort();
    commset::CommSet set;
    useTcpClient(set.ports[0], listener.localPort());
    useScripted(set.ports[0], "route2");
    useTcpServer(set.ports[1], serverPort);
    useScripted(set.ports[1], "dropall");
    EngineHarness h(set);
    // Port2 is started and given two clients before Port1 connects, so the routed data has both of
    // them to reach.
    h.start(1);
    ASSERT_TRUE(h.waitForStatusText(1, "接続受付中 [0000]"));
    PeerSocket b1 = peerConnect(serverPort);
    PeerSocket b2 = peerConnect(serverPort);
    ASSERT_TRUE(h.waitForConnections(1, 2));
    h.start(0);
    PeerSocket a = peerAccept(listener);
    ASSERT_TRUE(a.valid());
    ASSERT_TRUE(h.waitForConnections(0, 1));

    ASSERT_TRUE(a.sendAll(toBytes("xy")));
    EXPECT_EQ(b1.readExactly(2), toBytes("xy"));
    EXPECT_EQ(b2.readExactly(2), toBytes("xy"));
    // Waits for one send record per Port2 connection before checking that Port2's library logged
    // nothing about the routed bytes.
    ASSERT_TRUE(h.waitForRecords(1, log::Send, 2));
    EXPECT_TRUE(textsOf(h, 1, msg::engine::DllInfo).empty()) << "Port2's library was asked about routed data";
}

TEST(ExtensionDriver, ActEndLeavesQueuedDataUnsentAndDeliversClose)
{
    ExtensionClient c("endqueued", toBytes("one"));
    ASSERT_TRUE(c.h.waitForConnections(0, 1));
    // Three sends are issued back to back in one task on the UI thread. The library sends the
    // first and then ends the connection, so only "one" arrives and only one send record exists.
    c.h.onUi([&] {
        c.h.controller->sendPort(0);
        c.h.controller->sendPort(0);
        c.h.controller->sendPort(0);
    });
    EXPECT_EQ(c.peer.readExactly(3), toBytes("one"));
    EXPECT_TRUE(c.peer.waitEndOfStream());
    ASSERT_TRUE(c.h.waitForConnections(0, 0));
    EXPECT_EQ(c.h.recordsOf(0, log::Send).size(), 1u);
    EXPECT_TRUE(waitForText(c.h, 0, msg::engine::DllInfo, "close"));
}

TEST(ExtensionDriver, LibraryMessagesAreLoggedWithTheirSeverity)
{
    struct Case {
        const char* mode;
        int message;
        std::string text;
    };
    // "caution" must be logged as a notice and "longtext" as a warning. The severity comes from
    // the mode, not the message text.
    for (const Case& c : {Case {"caution", msg::engine::DllNotice, "careful"},
             // A text without its terminator ends with the 260-byte buffer.
             Case {"longtext", msg::engine::DllWarning, std::string(260, 'A')}}) {
        SCOPED_TRACE(c.mode);
        ExtensionClient client(c.mode);
        ASSERT_TRUE(waitForText(client.h, 0, c.message, c.text));
    }
}

TEST(ExtensionDriver, EditorContentsGoToTheLibraryAndComeBackAsAReplace)
{
    ExtensionClient c("editor", toBytes("abc"));
    ASSERT_TRUE(c.h.waitForConnections(0, 1));
    // The replacement comes back through the observer on the dispatcher thread, so the send data
    // is polled for up to 5 s. "abc" must come back reversed as "cba".
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (c.h.sendData.sendDataCopy() != toBytes("cba") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(c.h.sendData.sendDataCopy(), toBytes("cba"));
}

TEST(ExtensionDriver, BadAnswersEndTheConnectionWithAnInternalError)
{
    struct Case {
        const char* mode;
        const char* detail; // part of the 10031 record's text; "" for none
        bool poke;          // the peer sends something first
    };
    // "hugedata" asks for 104857600 bytes in one call, over the 67108864-byte limit. "flood" stays
    // under that limit per call, but its 1048576-byte sends add up past what one turn may queue,
    // once the peer's byte sets it going.
    for (const Case& c : {Case {"more", "called again more than 1000 times", false},
             Case {"nobits", "called again more than 1000 times", false},
             Case {"nulldata", "ActSend: 5 bytes at a null pointer", false},
             Case {"hugedata", "ActSend: 104857600 bytes, more than the 67108864", false},
             Case {"badaddress", "ActSend: 16 bytes at an address that cannot be read", false},
             Case {"flood", "ActSend: 1048576 bytes, past the 67108864 bytes one turn may queue", true},
             Case {"fail", "", true}}) {
        SCOPED_TRACE(c.mode);
        ExtensionClient client(c.mode);
        if (c.poke) {
            ASSERT_TRUE(client.peer.sendAll(toBytes("?")));
        }
        // Whatever the bad answer, the peer sees end of stream and exactly one internal error is
        // logged. The library still gets its close, and nothing was sent.
        EXPECT_TRUE(client.peer.waitEndOfStream());
        ASSERT_TRUE(client.h.waitForMessage(0, msg::engine::DllInternalError));
        ASSERT_TRUE(waitForText(client.h, 0, msg::engine::DllInfo, "close"));
        EXPECT_EQ(client.h.count(0, msg::engine::DllInternalError), 1);
        EXPECT_TRUE(client.h.recordsOf(0, log::Send).empty());
        const auto texts = textsOf(client.h, 0, msg::engine::DllInternalError);
        // With no detail, as for "fail", the internal-error record carries no text, so textsOf
        // finds none.
        if (*c.detail) {
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_NE(texts[0].find(c.detail), std::string::npos) << texts[0];
        } else {
            EXPECT_TRUE(texts.empty());
        }
    }
}

TEST(ExtensionDriver, RandomAnswersNeverTakeTheProgramDown)
{
    // Bits, lengths, pointers, timers and messages drawn at random on every call, while the peer
    // sends and the user sends: each connection ends in its own way (ActEnd, a failure, a bad
    // answer, the stop), and the program survives all of them.
    std::size_t records = 0;
    // Forty seeds, each a fresh harness whose destructor checks that no engine thread, socket or
    // ticker outlives the connection.
    for (int seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        ExtensionClient c("random:" + std::to_string(seed), toBytes("user data"));
        // Announced, unless the library ended it at once.
        c.h.waitForConnections(0, 1, 1s);
        // Up to five rounds of peer data and a user send. The rounds stop early once the
        // connection count drops to zero.
        for (int i = 0; i < 5 && !c.h.waitForConnections(0, 0, 20ms); ++i) {
            c.peer.sendAll(toBytes("peer data"));
            c.h.send(0);
        }
        c.h.stop(0);
        // The harness then checks that no thread, socket or timer of the connection is left.
        ASSERT_TRUE(c.h.waitForEnded(0));
        // Counts send and receive records over all seeds, for the check below.
        records += c.h.recordsOf(0, log::Send).size() + c.h.recordsOf(0, log::Recv).size();
    }
    // Traffic went both ways while the library misbehaved, not only starts and ends.
    EXPECT_GT(records, 40u);
}

TEST(ExtensionDriver, ServerClientsKeepTheirStateWordsApart)
{
    const std::uint16_t port = freeTcpPort();
    commset::CommSet set;
    useTcpServer(set.ports[0], port);
    useScripted(set.ports[0], "state");
    EngineHarness h(set);
    h.start(0);
    ASSERT_TRUE(h.waitForStatusText(0, "接続受付中 [0000]"));
    PeerSocket a = peerConnect(port);
    PeerSocket b = peerConnect(port);
    ASSERT_TRUE(h.waitForConnections(0, 2));

    // Sends "?" and collects the answer until it ends in ';', for up to 100 reads of 50 ms each.
    const auto ask = [](PeerSocket& peer) {
        EXPECT_TRUE(peer.sendAll(toBytes("?")));
        Bytes answer;
        for (int i = 0; i < 100 && (answer.empty() || answer.back() != ';'); ++i) {
            const Bytes part = peer.readFor(50ms);
            answer.insert(answer.end(), part.begin(), part.end());
        }
        return toText(answer);
    };
    const std::string a1 = ask(a);
    const std::string b1 = ask(b);
    const std::string a2 = ask(a);
    const std::string b2 = ask(b);
    const std::string a3 = ask(a);
    // The id is the answer's text before its first space.
    const auto id = [](const std::string& answer) { return answer.substr(0, answer.find(' ')); };
    // The two clients get different ids. Each client's count runs 1, 2, 3 on its own, even though
    // their questions interleave.
    EXPECT_NE(id(a1), id(b1));
    EXPECT_EQ(a1, id(a1) + " n=1;");
    EXPECT_EQ(a2, id(a1) + " n=2;");
    EXPECT_EQ(a3, id(a1) + " n=3;");
    EXPECT_EQ(b1, id(b1) + " n=1;");
    EXPECT_EQ(b2, id(b1) + " n=2;");
}

TEST(ExtensionExamples, EchoInUpperCaseOverUdp)
{
    PeerSocket peer = peerUdp();
    const std::uint16_t bindPort = freeUdpPort();
    commset::CommSet set;
    useUdp(set.ports[0], bindPort, peer.localPort());
    // With these settings bytes the library reports upper-case mode, which the next wait checks.
    useExtension(set.ports[0], WIRELISK_EXAMPLE_EXTENSION, Bytes {'W', 'K', 'X', 'E', 1, 0, 0, 0});
    EngineHarness h(set);
    h.start(0);
    ASSERT_TRUE(waitForText(h, 0, msg::engine::DllInfo, "echo mode: upper case"));
    // The datagram goes to the port's bound address, and the echo must come back to the peer's
    // port, the configured destination.
    ASSERT_TRUE(peer.sendTo(bindPort, toBytes("abc")));
    Bytes datagram;
    ASSERT_TRUE(peer.receiveDatagram(datagram));
    EXPECT_EQ(datagram, toBytes("ABC"));
}

TEST(ExtensionExamples, EchoAsReceivedOverASerialLine)
{
    PtyPeer pty;
    ASSERT_TRUE(pty.ok()) << "no pseudo-terminal available";
    commset::CommSet set;
    commset::PortSettings& p = set.ports[0];
    p.usePort = 1;
    p.commType = commset::Com;
    p.comPortIndex = 0;
    p.comBaudRate = 115200;
    useExtension(p, WIRELISK_EXAMPLE_EXTENSION, {});
    EngineHarness h(set);
    // Maps COM index 0 to the pseudo-terminal's path, so the serial port opens the test's
    // terminal.
    h.onUi([&] { h.controller->setSerialPortMap(platform::SerialPortMap(std::vector<std::string> {pty.path()})); });
    h.start(0);
    ASSERT_TRUE(h.waitForConnections(0, 1));
    // With empty settings the library reports that it echoes as received, so "ok" must come back
    // unchanged.
    ASSERT_TRUE(waitForText(h, 0, msg::engine::DllInfo, "echo mode: as received"));
    pty.write(toBytes("ok"));
    EXPECT_EQ(pty.read(2), toBytes("ok"));
    h.stop(0);
    EXPECT_TRUE(h.waitForEnded(0));
}

TEST(ExtensionExamples, FramerLogsEveryFrameHoweverTheBytesArrive)
{
    ExtensionClient c([](commset::PortSettings& p) { useExtension(p, WIRELISK_FRAMER_EXTENSION, {}); });
    ASSERT_TRUE(c.h.waitForConnections(0, 1));
    // A frame cut in two, then the rest of it with two more frames in the same block.
    ASSERT_TRUE(c.peer.sendAll(Bytes {0, 5, 'h', 'e'}));
    // Waits until those 4 bytes are logged as received, so the next bytes arrive as a separate
    // block.
    ASSERT_TRUE(c.h.waitForBytes(0, log::Recv, 4));
    // Completes "hello", then frames 0,1,"x" and 0,2,"ab". The trailing 0 is only half a length,
    // so it makes no frame.
    ASSERT_TRUE(c.peer.sendAll(Bytes {'l', 'l', 'o', 0, 1, 'x', 0, 2, 'a', 'b', 0}));
    ASSERT_TRUE(waitForText(c.h, 0, msg::engine::DllInfo, "frame of 2 bytes: 61 62"));
    EXPECT_EQ(textsOf(c.h, 0, msg::engine::DllInfo),
        (std::vector<std::string> {"frame of 5 bytes: 68 65 6C 6C 6F", "frame of 1 bytes: 78", "frame of 2 bytes: 61 62"}));
}

TEST(ExtensionExamples, HeartbeatCountsUntilThePeerStopsIt)
{
    ExtensionClient c([](commset::PortSettings& p) { useExtension(p, WIRELISK_HEARTBEAT_EXTENSION, Bytes {'W', 'K', 'X', 'H', 20, 0, 0, 0}); });
    // Three heartbeats of 6 bytes each, "HB n" plus CR LF, make the 18 bytes read.
    EXPECT_EQ(toText(c.peer.readExactly(18)), "HB 1\r\nHB 2\r\nHB 3\r\n");
    ASSERT_TRUE(c.peer.sendAll(toBytes("stop")));
    ASSERT_TRUE(waitForText(c.h, 0, msg::engine::DllInfo, "heartbeat stopped"));
    // Heartbeats already in flight when the stop was seen are discarded. The next 200 ms must then
    // stay silent.
    c.peer.readFor(100ms); // what was on its way
    EXPECT_TRUE(c.peer.readFor(200ms).empty());
}
