// Capture files through libpcap: what the reader hands out, what the writer writes byte for byte,
// paths that must not block, the local-time conversions; and the piecewise file writers.
#include "platform/PcapFile.h"
#include "capture/CaptureFileBytes.h"
#include "platform/ByteReader.h"
#include "platform/FileIo.h"
#include "platform/OutputFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace wirelisk;
using namespace wirelisk::platform;
using namespace wirelisk::test;

namespace {

// Reads a whole file into bytes so each test can compare file contents by value.
Bytes contents(const std::string& path)
{
    Bytes data;
    readWholeFile(path, data);
    return data;
}

} // namespace

// The fixture is a big-endian, nanosecond-stamped classic file, since the third argument of
// classicPcap selects big-endian and the fourth selects nanoseconds. The reader hands out
// microseconds by dropping the last three digits: 1500999 ns gives 1500 µs, and 999 ns gives 0 µs.
// It does not round. Link type 113 comes back as LinuxSll.
TEST(PcapFile, ReaderGivesLinkTypeTimesAndBytes)
{
    TempDir dir;
    const std::string path = dir.file("n.pcap");
    const Bytes frame = bytesOf({1, 2, 3, 4, 5});
    ASSERT_TRUE(writeFileAtomically(path, classicPcap(113, {{100, 1500999, frame}, {200, 999, frame}}, true, true)));
    PcapReader reader;
    ASSERT_TRUE(reader.open(path)) << reader.error();
    EXPECT_EQ(reader.linkType(), PcapLinkType::LinuxSll);
    PcapRecord record;
    ASSERT_EQ(reader.next(record), PcapReader::Next::Record);
    EXPECT_EQ(record.seconds, 100);
    EXPECT_EQ(record.microseconds, 1500u);
    EXPECT_EQ(Bytes(record.data.begin(), record.data.end()), frame);
    ASSERT_EQ(reader.next(record), PcapReader::Next::Record);
    EXPECT_EQ(record.microseconds, 0u);
    EXPECT_EQ(reader.next(record), PcapReader::Next::End);
}

// Opening a FIFO for reading would block until some writer appeared. Each open here must return
// false at once instead, for a FIFO, a device, a folder or a missing path. After the last refusal,
// error() must hold a reason.
TEST(PcapFile, RefusesPathsThatAreNotRegularFilesWithoutWaiting)
{
    TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    PcapReader reader;
    EXPECT_FALSE(reader.open(fifo));
    EXPECT_FALSE(reader.open("/dev/null"));
    EXPECT_FALSE(reader.open(dir.path()));
    EXPECT_FALSE(reader.open(dir.file("missing")));
    EXPECT_FALSE(reader.error().empty());
    AppendFile append;
    EXPECT_FALSE(append.openExisting(fifo));
}

// The global header expected below is the classic 24 bytes. In order, it holds the magic, version
// 2.4, two zero fields, snap length 65535 and link type 101. Each record then has a 16-byte header
// of seconds, microseconds, stored length and original length. The 70000-byte frame is stored as
// 65535 bytes but keeps 70000 as its original length. That gives a file size of 24 + 16 + 4 + 16 +
// 65535.
TEST(PcapFile, WriterWritesClassicRawIpAndReplacesOnlyAtCommit)
{
    TempDir dir;
    const std::string path = dir.file("w.pcap");
    ASSERT_TRUE(writeFileAtomically(path, toBytes("old")));
    PcapWriter writer;
    ASSERT_TRUE(writer.open(path));
    writer.write(1700000000, 123456, bytesOf({0x45, 0, 0, 20}));
    writer.write(1700000001, 7, Bytes(70000, 0x45)); // cut at the snap length
    // Before commit the old contents must still be at the path, so the writer works somewhere else
    // until then.
    EXPECT_EQ(contents(path), toBytes("old"));
    ASSERT_TRUE(writer.commit());
    const Bytes file = contents(path);
    ASSERT_EQ(file.size(), 24u + 16u + 4u + 16u + 65535u);
    Fields header;
    header.u32(0xA1B2C3D4).u16(2).u16(4).u32(0).u32(0).u32(65535).u32(101);
    header.u32(1700000000).u32(123456).u32(4).u32(4).bytes(bytesOf({0x45, 0, 0, 20}));
    header.u32(1700000001).u32(7).u32(65535).u32(70000);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + header.size()), header.data());

    // Abandoned: the old file stays and no temporary is left.
    ASSERT_TRUE(writer.open(path));
    writer.write(1, 2, bytesOf({0x45}));
    writer.abandon();
    EXPECT_EQ(contents(path), file);
    // After abandon, only w.pcap remains in the folder. No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

// Stamps past 2038: a classic file's seconds are unsigned 32-bit, pcapng's 64-bit. Each reader
// gives the seconds back as they stand in the file, and the writer writes them byte for byte.
TEST(PcapFile, StampsPast2038ReadAndWriteExactly)
{
    // All three stamps are at or above 2^31, so a signed 32-bit read would turn them negative. The
    // last one is the largest unsigned 32-bit value.
    const std::uint32_t stamps[] = {2147483648u, 2197815296u, 4294967295u};
    const Bytes frame = bytesOf({0x45, 0, 0, 20});
    TempDir dir;
    for (const std::uint32_t seconds : stamps) {
        SCOPED_TRACE(seconds);
        const struct {
            const char* name;
            Bytes file;
            std::uint32_t microseconds;
        } files[] = {
            {"classic", classicPcap(101, {{seconds, 250000, frame}}), 250000},
            {"classic big-endian", classicPcap(101, {{seconds, 250000, frame}}, true), 250000},
            {"classic nanoseconds", classicPcap(101, {{seconds, 250000999, frame}}, false, true), 250000},
            {"classic nanoseconds big-endian", classicPcap(101, {{seconds, 999999999, frame}}, true, true), 999999},
            {"pcapng", pcapng(101, {{seconds, 250000, frame}}), 250000},
        };
        // Every variant is written to the same path in turn, so each reader sees only the file for
        // its own case.
        for (const auto& f : files) {
            SCOPED_TRACE(f.name);
            const std::string path = dir.file("stamp.pcap");
            ASSERT_TRUE(writeFileAtomically(path, f.file));
            PcapReader reader;
            ASSERT_TRUE(reader.open(path)) << reader.error();
            PcapRecord record;
            ASSERT_EQ(reader.next(record), PcapReader::Next::Record) << reader.error();
            EXPECT_EQ(record.seconds, std::int64_t {seconds});
            EXPECT_EQ(record.microseconds, f.microseconds);
        }

        const std::string written = dir.file("written.pcap");
        PcapWriter writer;
        ASSERT_TRUE(writer.open(written));
        writer.write(seconds, 7, frame);
        ASSERT_TRUE(writer.commit());
        const Bytes file = contents(written);
        ASSERT_GE(file.size(), 32u);
        // The first record header starts right after the 24-byte global header. Its first four
        // bytes are the seconds.
        EXPECT_EQ(loadU32(file, 24), seconds);
        PcapReader reader;
        ASSERT_TRUE(reader.open(written));
        PcapRecord record;
        ASSERT_EQ(reader.next(record), PcapReader::Next::Record);
        EXPECT_EQ(record.seconds, std::int64_t {seconds});
    }

    // What the field cannot hold is written as its nearest end.
    const std::string path = dir.file("clamped.pcap");
    PcapWriter writer;
    ASSERT_TRUE(writer.open(path));
    // kPcapMaxSeconds + 1 is clamped to 0xFFFFFFFF, and -1 is clamped to 0. Each record takes 16 +
    // 4 bytes, so the second record's seconds sit at offset 24 + 20.
    writer.write(kPcapMaxSeconds + 1, 0, frame);
    writer.write(-1, 0, frame);
    ASSERT_TRUE(writer.commit());
    const Bytes file = contents(path);
    ASSERT_EQ(file.size(), 24u + 2 * (16u + 4u));
    EXPECT_EQ(loadU32(file, 24), 0xFFFFFFFFu);
    EXPECT_EQ(loadU32(file, 24 + 20), 0u);
}

TEST(PcapFile, LocalTimeConvertsBothWays)
{
    // One stamp lies half a day past the epoch, one in the present era and one past 2038.
    // localTimeOf takes microseconds and keeps whole milliseconds by truncating, so 999 gives 0
    // and 1999 gives 1. secondsOfLocalTime must invert it exactly.
    for (std::int64_t seconds : {std::int64_t(0) + 43200, std::int64_t(1717171717), std::int64_t(4000000000)}) {
        SCOPED_TRACE(seconds);
        const SystemTime local = localTimeOf(seconds, 999);
        EXPECT_EQ(local.milliseconds, 0);
        EXPECT_EQ(secondsOfLocalTime(local), seconds);
        EXPECT_EQ(localTimeOf(seconds, 1999).milliseconds, 1);
    }
}

TEST(OutputFile, AtomicWriterWritesLargePiecesAndKeepsTheOldFileUntilCommit)
{
    TempDir dir;
    const std::string path = dir.file("big.bin");
    ASSERT_TRUE(writeFileAtomically(path, toBytes("old")));
    Bytes expected;
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.open(path));
    // These piece sizes include pieces of several megabytes. Each piece is filled with its size
    // cast to a byte, so 1000 fills with 232 and the megabyte sizes fill with 0.
    for (std::size_t size : {std::size_t(1), std::size_t(1000), std::size_t(3) << 20, std::size_t(5), std::size_t(1) << 20}) {
        const Bytes piece(size, static_cast<std::uint8_t>(size));
        ASSERT_TRUE(writer.write(piece));
        expected.insert(expected.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(contents(path), toBytes("old"));
    ASSERT_TRUE(writer.commit());
    EXPECT_EQ(contents(path), expected);
    // A write after commit returns false. The writer must be opened again before further use.
    EXPECT_FALSE(writer.write(toBytes("after")));

    ASSERT_TRUE(writer.open(path));
    writer.write(toBytes("dropped"));
    writer.abandon();
    EXPECT_EQ(contents(path), expected);
    // Unlike PreferenceStore::save, open does not create missing folders.
    EXPECT_FALSE(writer.open(dir.file("none/x")));
}

// createNew refuses an existing path, and openExisting refuses a missing one. The header passed to
// createNew reaches the file at once. Appended bytes wait in buffered() until flush or close.
TEST(OutputFile, AppendFileCreatesOnlyNewFilesAndAppendsAtFlush)
{
    TempDir dir;
    const std::string path = dir.file("a.log");
    AppendFile file;
    EXPECT_FALSE(file.openExisting(path));
    ASSERT_TRUE(file.createNew(path, toBytes("HEAD")));
    file.append(toBytes("one"));
    EXPECT_EQ(contents(path), toBytes("HEAD"));
    EXPECT_EQ(file.buffered(), 3u);
    ASSERT_TRUE(file.flush());
    EXPECT_EQ(contents(path), toBytes("HEADone"));
    file.append(toBytes("two"));
    file.close();
    EXPECT_EQ(contents(path), toBytes("HEADonetwo"));

    AppendFile again;
    EXPECT_FALSE(again.createNew(path, toBytes("X")));
    ASSERT_TRUE(again.openExisting(path));
    again.append(toBytes("3"));
    again.close();
    EXPECT_EQ(contents(path), toBytes("HEADonetwo3"));
}
