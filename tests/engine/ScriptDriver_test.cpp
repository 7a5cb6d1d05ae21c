// Script-controlled ports over real loopback sockets and a pseudo-terminal: the script answers
// receptions, its timers, Disconnect, the per-port send event that wakes one connection, routes
// to the other port, and a stop that ends a script caught in an endless loop.
#include "EngineHarness.h"
#include "LoopbackPeer.h"
#include "PtyPeer.h"

#include "commset/MessageIds.h"
#include "platform/SerialPortMap.h"

#include <filesystem>
#include <tuple>


using namespace wirelisk;
using namespace wirelisk::test;

namespace {

namespace msg = commset::msg;

// The harness plays the user-interface side of SetEditorData too (the send data is replaced).
using ScriptHarness = EngineHarness;

void useScript(commset::PortSettings& p, const std::string& script)
{
    p.scriptOn = 1;
    p.scriptText = toBytes(script);
}

// Message texts a port's records carry (without the terminating NUL), in order.
std::vector<std::string> textsOf(EngineHarness& h, int port, int messageId)
{
    std::vector<std::string> texts;
    for (const auto& r : h.recordsOf(port, log::Message))
        if (r.messageId == messageId && !r.data.empty())
            texts.push_back(toText(ByteSpan(r.data).first(r.data.size() - 1)));
    return texts;
}

// A script-controlled TCP client on Port1, connected to a listener of the test. The script gets
// the safe library unless `fullLibrary`; its set lives in `setFolder`.
struct ScriptClient {
    explicit ScriptClient(const std::string& script, bool fullLibrary = false, const std::string& setFolder = {})
        : listener(peerListen())
        , h([&] {
            commset::CommSet set;
            useTcpClient(set.ports[0], listener.localPort());
            useScript(set.ports[0], script);
            return set;
        }())
    {
        h.onUi([&] {
            h.controller->setSetFolder(setFolder);
            h.controller->setScriptAccess(fullLibrary, {});
        });
        h.start(0);
        peer = peerAccept(listener);
        EXPECT_TRUE(peer.valid());
    }

    PeerSocket listener;
    ScriptHarness h;
    PeerSocket peer;
};

const std::string kBye = "function OnDisConnected() Logput(1, 'bye') end\n";

} // namespace

TEST(ScriptDriver, OnReceiveEchoesThroughSendData)
{
    ScriptClient c("function OnConnected() end\nfunction OnReceive(t) SendData(t) end\n" + kBye);
    ASSERT_TRUE(c.peer.sendAll(toBytes("hello")));
    EXPECT_EQ(c.peer.readExactly(5), toBytes("hello"));
    ASSERT_TRUE(c.h.waitForRecords(0, log::Send, 1));
    EXPECT_EQ(c.h.joined(0, log::Recv), toBytes("hello"));
    EXPECT_EQ(c.h.joined(0, log::Send), toBytes("hello"));
    c.h.stop(0);
    ASSERT_TRUE(c.h.waitForEnded(0));
    // The user's stop, then OnDisConnected while the socket is still open.
    const auto ids = c.h.messages(0);
    const auto stopped = std::find(ids.begin(), ids.end(), msg::engine::SocketStopped);
    ASSERT_NE(stopped, ids.end());
    EXPECT_NE(std::find(stopped, ids.end(), msg::engine::ScriptInfo), ids.end());
    EXPECT_EQ(textsOf(c.h, 0, msg::engine::ScriptInfo), (std::vector<std::string> {"bye"}));
}

TEST(ScriptDriver, EditorDataIsReadAndReplacedByTheScript)
{
    ScriptClient c("function OnConnected() SetEditorData('new') SendData(GetEditorData()) end\n");
    EXPECT_EQ(c.peer.readExactly(3), toBytes("new"));
    EXPECT_EQ(c.h.sendData.sendDataCopy(), toBytes("new"));
}

TEST(ScriptDriver, MissingOnTimerEndsTheConnectionAtTheFirstTick)
{
    ScriptClient c("function OnConnected() SetTimer(0, 20) end\n" + kBye);
    EXPECT_TRUE(c.peer.waitEndOfStream());
    ASSERT_TRUE(c.h.waitForEnded(0));
    const auto warnings = textsOf(c.h, 0, msg::engine::ScriptWarning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], platform::utf8ToCp932("ｽｸﾘﾌﾟﾄ実行ｴﾗｰ (OnTimer))"));
    EXPECT_EQ(textsOf(c.h, 0, msg::engine::ScriptErrorDetail), (std::vector<std::string> {"attempt to call a nil value"}));
    EXPECT_EQ(textsOf(c.h, 0, msg::engine::ScriptInfo), (std::vector<std::string> {"bye"}));
}

TEST(ScriptDriver, DisconnectInOnConnectedEndsAsStoppedAndOnDisConnectedRuns)
{
    ScriptClient c("function OnConnected() Disconnect() Logput(1, 'after') end\n" + kBye);
    EXPECT_TRUE(c.peer.waitEndOfStream());
    ASSERT_TRUE(c.h.waitForEnded(0));
    EXPECT_EQ(textsOf(c.h, 0, msg::engine::ScriptInfo), (std::vector<std::string> {"after", "bye"}));
    const auto ids = c.h.messages(0);
    const auto stopped = std::find(ids.begin(), ids.end(), msg::engine::SocketStopped);
    ASSERT_NE(stopped, ids.end());
    EXPECT_EQ(std::count(stopped, ids.end(), msg::engine::ScriptInfo), 1); // bye, after the interruption
}

// Every way a script loop ends is a normal end of the client's run: OnDisConnected, then the
// closing message. Guards against the stop or Disconnect being taken for the user's stop of the
// engine, which leaves out "Socket処理終了".
struct ScriptEnding {
    const char* name;
    const char* script;
    enum class Trigger { None, UserStop, PeerSends, PeerCloses, SendCommand } trigger;
    bool interrupted; // the loop logs the interruption message
};

class ScriptLoopEnd : public testing::TestWithParam<ScriptEnding> {};

TEST_P(ScriptLoopEnd, TcpClientReportsItsEndAfterOnDisConnected)
{
    const ScriptEnding& e = GetParam();
    ScriptClient c(std::string(e.script) + kBye);
    using Trigger = ScriptEnding::Trigger;
    switch (e.trigger) {
    case Trigger::None:
        break;
    case Trigger::UserStop:
        ASSERT_TRUE(c.h.waitForConnections(0, 1));
        c.h.stop(0);
        break;
    case Trigger::PeerSends:
        ASSERT_TRUE(c.peer.sendAll(toBytes("x")));
        break;
    case Trigger::PeerCloses:
        c.peer = PeerSocket();
        break;
    case Trigger::SendCommand:
        ASSERT_TRUE(c.h.waitForConnections(0, 1));
        // A command finds no script to wake until the connection's first wait is set up, which
        // comes after the connection is announced: send until one is taken.
        for (int attempt = 0; attempt < 50; ++attempt) {
            c.h.send(0);
            if (c.h.waitForEnded(0, 1, 100ms))
                break;
        }
        break;
    }
    ASSERT_TRUE(c.h.waitForEnded(0));
    const auto ids = c.h.messages(0);
    const auto bye = std::find(ids.begin(), ids.end(), msg::engine::ScriptInfo);
    ASSERT_NE(bye, ids.end());
    EXPECT_EQ(std::count(ids.begin(), bye, msg::engine::SocketStopped), e.interrupted ? 1 : 0);
    EXPECT_EQ(std::vector<int>(bye + 1, ids.end()), std::vector<int> {msg::engine::SocketEnd});
}

INSTANTIATE_TEST_SUITE_P(ScriptDriver, ScriptLoopEnd,
    testing::Values(ScriptEnding {"UserStop", "function OnConnected() end\n", ScriptEnding::Trigger::UserStop, true},
        ScriptEnding {"DisconnectInOnConnected", "function OnConnected() Disconnect() end\n", ScriptEnding::Trigger::None, true},
        ScriptEnding {"DisconnectInOnReceive", "function OnConnected() end\nfunction OnReceive() Disconnect() end\n",
            ScriptEnding::Trigger::PeerSends, true},
        ScriptEnding {"DisconnectInOnTimer", "function OnConnected() SetTimer(0, 10) end\nfunction OnTimer() Disconnect() end\n",
            ScriptEnding::Trigger::None, true},
        ScriptEnding {"DisconnectInOnSendPush", "function OnConnected() end\nfunction OnSendPush() Disconnect() end\n",
            ScriptEnding::Trigger::SendCommand, true},
        ScriptEnding {"PeerClose", "function OnConnected() end\n", ScriptEnding::Trigger::PeerCloses, false}),
    [](const testing::TestParamInfo<ScriptEnding>& param) { return std::string(param.param.name); });

TEST(ScriptDriver, EmptyScriptEndsTheConnectionWithOneNotice)
{
    ScriptClient c("");
    EXPECT_TRUE(c.peer.waitEndOfStream());
    ASSERT_TRUE(c.h.waitForEnded(0));
    EXPECT_EQ(textsOf(c.h, 0, msg::engine::ScriptInfo), (std::vector<std::string> {platform::utf8ToCp932("ｽｸﾘﾌﾟﾄﾃﾞｰﾀ無し")}));
}

// Each client has its own instance; the port's send event wakes one of them per command.
TEST(ScriptDriver, OneSendCommandRunsOnSendPushInExactlyOneServerConnection)
{
    const std::uint16_t serverPort = freeTcpPort();
    commset::CommSet set;
    useTcpServer(set.ports[0], serverPort);
    useScript(set.ports[0], "function OnConnected() end\nfunction OnSendPush() SendData('P') end\n"
                            "function OnReceive(t) SendData(t) end\n");
    ScriptHarness h(set);
    h.start(0);
    ASSERT_TRUE(h.waitForStatusText(0, "接続受付中 [0000]"));
    std::vector<PeerSocket> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(peerConnect(serverPort));
        ASSERT_TRUE(clients.back().valid());
        ASSERT_TRUE(h.waitForConnections(0, static_cast<std::size_t>(i + 1)));
    }
    for (int round = 1; round <= 2; ++round) {
        h.send(0);
        ASSERT_TRUE(h.waitForRecords(0, log::Send, static_cast<std::size_t>(round)));
    }
    // Each stream up to the echo of a marker sent after both commands: a connection woken by a
    // command it should not have taken has sent its 'P' by then.
    std::size_t total = 0;
    for (const PeerSocket& client : clients) {
        ASSERT_TRUE(client.sendAll(toBytes("E")));
        for (Bytes byte = client.readExactly(1); byte != toBytes("E"); byte = client.readExactly(1)) {
            ASSERT_EQ(byte, toBytes("P"));
            ++total;
        }
    }
    EXPECT_EQ(total, 2u);
    const auto sent = h.recordsOf(0, log::Send);
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const auto& r) { return r.data == toBytes("P"); }), 2);
}

TEST(ScriptDriver, RoutesReachTheOtherPortsAndTheOwnPortsConnections)
{
    PeerSocket listenerA = peerListen();
    PeerSocket listenerB = peerListen();
    commset::CommSet set;
    useTcpClient(set.ports[0], listenerA.localPort());
    useScript(set.ports[0], "function OnConnected() end\nfunction OnReceive(t) SendData(t, 2) SendData({0x21}, 1) end\n");
    useTcpClient(set.ports[1], listenerB.localPort());
    ScriptHarness h(set);
    h.start(1);
    PeerSocket b = peerAccept(listenerB);
    ASSERT_TRUE(b.valid());
    ASSERT_TRUE(h.waitForConnections(1, 1));
    h.start(0);
    PeerSocket a = peerAccept(listenerA);
    ASSERT_TRUE(a.valid());
    ASSERT_TRUE(h.waitForConnections(0, 1));

    ASSERT_TRUE(a.sendAll(toBytes("xy")));
    EXPECT_EQ(b.readExactly(2), toBytes("xy"));
    EXPECT_EQ(a.readExactly(1), toBytes("!"));
    // Routed data is logged by the connections that send it.
    ASSERT_TRUE(h.waitForRecords(1, log::Send, 1));
    EXPECT_EQ(h.joined(1, log::Send), toBytes("xy"));
}

TEST(ScriptDriver, UdpPortAnswersItsDestination)
{
    PeerSocket peer = peerUdp();
    const std::uint16_t bindPort = freeUdpPort();
    commset::CommSet set;
    useUdp(set.ports[0], bindPort, peer.localPort());
    useScript(set.ports[0], "function OnConnected() SendData('hi') end\nfunction OnReceive(t) SendData(TableCat(t, {33})) end\n");
    ScriptHarness h(set);
    h.start(0);
    Bytes datagram;
    ASSERT_TRUE(peer.receiveDatagram(datagram));
    EXPECT_EQ(datagram, toBytes("hi"));
    ASSERT_TRUE(peer.sendTo(bindPort, toBytes("ab")));
    ASSERT_TRUE(peer.receiveDatagram(datagram));
    EXPECT_EQ(datagram, toBytes("ab!"));
    h.stop(0);
    ASSERT_TRUE(h.waitForEnded(0));
    EXPECT_EQ(h.messages(0).back(), msg::engine::SocketEnd);
}

TEST(ScriptDriver, StopEndsAScriptInAnEndlessLoop)
{
    ScriptClient c("function OnConnected() while true do end end\n" + kBye);
    ASSERT_TRUE(c.h.waitForConnections(0, 1));
    c.h.stop(0);
    ASSERT_TRUE(c.h.waitForEnded(0, 1, 30s));
    EXPECT_EQ(c.h.count(0, msg::engine::SocketStopped), 1);
    EXPECT_EQ(c.h.count(0, msg::engine::ScriptWarning), 0);
    EXPECT_EQ(textsOf(c.h, 0, msg::engine::ScriptInfo), (std::vector<std::string> {"bye"}));
}

TEST(ScriptDriver, ComPortRunsItsScript)
{
    PtyPeer pty;
    ASSERT_TRUE(pty.ok()) << "no pseudo-terminal available";
    commset::CommSet set;
    commset::PortSettings& p = set.ports[0];
    p.usePort = 1;
    p.commType = commset::Com;
    p.comPortIndex = 0;
    p.comBaudRate = 115200;
    useScript(p, "function OnConnected() end\nfunction OnReceive(t) SendData(TableCat({62}, t)) end\n");
    ScriptHarness h(set);
    h.onUi([&] { h.controller->setSerialPortMap(platform::SerialPortMap(std::vector<std::string> {pty.path()})); });
    h.start(0);
    ASSERT_TRUE(h.waitForConnections(0, 1));
    pty.write(toBytes("ok"));
    EXPECT_EQ(pty.read(3), toBytes(">ok"));
    h.stop(0);
    EXPECT_TRUE(h.waitForEnded(0));
    EXPECT_EQ(h.count(0, msg::serial::Stopped), 1);
    // A script's loop ends normally however it ends, on every transport.
    EXPECT_EQ(h.messages(0).back(), msg::serial::SerialEnd);
}

// However a script tries to escape the stop, the port ends after it, and OnDisConnected runs.
// Each script sends "r" once it runs, so the stop comes while it is inside its escape.
struct StopEscape {
    const char* name;
    const char* script;
};

// Each escape is tried with the safe library and with the full one.
class ScriptStopEscape : public testing::TestWithParam<std::tuple<StopEscape, bool>> {};

TEST_P(ScriptStopEscape, StopEndsThePort)
{
    ScriptClient c(std::string(std::get<0>(GetParam()).script) + kBye, std::get<1>(GetParam()));
    EXPECT_EQ(c.peer.readExactly(1), toBytes("r"));
    c.h.stop(0);
    ASSERT_TRUE(c.h.waitForEnded(0, 1, 10s));
    EXPECT_EQ(c.h.count(0, msg::engine::SocketStopped), 1);
    EXPECT_EQ(c.h.count(0, msg::engine::ScriptWarning), 0);
    EXPECT_EQ(textsOf(c.h, 0, msg::engine::ScriptInfo), (std::vector<std::string> {"bye"}));
}

INSTANTIATE_TEST_SUITE_P(ScriptDriver, ScriptStopEscape,
    testing::Combine(testing::Values(StopEscape {"LoopInACoroutine",
                        "function OnConnected() SendData('r') local co = coroutine.create(function() while true do end end)\n"
                        "  while true do coroutine.resume(co) end end\n"},
        StopEscape {"LoopAfterRemovingTheHook",
            "function OnConnected() SendData('r') pcall(function() debug.sethook() end) while true do end end\n"},
        StopEscape {"CoroutineRemovingItsHook",
            "function OnConnected() SendData('r')\n"
            "  local co = coroutine.wrap(function() pcall(function() debug.sethook() end) while true do end end)\n"
            "  while true do pcall(co) end end\n"},
        StopEscape {"LoopInAFinaliser",
            "local function endless() while true do end end\n"
            "function OnConnected() SendData('r')\n"
            "  pcall(function() getmetatable(newproxy(true)).__gc = endless end)\n"
            "  pcall(function() getmetatable(io.stdout).__gc = endless end)\n"
            "  pcall(function() debug.setmetatable(io.stdout, {__gc = endless}) end)\n"
            "  pcall(function() debug.getregistry()['FILE*'].__gc = endless end)\n"
            "end\n"},
        StopEscape {"LongPatternMatch", "function OnConnected() SendData('r') string.find(string.rep('a', 40), string.rep('a*', 40) .. 'b') end\n"}),
        testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<StopEscape, bool>>& param) {
        return std::string(std::get<0>(param.param).name) + (std::get<1>(param.param) ? "Full" : "Safe");
    });

// The controller hands the port's scripts their policy: the safe library by default, with
// FileRead and FileWrite taken from the set's folder and kept below it.
TEST(ScriptDriver, ScriptsGetTheSafeLibraryAndTheSetsFolder)
{
    const std::string folder = testing::TempDir() + "wirelisk_script_driver_set";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ScriptClient c("function OnConnected() Logput(1, type(io) .. ' ' .. type(os.execute) .. ' ' .. FileWrite('w', 'out.bin')"
                   " .. ' ' .. FileRead('/etc/passwd')) SendData('r') end\n" + kBye,
        false, folder);
    EXPECT_EQ(c.peer.readExactly(1), toBytes("r"));
    c.h.stop(0);
    ASSERT_TRUE(c.h.waitForEnded(0));
    EXPECT_EQ(textsOf(c.h, 0, msg::engine::ScriptInfo), (std::vector<std::string> {"nil nil 0 5", "bye"}));
    EXPECT_EQ(textsOf(c.h, 0, msg::engine::ScriptWarning),
        (std::vector<std::string> {"FileRead: '/etc/passwd' is outside the script file folders"}));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/out.bin"));
    std::filesystem::remove_all(folder);
}

// A pattern that would recurse past the stack fails the script instead of the program.
TEST(ScriptDriver, RunawayPatternFailsTheScriptNotTheProgram)
{
    ScriptClient c("function OnConnected() end\n"
                   "function OnReceive() string.find(string.rep('a', 2e5), string.rep('a?', 2e5)) end\n" + kBye);
    ASSERT_TRUE(c.peer.sendAll(toBytes("x")));
    EXPECT_TRUE(c.peer.waitEndOfStream());
    ASSERT_TRUE(c.h.waitForEnded(0));
    const auto details = textsOf(c.h, 0, msg::engine::ScriptErrorDetail);
    ASSERT_EQ(details.size(), 1u);
    EXPECT_NE(details[0].find("pattern too complex"), std::string::npos) << details[0];
    EXPECT_EQ(textsOf(c.h, 0, msg::engine::ScriptInfo), (std::vector<std::string> {"bye"}));
}
