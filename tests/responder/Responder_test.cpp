/*
 * Drives the responder from rule specs to answers. Most tests build a Responder from RuleSpecs and
 * ask it for a Hit, which carries the answer bytes, an error text, the rule's index and its name.
 * Others call compileRule, matches and buildAnswer one after another, as a run does, to check that
 * a refused rule names its key and gives a reason. Rule state such as counters and once-only rules
 * lives in the built Responder. Only respond changes that state; preview does not.
 */
#include "responder/Responder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <filesystem>

namespace wirelisk::responder {
namespace {

// Turns pairs of hex digits into bytes and skips spaces, so "01 FF" and "01FF" both give {0x01,
// 0xFF}; a last digit without a partner is dropped.
Bytes hex(std::string_view text)
{
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
        i += 2;
    }
    return out;
}

// Only the match kind is set; every other key keeps the RuleSpec default until a test fills it in.
RuleSpec rule(std::string match)
{
    RuleSpec spec;
    spec.match = std::move(match);
    return spec;
}

// Each call builds a fresh responder with no file folder, so counters start again at 1 for every
// case. Any problem from the build fails the test before the answer is checked.
std::optional<Hit> answerOf(const RuleSpec& spec, ByteSpan message)
{
    std::vector<std::string> problems;
    auto responder = Responder::build({spec}, "", &problems);
    EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems[0]);
    return responder->respond(message);
}

struct MatchCase {
    const char* what;
    RuleSpec spec;
    Bytes message;
    bool matches;
};

TEST(Responder, MatchKinds)
{
    // Copies the spec, lets the lambda set its keys, and returns the copy, so each case can be
    // written inline in the array.
    auto with = [](RuleSpec s, auto&& edit) {
        edit(s);
        return s;
    };
    const MatchCase cases[] = {
        {"exact bytes", with(rule("exact"), [](RuleSpec& s) { s.bytes = "01 02 03"; }), hex("010203"), true},
        {"exact is the whole message", with(rule("exact"), [](RuleSpec& s) { s.bytes = "01 02"; }), hex("010203"), false},
        {"exact text", with(rule("exact"), [](RuleSpec& s) { s.text = "PING"; }), toBytes("PING"), true},
        {"hex wildcard", with(rule("hex"), [](RuleSpec& s) { s.bytes = "01 ?? 03"; }), hex("01FF03"), true},
        {"hex other byte", with(rule("hex"), [](RuleSpec& s) { s.bytes = "01 ?? 03"; }), hex("01FF04"), false},
        {"hex length differs", with(rule("hex"), [](RuleSpec& s) { s.bytes = "01 ??"; }), hex("01FF03"), false},
        {"starts with", with(rule("startsWith"), [](RuleSpec& s) { s.text = "GET "; }), toBytes("GET /"), true},
        {"starts with, too short", with(rule("startsWith"), [](RuleSpec& s) { s.text = "GET "; }), toBytes("GET"), false},
        {"contains", with(rule("contains"), [](RuleSpec& s) { s.bytes = "0D 0A"; }), toBytes("a\r\nb"), true},
        {"contains not", with(rule("contains"), [](RuleSpec& s) { s.bytes = "0D 0A"; }), toBytes("a\rb"), false},
        {"regex", with(rule("regex"), [](RuleSpec& s) { s.regex = "^GET (/\\S*)"; }), toBytes("GET /x HTTP/1.0"), true},
        {"regex over any bytes", with(rule("regex"), [](RuleSpec& s) { s.regex = "\\x00\\xff"; }), hex("0100FF"), true},
        {"regex ignoring case", with(rule("regex"), [](RuleSpec& s) { s.regex = "(?i)get /x"; }), toBytes("GET /X"), true},
        {"regex needing a byte the message lacks", with(rule("regex"), [](RuleSpec& s) { s.regex = "a+z"; }),
            toBytes("aaaa"), false},
        {"regex no", with(rule("regex"), [](RuleSpec& s) { s.regex = "^POST"; }), toBytes("GET /"), false},
        {"regex at its bound is no match", with(rule("regex"), [](RuleSpec& s) { s.regex = "(a+)+b"; }),
            toBytes(std::string(40, 'a')), false},
        {"byte at offset", with(rule("byte"), [](RuleSpec& s) { s.offset = 1; s.value = 0x03; }), hex("0103"), true},
        {"byte with mask", with(rule("byte"), [](RuleSpec& s) { s.offset = 0; s.value = 0x80; s.mask = 0x80; }), hex("81"), true},
        {"byte past the message", with(rule("byte"), [](RuleSpec& s) { s.offset = 2; s.value = 0; }), hex("0000"), false},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(answerOf(c.spec, c.message).has_value(), c.matches);
    }
}

// When regex is null the rule is an exact match on the message text, so ${0} is the whole message.
struct AnswerCase {
    const char* what;
    const char* regex;      // or null: the rule takes exactly the message
    const char* replyBytes; // one of these two
    const char* replyText;
    std::string message;
    Bytes answer;
};

TEST(Responder, AnswerSubstitutions)
{
    // "$$" writes one dollar, and a "$" not followed by "{" stays as written. crc16modbus is low
    // byte first (C5 CD) unless ":be" is given, while crc32 is high byte first unless ":le" is
    // given. A range a-b covers answer offsets a to b-1: "sum8:1-4" adds 01+02+03 = 06. With no
    // range, a length counts the bytes after its own field (len16 over 01 02 03 gives 0003), and a
    // check covers the bytes before it: in the last case len8 = 2 and sum8 = 02+01 = 03.
    const AnswerCase cases[] = {
        {"plain bytes", nullptr, "01 02 ff", nullptr, "x", hex("0102FF")},
        {"plain text with a dollar", nullptr, nullptr, "cost $5 $${x}", "x", toBytes("cost $5 ${x}")},
        {"whole message", nullptr, "AA ${0} BB", nullptr, "hi", hex("AA6869BB")},
        {"numbered group", "^GET (/\\S*)", nullptr, "path=${1}", "GET /a/b HTTP/1.0", toBytes("path=/a/b")},
        {"named group", "id=(?<id>\\d+)", nullptr, "<${id}>", "x id=42;", toBytes("<42>")},
        {"whole match", "b+", nullptr, "${0}", "abbbc", toBytes("bbb")},
        {"group that took no part", "(x)?y", nullptr, "[${1}]", "y", toBytes("[]")},
        {"counter", nullptr, nullptr, "n=${counter}", "x", toBytes("n=1")},
        {"counter as u16be", nullptr, "${counter:u16be}", nullptr, "x", hex("0001")},
        {"counter as u32le", nullptr, "${counter:u32le}", nullptr, "x", hex("01000000")},
        {"crc16modbus, low byte first", nullptr, "01 03 00 00 00 0A ${crc16modbus}", nullptr, "x", hex("01030000000AC5CD")},
        {"crc16modbus big-endian", nullptr, "01 03 00 00 00 0A ${crc16modbus:be}", nullptr, "x", hex("01030000000ACDC5")},
        {"crc16ccitt over the check string", nullptr, nullptr, "123456789${crc16ccitt}", "x", toBytes("123456789\x29\xB1")},
        {"crc32 over the check string", nullptr, nullptr, "123456789${crc32}", "x", toBytes("123456789\xCB\xF4\x39\x26")},
        {"crc32 little-endian", nullptr, nullptr, "123456789${crc32:le}", "x", toBytes("123456789\x26\x39\xF4\xCB")},
        {"sum8 over a range", nullptr, "02 01 02 03 ${sum8:1-4} 03", nullptr, "x", hex("020102030603")},
        {"xor8 from an offset", nullptr, "FF 01 03 ${xor8:1-}", nullptr, "x", hex("FF010302")},
        {"len16 of the rest", nullptr, "AA ${len16} 01 02 03", nullptr, "x", hex("AA0003010203")},
        {"len8 over a range with the header", nullptr, "${len8:0-} 01 02", nullptr, "x", hex("030102")},
        {"len16 little-endian", nullptr, "${len16:le} 01", nullptr, "x", hex("010001")},
        {"len32 of a group", "^(.*)$", "${len32} ${1}", nullptr, "abc", hex("00000003616263")},
        {"check covers the length field", nullptr, "${len8} 01 ${sum8}", nullptr, "x", hex("020103")},
    };
    // An exact rule over the message itself matches every case with no regex, so each case reaches
    // the answer.
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.what);
        RuleSpec spec = rule(c.regex ? "regex" : "exact");
        if (c.regex)
            spec.regex = c.regex;
        else
            spec.text = c.message;
        if (c.replyBytes)
            spec.replyBytes = c.replyBytes;
        if (c.replyText)
            spec.replyText = c.replyText;
        const std::optional<Hit> hit = answerOf(spec, asBytes(c.message));
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->error, "");
        EXPECT_EQ(hit->answer, c.answer);
    }
}

// key is the rule key the refusal must name; inWhat is a piece the reason must contain.
struct BadCase {
    const char* what;
    RuleSpec spec;
    const char* key;
    const char* inWhat;
};

// tooBig spells out 40000 zero bytes as "00 " triples; with repeat 2 that makes 80000 bytes, over
// the 65536-byte bound. compileRule reports its refusal through key and what rather than by
// throwing.
TEST(Responder, BadRulesNameTheirKey)
{
    auto regexRule = [](const char* regex, const char* replyText) {
        RuleSpec s = rule("regex");
        s.regex = regex;
        s.replyText = replyText;
        return s;
    };
    auto bytesRule = [](const char* replyBytes) {
        RuleSpec s = rule("contains");
        s.text = "x";
        s.replyBytes = replyBytes;
        return s;
    };
    RuleSpec noMatch;
    RuleSpec both = rule("exact");
    both.bytes = "01";
    both.text = "a";
    RuleSpec offset = rule("byte");
    offset.offset = 70000;
    RuleSpec repeat = bytesRule("01");
    repeat.repeat = 0;
    RuleSpec twoReplies = bytesRule("01");
    twoReplies.replyText = "a";
    RuleSpec wrongKey = rule("contains");
    wrongKey.text = "a";
    wrongKey.regex = "a";
    RuleSpec badHex = rule("hex");
    badHex.bytes = "01 ?x";
    RuleSpec tooBig = bytesRule("00");
    tooBig.replyText = std::nullopt;
    // Starts as 120000 spaces; the loop then writes "00" into each triple, leaving the spaces as
    // separators.
    tooBig.replyBytes = std::string(3 * 40000, ' ');
    for (std::size_t i = 0; i < 40000; ++i)
        (*tooBig.replyBytes)[3 * i] = '0', (*tooBig.replyBytes)[3 * i + 1] = '0';
    tooBig.repeat = 2;
    const BadCase cases[] = {
        {"no match kind", noMatch, "match", "expects"},
        {"regex that does not compile", regexRule("ab(c", "x"), "regex", "does not compile: at offset 4"},
        {"group that does not exist", regexRule("(a)", "${2}"), "replyText", "no group 2"},
        {"named group that does not exist", regexRule("(?<a>x)", "${b}"), "replyText", "no such substitution"},
        {"groups of a plain match", bytesRule("${1}"), "replyBytes", "no group 1"},
        {"check past its own field", bytesRule("01 02 ${sum8:0-3}"), "replyBytes", "offset 3 is past the end"},
        {"length range past the end", bytesRule("${len8:0-9} 01 02"), "replyBytes", "offset 9 is past the end of the answer"},
        {"range backwards", bytesRule("01 02 03 ${sum8:2-1}"), "replyBytes", "runs backwards"},
        {"unclosed substitution", bytesRule("01 ${crc32"), "replyBytes", "without its '}'"},
        {"unknown argument", bytesRule("${crc32:xx}"), "replyBytes", "'xx' is not understood"},
        {"not hex", bytesRule("01 0G"), "replyBytes", "'0G' is not a byte"},
        {"bytes and text", both, "text", "one of bytes and text"},
        {"offset out of range", offset, "offset", "out of range"},
        {"repeat out of range", repeat, "repeat", "out of range"},
        {"two replies", twoReplies, "replyText", "one of replyBytes"},
        {"key of another kind", wrongKey, "regex", "not used with match = \"contains\""},
        {"bad wildcard", badHex, "bytes", "'?x' is not a byte"},
        {"answer over the bound", tooBig, "replyBytes", "over the 65536-byte bound"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        CompiledRule compiled;
        std::string key;
        std::string what;
        EXPECT_FALSE(compileRule(c.spec, 1, compiled, key, what));
        EXPECT_EQ(key, c.key);
        EXPECT_NE(what.find(c.inWhat), std::string::npos) << what;
    }
}

// Both rules match "AB"; the first is listed first and is once-only, so it answers only the first
// respond call. Each rule keeps its own counter: the fallback says 1, then 2.
TEST(Responder, FirstMatchingRuleWinsAndOnceRulesAreSpent)
{
    RuleSpec first = rule("startsWith");
    first.text = "A";
    first.replyText = "first ${counter}";
    first.once = true;
    RuleSpec second = rule("startsWith");
    second.text = "A";
    second.name = "fallback";
    second.replyText = "second ${counter}";
    auto responder = Responder::build({first, second}, "");
    ASSERT_EQ(responder->size(), 2u);
    // preview gives the same answer twice because it neither uses up the once-only rule nor
    // advances its counter.
    EXPECT_EQ(responder->preview(asBytes("AB"))->answer, toBytes("first 1"));
    EXPECT_EQ(responder->preview(asBytes("AB"))->answer, toBytes("first 1")); // a preview spends nothing
    const auto one = responder->respond(asBytes("AB"));
    // rule is the zero-based index, and a rule without a name is called "rule 1", counting from
    // one.
    EXPECT_EQ(one->rule, 0u);
    EXPECT_EQ(one->name, "rule 1");
    EXPECT_EQ(one->answer, toBytes("first 1"));
    const auto two = responder->respond(asBytes("AB"));
    EXPECT_EQ(two->name, "fallback");
    EXPECT_EQ(two->answer, toBytes("second 1"));
    EXPECT_EQ(responder->respond(asBytes("AC"))->answer, toBytes("second 2"));
    EXPECT_FALSE(responder->respond(asBytes("B")).has_value());
}

// The answer holds one copy, so 100 a's echoed twice give 200 bytes even with repeat 2. The bound
// is checked against copy size times repeat: 40000 x 2 = 80000 is over 65536, so the hit keeps its
// match but comes back with an empty answer and an error.
TEST(Responder, AnAnswerNeverGrowsPastTheBound)
{
    RuleSpec echo = rule("regex");
    echo.regex = "(.*)";
    echo.replyBytes = "${1} ${1}";
    echo.repeat = 2;
    auto responder = Responder::build({echo}, "");
    const Bytes small(100, 'a');
    EXPECT_EQ(responder->respond(small)->answer.size(), 200u);
    const Bytes large(20000, 'a'); // 2 x 20000 per copy, x 2 repeats: over 65536
    const auto hit = responder->respond(large);
    ASSERT_TRUE(hit.has_value());
    EXPECT_TRUE(hit->answer.empty());
    EXPECT_NE(hit->error.find("over the 65536-byte bound"), std::string::npos) << hit->error;
}

// replyFile is resolved against the folder given to build. A missing file does not stop the rule
// from matching; the hit then has an empty answer and an error that names the file.
TEST(Responder, FileAnswersAreReadWhenBuilt)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("wirelisk_responder_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "answer.bin", std::ios::binary) << "HTTP/1.0 200 OK\r\n\r\n";
    RuleSpec file = rule("startsWith");
    file.text = "GET";
    file.replyFile = "answer.bin";
    RuleSpec missing = rule("startsWith");
    missing.text = "PUT";
    missing.replyFile = "missing.bin";
    auto responder = Responder::build({file, missing}, folder.string());
    EXPECT_EQ(responder->respond(asBytes("GET /"))->answer, toBytes("HTTP/1.0 200 OK\r\n\r\n"));
    const auto hit = responder->respond(asBytes("PUT /"));
    EXPECT_TRUE(hit->answer.empty());
    EXPECT_NE(hit->error.find("missing.bin"), std::string::npos) << hit->error;
    std::filesystem::remove_all(folder);
}

// The bad regex is left out, so only one rule is kept. Its problem is reported as "rule 1: regex",
// with the rule counted from one and its key named.
TEST(Responder, RulesThatDoNotCompileAreLeftOutOfARun)
{
    RuleSpec bad = rule("regex");
    bad.regex = "(";
    RuleSpec good = rule("exact");
    good.text = "a";
    std::vector<std::string> problems;
    auto responder = Responder::build({bad, good}, "", &problems);
    EXPECT_EQ(responder->size(), 1u);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("rule 1: regex"), std::string::npos);
}

} // namespace
} // namespace wirelisk::responder

namespace wirelisk::responder {
namespace {

// Rules come from files a user names: any text in any key is refused with a reason or compiled,
// and a compiled rule answers any message within the bound.
TEST(Responder, RandomRuleTextIsRefusedOrAnswersWithinTheBound)
{
    // A fixed seed gives the same 2000 rule texts on every run, so a failure can be reproduced;
    // next yields 15 bits per call.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    // The pieces put together broken and real substitutions, ranges, endings, regex metacharacters
    // and an oversized number.
    const std::string_view pieces[] = {"${", "}", "$", "0", "1", "9", ":", "-", "crc32", "len8", "len16", "sum8", "counter",
        "u16le", "le", "be", "${0}", "${1}", "AB", "?", "(", ")", "*", "\\", " ", "zz", "time", "xor8", "99999999"};
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const std::uint32_t length = next() % 12;
        for (std::uint32_t i = 0; i < length; ++i)
            text += pieces[next() % std::size(pieces)];
        RuleSpec spec;
        // Odd rounds use the text as the regex. Even rounds use a fixed hex pattern that a
        // three-byte message ending in 01 always matches, so the reply text still gets tried.
        spec.match = round % 2 ? "regex" : "hex";
        if (round % 2)
            spec.regex = text;
        else
            spec.bytes = "?? ?? 01";
        if (round % 3)
            spec.replyBytes = text;
        else
            spec.replyText = text;
        // repeat is drawn from 1 to 100, so the bound check is tried with many repeat counts.
        spec.repeat = 1 + static_cast<std::int64_t>(next() % 100);
        CompiledRule compiled;
        std::string key;
        std::string what;
        // A refusal passes only if it names a key and gives a reason.
        if (!compileRule(spec, 1, compiled, key, what)) {
            EXPECT_FALSE(key.empty());
            EXPECT_FALSE(what.empty());
            continue;
        }
        // The message is up to 299 copies of one random byte. Its last byte is set to 01 so the
        // hex rule matches whenever the length is exactly three.
        Bytes message(next() % 300, static_cast<std::uint8_t>(next()));
        if (message.size() >= 3)
            message[message.size() - 1] = 0x01;
        std::vector<platform::GroupSpan> groups;
        if (!matches(compiled, message, groups))
            continue;
        Bytes answer;
        std::string error;
        // A successful answer multiplied by its repeat count must stay within kMaxAnswerBytes; a
        // failure must come with an error.
        if (buildAnswer(compiled, message, groups, 7, answer, error))
            EXPECT_LE(answer.size() * static_cast<std::size_t>(compiled.repeat), kMaxAnswerBytes) << text;
        else
            EXPECT_FALSE(error.empty());
    }
}

} // namespace
} // namespace wirelisk::responder
