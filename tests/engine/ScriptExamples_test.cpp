// The example scripts shipped in examples/scripts, each run on a TCP client port against a peer
// of the test, as a user would run them.
#include "EngineHarness.h"
#include "LoopbackPeer.h"

#include "commset/MessageIds.h"
#include "platform/FileIo.h"

using namespace wirelisk;
using namespace wirelisk::test;

namespace {

namespace msg = commset::msg;

Bytes example(const char* name)
{
    Bytes text;
    EXPECT_TRUE(platform::readWholeFile(std::string(WIRELISK_SOURCE_DIR) + "/examples/scripts/" + name, text)) << name;
    return text;
}

// Port1 a TCP client under the example script, connected to a listener of the test.
struct ExampleRun {
    explicit ExampleRun(const char* script)
        : listener(peerListen())
        , h([&] {
            commset::CommSet set;
            useTcpClient(set.ports[0], listener.localPort());
            set.ports[0].scriptOn = 1;
            set.ports[0].scriptText = example(script);
            return set;
        }())
    {
        h.start(0);
        peer = peerAccept(listener);
        EXPECT_TRUE(peer.valid());
    }

    std::vector<std::string> infoTexts()
    {
        std::vector<std::string> texts;
        for (const auto& r : h.recordsOf(0, log::Message))
            if (r.messageId == msg::engine::ScriptInfo && !r.data.empty())
                texts.push_back(toText(ByteSpan(r.data).first(r.data.size() - 1)));
        return texts;
    }

    PeerSocket listener;
    EngineHarness h;
    PeerSocket peer;
};

TEST(ScriptExamples, EchoCounterEchoesAndCounts)
{
    ExampleRun run("echo_counter.lua");
    ASSERT_TRUE(run.peer.sendAll(toBytes("hello")));
    EXPECT_EQ(run.peer.readExactly(5), toBytes("hello"));
    ASSERT_TRUE(run.peer.sendAll(toBytes("abc")));
    EXPECT_EQ(run.peer.readExactly(3), toBytes("abc"));
    ASSERT_TRUE(run.h.waitForCount(0, msg::engine::ScriptInfo, 3));
    run.h.stop(0);
    ASSERT_TRUE(run.h.waitForEnded(0));
    const std::vector<std::string> expected {"echo ready", "block 1, 5 bytes in all", "block 2, 8 bytes in all",
        "echoed 2 blocks, 8 bytes"};
    EXPECT_EQ(run.infoTexts(), expected);
    EXPECT_EQ(run.h.count(0, msg::engine::ScriptWarning), 0);
}

TEST(ScriptExamples, ResponderAnswersByTheFirstByte)
{
    ExampleRun run("responder.lua");
    struct Case {
        Bytes request;
        Bytes answer;
    };
    const Case cases[] = {
        {{0x01}, toBytes("WLK-1.0\r\n")},
        {{0x02, 0x10, 0x20}, {0x82, 0x10, 0x20}},
        {{0x03, 0xF0, 0x20, 0x01}, {0x11}},
        {{0x7F, 0x00}, {0x15, 0x7F}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(run.peer.sendAll(c.request));
        EXPECT_EQ(run.peer.readExactly(c.answer.size()), c.answer);
    }
    // The unknown request is also told in the log, as a caution.
    ASSERT_TRUE(run.h.waitForMessage(0, msg::engine::ScriptNotice));
}

TEST(ScriptExamples, PeriodicSenderStopsItselfAfterFiveLines)
{
    ExampleRun run("periodic_sender.lua");
    const std::string lines = "tick 1\r\ntick 2\r\ntick 3\r\ntick 4\r\ntick 5\r\n";
    EXPECT_EQ(run.peer.readExactly(lines.size()), toBytes(lines));
    EXPECT_TRUE(run.peer.waitEndOfStream());
    ASSERT_TRUE(run.h.waitForEnded(0));
    EXPECT_EQ(run.infoTexts(), (std::vector<std::string> {"sent 5 lines, done"}));
    // Disconnect ends the connection as the user's stop would.
    EXPECT_EQ(run.h.count(0, msg::engine::SocketStopped), 1);
}

} // namespace
