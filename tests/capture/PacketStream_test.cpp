// The helper's packet stream as the engine reads it from a pipe: packets come back whole however
// the bytes are split, and a stream that is cut short, announces too much or is random ends with
// a clear reason, never a crash or an allocation of what a length claims.
#include "capture/PacketStream.h"

#include <gtest/gtest.h>

#include <random>

using namespace wirelisk;
using namespace wirelisk::capture;

namespace {

// One packet as the test writes it and as it reads it back; original may exceed the captured
// bytes, as in samplePackets, where 100 bytes are sent with an original length of 9000.
struct Sent {
    std::uint32_t seconds;
    std::uint32_t microseconds;
    Bytes data;
    std::uint32_t original;
};

// The header carrying the snap length comes first, then one record per packet in order; the
// default snap of 65599 equals the largest sample packet, so samplePackets fits exactly.
Bytes streamOf(const std::vector<Sent>& packets, std::uint32_t snap = 65599)
{
    Bytes out = packetStreamHeader(snap);
    for (const Sent& p : packets)
        appendPacketRecord(out, p.seconds, p.microseconds, p.data, p.original);
    return out;
}

// Reads `stream` fed in pieces of `piece` bytes; the packets read, and the reader's last answer.
std::vector<Sent> readAll(const Bytes& stream, std::size_t piece, PacketStreamReader& reader,
    PacketStreamReader::Next& last)
{
    // Collects every packet the reader yields while the stream is fed piece by piece; once next()
    // answers Error no further piece is fed, so bytes after a failure are never offered.
    std::vector<Sent> got;
    last = PacketStreamReader::Next::NeedMore;
    for (std::size_t at = 0; at < stream.size() && last != PacketStreamReader::Next::Error; at += piece) {
        // The last piece is shortened to what is left: a 10-byte stream fed in pieces of 4 goes in
        // as 4, 4 and 2 bytes.
        reader.feed(ByteSpan(stream).subspan(at, std::min(piece, stream.size() - at)));
        StreamPacket p;
        // Each piece is drained before the next is fed; last keeps the answer that stopped the
        // draining, NeedMore when the piece is used up or Error when the reader gave up.
        while ((last = reader.next(p)) == PacketStreamReader::Next::Packet)
            got.push_back({p.seconds, p.microseconds, Bytes(p.data.begin(), p.data.end()), p.originalLength});
    }
    return got;
}

// Edge values: microseconds at 0 and 999999, seconds at the largest 32-bit value, a packet
// captured short of its original length, one exactly at the default snap length, and an empty one.
std::vector<Sent> samplePackets()
{
    return {{1700000000, 0, Bytes(20, 0x45), 20}, {1700000000, 999999, Bytes(1500, 0xAB), 1500},
        {4294967295u, 5, Bytes(100, 1), 9000}, {0, 1, Bytes(65599, 7), 65599}, {3, 4, Bytes(), 0}};
}

} // namespace

TEST(PacketStream, PacketsComeBackWholeHoweverTheBytesAreSplit)
{
    const std::vector<Sent> sent = samplePackets();
    const Bytes stream = streamOf(sent);
    // A piece of 1 splits every header word and length across feeds; stream.size() hands over
    // everything at once.
    for (const std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(16), std::size_t(4096), stream.size()}) {
        SCOPED_TRACE(piece);
        PacketStreamReader reader;
        PacketStreamReader::Next last;
        const std::vector<Sent> got = readAll(stream, piece, reader, last);
        ASSERT_EQ(got.size(), sent.size()) << reader.error();
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(got[i].seconds, sent[i].seconds);
            EXPECT_EQ(got[i].microseconds, sent[i].microseconds);
            EXPECT_EQ(got[i].original, sent[i].original);
            EXPECT_EQ(got[i].data, sent[i].data);
        }
        // After the last record the stream ends on a boundary, so finish() succeeds.
        EXPECT_TRUE(reader.finish()) << reader.error();
        EXPECT_EQ(reader.snapLength(), 65599u);
    }
}

// Cuts the stream at each length below its full size; only a cut right after the header or right
// after the first record (16-byte record header plus 40 data bytes) must finish cleanly, and any
// other cut must report an error containing "ended".
TEST(PacketStream, AStreamCutAnywhereEndsWithAReason)
{
    const Bytes stream = streamOf({{1, 2, Bytes(40, 9), 40}, {3, 4, Bytes(60, 8), 60}});
    const std::size_t ends[] = {kPacketStreamHeaderSize, kPacketStreamHeaderSize + 16 + 40, stream.size()};
    for (std::size_t cut = 0; cut < stream.size(); ++cut) {
        PacketStreamReader reader;
        PacketStreamReader::Next last;
        // Pieces of 7 bytes make cuts fall inside fields as well as between them; cut 0 feeds
        // nothing at all.
        readAll(Bytes(stream.begin(), stream.begin() + cut), 7, reader, last);
        const bool atABoundary = std::find(std::begin(ends), std::end(ends), cut) != std::end(ends);
        EXPECT_EQ(reader.finish(), atABoundary) << "cut at " << cut;
        if (!atABoundary) {
            EXPECT_NE(reader.error().find("ended"), std::string::npos) << reader.error();
        }
    }
}

TEST(PacketStream, BadHeadersAndOversizedPacketsAreRefusedBeforeTheirBytes)
{
    // Writes v least significant byte first at offset at of a copy: v = 63 at 12 stores 3F 00 00
    // 00.
    const auto withWord = [](Bytes b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        return b;
    };
    // One 40-byte packet with snap 1000; each case damages a single word so the reason names that
    // word.
    const Bytes good = streamOf({{1, 2, Bytes(40, 9), 40}}, 1000);
    Bytes badVersion = good;
    badVersion[4] = 2;
    Bytes badMagic = good;
    badMagic[0] = 'X';
    // The first record header starts here; the cases treat its words at +4, +8 and +12 as
    // microseconds, captured length and original length.
    const std::size_t rec = kPacketStreamHeaderSize;
    const struct {
        const char* name;
        Bytes stream;
        const char* reason;
    } cases[] = {
        {"magic", badMagic, "does not start with its mark"},
        {"text", toBytes("hello, this is not a stream"), "does not start with its mark"},
        {"version", badVersion, "version 2"},
        {"link type", withWord(good, 8, 1), "link type 1"},
        {"snap too small", withWord(good, 12, 63), "snap length 63"},
        {"snap too large", withWord(good, 12, 262145), "snap length 262145"},
        {"microseconds", withWord(good, rec + 4, 1000000), "1000000 microseconds"},
        // Announces 4 GiB: refused from the record header alone, nothing of it awaited.
        {"captured beyond snap", withWord(good, rec + 8, 0xFFFFFFFF), "exceeds the snap length"},
        {"original below captured", withWord(good, rec + 12, 39), "original length 39"},
        {"original too large", withWord(good, rec + 12, 262145), "original length 262145"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PacketStreamReader reader;
        PacketStreamReader::Next last;
        // The whole stream is fed at once, so the check that nothing came out shows the reader
        // refuses on the header before yielding even the intact packet.
        const auto got = readAll(c.stream, c.stream.size(), reader, last);
        EXPECT_TRUE(got.empty());
        EXPECT_EQ(last, PacketStreamReader::Next::Error);
        EXPECT_NE(reader.error().find(c.reason), std::string::npos) << reader.error();
        // An error is kept: finish() fails and a further next() still answers Error rather than
        // resuming.
        EXPECT_FALSE(reader.finish());
        StreamPacket p;
        EXPECT_EQ(reader.next(p), PacketStreamReader::Next::Error) << "an error stays";
    }
}

TEST(PacketStream, RandomBytesNeverCrashAndNeverYieldAnOversizedPacket)
{
    // A fixed seed feeds the same inputs on every run, so a failure can be repeated.
    std::mt19937 random(20261214);
    const Bytes good = streamOf(samplePackets(), 70000);
    for (int round = 0; round < 2000; ++round) {
        Bytes input;
        // Even rounds feed up to 299 random bytes; odd rounds take a valid stream and overwrite 4
        // bytes at random places.
        if (round % 2 == 0) {
            input.resize(random() % 300);
            for (auto& b : input)
                b = static_cast<std::uint8_t>(random());
        } else {
            input = good;
            for (int flips = 0; flips < 4; ++flips)
                input[random() % input.size()] = static_cast<std::uint8_t>(random());
        }
        PacketStreamReader reader;
        PacketStreamReader::Next last;
        // The piece size is random too (1 to 512); whatever packets do come out must still keep
        // the reader's limits on length and microseconds.
        for (const Sent& p : readAll(input, 1 + random() % 512, reader, last)) {
            ASSERT_LE(p.data.size(), reader.snapLength());
            ASSERT_LE(p.data.size(), p.original);
            ASSERT_LT(p.microseconds, 1000000u);
        }
        // A stream that does not end cleanly must carry a non-empty reason.
        if (!reader.finish()) {
            EXPECT_FALSE(reader.error().empty());
        }
    }
}
