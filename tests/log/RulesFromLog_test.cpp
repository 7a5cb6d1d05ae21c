/*
 * Feeds hand-built data records to rulesFromRecords and to the incremental RulesFromLog builder,
 * then checks the responder rules they derive. Each request is paired with the bytes sent back
 * after it on the same port and connection. Records are written as short spec strings, and rules
 * are rendered back as "port: request -> answer" lines, so each case reads as a conversation and
 * its expected rules. Later tests check that derived rules compile, survive a text-set round trip
 * and play back in order. They also check that the rule, byte and connection limits drop what does
 * not fit and report it in warnings.
 */
#include "log/RulesFromLog.h"

#include "commset/CommSetFields.h"
#include "commset/TextSetFile.h"
#include "responder/Responder.h"

#include "log/LogTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace wirelisk::log::test {
namespace {

// "1R2 PING": port 1, received (R) or sent (S), on connection 2, the bytes "PING".
LogRecord step(const std::string& spec, std::int32_t number)
{
    // For "1R12 X": port index 0, Recv, subPort 12 (the digits between index 2 and the space),
    // data "X".
    const std::size_t space = spec.find(' ');
    const int port = spec[0] - '1';
    const LogKind kind = spec[1] == 'R' ? Recv : Send;
    const int subPort = std::stoi(spec.substr(2, space - 2));
    LogRecord r = dataRecord(port, kind, spec.substr(space + 1), subPort);
    r.number = number;
    return r;
}

// "-" stands for a rule with no reply bytes or with hex that does not parse.
std::string textOf(const std::optional<std::string>& hex)
{
    Bytes bytes;
    if (!hex || !commset::parseHexBytes(*hex, bytes))
        return "-";
    return std::string(bytes.begin(), bytes.end());
}

// "1: PING -> PONG once" per rule, port 1 first.
std::vector<std::string> render(const RulesFromLogResult& result)
{
    std::vector<std::string> lines;
    for (std::size_t port = 0; port < 2; ++port)
        for (const responder::RuleSpec& rule : result.rules[port]) {
            // Every derived rule is expected to match exactly.
            EXPECT_EQ(rule.match, "exact");
            lines.push_back(std::to_string(port + 1) + ": " + textOf(rule.bytes) + " -> " + textOf(rule.replyBytes)
                + (rule.once ? " once" : ""));
        }
    return lines;
}

RulesFromLogResult rulesOf(const std::vector<std::string>& specs, RequestSide side = RequestSide::Received,
    std::optional<std::int32_t> onlyPort = std::nullopt)
{
    // Records are numbered by position from 0, so names cite the first one as "#1".
    std::vector<LogRecord> records;
    for (const std::string& spec : specs)
        records.push_back(step(spec, static_cast<std::int32_t>(records.size())));
    return rulesFromRecords(records, side, onlyPort);
}

struct PairingCase {
    const char* what;
    std::vector<std::string> records;
    std::vector<std::string> rules;
    RequestSide side = RequestSide::Received;
    std::optional<std::int32_t> onlyPort;
};

TEST(RulesFromLog, PairsEachRequestWithWhatFollowedIt)
{
    constexpr RequestSide kReceived = RequestSide::Received;
    const std::optional<std::int32_t> kBothPorts;
    // Sends after a request join into one answer until the next request on that connection, and
    // identical pairs merge. Differing answers to one request become a sequence in recorded order,
    // marked once on all but the last. Sends made before any request are ignored.
    const PairingCase cases[] = {
        {"request and answer", {"1R0 PING", "1S0 PONG"}, {"1: PING -> PONG"}, kReceived, kBothPorts},
        {"no answer makes no rule", {"1R0 PING"}, {}, kReceived, kBothPorts},
        {"an unanswered request before another", {"1R0 A", "1R0 B", "1S0 b"}, {"1: B -> b"}, kReceived, kBothPorts},
        {"two records are one answer", {"1R0 PING", "1S0 PO", "1S0 NG"}, {"1: PING -> PONG"}, kReceived, kBothPorts},
        {"the same answer twice is one rule", {"1R0 C", "1S0 x", "1R0 C", "1S0 x"}, {"1: C -> x"}, kReceived, kBothPorts},
        {"different answers in the recorded order",
            {"1R0 C", "1S0 one", "1R0 C", "1S0 two", "1R0 C", "1S0 three", "1R0 C", "1S0 three"},
            {"1: C -> one once", "1: C -> two once", "1: C -> three"}, kReceived, kBothPorts},
        {"one answer twice before another", {"1R0 C", "1S0 one", "1R0 C", "1S0 one", "1R0 C", "1S0 two"},
            {"1: C -> one once", "1: C -> one once", "1: C -> two"}, kReceived, kBothPorts},
        {"an unanswered repeat in the middle keeps the order", {"1R0 C", "1S0 one", "1R0 C", "1R0 C", "1S0 two"},
            {"1: C -> one once", "1: C -> - once", "1: C -> two"}, kReceived, kBothPorts},
        {"an unanswered repeat at the end is dropped", {"1R0 C", "1S0 one", "1R0 C"}, {"1: C -> one"}, kReceived, kBothPorts},
        {"requests in the order they first came", {"1R0 B", "1S0 b", "1R0 A", "1S0 a", "1R0 B", "1S0 b"},
            {"1: B -> b", "1: A -> a"}, kReceived, kBothPorts},
        {"two connections interleaved", {"1R1 A", "1R2 B", "1S2 b", "1S1 a", "1R1 C", "1S2 late", "1S1 c"},
            {"1: A -> a", "1: B -> blate", "1: C -> c"}, kReceived, kBothPorts},
        {"a greeting before any request is no answer", {"1S0 HELLO", "1R0 A", "1S0 a"}, {"1: A -> a"}, kReceived, kBothPorts},
        {"each port its own rules", {"1R0 A", "2R0 B", "2S0 b", "1S0 a"}, {"1: A -> a", "2: B -> b"}, kReceived, kBothPorts},
        {"the port filter", {"1R0 A", "2R0 B", "2S0 b", "1S0 a"}, {"2: B -> b"}, kReceived, 1},
        {"sent requests: the port was the client", {"1S0 GET", "1R0 DATA", "1R0 MORE", "1S0 BYE", "1R0 OK"},
            {"1: GET -> DATAMORE", "1: BYE -> OK"}, RequestSide::Sent, kBothPorts},
    };
    // In the interleaved case, "late" follows b on connection 2 with no new request there, so B's
    // answer becomes "blate". onlyPort 1 is an index and keeps Port 2 only. With
    // RequestSide::Sent, sent records are requests and received ones are answers.
    for (const PairingCase& c : cases)
        EXPECT_EQ(render(rulesOf(c.records, c.side, c.onlyPort)), c.rules) << c.what;
}

TEST(RulesFromLog, MessageRecordsAndEmptyDataArePassedOver)
{
    // A message record between request and answer does not break the pair, and a send with no
    // bytes adds nothing.
    std::vector<LogRecord> records = {step("1R0 A", 0), message(0, 10015, "connected"), step("1S0 a", 2)};
    LogRecord empty = step("1S0 x", 3);
    empty.data.clear();
    records.push_back(empty);
    EXPECT_EQ(render(rulesFromRecords(records)), std::vector<std::string>({"1: A -> a"}));
}

TEST(RulesFromLog, AnotherPeerOnTheSameServerConnectionIsAnotherConversation)
{
    // On connection 1 the answer goes to a different remote port, so it belongs to another
    // conversation and no rule results.
    LogRecord request = step("1R1 A", 0);
    request.remoteAddr = 0x0100007F;
    request.remotePort = 5000;
    LogRecord answer = step("1S1 a", 1);
    answer.remoteAddr = 0x0100007F;
    answer.remotePort = 5001;
    EXPECT_TRUE(render(rulesFromRecords({request, answer})).empty());
    // Without a connection number (UDP, a client, a serial line) the answer may go elsewhere.
    request.subPort = 0;
    answer.subPort = 0;
    EXPECT_EQ(render(rulesFromRecords({request, answer})), std::vector<std::string>({"1: A -> a"}));
    request.subPort = 1;
    answer.subPort = 1;
    // With the same peer on connection 1 again, the pair forms one rule.
    answer.remotePort = 5000;
    const RulesFromLogResult result = rulesFromRecords({request, answer});
    ASSERT_EQ(result.rules[0].size(), 1u);
    // A request that is not text is named by its record and peer.
    request.data = {0x01, 0x00, 0xFF};
    // Record number 0 is named "#1", followed by the request's peer.
    EXPECT_EQ(rulesFromRecords({request, answer}).rules[0].at(0).name, "#1 from 127.0.0.1:5000");
}

TEST(RulesFromLog, NamesTellTheRequest)
{
    // CR and LF are escaped, record 11 shows as "#12", and 60 characters are cut to 40 plus "...".
    // A request that is not text gets only the record tag.
    EXPECT_EQ(ruleNameFor(toBytes("PING\r\n"), 11, ""), "PING\\r\\n (#12)");
    EXPECT_EQ(ruleNameFor(toBytes(std::string(60, 'a')), 0, "x"), std::string(40, 'a') + "... (#1)");
    EXPECT_EQ(ruleNameFor(Bytes {0x00}, 0, ""), "#1");
    const RulesFromLogResult result = rulesOf({"1R0 C", "1S0 one", "1R0 C", "1S0 two"});
    ASSERT_EQ(result.rules[0].size(), 2u);
    // Sequence rules add their position out of the sequence length.
    EXPECT_EQ(result.rules[0][0].name, "C (#1) [1/2]");
    EXPECT_EQ(result.rules[0][1].name, "C (#3) [2/2]");
}

TEST(RulesFromLog, RulesCompileAndSurviveTheTextForm)
{
    std::vector<LogRecord> records;
    for (int i = 0; i < 3; ++i) {
        records.push_back(step("1R0 C", static_cast<std::int32_t>(records.size())));
        LogRecord answer = step("1S0 x", static_cast<std::int32_t>(records.size()));
        // Answers mix NUL, 0xFF, '$' and '{', and differ for each i, so the three pairs become a
        // three-step sequence.
        answer.data = {0x00, static_cast<std::uint8_t>(i), 0xFF, '$', '{'};
        records.push_back(answer);
    }
    RulesFromLogResult result = rulesFromRecords(records);
    ASSERT_EQ(result.rules[0].size(), 3u);
    for (std::size_t i = 0; i < result.rules[0].size(); ++i) {
        responder::CompiledRule compiled;
        std::string key;
        std::string what;
        // The rule index passed to compileRule is 1-based.
        EXPECT_TRUE(responder::compileRule(result.rules[0][i], i + 1, compiled, key, what)) << key << ": " << what;
    }
    commset::CommSet set;
    set.ports[0].rules = result.rules[0];
    commset::CommSet back;
    std::string error;
    // A round trip through buildTextSet and parseTextSet must return equal rules.
    ASSERT_TRUE(commset::parseTextSet(commset::buildTextSet(set), "rules.wkt", back, error)) << error;
    EXPECT_EQ(back.ports[0].rules, result.rules[0]);

    // And the responder answers them in the recorded order, the last one from then on.
    auto responder = responder::Responder::build(back.ports[0].rules, "");
    // Calls i = 0..3 get answers 0, 1, 2, 2: the first two rules are once-only and the last
    // repeats.
    for (int i = 0; i < 4; ++i) {
        const auto hit = responder->respond(toBytes("C"));
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->answer, Bytes({0x00, static_cast<std::uint8_t>(std::min(i, 2)), 0xFF, '$', '{'})) << i;
    }
}

TEST(RulesFromLog, LimitsLeaveOutWhatDoesNotFitAndSaySo)
{
    // More distinct requests than a port may have rules.
    {
        RulesFromLog builder;
        for (int i = 0; i < 1005; ++i) {
            // Request i is record 2i, so the first request over the limit, i = 1000, is record
            // 2000 and is shown as "#2001".
            builder.add(step("1R0 Q" + std::to_string(i), 2 * i));
            builder.add(step("1S0 A" + std::to_string(i), 2 * i + 1));
        }
        const RulesFromLogResult result = builder.finish();
        EXPECT_EQ(result.rules[0].size(), kMaxRulesPerPort);
        ASSERT_EQ(result.warnings.size(), 1u);
        EXPECT_NE(result.warnings[0].find("port 1: record #2001: more than 1000 rules"), std::string::npos)
            << result.warnings[0];
    }
    // An answer or a request longer than a rule may send or hold.
    {
        LogRecord longAnswer = step("1S0 a", 1);
        // Exactly kMaxAnswerBytes, but the "!" send after it makes the joined answer one byte too
        // long. The pair is dropped and the warning names request A's record, "#1".
        longAnswer.data.assign(responder::kMaxAnswerBytes, 'x');
        LogRecord longRequest = step("1R0 a", 3);
        // One byte over on the request side; the warning names this record, "#4", and its answer b
        // goes with it.
        longRequest.data.assign(responder::kMaxAnswerBytes + 1, 'y');
        const RulesFromLogResult result
            = rulesFromRecords({step("1R0 A", 0), longAnswer, step("1S0 !", 2), longRequest, step("1S0 b", 4)});
        EXPECT_TRUE(result.rules[0].empty());
        ASSERT_EQ(result.warnings.size(), 2u);
        EXPECT_NE(result.warnings[0].find("record #1: the answer is longer than 65536 bytes"), std::string::npos);
        EXPECT_NE(result.warnings[1].find("record #4: the request is longer than 65536 bytes"), std::string::npos);
        // Exactly the limit is kept.
        EXPECT_EQ(rulesFromRecords({step("1R0 A", 0), longAnswer}).rules[0].size(), 1u);
    }
    // The bytes of all rules together.
    {
        RulesFromLog builder;
        std::size_t total = 0;
        for (int i = 0; i < 200; ++i) {
            LogRecord answer = step("1S0 a", 2 * i + 1);
            // Two hundred answers of 60000 bytes each exceed the total, so only part of them is
            // kept.
            answer.data.assign(60000, static_cast<std::uint8_t>(i));
            builder.add(step("1R0 Q" + std::to_string(i), 2 * i));
            builder.add(answer);
        }
        const RulesFromLogResult result = builder.finish();
        // Estimates each kept answer's size from the length of its hex text.
        for (const responder::RuleSpec& rule : result.rules[0])
            total += rule.replyBytes->size() / 3 + 1;
        EXPECT_LE(total, kMaxTotalBytes);
        EXPECT_LT(result.rules[0].size(), 200u);
        EXPECT_GT(result.rules[0].size(), 100u);
        ASSERT_EQ(result.warnings.size(), 1u);
        EXPECT_NE(result.warnings[0].find("bytes would be needed"), std::string::npos) << result.warnings[0];
    }
    // Connections followed at once.
    {
        RulesFromLog builder;
        // Requests on connections 1..kMaxConnections+10 are all open before any answer arrives.
        for (int i = 0; i < static_cast<int>(kMaxConnections) + 10; ++i)
            builder.add(step("1R" + std::to_string(i + 1) + " Q", i));
        for (int i = 0; i < static_cast<int>(kMaxConnections) + 10; ++i)
            builder.add(step("1S" + std::to_string(i + 1) + " A", i));
        const RulesFromLogResult result = builder.finish();
        // Every request is Q and every answer is A, so the followed connections merge into one
        // rule; requests[0] counts only the kMaxConnections that were followed.
        ASSERT_EQ(result.rules[0].size(), 1u);
        EXPECT_EQ(result.requests[0], kMaxConnections);
        ASSERT_EQ(result.warnings.size(), 1u);
        EXPECT_NE(result.warnings[0].find("more than 256 connections"), std::string::npos);
    }
}

} // namespace
} // namespace wirelisk::log::test
