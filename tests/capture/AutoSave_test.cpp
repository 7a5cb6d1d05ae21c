// The hourly auto-save: one packet log per capture hour, the restart of the packet list at a new
// file, foreign files left alone, and records reaching the file within a second of clock time.
#include "capture/AutoSave.h"
#include "capture/PacketFile.h"
#include "capture/CaptureFileBytes.h"
#include "platform/FileIo.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace wirelisk;
using namespace wirelisk::capture;
using namespace wirelisk::test;

namespace {

// The test moves this clock by hand. The returned function captures this, so the FakeClock must
// outlive any saver holding it.
struct FakeClock {
    std::chrono::steady_clock::time_point now {std::chrono::seconds(1000)};
    AutoSaver::Clock function()
    {
        return [this] { return now; };
    }
};

// Packets in one case differ in hour, minute and seed. The seed fills the payload and the last
// time field, so each packet's record is distinct.
CapturedPacket packetAt(std::uint16_t hour, std::uint16_t minute, std::uint8_t seed)
{
    Ipv4Spec spec;
    spec.payload = bytesOf({seed, seed, seed});
    return {CaptureTime {2024, 5, 5, 31, hour, minute, 0, seed}, ipv4(spec)};
}

// Builds the file image expected for these packets by storing them in a fresh PacketStore, so file
// contents compare byte for byte.
Bytes logOf(std::initializer_list<const CapturedPacket*> packets)
{
    PacketStore store;
    for (const CapturedPacket* p : packets)
        store.append(p->view());
    return packetLogImage(store);
}

Bytes contents(const std::string& path)
{
    Bytes data;
    platform::readWholeFile(path, data);
    return data;
}

} // namespace

TEST(AutoSave, NamesTheFileAfterThePacketsHour)
{
    // The name is the folder, the prefix, a four-digit year, two digits each of month, day and
    // hour, then .wkp. The third time field and everything after the hour do not appear.
    EXPECT_EQ(AutoSaver::fileName("/data/cap", "AUTOCAP", CaptureTime {2024, 5, 5, 31, 17, 1, 2, 3}),
        "/data/cap/AUTOCAP2024053117.wkp");
    // An empty folder becomes ".", and year 987 is padded, giving P, 0987, 01, 02 and 03.
    EXPECT_EQ(AutoSaver::fileName("", "P", CaptureTime {987, 1, 0, 2, 3, 0, 0, 0}), "./P0987010203.wkp");
}

TEST(AutoSave, AnHourSwitchStartsASecondFileAndRestartsTheList)
{
    TempDir dir;
    FakeClock clock;
    const auto a = packetAt(17, 58, 1), b = packetAt(17, 59, 2), c = packetAt(18, 0, 3), d = packetAt(18, 1, 4);
    {
        // The saver is destroyed at the end of this block, and that must write its held records,
        // since the files are only read afterwards.
        AutoSaver saver(clock.function());
        saver.setFolder(dir.path(), "AUTOCAP");
        saver.setClearOnFileSwitch(true);
        // The first file is new too: the list restarts with its first packet.
        EXPECT_TRUE(saver.autoSavePacket(a.view()));
        EXPECT_FALSE(saver.autoSavePacket(b.view()));
        EXPECT_TRUE(saver.autoSavePacket(c.view()));
        EXPECT_EQ(saver.currentFile(), dir.file("AUTOCAP2024053118.wkp"));
        // autoSavePacket returns true only when the packet opens a new file and clearing is on,
        // telling the caller to restart its packet list at this packet.
        EXPECT_FALSE(saver.autoSavePacket(d.view()));
    }
    EXPECT_EQ(contents(dir.file("AUTOCAP2024053117.wkp")), logOf({&a, &b}));
    EXPECT_EQ(contents(dir.file("AUTOCAP2024053118.wkp")), logOf({&c, &d}));
}

TEST(AutoSave, AnExistingLogIsAppendedToWithoutRestartingTheList)
{
    TempDir dir;
    FakeClock clock;
    const auto a = packetAt(9, 0, 1), b = packetAt(9, 30, 2);
    const std::string path = dir.file("X2024053109.wkp");
    // A log for the hour already exists, so the saver appends to it. No file was created, so the
    // list is not restarted.
    ASSERT_TRUE(platform::writeFileAtomically(path, logOf({&a})));
    AutoSaver saver(clock.function());
    saver.setFolder(dir.path(), "X");
    saver.setClearOnFileSwitch(true);
    EXPECT_FALSE(saver.autoSavePacket(b.view()));
    saver.close();
    EXPECT_EQ(contents(path), logOf({&a, &b}));
}

TEST(AutoSave, WithoutClearingTheListNeverRestarts)
{
    TempDir dir;
    FakeClock clock;
    AutoSaver saver(clock.function());
    saver.setFolder(dir.path(), "N");
    // Without setClearOnFileSwitch the result stays false across the hour change, yet each hour
    // still gets its own file.
    EXPECT_FALSE(saver.autoSavePacket(packetAt(1, 0, 1).view()));
    EXPECT_FALSE(saver.autoSavePacket(packetAt(2, 0, 2).view()));
    saver.close();
    EXPECT_TRUE(std::filesystem::exists(dir.file("N2024053101.wkp")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("N2024053102.wkp")));
}

TEST(AutoSave, AFileOfAnotherMagicIsLeftAloneForItsHour)
{
    TempDir dir;
    FakeClock clock;
    const std::string foreign = dir.file("F2024053110.wkp");
    // The hour-10 file starts with other bytes than the WKP header, and packets of that hour reach
    // neither it nor the next hour's file. The flush shows they are not just waiting. Hour 11 has
    // no file yet, so it gets a new one.
    const Bytes foreignBytes = toBytes("WKL \x01\x02\x03");
    ASSERT_TRUE(platform::writeFileAtomically(foreign, foreignBytes));
    const auto a = packetAt(10, 0, 1), b = packetAt(10, 5, 2), c = packetAt(11, 0, 3);
    {
        AutoSaver saver(clock.function());
        saver.setFolder(dir.path(), "F");
        saver.setClearOnFileSwitch(true);
        EXPECT_FALSE(saver.autoSavePacket(a.view()));
        saver.flush();
        EXPECT_FALSE(saver.autoSavePacket(b.view()));
        EXPECT_TRUE(saver.autoSavePacket(c.view()));
    }
    EXPECT_EQ(contents(foreign), foreignBytes);
    EXPECT_EQ(contents(dir.file("F2024053111.wkp")), logOf({&c}));
}

// Records wait in memory until a second has passed, a flush tick, a switch or the close.
TEST(AutoSave, RecordsReachTheFileWithinASecond)
{
    TempDir dir;
    FakeClock clock;
    const auto a = packetAt(12, 0, 1), b = packetAt(12, 0, 2), c = packetAt(12, 0, 3), d = packetAt(12, 1, 4);
    const std::string path = dir.file("T2024053112.wkp");
    AutoSaver saver(clock.function());
    saver.setFolder(dir.path(), "T");
    saver.autoSavePacket(a.view());
    // A new file gets its four-byte header at once, while the packet's record waits in memory.
    EXPECT_EQ(contents(path), toBytes("WKP "));
    clock.now += std::chrono::milliseconds(400);
    saver.autoSavePacket(b.view());
    EXPECT_EQ(contents(path), toBytes("WKP "));
    clock.now += std::chrono::milliseconds(600);
    saver.autoSavePacket(c.view());
    // Nothing was written 400 ms in. At 1000 ms on the fake clock, the arriving packet sends all
    // three held records together.
    EXPECT_EQ(contents(path), logOf({&a, &b, &c}));
    saver.autoSavePacket(d.view());
    // flush writes what is held without waiting for the clock.
    saver.flush();
    EXPECT_EQ(contents(path), logOf({&a, &b, &c, &d}));
}

TEST(AutoSave, AFolderThatIsNotThereIsRetriedAtTheNextTick)
{
    TempDir dir;
    FakeClock clock;
    const std::string folder = dir.file("later");
    const auto a = packetAt(7, 0, 1), b = packetAt(7, 1, 2), c = packetAt(7, 2, 3);
    AutoSaver saver(clock.function());
    saver.setFolder(folder, "R");
    saver.setClearOnFileSwitch(true);
    // The file cannot be created, yet the packet still counts as opening the hour's file and
    // returns true.
    EXPECT_TRUE(saver.autoSavePacket(a.view()));
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    // Not retried on every packet, and the list is not restarted again.
    EXPECT_FALSE(saver.autoSavePacket(b.view()));
    EXPECT_FALSE(std::filesystem::exists(folder + "/R2024053107.wkp"));
    // flush is the tick that tries the folder again. Packets a and b came while no file was open,
    // and they are not in the log.
    saver.flush();
    EXPECT_FALSE(saver.autoSavePacket(c.view()));
    saver.close();
    EXPECT_EQ(contents(folder + "/R2024053107.wkp"), logOf({&c}));
}
