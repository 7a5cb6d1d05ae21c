/*
 * Checks the table from COM names to device paths. A SerialPortMap fills COM1 to COM16, in order,
 * with the paths it is given, and a user path can override any non-negative index. load and save
 * carry the user choices for the first sixteen through the SerialPorts section of a
 * PreferenceStore. discoverSerialDevicesIn is checked against a built /dev and /sys tree, and
 * serialPathKind against a pty, links, plain files and missing paths.
 */
#include "platform/SerialPortMap.h"

#include "platform/PreferenceStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace wirelisk::platform {
namespace {

namespace fs = std::filesystem;

TEST(SerialPortMap, ComNamesCountFromOne)
{
    // Indexes start at 0, and the name is index plus one, so 9 gives COM10.
    EXPECT_EQ(comName(0), "COM1");
    EXPECT_EQ(comName(9), "COM10");
    EXPECT_EQ(comName(15), "COM16");
}

TEST(SerialPortMap, DiscoveredDevicesFillTheComNamesInOrder)
{
    const SerialPortMap map({"/dev/serial/by-id/usb-A", "/dev/ttyUSB1", "/dev/ttyS0"});
    EXPECT_EQ(map.discovered(), (std::vector<std::string> {"/dev/serial/by-id/usb-A", "/dev/ttyUSB1", "/dev/ttyS0"}));
    EXPECT_EQ(map.devicePath(0), "/dev/serial/by-id/usb-A");
    EXPECT_EQ(map.devicePath(1), "/dev/ttyUSB1");
    EXPECT_EQ(map.devicePath(2), "/dev/ttyS0");
    // Indexes past the discovered list, and negative ones, give an empty path.
    EXPECT_EQ(map.devicePath(3), "");
    EXPECT_FALSE(map.isUserPath(0));
    EXPECT_EQ(map.devicePath(-1), "");
    EXPECT_EQ(map.devicePath(100), "");
}

TEST(SerialPortMap, DiscoveryFillsOnlyTheSixteenComNames)
{
    std::vector<std::string> many;
    for (int i = 0; i < 20; ++i)
        many.push_back("/dev/ttyUSB" + std::to_string(i));
    // Twenty paths are given, but only indexes 0 to 15 take one; index 16 stays empty.
    const SerialPortMap map(many);
    EXPECT_EQ(map.devicePath(15), "/dev/ttyUSB15");
    EXPECT_EQ(map.devicePath(16), "");
}

TEST(SerialPortMap, UserPathsOverrideAndEmptyRestoresTheDefault)
{
    SerialPortMap map({"/dev/ttyUSB0", "/dev/ttyUSB1"});
    // A user path hides the discovered one only at its own index, and setting another replaces it.
    map.setPath(1, "/dev/ttyACM7");
    EXPECT_EQ(map.devicePath(1), "/dev/ttyACM7");
    EXPECT_TRUE(map.isUserPath(1));
    EXPECT_EQ(map.devicePath(0), "/dev/ttyUSB0");
    map.setPath(1, "/dev/ttyACM8");
    EXPECT_EQ(map.devicePath(1), "/dev/ttyACM8");
    // An empty path removes the choice, and the discovered path shows again.
    map.setPath(1, "");
    EXPECT_EQ(map.devicePath(1), "/dev/ttyUSB1");
    EXPECT_FALSE(map.isUserPath(1));

    // Where nothing was discovered a user path still maps.
    map.setPath(5, "/tmp/ttyV0");
    EXPECT_EQ(map.devicePath(5), "/tmp/ttyV0");
    // Beyond COM16 only a user path maps (the runner's --com); a negative index never does.
    map.setPath(16, "/dev/pts/3");
    EXPECT_EQ(map.devicePath(16), "/dev/pts/3");
    EXPECT_TRUE(map.isUserPath(16));
    // A negative index is ignored: nothing maps and nothing counts as a user path.
    map.setPath(-1, "/dev/ttyS9");
    EXPECT_EQ(map.devicePath(-1), "");
    EXPECT_FALSE(map.isUserPath(-1));
}

TEST(SerialPortMap, LoadAndSaveRoundTripThroughThePreferences)
{
    SerialPortMap map({"/dev/ttyUSB0"});
    map.setPath(0, "/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0");
    map.setPath(2, "/tmp/ttyV0");
    map.setPath(15, "/dev/ttyS3");
    map.setPath(20, "/dev/pts/9"); // not a preference

    PreferenceStore store;
    // Only indexes 0 to 15 are written, under key COM<index + 1>. So index 20 is left out, index 1
    // (no user path) has no key, and exactly 3 values are stored.
    map.save(store);
    std::string value;
    ASSERT_TRUE(store.getString("SerialPorts", "COM1", value));
    EXPECT_EQ(value, "/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0");
    ASSERT_TRUE(store.getString("SerialPorts", "COM3", value));
    EXPECT_EQ(value, "/tmp/ttyV0");
    ASSERT_TRUE(store.getString("SerialPorts", "COM16", value));
    EXPECT_EQ(value, "/dev/ttyS3");
    EXPECT_FALSE(store.hasValue("SerialPorts", "COM2"));
    EXPECT_FALSE(store.hasValue("SerialPorts", "COM21"));
    EXPECT_EQ(store.valueNames("SerialPorts").size(), 3u);

    // Through the file format too.
    PreferenceStore reread;
    // A round trip through serialize and parse, so the checks below read the stored file format
    // and not only the in-memory store.
    ASSERT_EQ(reread.parse(store.serialize()), LoadStatus::Ok);

    SerialPortMap loaded({"/dev/ttyACM0", "/dev/ttyACM1"});
    loaded.setPath(1, "/dev/old-choice"); // replaced by the store's (none): back to the default
    loaded.setPath(17, "/dev/pts/4");     // out of the preferences' range: kept
    // Load replaces every choice for indexes 0 to 15 with the store's, clearing those the store
    // lacks. Choices at 16 and above are left as they were.
    loaded.load(reread);
    EXPECT_EQ(loaded.devicePath(0), "/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0");
    EXPECT_TRUE(loaded.isUserPath(0));
    EXPECT_EQ(loaded.devicePath(1), "/dev/ttyACM1");
    EXPECT_FALSE(loaded.isUserPath(1));
    EXPECT_EQ(loaded.devicePath(2), "/tmp/ttyV0");
    EXPECT_EQ(loaded.devicePath(15), "/dev/ttyS3");
    EXPECT_EQ(loaded.devicePath(17), "/dev/pts/4");

    // A path taken back is deleted from the store on the next save.
    loaded.setPath(2, "");
    // Saving removes keys whose choice was taken back, not just writing the ones that remain.
    loaded.save(reread);
    EXPECT_FALSE(reread.hasValue("SerialPorts", "COM3"));
    EXPECT_TRUE(reread.hasValue("SerialPorts", "COM1"));

    // Values of another type or empty strings are no choice.
    PreferenceStore odd;
    // A DWORD value and an empty string both count as no choice, so the discovered paths stay.
    odd.setDword("SerialPorts", "COM1", 5);
    odd.setString("SerialPorts", "COM2", "");
    SerialPortMap fromOdd({"/dev/ttyUSB0", "/dev/ttyUSB1"});
    fromOdd.load(odd);
    EXPECT_EQ(fromOdd.devicePath(0), "/dev/ttyUSB0");
    EXPECT_EQ(fromOdd.devicePath(1), "/dev/ttyUSB1");
    EXPECT_FALSE(fromOdd.isUserPath(0));
}

// Builds dev and sys folders inside a temporary folder. Devices are empty plain files, by-id
// entries are relative symlinks, and sysfs entries are type files or device/driver links to a
// driver folder.
class FakeTree {
public:
    FakeTree() : dev(dir.file("dev")), sys(dir.file("sys")) { fs::create_directories(dev + "/serial/by-id"); }

    void device(const std::string& name) { std::ofstream(dev + "/" + name) << ""; }
    // The target ../../name points from dev/serial/by-id back to dev/name, so a name with no file
    // makes a stale link.
    void byId(const std::string& name, const std::string& target) { fs::create_symlink("../../" + target, dev + "/serial/by-id/" + name); }
    void sysType(const std::string& name, const std::string& type)
    {
        fs::create_directories(sys + "/class/tty/" + name);
        std::ofstream(sys + "/class/tty/" + name + "/type") << type << "\n";
    }
    void sysDriver(const std::string& name, const std::string& driver)
    {
        fs::create_directories(sys + "/class/tty/" + name + "/device");
        fs::create_directories(sys + "/bus/drivers/" + driver);
        fs::create_directory_symlink(sys + "/bus/drivers/" + driver, sys + "/class/tty/" + name + "/device/driver");
    }

    test::TempDir dir;
    std::string dev;
    std::string sys;
};

// Expected: by-id links in name order with the stale one dropped, then USB and ACM devices not
// already reached through a link, then ttyS devices that look real. ttyS10 after ttyS2 shows the
// order is numeric, and ttyUSB, ttyUSBx, ttySX, tty0 and console are skipped.
TEST(DiscoverSerialDevices, ByIdLinksThenUsbAndAcmInNumericOrderThenRealTtyS)
{
    FakeTree tree;
    for (const char* name : {"ttyUSB10", "ttyUSB2", "ttyUSB0", "ttyUSB", "ttyUSBx", "ttyACM1", "ttyACM0", "ttyS0", "ttyS1", "ttyS2",
             "ttyS3", "ttyS4", "ttyS10", "ttySX", "tty0", "console"})
        tree.device(name);
    tree.byId("usb-B_serial-if00-port0", "ttyUSB2");
    tree.byId("usb-A_modem-if00", "ttyACM0");
    tree.byId("usb-C_gone-if00-port0", "ttyUSB9"); // stale: its device is gone
    tree.sysType("ttyS0", "4");                    // a 16550A
    // Type 0 drops ttyS1. ttyS3 and ttyS4 are dropped because the ioctl check fails on a plain
    // file.
    tree.sysType("ttyS1", "0");                    // PORT_UNKNOWN: a placeholder
    tree.sysDriver("ttyS2", "serial");             // no type shown, but a real driver (PNP)
    tree.sysDriver("ttyS3", "serial8250");         // the placeholder driver: asked by ioctl, which a plain file fails
    tree.sysType("ttyS10", "17");
    // ttyS4 has nothing in sysfs and is asked by ioctl too.

    const std::vector<std::string> expected {
        tree.dev + "/serial/by-id/usb-A_modem-if00",
        tree.dev + "/serial/by-id/usb-B_serial-if00-port0",
        tree.dev + "/ttyUSB0",
        tree.dev + "/ttyUSB10",
        tree.dev + "/ttyACM1",
        tree.dev + "/ttyS0",
        tree.dev + "/ttyS2",
        tree.dev + "/ttyS10",
    };
    EXPECT_EQ(discoverSerialDevicesIn(tree.dev, tree.sys), expected);
}

TEST(DiscoverSerialDevices, NothingThereIsAnEmptyList)
{
    test::TempDir dir;
    // A missing folder and an empty folder both give no devices rather than an error.
    EXPECT_TRUE(discoverSerialDevicesIn(dir.file("none"), dir.file("none")).empty());
    EXPECT_TRUE(discoverSerialDevicesIn(dir.path(), dir.path()).empty());
}

TEST(SerialPathKind, DevicesLinksToThemAndEverythingElse)
{
    test::TempDir dir;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string pty = ::ptsname(master);
    std::ofstream(dir.file("plain")) << "x";
    fs::create_symlink(pty, dir.file("ttyA")); // as socat's link= makes one
    // A link to nothing counts as Missing, like a path that does not exist.
    fs::create_symlink(dir.file("gone"), dir.file("stale"));
    const struct {
        std::string path;
        SerialPathKind kind;
    } cases[] = {
        {pty, SerialPathKind::Device},
        {dir.file("ttyA"), SerialPathKind::Device},
        {"/dev/null", SerialPathKind::Device},
        {dir.file("plain"), SerialPathKind::NotADevice},
        {dir.path(), SerialPathKind::NotADevice},
        {dir.file("stale"), SerialPathKind::Missing},
        {dir.file("none"), SerialPathKind::Missing},
        {"", SerialPathKind::Missing},
    };
    for (const auto& c : cases)
        EXPECT_EQ(serialPathKind(c.path), c.kind) << c.path;
    ::close(master);
}

TEST(DiscoverSerialDevices, ThisMachinesDevicesExist)
{
    // On the machine running the tests, every discovered path is under /dev/ and exists.
    for (const std::string& path : discoverSerialDevices()) {
        EXPECT_EQ(path.rfind("/dev/", 0), 0u) << path;
        EXPECT_TRUE(fs::exists(path)) << path;
    }
}

} // namespace
} // namespace wirelisk::platform
