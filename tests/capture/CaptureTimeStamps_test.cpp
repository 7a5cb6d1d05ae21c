// Capture time stamps from 2038 on: the moment a 32-bit signed count of seconds runs out, a day in
// 2039 and the last second an unsigned 32-bit field holds go through every reader and writer of
// packets (capture files of each format, packet logs, pcap files, the text and CSV exports) and
// the local-time conversions, and come out as the same calendar time. The clock is UTC here.
#include "capture/CaptureFileBytes.h"
#include "capture/PacketFile.h"
#include "capture/PacketReport.h"
#include "platform/ByteReader.h"
#include "platform/FileIo.h"
#include "platform/LocalTime.h"
#include "platform/PcapFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using namespace wirelisk;
using namespace wirelisk::capture;
using namespace wirelisk::test;

namespace {

struct Stamp {
    std::uint32_t seconds;
    CaptureTime utc; // with the milliseconds of kMicroseconds
    const char* timeCell;
};

constexpr std::uint32_t kMicroseconds = 123456;

const Stamp kStamps[] = {
    {2147483648u, {2038, 1, 2, 19, 3, 14, 8, 123}, "03:14:08.123"},
    {2197815296u, {2039, 8, 3, 24, 16, 14, 56, 123}, "16:14:56.123"},
    {4294967295u, {2106, 2, 0, 7, 6, 28, 15, 123}, "06:28:15.123"},
};

CaptureTime withoutWeekday(CaptureTime t)
{
    t.dayOfWeek = 0;
    return t;
}

std::string text(const std::string& path)
{
    Bytes data;
    EXPECT_TRUE(platform::readWholeFile(path, data));
    return std::string(data.begin(), data.end());
}

class CaptureTimeStamps : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* old = std::getenv("TZ"))
            savedZone_ = old;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    void TearDown() override
    {
        if (savedZone_)
            ::setenv("TZ", savedZone_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> savedZone_;
};

const Bytes kDatagram = [] {
    Ipv4Spec s;
    s.payload = toBytes("\x04\x00\x00\x35\x00\x0C\x00\x00data");
    return ipv4(s);
}();

} // namespace

TEST_F(CaptureTimeStamps, LocalTimeConversionsAreExact)
{
    for (const Stamp& s : kStamps) {
        SCOPED_TRACE(s.seconds);
        EXPECT_EQ(platform::localTimeOf(s.seconds, kMicroseconds), s.utc);
        EXPECT_EQ(platform::secondsOfLocalTime(s.utc), std::int64_t {s.seconds});
    }
}

TEST_F(CaptureTimeStamps, EveryReaderAndWriterKeepsTheTime)
{
    TempDir dir;
    for (const Stamp& s : kStamps) {
        SCOPED_TRACE(s.seconds);
        const CaptureTime expected = withoutWeekday(s.utc);

        // Capture files of other programs, in each format.
        const struct {
            const char* name;
            Bytes file;
        } files[] = {
            {"classic", classicPcap(1, {{s.seconds, kMicroseconds, ethernet(kDatagram)}})},
            {"classic big-endian", classicPcap(1, {{s.seconds, kMicroseconds, ethernet(kDatagram)}}, true)},
            {"classic nanoseconds",
                classicPcap(1, {{s.seconds, kMicroseconds * 1000 + 999, ethernet(kDatagram)}}, false, true)},
            {"pcapng", pcapng(1, {{s.seconds, kMicroseconds, ethernet(kDatagram)}})},
        };
        for (const auto& f : files) {
            SCOPED_TRACE(f.name);
            const std::string path = dir.file("in.pcap");
            ASSERT_TRUE(platform::writeFileAtomically(path, f.file));
            PacketStore store;
            const PacketFileResult result = readPacketFile(path, store);
            ASSERT_TRUE(result.ok()) << result.detail;
            ASSERT_EQ(store.size(), 1u);
            EXPECT_EQ(store.at(0).captureTime, expected);
        }

        PacketStore store;
        store.append(expected, kDatagram);

        // The pcap writer: the seconds field as the file holds it, and back through the reader.
        const std::string pcap = dir.file("out.pcap");
        ASSERT_TRUE(writePcapFile(pcap, store, 1, 1));
        Bytes written;
        ASSERT_TRUE(platform::readWholeFile(pcap, written));
        ASSERT_GE(written.size(), 32u);
        EXPECT_EQ(platform::loadU32(written, 24), s.seconds);
        EXPECT_EQ(platform::loadU32(written, 28), 123000u);
        PacketStore back;
        ASSERT_TRUE(readPacketFile(pcap, back).ok());
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back.at(0).captureTime, expected);

        // The packet log, which keeps the calendar fields themselves.
        const std::string wkp = dir.file("out.wkp");
        ASSERT_TRUE(writePacketFile(wkp, store, 1, 1));
        ASSERT_TRUE(platform::readWholeFile(wkp, written));
        ASSERT_GE(written.size(), 10u);
        EXPECT_EQ(written[8] | written[9] << 8, s.utc.year);
        back.clear();
        ASSERT_TRUE(readPacketFile(wkp, back).ok());
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back.at(0).captureTime, expected);

        // The exports show the time of day.
        const std::string csv = dir.file("out.csv");
        ASSERT_TRUE(writeCsvDigest(csv, store, 1, 1));
        EXPECT_NE(text(csv).find(std::string("\r\n1,") + s.timeCell + ","), std::string::npos) << text(csv);
        const std::string report = dir.file("out.txt");
        ASSERT_TRUE(writeTextReport(report, store, 1, 1));
        EXPECT_NE(text(report).find(s.timeCell), std::string::npos) << text(report);
    }
}
