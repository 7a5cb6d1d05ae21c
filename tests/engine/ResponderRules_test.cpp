// Responder rules end to end: a peer on 127.0.0.1 or a pseudo-terminal sends, the port's rules
// answer on the receiving connection before the reply kinds, and the log names the rule.
#include "EngineHarness.h"
#include "LoopbackPeer.h"
#include "PtyPeer.h"
#include "commset/MessageIds.h"
#include "platform/SerialPortMap.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace wirelisk::test {
namespace {

namespace msg = commset::msg;

responder::RuleSpec textRule(const char* match, const char* text, const char* replyText)
{
    responder::RuleSpec rule;
    rule.match = match;
    rule.text = text;
    rule.replyText = replyText;
    return rule;
}

std::vector<std::string> ruleNames(EngineHarness& h, int port)
{
    std::vector<std::string> names;
    for (const auto& r : h.recordsOf(port, log::Message))
        if (r.messageId == msg::engine::ResponderRule)
            names.emplace_back(r.dataText());
    return names;
}

// An HTTP-like exchange: the regex's group goes into the answer, the connection closes after it,
// and the log holds the received record, the rule's record and the sent answer.
TEST(ResponderRules, RegexRuleAnswersWithItsGroupAndClosesAfter)
{
    const std::uint16_t serverPort = freeTcpPort();
    commset::CommSet set;
    useTcpServer(set.ports[0], serverPort);
    responder::RuleSpec rule;
    rule.name = "page";
    rule.match = "regex";
    rule.regex = "^GET (/\\S*) HTTP";
    rule.replyText = "HTTP/1.0 200 OK\r\n\r\npath ${1}";
    rule.closeAfter = true;
    set.ports[0].rules = {rule};
    EngineHarness h(set);
    h.start(0);
    ASSERT_TRUE(h.waitForStatusText(0, "接続受付中 [0000]"));
    PeerSocket client = peerConnect(serverPort);
    ASSERT_TRUE(h.waitForConnections(0, 1));
    ASSERT_TRUE(client.sendAll(asBytes("GET /status HTTP/1.0\r\n\r\n")));
    const std::string expected = "HTTP/1.0 200 OK\r\n\r\npath /status";
    EXPECT_EQ(toText(client.readExactly(expected.size())), expected);
    EXPECT_TRUE(client.waitEndOfStream());
    ASSERT_TRUE(h.waitForConnections(0, 0));
    ASSERT_TRUE(h.waitForRecords(0, log::Send, 1));
    ASSERT_TRUE(h.waitForCount(0, msg::engine::ResponderRule, 1));
    EXPECT_EQ(ruleNames(h, 0), std::vector<std::string> {"page"});
    ASSERT_EQ(h.recordsOf(0, log::Send).size(), 1u);
    EXPECT_EQ(toText(h.recordsOf(0, log::Send)[0].data), expected);
    h.stop(0);
    ASSERT_TRUE(h.waitForEnded(0));
}

// The rules come first; what none takes gets the reply kind; a "once" rule answers once per run.
TEST(ResponderRules, RulesComeBeforeTheReplyKindAndOnceRulesAnswerOnce)
{
    const std::uint16_t serverPort = freeTcpPort();
    commset::CommSet set;
    useTcpServer(set.ports[0], serverPort);
    set.ports[0].replyOn = 1;
    set.ports[0].replyKind = commset::ReplyEcho;
    responder::RuleSpec hello = textRule("exact", "HELLO", "WELCOME ${counter}");
    hello.once = true;
    set.ports[0].rules = {hello, textRule("startsWith", "PING", "PONG")};
    EngineHarness h(set);
    h.start(0);
    ASSERT_TRUE(h.waitForStatusText(0, "接続受付中 [0000]"));
    PeerSocket client = peerConnect(serverPort);
    ASSERT_TRUE(h.waitForConnections(0, 1));
    const std::pair<const char*, const char*> exchanges[] = {
        {"HELLO", "WELCOME 1"}, {"PING!", "PONG"}, {"other", "other"}, {"HELLO", "HELLO"}};
    for (const auto& [sent, answer] : exchanges) {
        ASSERT_TRUE(client.sendAll(asBytes(sent)));
        EXPECT_EQ(toText(client.readExactly(std::string_view(answer).size())), answer) << sent;
    }
    // The records reach the log after the answers reached the peer.
    ASSERT_TRUE(h.waitForCount(0, msg::engine::ResponderRule, 2));
    EXPECT_EQ(ruleNames(h, 0), (std::vector<std::string> {"rule 1", "rule 2"}));
    h.stop(0);
    ASSERT_TRUE(h.waitForEnded(0));
}

// The clients of a server share the run's rules: of two clients asking at once, one gets the
// "once" rule's answer and the other the reply kind, and the counter counts both runs' matches.
TEST(ResponderRules, TheClientsOfAServerShareOnceRulesAndCounters)
{
    const std::uint16_t serverPort = freeTcpPort();
    commset::CommSet set;
    useTcpServer(set.ports[0], serverPort);
    set.ports[0].replyOn = 1;
    set.ports[0].replyKind = commset::ReplyEcho;
    responder::RuleSpec first = textRule("exact", "HELLO", "FIRST");
    first.once = true;
    set.ports[0].rules = {first, textRule("exact", "COUNT", "C${counter}")};
    EngineHarness h(set);
    h.start(0);
    ASSERT_TRUE(h.waitForStatusText(0, "接続受付中 [0000]"));
    PeerSocket a = peerConnect(serverPort);
    PeerSocket b = peerConnect(serverPort);
    ASSERT_TRUE(h.waitForConnections(0, 2));
    ASSERT_TRUE(a.sendAll(asBytes("HELLO")));
    ASSERT_TRUE(b.sendAll(asBytes("HELLO")));
    std::vector<std::string> answers {toText(a.readExactly(5)), toText(b.readExactly(5))};
    std::sort(answers.begin(), answers.end());
    EXPECT_EQ(answers, (std::vector<std::string> {"FIRST", "HELLO"}));
    ASSERT_TRUE(a.sendAll(asBytes("COUNT")));
    EXPECT_EQ(toText(a.readExactly(2)), "C1");
    ASSERT_TRUE(b.sendAll(asBytes("COUNT")));
    EXPECT_EQ(toText(b.readExactly(2)), "C2");
    h.stop(0);
    ASSERT_TRUE(h.waitForEnded(0));
}

// A delayed answer repeated three times comes from the loop's own deadline: the connection
// keeps serving while it waits, so a second message is answered by its rule in between.
TEST(ResponderRules, DelayedRepeatedAnswersWaitAsDeadlinesOfTheLoop)
{
    const std::uint16_t serverPort = freeTcpPort();
    commset::CommSet set;
    useTcpServer(set.ports[0], serverPort);
    responder::RuleSpec slow = textRule("exact", "slow", "S");
    slow.delayMs = 300;
    slow.repeat = 3;
    slow.intervalMs = 50;
    set.ports[0].rules = {slow, textRule("exact", "fast", "F")};
    EngineHarness h(set);
    h.start(0);
    ASSERT_TRUE(h.waitForStatusText(0, "接続受付中 [0000]"));
    PeerSocket client = peerConnect(serverPort);
    ASSERT_TRUE(h.waitForConnections(0, 1));
    ASSERT_TRUE(client.sendAll(asBytes("slow")));
    ASSERT_TRUE(h.waitForRecords(0, log::Recv, 1));
    ASSERT_TRUE(client.sendAll(asBytes("fast")));
    // The fast answer overtakes the delayed one.
    EXPECT_EQ(toText(client.readExactly(4)), "FSSS");
    ASSERT_TRUE(h.waitForRecords(0, log::Send, 4));
    h.stop(0);
    ASSERT_TRUE(h.waitForEnded(0));
}

// A rule on a serial line with idle-gap framing: a Modbus-like request with any unit number is
// answered with that unit and the answer's CRC.
TEST(ResponderRules, ModbusLikeDeviceOnAPseudoTerminal)
{
    PtyPeer pty;
    ASSERT_TRUE(pty.ok()) << "no pseudo-terminal available";
    commset::CommSet set;
    commset::PortSettings& p = set.ports[0];
    p.usePort = 1;
    p.commType = commset::Com;
    p.comPortIndex = 0;
    p.comBaudRate = 115200;
    p.framing = commset::FramingIdle;
    responder::RuleSpec read;
    read.name = "read registers";
    read.match = "hex";
    read.bytes = "?? 03 00 00 00 01 ?? ??";
    read.replyBytes = "${1} 03 02 12 34 ${crc16modbus}";
    p.rules = {read};
    EngineHarness h(set);
    h.onUi([&] { h.controller->setSerialPortMap(platform::SerialPortMap(std::vector<std::string> {pty.path()})); });
    h.start(0);
    ASSERT_TRUE(h.waitForConnections(0, 1));
    pty.write(Bytes {0x11, 0x03, 0x00, 0x00, 0x00, 0x01, 0x86, 0x9A});
    // 11 03 02 12 34 and its CRC-16/Modbus, low byte first.
    EXPECT_EQ(pty.read(7), (Bytes {0x11, 0x03, 0x02, 0x12, 0x34, 0x74, 0xF0}));
    ASSERT_TRUE(h.waitForCount(0, msg::engine::ResponderRule, 1));
    EXPECT_EQ(ruleNames(h, 0), std::vector<std::string> {"read registers"});
    h.stop(0);
    ASSERT_TRUE(h.waitForEnded(0));
}

} // namespace
} // namespace wirelisk::test
