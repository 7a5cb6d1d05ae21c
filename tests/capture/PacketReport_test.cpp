// The text report and the CSV digest: the hex dump's layout, the report block and CSV line from
// the catalog's texts, the packet numbers and the shown rules, and a whole capture file's report
// and digest against the kept expected files.
#include "capture/PacketReport.h"
#include "capture/CaptureFileBytes.h"
#include "capture/PacketFile.h"
#include "commset/MessageCatalog.h"
#include "commset/MessageIds.h"
#include "platform/Cp932.h"
#include "platform/FileIo.h"
#include "platform/PcapFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace wirelisk;
using namespace wirelisk::capture;
using namespace wirelisk::test;

namespace {

// Reads the whole file as raw bytes. A failed read is recorded as a non-fatal failure, and the
// test goes on with whatever text was read.
std::string fileText(const std::string& path)
{
    Bytes data;
    EXPECT_TRUE(platform::readWholeFile(path, data));
    return toText(data);
}

// Runs appendHexDump on a fresh string, so each expectation sees only the lines for `data`.
std::string dump(ByteSpan data)
{
    std::string out;
    appendHexDump(out, data);
    return out;
}

} // namespace

// A full line is 71 characters: a 10-character offset prefix, 39 characters of hex in eight groups
// of four digits, two spaces, 18 characters for the bracketed text column, and the CRLF ending.
TEST(PacketReport, HexDumpLinesPadAndMaskAsTheFormatSays)
{
    EXPECT_EQ(dump({}), "");
    // These eight bytes fill 20 hex characters. The 20 pad spaces bring that to the 40 characters
    // a full line has before the bracket. Only bytes from 0x20 to 0x7E print as themselves, so
    // 0x0A, 0x1F, 0x7F, 0x80 and 0xFF show as dots. The text column is padded with spaces to 16.
    EXPECT_EQ(dump(bytesOf({0x41, 0x0A, 0x1F, 0x20, 0x7E, 0x7F, 0x80, 0xFF})),
        "00000000: 410A 1F20 7E7F 80FF " + std::string(20, ' ') + " [A.. ~...        ]\r\n");
    Bytes sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.push_back(static_cast<std::uint8_t>(0x30 + i));
    EXPECT_EQ(dump(sixteen), "00000000: 3031 3233 3435 3637 3839 3A3B 3C3D 3E3F  [0123456789:;<=>?]\r\n");
    Bytes seventeen = sixteen;
    seventeen.push_back(0x0A);
    // A 17th byte starts a second line at offset 00000010. That line is padded to the same width
    // as the first.
    EXPECT_EQ(dump(seventeen),
        "00000000: 3031 3233 3435 3637 3839 3A3B 3C3D 3E3F  [0123456789:;<=>?]\r\n"
        "00000010: 0A                                       [.               ]\r\n");
    // Offsets in eight upper-case hex digits; every line is as long as a full one.
    const std::string big = dump(Bytes(0x10000 + 3, 0x61));
    EXPECT_NE(big.find("\r\n0000FFF0: 6161"), std::string::npos);
    EXPECT_NE(big.find("\r\n00010000: 6161 61"), std::string::npos);
    // 0x10003 bytes make 0x1000 full lines plus one line of three bytes, which gives 0x1001 lines.
    // At 71 characters each, the short line included, that is 0x1001 * 71.
    EXPECT_EQ(big.size(), 0x1001u * 71u);
}

TEST(PacketReport, BlockAndCsvLineFollowTheCatalogTexts)
{
    const PacketCells cells {"12:34:56.789", "10.0.0.1", "1024", "10.0.0.2", "80", "44", "TCP", "info"};
    std::string block;
    appendReportBlock(block, 7, cells, bytesOf({0x45, 0x00}));
    // The block is written in CP932. It is converted to UTF-8 before it is compared with the
    // literal. Address and port share a line as address(port), and the block ends with an empty
    // line.
    EXPECT_EQ(platform::cp932ToUtf8(block),
        "############################### No.7 ###############################\r\n"
        "TIME 12:34:56.789\r\n"
        "送信元 10.0.0.1(1024)\r\n"
        "送信先 10.0.0.2(80)\r\n"
        "ｻｲｽﾞ 44 ﾊﾞｲﾄ\r\n"
        "ﾌﾟﾛﾄｺﾙ TCP\r\n"
        "情報 info\r\n"
        "00000000: 4500                                     [E.              ]\r\n"
        "\r\n");
    std::string line;
    appendCsvLine(line, 12345678, cells);
    // The packet number comes first, then time, both addresses, protocol, size and info. Both
    // ports come last, and the line ends in CRLF.
    EXPECT_EQ(line, "12345678,12:34:56.789,10.0.0.1,10.0.0.2,TCP,44,info,1024,80\r\n");
}

namespace {

// Copies each stored packet in position order, so two stores can be compared by value.
std::vector<CapturedPacket> packetsOf(const PacketStore& store)
{
    std::vector<CapturedPacket> out;
    for (std::size_t i = 0; i < store.size(); ++i)
        out.push_back(store.copyAt(i));
    return out;
}

// Byte 12 holds 0x50, a data offset of five 32-bit words, so the payload starts right after this
// 20-byte header. The checksum stays zero.
Bytes tcp(std::uint16_t sourcePort, std::uint16_t destPort, std::uint8_t flags, std::string_view payload)
{
    Bytes t(20);
    putBig16(t, 0, sourcePort);
    putBig16(t, 2, destPort);
    putBig32(t, 4, 0x01020304);
    putBig32(t, 8, 0x0A0B0C0D);
    t[12] = 0x50;
    t[13] = flags;
    putBig16(t, 14, 8192);
    t.insert(t.end(), payload.begin(), payload.end());
    return t;
}

// The UDP length field counts the 8-byte header plus the payload. The checksum is left zero.
Bytes udp(std::uint16_t sourcePort, std::uint16_t destPort, std::string_view payload)
{
    Bytes u(8);
    putBig16(u, 0, sourcePort);
    putBig16(u, 2, destPort);
    putBig16(u, 4, static_cast<std::uint16_t>(8 + payload.size()));
    u.insert(u.end(), payload.begin(), payload.end());
    return u;
}

// Every datagram has the same source and destination addresses, so the fixture rows differ only in
// protocol and payload.
Bytes datagram(std::uint8_t protocol, Bytes payload, std::uint16_t flagsAndOffset = 0, Bytes options = {},
    int totalLength = -1, std::size_t cutTo = 0)
{
    Ipv4Spec s;
    s.protocol = protocol;
    s.source = 0xC0A80164;      // 192.168.1.100
    s.destination = 0x0A000001; // 10.0.0.1
    s.payload = std::move(payload);
    s.flagsAndOffset = flagsAndOffset;
    s.options = std::move(options);
    s.totalLength = totalLength;
    s.cutTo = cutTo;
    return ipv4(s);
}

// One of each kind the decoder tells apart, and the awkward ones: fragments, options, short and
// truncated datagrams, lines exactly full.
std::vector<CapturedPacket> fixturePackets()
{
    // 0x2000 sets the more-fragments bit with offset zero. The later fragment's offset of 185
    // counts in 8-byte units, which is byte 1480. The options datagram carries four option bytes
    // ahead of its IGMP message.
    const std::vector<Bytes> datagrams {
        datagram(6, tcp(49152, 80, 0x18, "GET / HTTP/1.0\r\n\r\n")),
        datagram(6, tcp(80, 49152, 0x12, "")),
        datagram(17, udp(5353, 53, std::string_view("\x12\x34\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00", 12))),
        datagram(1, bytesOf({8, 0, 0xF7, 0xFE, 0, 1, 0, 1})),                        // echo request
        datagram(1, bytesOf({0, 0, 0xFF, 0xFE, 0, 1, 0, 1, 'a', 'b', 'c', 'd'})),    // echo reply, 32 bytes
        datagram(1, concat({bytesOf({3, 3, 0, 0, 0, 0, 0, 0}), datagram(17, udp(1, 2, ""))})), // unreachable
        datagram(1, bytesOf({11, 0, 0, 0, 0, 0, 0, 0})),                             // time exceeded
        datagram(1, bytesOf({5, 1, 0, 0, 10, 0, 0, 254})),                           // redirect
        datagram(1, bytesOf({13, 0, 0, 0, 0, 7, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0})), // timestamp
        datagram(1, bytesOf({42, 9, 0, 0})),                                         // unknown type
        datagram(2, bytesOf({0x16, 0, 0xFA, 0x04, 224, 0, 0, 251})),                 // IGMPv2 report
        datagram(2, bytesOf({0x11, 100, 0xEE, 0x9B, 0, 0, 0, 0})),                   // IGMP query
        datagram(2, bytesOf({0x17, 0, 0xF9, 0x04, 224, 0, 0, 251}), 0, bytesOf({0x94, 4, 0, 0})), // options
        datagram(17, udp(4000, 4001, std::string(40, 'x')), 0x2000),                 // first fragment
        datagram(17, Bytes(30, 'y'), 185),                                           // later fragment
        datagram(6, {}),                                                             // no TCP header
        datagram(17, bytesOf({0x0F, 0xA0, 0x0F})),                                   // UDP header cut
        datagram(6, tcp(1234, 23, 0x10, std::string(80, 'z')), 0, {}, -1, 48),      // truncated capture
        datagram(47, bytesOf({0, 0, 8, 0})),                                         // another protocol
    };
    std::vector<CapturedPacket> packets;
    // Each packet's time is built from its position, so rows can be told apart by time in the
    // report.
    for (std::size_t i = 0; i < datagrams.size(); ++i) {
        const auto n = static_cast<std::uint16_t>(i);
        packets.push_back({CaptureTime {2024, 5, 0, 31, 12, static_cast<std::uint16_t>(10 + n), n, static_cast<std::uint16_t>(n * 53)},
            datagrams[i]});
    }
    return packets;
}

// The classic little-endian Ethernet file, as other programs write it.
Bytes fixtureEthernetPcap(const std::vector<CapturedPacket>& packets)
{
    // Global header of the classic pcap format: magic number, version 2.4, zero time zone and
    // accuracy, a 65535-byte snapshot length and link type 1, which is Ethernet.
    Fields f;
    f.u32(0xA1B2C3D4).u16(2).u16(4).u32(0).u32(0).u32(65535).u32(1);
    for (const CapturedPacket& p : packets) {
        // Link type 1 needs each IP datagram wrapped in an Ethernet frame.
        const Bytes frame = ethernet(p.data);
        const auto seconds = static_cast<std::uint32_t>(platform::secondsOfLocalTime(p.captureTime));
        // The added 321 microseconds lie below millisecond resolution. The test expects them to be
        // dropped, because the packets read back must equal the originals.
        f.u32(seconds).u32(p.captureTime.milliseconds * 1000u + 321u);
        // Captured and original length are both the frame size, so the file itself truncates
        // nothing.
        f.u32(static_cast<std::uint32_t>(frame.size())).u32(static_cast<std::uint32_t>(frame.size())).bytes(frame);
    }
    return f.data();
}

// When the environment variable is set, the kept file is first rewritten from `actual`. The
// comparison that follows then passes by construction.
void compareWithFixture(const std::string& actual, const std::string& name)
{
    const std::string path = std::string(WIRELISK_SOURCE_DIR) + "/tests/fixtures/capture/" + name;
    if (std::getenv("WIRELISK_REGENERATE_FIXTURES") != nullptr) {
        ASSERT_TRUE(platform::writeFileAtomically(path, asBytes(actual)));
    }
    Bytes expected;
    ASSERT_TRUE(platform::readWholeFile(path, expected)) << path;
    EXPECT_TRUE(toText(expected) == actual) << name << " differs from what was written";
}

} // namespace

TEST(PacketReport, CaptureFileReportAndDigestMatchTheKeptFiles)
{
    const std::vector<CapturedPacket> packets = fixturePackets();
    PacketStore source;
    for (const CapturedPacket& p : packets)
        source.append(p.view());

    TempDir dir;
    // Through this program's pcap writer and through one built by hand: the same packets back.
    ASSERT_TRUE(writePcapFile(dir.file("ours.pcap"), source, 1, source.size()));
    ASSERT_TRUE(platform::writeFileAtomically(dir.file("theirs.pcap"), fixtureEthernetPcap(packets)));
    PacketStore ours, theirs;
    ASSERT_TRUE(readPacketFile(dir.file("ours.pcap"), ours).ok());
    const auto result = readPacketFile(dir.file("theirs.pcap"), theirs);
    ASSERT_TRUE(result.ok()) << result.detail;
    // Both files must give back exactly the packets that went in, time and bytes alike.
    EXPECT_EQ(packetsOf(ours), packets);
    EXPECT_EQ(packetsOf(theirs), packets);

    // The report and digest are written from the store read from the hand-built file.
    ASSERT_TRUE(writeTextReport(dir.file("report.txt"), theirs, 1, theirs.size()));
    ASSERT_TRUE(writeCsvDigest(dir.file("digest.csv"), theirs, 1, theirs.size()));
    compareWithFixture(fileText(dir.file("report.txt")), "report.txt");
    compareWithFixture(fileText(dir.file("digest.csv")), "digest.csv");
}

TEST(PacketReport, NumbersAreStorePositionsAndHiddenPacketsFollowTheRules)
{
    const std::vector<CapturedPacket> packets = fixturePackets();
    PacketStore store;
    // Only the first five fixture packets are used, which gives numbers 1 to 5.
    for (std::size_t i = 0; i < 5; ++i)
        store.append(packets[i].view());
    TempDir dir;
    const std::string text = dir.file("r.txt"), csv = dir.file("d.csv");
    // Collects the integer that follows each occurrence of `before`. For the CSV the marker is
    // CRLF, so the header line yields nothing. The final line ending yields atoi of an empty
    // string, which is the trailing 0 in the expected lists.
    auto numbers = [](const std::string& content, const std::string& before) {
        std::vector<int> found;
        for (std::size_t at = content.find(before); at != std::string::npos; at = content.find(before, at + 1))
            found.push_back(std::atoi(content.c_str() + at + before.size()));
        return found;
    };
    const std::string csvHeader = commset::messageText(commset::msg::text::PacketCsvHeader);

    ASSERT_TRUE(writeTextReport(text, store, 3, 3));
    ASSERT_TRUE(writeCsvDigest(csv, store, 3, 3));
    // Range 3..3 gives a single block numbered 3, the number given, not a count from the start of
    // the range.
    EXPECT_EQ(numbers(fileText(text), " No."), std::vector<int> {3});
    EXPECT_EQ(numbers(fileText(csv), "\r\n"), (std::vector<int> {3, 0}));

    // Odd positions hidden: the report without "only shown" keeps them, the digest never does.
    const ShownPredicate shown = [](std::size_t position) { return position % 2 == 0; };
    ASSERT_TRUE(writeTextReport(text, store, 1, 5));
    // The report gets no predicate and so keeps all five packets. The digest is filtered.
    ASSERT_TRUE(writeCsvDigest(csv, store, 1, 5, shown));
    EXPECT_EQ(numbers(fileText(text), " No."), (std::vector<int> {1, 2, 3, 4, 5}));
    EXPECT_EQ(fileText(csv).substr(0, csvHeader.size()), csvHeader);
    EXPECT_EQ(numbers(fileText(csv), "\r\n"), (std::vector<int> {1, 3, 5, 0}));
    ASSERT_TRUE(writeTextReport(text, store, 1, 5, shown));
    EXPECT_EQ(numbers(fileText(text), " No."), (std::vector<int> {1, 3, 5}));

    // An empty digest is its header line alone; a failed save reports it.
    ASSERT_TRUE(writeCsvDigest(csv, store, 2, 2, shown));
    EXPECT_EQ(fileText(csv), csvHeader);
    // The subdirectory "none" is never created in the temporary directory, so both writes fail and
    // return false.
    EXPECT_FALSE(writeTextReport(dir.file("none/r.txt"), store, 1, 5));
    EXPECT_FALSE(writeCsvDigest(dir.file("none/d.csv"), store, 1, 5));
}
