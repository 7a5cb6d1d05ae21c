// Packet log files byte for byte, capture files of other programs through libpcap in their
// formats and link types, and the pcap writer.
#include "capture/PacketFile.h"
#include "capture/CaptureFileBytes.h"
#include "commset/MessageCatalog.h"
#include "commset/MessageIds.h"
#include "platform/ByteReader.h"
#include "platform/FileIo.h"
#include "platform/PcapFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

using namespace wirelisk;
using namespace wirelisk::capture;
using namespace wirelisk::test;

namespace {

// Copies each packet out by index through copyAt, so that two stores can be compared with a single
// vector equality.
std::vector<CapturedPacket> packetsOf(const PacketStore& store)
{
    std::vector<CapturedPacket> out;
    for (std::size_t i = 0; i < store.size(); ++i)
        out.push_back(store.copyAt(i));
    return out;
}

// The payload is size minus 20, or empty when size is 20 or less, and byte i is seed + 13*i taken
// modulo 256. For example, size 40 and seed 9 give 20 payload bytes, the last being 9 + 13*19 =
// 256, which becomes 0.
Bytes datagramOf(std::size_t size, std::uint8_t seed)
{
    Ipv4Spec spec;
    spec.payload.resize(size > 20 ? size - 20 : 0);
    for (std::size_t i = 0; i < spec.payload.size(); ++i)
        spec.payload[i] = static_cast<std::uint8_t>(seed + i * 13);
    return ipv4(spec);
}

// A store holding something, so a reader's failure must be seen to empty it.
void prefill(PacketStore& store)
{
    // Many tests check an exact count, often zero, after a read into a prefilled store. That only
    // holds if the reader clears the store before loading or failing.
    store.append(CaptureTime {2001, 1, 1, 1, 1, 1, 1, 1}, datagramOf(40, 9));
}

void writeFile(const std::string& path, ByteSpan data)
{
    // ASSERT_TRUE returns only from this void helper, not from the calling test, so a failed write
    // shows up as a failure but the test carries on.
    ASSERT_TRUE(platform::writeFileAtomically(path, data));
}

Bytes readFile(const std::string& path)
{
    Bytes data;
    // EXPECT rather than ASSERT because the helper returns a value. On failure the empty Bytes it
    // returns also makes the caller's comparison fail.
    EXPECT_TRUE(platform::readWholeFile(path, data));
    return data;
}

// The magic is four bytes, so the first record of a log starts at offset 4.
const Bytes kMagic = toBytes("WKP ");

} // namespace

// The layout by hand: magic, then L (u32 LE), eight u16 LE time fields, the datagram.
TEST(PacketFile, ReadsAndWritesTheLogLayoutByteForByte)
{
    // L is 44: the 16 time bytes plus the 28 datagram bytes. The length counts the time and the
    // datagram but not its own four bytes.
    const Bytes datagram = datagramOf(28, 1);
    const Bytes image = concat({kMagic, bytesOf({44, 0, 0, 0, 0xE8, 0x07, 5, 0, 5, 0, 31, 0, 17, 0, 59, 0, 58, 0, 0xE7,
                                                    0x03}),
        datagram});
    PacketStore store;
    const auto result = readPacketLogImage(image, store);
    ASSERT_TRUE(result.ok()) << result.detail;
    ASSERT_EQ(store.size(), 1u);
    EXPECT_EQ(store.copyAt(0), (CapturedPacket {{2024, 5, 5, 31, 17, 59, 58, 999}, datagram}));

    TempDir dir;
    const std::string path = dir.file("a.wkp");
    // Packet numbers given to the writers are 1-based and inclusive, so 1 to 1 writes only the
    // first stored packet.
    ASSERT_TRUE(writePacketFile(path, store, 1, 1));
    EXPECT_EQ(readFile(path), image);
    PacketStore again;
    ASSERT_TRUE(readPacketFile(path, again).ok());
    EXPECT_EQ(packetsOf(again), packetsOf(store));
}

TEST(PacketFile, RoundTripsPacketsOfEverySize)
{
    PacketStore store;
    // Sizes run from a datagram that is only a header up to the largest the store accepts, so the
    // 32-bit length field is exercised well beyond 16 bits.
    const std::size_t sizes[] = {20, 21, 60, 1500, 32768, kMaxDatagramSize};
    std::uint16_t n = 0;
    for (std::size_t size : sizes) {
        ++n;
        store.append(CaptureTime {2026, 12, static_cast<std::uint16_t>(n % 7), 31, 23, 59, 59, n}, datagramOf(size, static_cast<std::uint8_t>(n)));
    }
    TempDir dir;
    const std::string path = dir.file("all.wkp");
    ASSERT_TRUE(writePacketFile(path, store, 1, store.size()));
    // The writer's output must equal the reference encoder from the test support code, not just
    // read back the same.
    EXPECT_EQ(readFile(path), packetLogImage(store));
    PacketStore again;
    // Equality with the source afterwards shows the prefilled packet was dropped, not kept ahead
    // of the loaded ones.
    prefill(again);
    const auto result = readPacketFile(path, again);
    ASSERT_TRUE(result.ok()) << result.detail;
    // Every size is at least an IPv4 header, so nothing qualifies to be skipped.
    EXPECT_EQ(result.skipped, 0u);
    EXPECT_EQ(packetsOf(again), packetsOf(store));
}

TEST(PacketFile, ReadingReportsHowFarItHasCome)
{
    // Enough records for several reports, in both formats the window opens.
    PacketStore store;
    // Forty thousand records make the file large enough for the reader to report progress at least
    // three times.
    for (std::uint16_t n = 0; n < 40000; ++n)
        store.append(CaptureTime {2026, 12, 1, 14, 6, 0, 0, static_cast<std::uint16_t>(n % 1000)}, datagramOf(40, static_cast<std::uint8_t>(n)));
    TempDir dir;
    for (const std::string name : {"many.wkp", "many.pcap"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        // Both files get the same full range. readPacketFile then has to tell the two formats
        // apart from their contents.
        ASSERT_TRUE(name.ends_with(".wkp") ? writePacketFile(path, store, 1, store.size())
                                           : writePcapFile(path, store, 1, store.size()));
        std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
        PacketStore read;
        // The callback receives (done, total) in bytes. Every report must carry the file size as
        // total, a done no larger than it, and a done strictly greater than the one before, so no
        // report repeats.
        ASSERT_TRUE(readPacketFile(path, read, [&](std::uint64_t done, std::uint64_t total) { reports.emplace_back(done, total); }).ok());
        EXPECT_EQ(read.size(), store.size());
        ASSERT_GE(reports.size(), 3u);
        const std::uint64_t size = std::filesystem::file_size(path);
        for (std::size_t i = 0; i < reports.size(); ++i) {
            EXPECT_EQ(reports[i].second, size);
            EXPECT_LE(reports[i].first, size);
            if (i > 0) {
                EXPECT_GT(reports[i].first, reports[i - 1].first);
            }
        }
    }
}

TEST(PacketFile, MagicAloneIsAnEmptyLog)
{
    TempDir dir;
    const std::string path = dir.file("empty.wkp");
    // The file holds the four magic bytes and no records.
    writeFile(path, kMagic);
    PacketStore store;
    prefill(store);
    const auto result = readPacketFile(path, store);
    EXPECT_TRUE(result.ok());
    // A successful read with nothing skipped has no message to show.
    EXPECT_TRUE(result.message().empty());
    EXPECT_EQ(store.size(), 0u);
}

// Every cut of a three-record file: at a record boundary the records before it load; anywhere
// else the read fails with the read error and leaves the store empty.
TEST(PacketFile, TruncatedAtEveryCutFailsAndEmptiesTheStore)
{
    PacketStore source;
    for (std::uint16_t i = 0; i < 3; ++i)
        source.append(CaptureTime {2025, 1, 0, 2, 3, 4, 5, i}, datagramOf(20 + i * 7, static_cast<std::uint8_t>(i)));
    const Bytes image = packetLogImage(source);
    // Each boundary is the previous one plus 20 bytes (the 4-byte L and 16 time bytes) plus the
    // datagram. Datagrams of d0, d1 and d2 bytes give boundaries 4, 24+d0, 44+d0+d1 and
    // 64+d0+d1+d2.
    std::vector<std::size_t> boundaries {4};
    for (std::size_t i = 0; i < source.size(); ++i)
        boundaries.push_back(boundaries.back() + 20 + source.at(i).data.size());
    // The last boundary must equal the whole image length, which confirms the 20-byte per-record
    // overhead assumed above.
    ASSERT_EQ(boundaries.back(), image.size());

    TempDir dir;
    const std::string path = dir.file("cut.wkp");
    // Cuts run from 0, an empty file and not a boundary, up to one byte short of the full image.
    // The whole image is checked by the other tests.
    for (std::size_t cut = 0; cut < image.size(); ++cut) {
        SCOPED_TRACE(cut);
        const ByteSpan part(image.data(), cut);
        writeFile(path, part);
        PacketStore fromFile;
        prefill(fromFile);
        const auto result = readPacketFile(path, fromFile);
        PacketStore fromImage;
        prefill(fromImage);
        const auto imageResult = readPacketLogImage(part, fromImage);
        // The boundary's position in the list equals the number of complete records before it. Cut
        // 4 loads none and the next boundary loads one.
        const auto at = std::find(boundaries.begin(), boundaries.end(), cut);
        if (at != boundaries.end()) {
            EXPECT_TRUE(result.ok());
            EXPECT_EQ(fromFile.size(), static_cast<std::size_t>(at - boundaries.begin()));
            EXPECT_TRUE(imageResult.ok());
            EXPECT_EQ(fromImage.size(), fromFile.size());
        } else {
            EXPECT_FALSE(result.ok());
            // The file reader and the in-memory image reader must agree on both the outcome and
            // the store contents.
            EXPECT_EQ(result.message(), commset::messageText(commset::msg::box::LogReadError));
            EXPECT_EQ(fromFile.size(), 0u);
            EXPECT_FALSE(imageResult.ok());
            EXPECT_EQ(fromImage.size(), 0u);
        }
    }
}

// L is checked before anything is allocated for it; records too short for an IPv4 header are
// skipped, the rest load.
TEST(PacketFile, RecordLengthsAreRangeCheckedAndShortDatagramsSkipped)
{
    // Sixteen time bytes in the same little-endian layout as the first test.
    const Bytes time = bytesOf({0xEA, 0x07, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // L is written independently of the bytes that follow it, so a record can claim more or less
    // than it holds. The data bytes are 0x45, the usual first byte of an IPv4 header.
    auto record = [&](std::uint32_t length, std::size_t dataBytes) {
        Fields f;
        f.u32(length).bytes(time);
        Bytes data(dataBytes, 0x45);
        f.bytes(data);
        return f.data();
    };
    struct Case {
        const char* name;
        std::uint32_t length;
        std::size_t dataBytes;
        PacketFileError error;
        std::size_t loaded;
        std::size_t skipped;
    };
    // L must be at least 16 and at most 16 + 65535. The huge value fails as BadLength, not
    // Truncated, so the range check comes before any attempt to read that many bytes. L 16 and L
    // 35 leave 0 and 19 datagram bytes, below a 20-byte header, so those records are skipped, not
    // errors.
    const Case cases[] = {
        {"zero", 0, 0, PacketFileError::BadLength, 0, 0},
        {"below the time", 15, 0, PacketFileError::BadLength, 0, 0},
        {"above the largest datagram", 16 + 65536, 65536, PacketFileError::BadLength, 0, 0},
        {"huge", 0xFFFFFFFF, 8, PacketFileError::BadLength, 0, 0},
        {"longer than the file", 16 + 1000, 100, PacketFileError::Truncated, 0, 0},
        {"time only", 16, 0, PacketFileError::None, 0, 1},
        {"one byte short of a header", 35, 19, PacketFileError::None, 0, 1},
        {"a bare header", 36, 20, PacketFileError::None, 1, 0},
        {"the largest datagram", 16 + 65535, 65535, PacketFileError::None, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes image = concat({kMagic, record(c.length, c.dataBytes)});
        PacketStore store;
        prefill(store);
        const auto result = readPacketLogImage(image, store);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(store.size(), c.loaded);
        EXPECT_EQ(result.skipped, c.skipped);
        if (c.loaded == 1) {
            // A loaded record keeps exactly L minus 16 datagram bytes.
            EXPECT_EQ(store.at(0).data.size(), c.dataBytes);
        }
    }
    // A skipped record does not stop the ones behind it.
    const Bytes mixed = concat({kMagic, record(20, 4), record(36, 20), record(16, 0), record(40, 24)});
    PacketStore store;
    const auto result = readPacketLogImage(mixed, store);
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(store.size(), 2u);
    EXPECT_EQ(result.skipped, 2u);
}

TEST(PacketFile, RefusesWhatIsNotAPacketFile)
{
    TempDir dir;
    struct Case {
        const char* name;
        Bytes data;
        PacketFileError error;
    };
    // Fewer than four bytes is Truncated. Four or more bytes without the log magic, or without a
    // usable pcap header, is UnknownFormat. Every such failure shows the same log read message.
    const Case cases[] = {
        {"empty", {}, PacketFileError::Truncated},
        {"three bytes of the magic", toBytes("WKP"), PacketFileError::Truncated},
        {"another magic", toBytes("WKL \x01\x02\x03\x04"), PacketFileError::UnknownFormat},
        {"text", toBytes("hello, this is not a capture file at all\n"), PacketFileError::UnknownFormat},
        {"pcap magic alone", bytesOf({0xD4, 0xC3, 0xB2, 0xA1}), PacketFileError::UnknownFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("x.bin");
        writeFile(path, c.data);
        PacketStore store;
        prefill(store);
        const auto result = readPacketFile(path, store);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.message(), commset::messageText(commset::msg::box::LogReadError));
        EXPECT_EQ(store.size(), 0u);
    }
    PacketStore store;
    prefill(store);
    // A directory and a missing path both fail at opening. The store was emptied by the first of
    // the two reads and stays empty.
    EXPECT_EQ(readPacketFile(dir.path(), store).error, PacketFileError::CannotOpen);
    EXPECT_EQ(readPacketFile(dir.file("missing.wkp"), store).error, PacketFileError::CannotOpen);
    EXPECT_EQ(store.size(), 0u);
}

TEST(PacketFile, RangeAndShownChooseThePacketsWritten)
{
    PacketStore store;
    for (std::uint16_t i = 0; i < 6; ++i)
        store.append(CaptureTime {2026, 3, 0, 4, 5, 6, 7, i}, datagramOf(20 + i, static_cast<std::uint8_t>(i)));
    TempDir dir;
    const std::string path = dir.file("r.wkp");
    PacketStore back;

    // Number 3 is store index 2.
    ASSERT_TRUE(writePacketFile(path, store, 3, 3));
    ASSERT_TRUE(readPacketFile(path, back).ok());
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back.copyAt(0), store.copyAt(2));

    // Odd positions hidden.
    const ShownPredicate evenOnly = [](std::size_t position) { return position % 2 == 0; };
    ASSERT_TRUE(writePacketFile(path, store, 2, 6, evenOnly));
    ASSERT_TRUE(readPacketFile(path, back).ok());
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back.copyAt(0), store.copyAt(2));
    EXPECT_EQ(back.copyAt(1), store.copyAt(4));

    // Numbers past the store are not there to write.
    ASSERT_TRUE(writePacketFile(path, store, 5, 100));
    ASSERT_TRUE(readPacketFile(path, back).ok());
    EXPECT_EQ(back.size(), 2u);
}

TEST(PacketFile, AFailedSaveLeavesTheOldFile)
{
    TempDir dir;
    PacketStore store;
    store.append(CaptureTime {2026, 3, 0, 4, 5, 6, 7, 8}, datagramOf(30, 1));
    // Neither writer creates missing parent folders, and both report false.
    EXPECT_FALSE(writePacketFile(dir.file("no/such/folder/a.wkp"), store, 1, 1));
    EXPECT_FALSE(writePcapFile(dir.file("no/such/folder/a.pcap"), store, 1, 1));
    // A directory in the way of the rename stays a directory, and no temporary is left.
    const std::string folder = dir.file("folder");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    EXPECT_FALSE(writePacketFile(folder, store, 1, 1));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // Exactly one entry, the folder, remains in the temporary directory. So neither this failed
    // save nor the earlier ones left a temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

// --- capture files ---

namespace {

// Built once at static initialisation. Each capture file below is expected to yield exactly this
// datagram.
const Bytes kUdp = [] {
    Ipv4Spec s;
    s.payload = toBytes("\x04\x00\x00\x35\x00\x0C\x00\x00data");
    return ipv4(s);
}();
const Bytes kIcmp = [] {
    Ipv4Spec s;
    // Protocol 1 is ICMP.
    s.protocol = 1;
    s.payload = bytesOf({8, 0, 0xF7, 0xFF, 0, 1, 0, 0});
    return ipv4(s);
}();

CaptureTime timeOfRecord(std::uint32_t seconds, std::uint32_t microseconds)
{
    CaptureTime t = platform::localTimeOf(seconds, microseconds);
    t.dayOfWeek = 0;
    return t;
}

PacketFileResult readBytes(const TempDir& dir, ByteSpan file, PacketStore& store)
{
    // Every call writes the same file name, replacing the previous bytes. The write's result is
    // not checked here, so a failed write shows up as a failed read instead.
    const std::string path = dir.file("capture.bin");
    platform::writeFileAtomically(path, file);
    prefill(store);
    return readPacketFile(path, store);
}

} // namespace

TEST(CaptureFile, ReadsClassicEthernetAsTheOldReaderDid)
{
    const std::uint32_t t0 = 1717171717;
    const Bytes arp = ethernet(bytesOf({0, 1, 8, 0, 6, 4, 0, 1, 1, 2, 3, 4, 5, 6, 10, 0, 0, 1}), 0x0806);
    // Link type 1 is Ethernet. The fifth frame is 13 bytes, one short of an Ethernet header, and
    // the sixth carries a four-byte datagram.
    const Bytes file = classicPcap(1,
        {{t0, 999, ethernet(kUdp)}, {t0 + 1, 1999, ethernet(kIcmp)}, {t0 + 2, 0, arp},
            {t0 + 3, 999999, ethernet(kIcmp)}, {t0 + 4, 5, bytesOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 8})},
            {t0 + 5, 6, ethernet(bytesOf({0x45, 0, 0, 20}))}});
    TempDir dir;
    PacketStore store;
    const auto result = readBytes(dir, file, store);
    ASSERT_TRUE(result.ok()) << result.detail;
    // The ARP frame, the frame shorter than its header and the datagram shorter than an IP
    // header are left out.
    EXPECT_EQ(result.skipped, 3u);
    const std::vector<CapturedPacket> expected {{timeOfRecord(t0, 999), kUdp}, {timeOfRecord(t0 + 1, 1999), kIcmp},
        {timeOfRecord(t0 + 3, 999999), kIcmp}};
    EXPECT_EQ(packetsOf(store), expected);
    ASSERT_EQ(store.size(), 3u);
    // Microseconds are truncated to milliseconds: 999 gives 0, 1999 gives 1 and 999999 gives 999.
    EXPECT_EQ(store.at(0).captureTime.milliseconds, 0);
    EXPECT_EQ(store.at(1).captureTime.milliseconds, 1);
    EXPECT_EQ(store.at(2).captureTime.milliseconds, 999);
    EXPECT_EQ(store.at(0).captureTime.dayOfWeek, 0);
}

TEST(CaptureFile, AllArpIsAnEmptySuccess)
{
    const Bytes arp = ethernet(bytesOf({0, 1, 8, 0, 6, 4, 0, 1, 1, 2, 3, 4, 5, 6, 10, 0, 0, 1}), 0x0806);
    TempDir dir;
    PacketStore store;
    // A file whose every frame is skipped still succeeds. The prefilled packet is gone and both
    // frames count as skipped.
    const auto result = readBytes(dir, classicPcap(1, {{1, 0, arp}, {2, 0, arp}}), store);
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(store.size(), 0u);
    EXPECT_EQ(result.skipped, 2u);
}

// Formats and link types other programs write: each file carries the same two datagrams.
TEST(CaptureFile, ReadsEveryFormatAndLinkType)
{
    const std::uint32_t t0 = 1700000000;
    // Nanosecond files use 1500999 or 1500000 ns against 1500 µs here. All of these must come out
    // equal, so anything below a millisecond is dropped.
    const CaptureTime first = timeOfRecord(t0, 1500);
    const CaptureTime second = timeOfRecord(t0 + 60, 2500);
    // Prepends a four-byte family value of 2, little- or big-endian. For link type 0 it matches
    // the file's byte order here. For loop, 108, it is big-endian even in a little-endian file.
    auto nullHeader = [](ByteSpan d, bool big) {
        return concat({big ? bytesOf({0, 0, 0, 2}) : bytesOf({2, 0, 0, 0}), d});
    };
    struct Case {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        {"ethernet big-endian", classicPcap(1, {{t0, 1500, ethernet(kUdp)}, {t0 + 60, 2500, ethernet(kIcmp)}}, true)},
        {"ethernet nanoseconds",
            classicPcap(1, {{t0, 1500999, ethernet(kUdp)}, {t0 + 60, 2500000, ethernet(kIcmp)}}, false, true)},
        {"ethernet nanoseconds big-endian",
            classicPcap(1, {{t0, 1500000, ethernet(kUdp)}, {t0 + 60, 2500999, ethernet(kIcmp)}}, true, true)},
        {"802.1Q", classicPcap(1, {{t0, 1500, vlanEthernet(kUdp)}, {t0 + 60, 2500, vlanEthernet(kIcmp)}})},
        {"linux cooked", classicPcap(113, {{t0, 1500, sll(kUdp)}, {t0 + 60, 2500, sll(kIcmp)}})},
        {"linux cooked v2", classicPcap(276, {{t0, 1500, sll2(kUdp)}, {t0 + 60, 2500, sll2(kIcmp)}})},
        {"raw", classicPcap(101, {{t0, 1500, kUdp}, {t0 + 60, 2500, kIcmp}})},
        {"ipv4", classicPcap(228, {{t0, 1500, kUdp}, {t0 + 60, 2500, kIcmp}})},
        {"null little-endian", classicPcap(0, {{t0, 1500, nullHeader(kUdp, false)}, {t0 + 60, 2500, nullHeader(kIcmp, false)}})},
        {"null big-endian", classicPcap(0, {{t0, 1500, nullHeader(kUdp, true)}, {t0 + 60, 2500, nullHeader(kIcmp, true)}}, true)},
        {"loop", classicPcap(108, {{t0, 1500, nullHeader(kUdp, true)}, {t0 + 60, 2500, nullHeader(kIcmp, true)}})},
        {"pcapng ethernet", pcapng(1, {{t0, 1500, ethernet(kUdp)}, {t0 + 60, 2500, ethernet(kIcmp)}})},
        {"pcapng linux cooked", pcapng(113, {{t0, 1500, sll(kUdp)}, {t0 + 60, 2500, sll(kIcmp)}})},
        {"pcapng linux cooked v2", pcapng(276, {{t0, 1500, sll2(kUdp)}, {t0 + 60, 2500, sll2(kIcmp)}})},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PacketStore store;
        const auto result = readBytes(dir, c.file, store);
        ASSERT_TRUE(result.ok()) << result.detail;
        const std::vector<CapturedPacket> expected {{first, kUdp}, {second, kIcmp}};
        EXPECT_EQ(packetsOf(store), expected);
    }
}

TEST(CaptureFile, FramesOfOtherProtocolsOrTooShortAreSkipped)
{
    using platform::PcapLinkType;
    // Changing the version nibble to 6 turns the same bytes into something the raw link type must
    // refuse.
    Bytes ipv6 = kUdp;
    ipv6[0] = 0x60;
    struct Case {
        const char* name;
        PcapLinkType type;
        Bytes frame;
        bool taken;
    };
    // Each too-short case is one byte below its header: 14 for Ethernet, 18 with a VLAN tag, 16
    // for SLL, 20 for SLL2 and 4 for null. The header-only Ethernet frame is still taken, because
    // the short-datagram skip happens later in the reader. A raw frame with no bytes is refused.
    const Case cases[] = {
        {"ethernet ipv6", PcapLinkType::Ethernet, ethernet(kUdp, 0x86DD), false},
        {"ethernet 13 bytes", PcapLinkType::Ethernet, Bytes(13, 0x08), false},
        {"ethernet header only", PcapLinkType::Ethernet, ethernet({}), true},
        {"vlan cut inside the tag", PcapLinkType::Ethernet, bytesOf({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x81, 0, 0, 5, 8}), false},
        {"vlan of arp", PcapLinkType::Ethernet, concat({bytesOf({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x81, 0, 0, 5, 8, 6})}), false},
        {"sll 15 bytes", PcapLinkType::LinuxSll, Bytes(15, 0), false},
        {"sll ipv6", PcapLinkType::LinuxSll, sll(kUdp, 0x86DD), false},
        {"sll2 19 bytes", PcapLinkType::LinuxSll2, Bytes(19, 0), false},
        {"raw ipv6", PcapLinkType::Raw, ipv6, false},
        {"raw empty", PcapLinkType::Raw, {}, false},
        {"null 3 bytes", PcapLinkType::Null, bytesOf({2, 0, 0}), false},
        {"null ipv6 family", PcapLinkType::Null, concat({bytesOf({24, 0, 0, 0}), kUdp}), false},
        {"loop little-endian family", PcapLinkType::Loop, concat({bytesOf({2, 0, 0, 0}), kUdp}), false},
        {"other", PcapLinkType::Other, kUdp, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto datagram = platform::ipv4OfFrame(c.type, c.frame);
        EXPECT_EQ(datagram.has_value(), c.taken);
    }
}

TEST(CaptureFile, DamagedOrUnreadableFilesFailAndEmptyTheStore)
{
    const Bytes good = classicPcap(1, {{1, 0, ethernet(kUdp)}, {2, 0, ethernet(kIcmp)}});
    TempDir dir;
    // Cut inside the second record: libpcap's own truncation error.
    for (std::size_t cut : {std::size_t(20), good.size() - 1, good.size() - 30}) {
        SCOPED_TRACE(cut);
        PacketStore store;
        const auto result = readBytes(dir, ByteSpan(good.data(), cut), store);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.message(), commset::messageText(commset::msg::box::LogReadError));
        EXPECT_EQ(store.size(), 0u);
    }
    // A link type that cannot carry IPv4 as read here.
    PacketStore store;
    // A link type the reader has no mapping for fails the whole file with its own error instead of
    // skipping each record.
    const auto result = readBytes(dir, classicPcap(147, {{1, 0, kUdp}}), store);
    EXPECT_EQ(result.error, PacketFileError::UnsupportedLinkType);
    EXPECT_EQ(store.size(), 0u);
}

TEST(CaptureFile, PcapWriterRoundTripsRawDatagrams)
{
    PacketStore store;
    // Midday, away from any clock change, so local time converts both ways.
    store.append(CaptureTime {2024, 1, 0, 15, 12, 34, 56, 789}, kUdp);
    store.append(CaptureTime {2024, 7, 0, 15, 12, 0, 0, 0}, kIcmp);
    // The largest datagram checks that the pcap writer's record lengths hold the full size.
    store.append(CaptureTime {2024, 7, 0, 15, 12, 0, 1, 1}, datagramOf(kMaxDatagramSize, 3));
    TempDir dir;
    const std::string path = dir.file("out.pcap");
    ASSERT_TRUE(writePcapFile(path, store, 1, 3));
    const Bytes file = readFile(path);
    ASSERT_GE(file.size(), 24u);
    // Offset 20 of the 24-byte file header is the link type. Raw means each record is a bare
    // datagram with no link header.
    EXPECT_EQ(platform::loadU32(file, 20), 101u); // LINKTYPE_RAW
    PacketStore back;
    const auto result = readPacketFile(path, back);
    ASSERT_TRUE(result.ok()) << result.detail;
    EXPECT_EQ(packetsOf(back), packetsOf(store));

    // Numbers 2 to 3 are indices 1 and 2. Hiding index 2 leaves only the packet at index 1.
    ASSERT_TRUE(writePcapFile(path, store, 2, 3, [](std::size_t position) { return position != 2; }));
    ASSERT_TRUE(readPacketFile(path, back).ok());
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back.copyAt(0), store.copyAt(1));
}
