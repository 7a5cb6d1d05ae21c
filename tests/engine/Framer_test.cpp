// The framer on its own: reads cut into messages by length field and by idle gap, with the
// clock handed in, so every case is exact and needs no waiting.
#include "engine/Framer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

namespace wirelisk::engine {
namespace {

using namespace std::chrono_literals;
using Clock = Framer::Clock;

// What came out, messages as hex-free text and errors as "!length".
std::vector<std::string> shown(const std::vector<Framer::Output>& outputs)
{
    // Message bytes go into the string as they are, zeros included, so expected messages are
    // written with std::string(text, size); an error becomes "!" and the total length the framer
    // worked out, e.g. header 0x10 0x00 under a two-byte rule gives 4096 + 2 = "!4098".
    std::vector<std::string> out;
    for (const Framer::Output& o : outputs)
        out.push_back(o.kind == Framer::Output::Kind::Message ? std::string(o.data.begin(), o.data.end())
                                                              : "!" + std::to_string(o.length));
    return out;
}

// A maximum of 16 is small enough that any value above 14 in a two-byte big-endian field goes over
// it (15 + 2 = 17); the random test raises it to 300.
FramingRule lengthRule(std::size_t offset, int size, bool bigEndian)
{
    FramingRule rule;
    rule.mode = FramingRule::Mode::Length;
    rule.lengthOffset = offset;
    rule.lengthSize = size;
    rule.bigEndian = bigEndian;
    rule.maxLength = 16;
    return rule;
}

// One table row: reads are fed in order, expected is what shown() gives for all outputs, left is
// what pending() still holds afterwards and closed is whether the framer stopped taking bytes.
struct LengthCase {
    const char* name;
    FramingRule rule;
    std::vector<std::string> reads;
    std::vector<std::string> expected;
    std::string left; // held at the end
    bool closed = false;
};

// Works on a copy of the rule, so a row can derive a variant of be2 inline from a captureless
// lambda, which converts to the function pointer.
FramingRule with(FramingRule rule, void (*change)(FramingRule&))
{
    change(rule);
    return rule;
}

TEST(Framer, LengthFieldCases)
{
    const FramingRule be2 = lengthRule(0, 2, true);
    // In the first row the header arrives split, \0 then \x03, so bytes are held until the third
    // read completes 2 + 3 = 5; with lengthAdjust 2 a one-byte body needs 2 + 1 + 2 = 5 bytes,
    // taking both trailing C bytes.
    const LengthCase cases[] = {
        {"one message split across three reads", be2, {std::string("\0", 1), std::string("\x03" "a", 2), "bc"},
            {std::string("\0\x03" "abc", 5)}, ""},
        {"two messages and a start in one read", be2,
            {std::string("\0\x01" "x\0\x02" "yz\0", 8)}, {std::string("\0\x01" "x", 3), std::string("\0\x02" "yz", 4)},
            std::string("\0", 1)},
        {"little-endian two bytes", lengthRule(0, 2, false), {std::string("\x02\0" "ab", 4)},
            {std::string("\x02\0" "ab", 4)}, ""},
        {"one byte at offset 1", lengthRule(1, 1, true), {std::string("T\x02" "hiT\0", 6)}, {("T\x02" "hi"), std::string("T\0", 2)}, ""},
        {"four bytes big-endian", lengthRule(0, 4, true), {std::string("\0\0\0\x01" "q", 5)},
            {std::string("\0\0\0\x01" "q", 5)}, ""},
        {"four bytes little-endian", lengthRule(0, 4, false), {std::string("\x01\0\0\0" "q", 5)},
            {std::string("\x01\0\0\0" "q", 5)}, ""},
        {"length includes the header", with(be2, [](FramingRule& r) { r.lengthIncludesHeader = true; }),
            {std::string("\0\x04" "ab\0\x02", 6)}, {std::string("\0\x04" "ab", 4), std::string("\0\x02", 2)}, ""},
        {"a constant added (a two-byte check after the body)", with(be2, [](FramingRule& r) { r.lengthAdjust = 2; }),
            {std::string("\0\x01" "xCC", 5)}, {std::string("\0\x01" "xCC", 5)}, ""},
        {"over the maximum, skip: one error, then the next valid header",
            be2, {std::string("\xFF\xFF\0\x01" "k", 5)}, {"!65537", std::string("\0\x01" "k", 3)}, ""},
        {"over the maximum, close: one error, nothing more taken",
            with(be2, [](FramingRule& r) { r.onError = FramingRule::OnError::Close; }),
            {std::string("\x10\0", 2), std::string("\0\x01" "z", 3)}, {"!4098"}, "", true},
        {"below the header after the adjustment is an error too",
            with(be2, [](FramingRule& r) {
                // Counted with the header, a field of 1 is shorter than the two-byte header
                // itself, so the framer reports the raw 1 and, under the close rule, stops.
                r.lengthIncludesHeader = true;
                r.onError = FramingRule::OnError::Close;
            }),
            {std::string("\0\x01", 2)}, {"!1"}, "", true},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.name);
        Framer framer(c.rule);
        std::vector<Framer::Output> outputs;
        // Every read gets the same zero time point, since a length rule frames by bytes alone.
        for (const std::string& read : c.reads)
            framer.feed(asBytes(read), Clock::time_point {}, outputs);
        EXPECT_EQ(shown(outputs), c.expected);
        // In the second row the trailing zero byte is the first half of a third header, so it
        // stays held rather than being dropped.
        EXPECT_EQ(std::string(framer.pending().begin(), framer.pending().end()), c.left);
        EXPECT_EQ(framer.closed(), c.closed);
        EXPECT_FALSE(framer.deadline()) << "a length rule has no deadline";
    }
}

// Skipping, the framer steps one byte at a time; the error is told once per loss of step.
TEST(Framer, SkipReportsOnceUntilAValidMessageAndAgainAfterIt)
{
    Framer framer(lengthRule(0, 1, true));
    std::vector<Framer::Output> outputs;
    // 0x40 gives 1 + 64 = 65 > 16 and is reported; 0x41 is skipped silently within the same loss
    // of step; 0x01 frames \x01a, which re-arms the report, so 0x50 (81) is told again before
    // \x02bc frames.
    framer.feed(asBytes(std::string("\x40\x41\x01" "a\x50\x02" "bc", 8)), Clock::time_point {}, outputs);
    EXPECT_EQ(shown(outputs), (std::vector<std::string> {"!65", ("\x01" "a"), "!81", ("\x02" "bc")}));
}

// Valid messages in every header layout, cut into reads at random places: the framer gives back
// exactly the messages, whatever the cuts; random bytes never make it hold more than the maximum.
TEST(Framer, RandomCutsGiveBackExactlyTheMessages)
{
    std::mt19937 random(20261214);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        FramingRule rule = lengthRule(random() % 4, std::array {1, 2, 4}[random() % 3], random() % 2 == 0);
        rule.lengthIncludesHeader = random() % 2 == 0;
        rule.lengthAdjust = static_cast<std::int64_t>(random() % 3);
        rule.maxLength = 300;
        const std::size_t header = rule.lengthOffset + static_cast<std::size_t>(rule.lengthSize);
        std::vector<Bytes> messages;
        Bytes stream;
        for (int m = 0; m < 20; ++m) {
            // The body is 0 to 199 bytes, so even counting the header (at most 3 + 4 = 7) the
            // value fits one byte and the longest message, 7 + 199 + 2 = 208, stays under the 300
            // maximum.
            const std::size_t body = random() % (1u << (8 * std::min(rule.lengthSize, 1))) % 200;
            Bytes message(header + body + static_cast<std::size_t>(rule.lengthAdjust));
            for (std::uint8_t& b : message)
                b = static_cast<std::uint8_t>(random());
            // For example offset 1, size 2, big-endian, header counted, body 5: header is 3, value
            // is 8, i = 0 (shift 8) writes 0x00 at index 1 and i = 1 (shift 0) writes 0x08 at
            // index 2.
            const std::uint64_t value = body + (rule.lengthIncludesHeader ? header : 0);
            for (int i = 0; i < rule.lengthSize; ++i) {
                const int shift = 8 * (rule.bigEndian ? rule.lengthSize - 1 - i : i);
                message[rule.lengthOffset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> shift);
            }
            stream.insert(stream.end(), message.begin(), message.end());
            messages.push_back(std::move(message));
        }
        Framer framer(rule);
        std::vector<Framer::Output> outputs;
        for (std::size_t at = 0; at < stream.size();) {
            const std::size_t take = std::min<std::size_t>(1 + random() % 40, stream.size() - at);
            framer.feed(ByteSpan(stream).subspan(at, take), Clock::time_point {}, outputs);
            at += take;
        }
        std::vector<Bytes> got;
        for (const Framer::Output& o : outputs) {
            // Any error output here would mean the framer lost step on valid input, so the round
            // stops at once.
            ASSERT_EQ(o.kind, Framer::Output::Kind::Message);
            got.push_back(o.data);
        }
        EXPECT_EQ(got, messages);
        EXPECT_TRUE(framer.pending().empty());

        Framer noise(rule);
        for (int read = 0; read < 50; ++read) {
            Bytes bytes(random() % 64);
            for (std::uint8_t& b : bytes)
                b = static_cast<std::uint8_t>(random());
            std::vector<Framer::Output> ignored;
            noise.feed(bytes, Clock::time_point {}, ignored);
            // Whatever errors the random bytes cause, after each read at most maxLength bytes are
            // held.
            ASSERT_LE(noise.pending().size(), rule.maxLength);
        }
    }
}

// A Feed step hands bytes over at time at; an Expire step asks, at time at, for whatever the idle
// gap has made due, and leaves bytes empty.
struct IdleStep {
    enum Kind { Feed, Expire } kind;
    std::chrono::microseconds at;
    std::string bytes;
};

struct IdleCase {
    const char* name;
    std::size_t maxLength;
    std::vector<IdleStep> steps;
    std::vector<std::string> expected;
};

TEST(Framer, IdleGapCases)
{
    // In the first row each feed moves the deadline to its time plus 1000 us, so expiring at 999
    // and 1998 gives nothing and 1999 hands over abc; in the second the feed at 1000 lands exactly
    // on the first deadline, closing ab before cd.
    const IdleCase cases[] = {
        {"bytes within the gap make one message", 100,
            {{IdleStep::Feed, 0us, "ab"}, {IdleStep::Expire, 999us, ""}, {IdleStep::Feed, 999us, "c"},
                {IdleStep::Expire, 1998us, ""}, {IdleStep::Expire, 1999us, ""}},
            {"abc"}},
        {"a gap ends the message, even when nobody asked before the next read", 100,
            {{IdleStep::Feed, 0us, "ab"}, {IdleStep::Feed, 1000us, "cd"}, {IdleStep::Expire, 5000us, ""}},
            {"ab", "cd"}},
        {"a message reaching the maximum goes at that size", 3,
            {{IdleStep::Feed, 0us, "abcdefg"}, {IdleStep::Expire, 1000us, ""}}, {"abc", "def", "g"}},
        {"nothing held, nothing due", 100, {{IdleStep::Expire, 9000us, ""}}, {}},
    };
    for (const IdleCase& c : cases) {
        SCOPED_TRACE(c.name);
        FramingRule rule;
        rule.mode = FramingRule::Mode::Idle;
        rule.idleGap = 1000us;
        rule.maxLength = c.maxLength;
        Framer framer(rule);
        std::vector<Framer::Output> outputs;
        const Clock::time_point zero {};
        for (const IdleStep& step : c.steps) {
            if (step.kind == IdleStep::Feed) {
                framer.feed(asBytes(step.bytes), zero + step.at, outputs);
                // Something is held after every feed, even in the maximum row where abc and def
                // leave at once and g stays, and the deadline counts from the latest feed.
                ASSERT_TRUE(framer.deadline());
                EXPECT_EQ(*framer.deadline(), zero + step.at + rule.idleGap);
            } else {
                framer.expire(zero + step.at, outputs);
            }
        }
        EXPECT_EQ(shown(outputs), c.expected);
        EXPECT_FALSE(framer.deadline()) << "everything was handed over";
    }
}

// The pane's discard and flush, for both rules: a flush hands the bytes held over as they are, a
// discard drops them, and either way the next byte starts a message of its own.
TEST(Framer, DropAndFlushTakeWhatIsHeld)
{
    FramingRule idle;
    idle.mode = FramingRule::Mode::Idle;
    idle.idleGap = 1000us;
    // The length rule holds a message until all its length has come.
    FramingRule length = lengthRule(0, 1, true);
    // The same steps run under both rules: \x05ab is incomplete for the length rule (1 + 5 = 6
    // bytes) and not yet due for the idle rule, so only the flush hands it over.
    for (const FramingRule& rule : {idle, length}) {
        SCOPED_TRACE(rule.mode == FramingRule::Mode::Idle ? "idle" : "length");
        Framer framer(rule);
        std::vector<Framer::Output> outputs;
        const Clock::time_point zero {};
        framer.feed(asBytes(std::string("\x05" "ab", 3)), zero, outputs);
        framer.flush(outputs);
        EXPECT_TRUE(framer.pending().empty());
        framer.flush(outputs); // nothing held: nothing more
        framer.feed(asBytes(std::string("\x04" "c", 2)), zero, outputs);
        // \x04c is again incomplete; the drop discards it and clears the deadline, so it never
        // reaches the outputs.
        framer.drop();
        EXPECT_TRUE(framer.pending().empty());
        EXPECT_FALSE(framer.deadline());
        framer.feed(asBytes(std::string("\x01" "d", 2)), zero, outputs);
        // Since the drop left nothing, the length rule reads 0x01 as a fresh header and frames
        // \x01d at once; the idle rule holds it until its deadline at zero plus the gap.
        if (rule.mode == FramingRule::Mode::Idle)
            framer.expire(zero + 1000us, outputs);
        EXPECT_EQ(shown(outputs), (std::vector<std::string> {std::string("\x05" "ab", 3), std::string("\x01" "d", 2)}));
    }
}

TEST(Framer, ModbusSilentIntervalFollowsTheLine)
{
    // 8N1: 10 bits a character; 9600 baud: 3.5 * 10 / 9600 s = 3646 us.
    EXPECT_EQ(modbusSilentInterval(9600, 8, false, 0), 3646us);
    // 8E1 (11 bits): 4011 us; 8N2 as well; 7E1.5 is 10.5 bits: 3829 us.
    EXPECT_EQ(modbusSilentInterval(9600, 8, true, 0), 4011us);
    EXPECT_EQ(modbusSilentInterval(9600, 8, false, 2), 4011us);
    // 7E1.5: 3.5 * 10.5 / 9600 s is 3828.1 us, so the result is rounded up, as 4010.4 us became
    // 4011 above.
    EXPECT_EQ(modbusSilentInterval(9600, 7, true, 1), 3829us);
    EXPECT_EQ(modbusSilentInterval(19200, 8, true, 0), 2006us);
    // Above 19200 baud Modbus RTU fixes it.
    EXPECT_EQ(modbusSilentInterval(115200, 8, false, 0), 1750us);
    // One 8N1 character at 115200 baud: 10 / 115200 s = 86.8 us, rounded up to 87.
    EXPECT_EQ(characterTime(115200, 8, false, 0), 87us);
}

} // namespace
} // namespace wirelisk::engine
