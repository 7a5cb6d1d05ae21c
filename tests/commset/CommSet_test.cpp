/*
 * Checks a CommSet's defaults and its helpers: the values of a fresh set, the byte order of Ipv4
 * addresses, resetDefaults with and without paths, deep copying, which changes displayDiffers
 * reports, how display words are laid out by port and kind, the dialog correction helpers, the
 * little-endian layout of SocketOptionBlock entries, and the index mapping of connection slots.
 * Each test builds its own sets, so no test depends on another's state. The expected default paths
 * come from the process's current directory.
 */
#include "commset/CommSet.h"

#include "platform/FileIo.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace wirelisk;
using namespace wirelisk::commset;

TEST(CommSet, FreshSetHasPort1AsLoopbackClientAndPort2Off)
{
    const CommSet set;
    EXPECT_EQ(set.setName, "Default");
    EXPECT_EQ(set.setComment, "Please Config Comment...");
    EXPECT_EQ(set.ports[0].usePort, 1);
    EXPECT_EQ(set.ports[1].usePort, 0);
    for (const PortSettings& p : set.ports) {
        EXPECT_EQ(p.commType, TcpClient);
        EXPECT_EQ(p.tcpClientRemoteAddr, ipv4(127, 0, 0, 1));
        EXPECT_EQ(p.tcpClientRemotePort, 1024);
        EXPECT_EQ(p.recvBufferSize, 4096);
        EXPECT_EQ(p.udpIgnoreResetErrors, 1);
        EXPECT_EQ(p.XonChar, 0x11);
        EXPECT_EQ(p.XoffChar, 0x13);
        EXPECT_EQ(p.randomRefreshSec, 10);
        EXPECT_EQ(p.socketOptions, SocketOptionBlock {});
    }
    EXPECT_EQ(set.logDisplay.backColor[0], 0xDDFFFFu);
    EXPECT_EQ(set.logDisplay.backColor[1], 0xDDFFDDu);
    EXPECT_EQ(set.logDisplay.dateFormat, 1);
    const std::string dir = platform::currentDirectory();
    // Both default paths join the current directory with a fixed file name, so the directory the
    // tests run from decides the expected strings.
    EXPECT_EQ(set.documentPath, (std::filesystem::path(dir) / "default.wkx").string());
    EXPECT_EQ(set.textFilePath, (std::filesystem::path(dir) / "default.txt").string());
}

TEST(CommSet, AddressesAreStoredInNetworkOrder)
{
    const Ipv4 address = ipv4(192, 168, 1, 20);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&address);
    EXPECT_EQ(bytes[0], 192);
    EXPECT_EQ(bytes[3], 20);
    EXPECT_EQ(ipv4Octet(address, 1), 168);
}

TEST(CommSet, ResetWithoutPathsKeepsPathsAndRestoresEverythingElse)
{
    CommSet set;
    set.documentPath = "/somewhere/mine.wkx";
    set.csvFilePath = "/somewhere/out.csv";
    set.setName = "Changed";
    set.ports[1].scriptText = toBytes("print(1)");
    set.ports[0].socketOptions.setEntry(SocketOptionBlock::IpTtl, {1, 64});
    // With false, documentPath and csvFilePath are kept and everything else returns to its
    // default, including script text and socket options. The test checks this by copying only
    // those two paths onto a fresh set and comparing the whole sets.
    set.resetDefaults(false);
    EXPECT_EQ(set.documentPath, "/somewhere/mine.wkx");
    EXPECT_EQ(set.csvFilePath, "/somewhere/out.csv");
    CommSet fresh;
    fresh.documentPath = set.documentPath;
    fresh.csvFilePath = set.csvFilePath;
    EXPECT_EQ(set, fresh);

    // With true, the paths are reset as well, back to the current-directory default.
    set.resetDefaults(true);
    EXPECT_EQ(set.documentPath, CommSet().documentPath);
}

TEST(CommSet, CopyIsDeep)
{
    CommSet a;
    a.sendData = {1, 2, 3};
    CommSet b = a;
    b.sendData[0] = 9;
    // Writing byte 100 of the copy's option block must leave the original's byte at zero, so each
    // set owns its block's bytes rather than sharing them.
    b.ports[0].socketOptions.raw()[100] = 7;
    EXPECT_EQ(a.sendData[0], 1);
    EXPECT_EQ(a.ports[0].socketOptions.raw()[100], 0);
}

TEST(CommSet, DisplayDiffersOnlyForWhatChangesTheLogView)
{
    const CommSet base;
    struct Case {
        const char* what;
        void (*change)(CommSet&);
        bool differs;
    };
    const Case cases[] = {
        {"set name", [](CommSet& s) { s.setName = "Other"; }, false},
        {"port setting", [](CommSet& s) { s.ports[0].recvBufferSize = 100; }, false},
        {"date format", [](CommSet& s) { s.logDisplay.dateFormat = 0; }, true},
        {"Port2 back colour", [](CommSet& s) { s.logDisplay.backColor[1] = 0x123456; }, true},
        {"Port1 receive colour", [](CommSet& s) { s.logDisplay.recvColor[0] = 0; }, true},
        {"Port2 show messages", [](CommSet& s) { s.logDisplay.showMessages[1] = 0; }, true},
        {"Port1 send flags", [](CommSet& s) { s.logDisplay.sendLogFlags[0] = 3; }, true},
    };
    // Each case changes one copy of base. Only log-display fields (date format, colours, show
    // flags and log flags) should make displayDiffers true. The set name and port settings should
    // not.
    for (const Case& c : cases) {
        CommSet changed = base;
        c.change(changed);
        EXPECT_EQ(displayDiffers(base, changed), c.differs) << c.what;
    }
}

TEST(CommSet, DisplayWordsFollowPortAndKindOrder)
{
    LogDisplaySettings d;
    d.showMessages = {1, 0};
    d.sendLogFlags = {2, 3};
    d.recvLogFlags = {5, 4};
    // displayWord(port, kind) takes kind 0 from showMessages, kind 1 from sendLogFlags and kind 2
    // from recvLogFlags, each indexed by port. For example, port 1 and kind 2 give recvLogFlags[1]
    // = 4.
    const int expected[2][3] = {{1, 2, 5}, {0, 3, 4}};
    for (int port = 0; port < 2; ++port)
        for (int kind = 0; kind < 3; ++kind)
            EXPECT_EQ(d.displayWord(port, kind), expected[port][kind]) << port << "/" << kind;
    // isShown(0, 1) is false even though sendLogFlags[0] is 2, so a nonzero word alone does not
    // make a kind shown. An out-of-range kind such as 7 also gives false.
    EXPECT_TRUE(d.isShown(0, 0));
    EXPECT_FALSE(d.isShown(1, 0));
    EXPECT_FALSE(d.isShown(0, 1));
    EXPECT_FALSE(d.isShown(0, 7));
}

TEST(CommSet, DialogCorrections)
{
    // Receive buffer sizes below 16, including 0, are raised to 16, and larger sizes pass
    // unchanged. A baud rate of 0 becomes 9600. valueIfChecked keeps the value only when its box
    // is checked and gives 0 otherwise.
    EXPECT_EQ(normalizedRecvBufferSize(0), 16);
    EXPECT_EQ(normalizedRecvBufferSize(15), 16);
    EXPECT_EQ(normalizedRecvBufferSize(16), 16);
    EXPECT_EQ(normalizedRecvBufferSize(5000), 5000);
    EXPECT_EQ(normalizedBaudRate(0), 9600);
    EXPECT_EQ(normalizedBaudRate(115200), 115200);
    EXPECT_EQ(valueIfChecked(false, 65536), 0);
    EXPECT_EQ(valueIfChecked(true, 65536), 65536);
}

TEST(CommSet, SocketOptionEntriesAreLittleEndianWordsAtSixteenByteSteps)
{
    SocketOptionBlock block;
    // Setting the MulticastTtl entry with value 0x0102 puts its flag at byte 48, the value's low
    // byte 0x02 at byte 50 and its high byte 0x01 at byte 51.
    block.setEntry(SocketOptionBlock::MulticastTtl, {1, 0x0102});
    EXPECT_EQ(block.raw()[48], 1);
    EXPECT_EQ(block.raw()[50], 0x02);
    EXPECT_EQ(block.raw()[51], 0x01);
    EXPECT_EQ(block.entry(SocketOptionBlock::MulticastTtl).value, 0x0102);
    // Combo index 0 means TRUE (1); any other index FALSE (0). TTLs pass through.
    EXPECT_EQ(SocketOptionBlock::appliedValue(SocketOptionBlock::ReuseAddr, {1, 0}), 1);
    EXPECT_EQ(SocketOptionBlock::appliedValue(SocketOptionBlock::KeepAlive, {1, 1}), 0);
    EXPECT_EQ(SocketOptionBlock::appliedValue(SocketOptionBlock::IpTtl, {1, 200}), 200);
}

TEST(CommSet, ConnectionSlotsFollowFileOrder)
{
    PortSettings p;
    // connectionSlot(i) reads the port's fields in file order, with slot 0 holding usePort.
    // setConnectionSlot(16) writes udpBindAddr, and slot 45 reads 0 for this port.
    EXPECT_EQ(p.connectionSlot(0), p.usePort);
    EXPECT_EQ(p.connectionSlot(3), static_cast<std::int32_t>(kLoopback));
    EXPECT_EQ(p.connectionSlot(10), 1024); // tcpServerLocalPort
    EXPECT_EQ(p.connectionSlot(23), 9600); // comBaudRate
    EXPECT_EQ(p.connectionSlot(44), 0x13); // XoffChar
    p.setConnectionSlot(16, static_cast<std::int32_t>(ipv4(10, 0, 0, 1)));
    EXPECT_EQ(p.udpBindAddr, ipv4(10, 0, 0, 1));
    EXPECT_EQ(p.connectionSlot(45), 0);
}
