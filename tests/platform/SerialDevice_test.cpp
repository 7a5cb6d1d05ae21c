// The real serial device on a pseudo-terminal: the test holds the master side and the device
// opens the slave by its name. A pty passes bytes and keeps termios settings (speed, stop bits,
// flow control; the device itself keeps the character size and parity, which the kernel does
// not), but has no modem lines, counters or modem-change wait.
#include "platform/SerialDevice.h"

#include "support/TempDir.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace wirelisk::platform {
namespace {

using namespace std::chrono_literals;
using test::Watchdog;

// Owns the master side of a pseudo-terminal and remembers the slave's name for the device to open.
// A failure in any setup step returns early with the name empty, so ok() is false and SetUp stops
// the test.
class Pty {
public:
    Pty()
    {
        // O_NOCTTY keeps the pty from becoming the test process's controlling terminal. grantpt
        // and unlockpt must both succeed before the slave can be opened by its name.
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            return;
        char name[128] = {};
        if (::ptsname_r(master_, name, sizeof name) != 0)
            return;
        // The master becomes non-blocking only after the name is known. write() and read() below
        // then wait with poll between tries instead of blocking the test thread.
        slavePath_ = name;
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    // Goes through closeMaster, so a test that already closed the master does not close the
    // descriptor a second time.
    ~Pty() { closeMaster(); }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // Both a descriptor and a slave name are needed; either one missing means the constructor
    // stopped early.
    bool ok() const { return master_ >= 0 && !slavePath_.empty(); }
    const std::string& slavePath() const { return slavePath_; }
    int master() const { return master_; }
    // Setting -1 after closing makes later calls and the destructor do nothing. Tests call this to
    // make the device's peer hang up.
    void closeMaster()
    {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

    // Loops until every byte is taken. A short write advances done, and EAGAIN (a full queue on
    // the non-blocking master) or EINTR waits up to 100 ms for POLLOUT and tries again.
    void write(const Bytes& data)
    {
        std::size_t done = 0;
        while (done < data.size()) {
            const ssize_t n = ::write(master_, data.data() + done, data.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            // Any other result, zero or a real error, fails with errno shown. Since this is a void
            // helper, the ASSERT returns from write only and the test goes on.
            ASSERT_TRUE(n < 0 && (errno == EAGAIN || errno == EINTR)) << errno;
            pollfd p {master_, POLLOUT, 0};
            ::poll(&p, 1, 100);
        }
    }
    // Reads until `count` bytes came or two seconds passed.
    Bytes read(std::size_t count)
    {
        Bytes got;
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
            std::uint8_t buffer[4096];
            // Asks only for what is still missing, so no byte past count is taken. With count 256
            // and 100 already got, it asks for 156. Nothing waiting gives -1 and a 20 ms poll.
            const ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, count - got.size()));
            if (n > 0) {
                got.insert(got.end(), buffer, buffer + n);
                continue;
            }
            pollfd p {master_, POLLIN, 0};
            ::poll(&p, 1, 20);
        }
        // May hold fewer than count bytes when the deadline passed. Callers compare it with the
        // expected bytes, so a short result fails there.
        return got;
    }

private:
    int master_ = -1;
    std::string slavePath_;
};

// Waits for the device's event items; the position of the ready one, or kWaitTimeout.
int waitForDevice(SerialDevice& device, int timeoutMs = 2000)
{
    // waitForAny gives the index of the first ready item. Index 0 is the device's descriptor, as
    // EventWaitsAreTheDescriptorAndTheModemEvent checks.
    std::vector<WaitItem> items = device.eventWaits();
    return waitForAny(items, timeoutMs);
}

// Reads from the device until `count` bytes came or two seconds passed.
Bytes readDevice(SerialDevice& device, std::size_t count)
{
    Bytes got;
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::uint8_t buffer[4096];
        std::size_t n = 0;
        // Success with n left at 0 means nothing was waiting. The loop then waits at most 50 ms on
        // the device's items before reading again.
        EXPECT_EQ(device.read(buffer, std::min(sizeof buffer, count - got.size()), n), 0);
        if (n > 0) {
            got.insert(got.end(), buffer, buffer + n);
            continue;
        }
        waitForDevice(device, 50);
    }
    return got;
}

// Each test gets a fresh pty and a device opened on its slave. Members are destroyed in reverse
// order, so the device goes before the pty closes its master.
class SerialDeviceOnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT failing in SetUp keeps the test body from running.
        ASSERT_TRUE(pty.ok()) << "no pseudo-terminal";
        device = makeSystemSerialDevice();
        ASSERT_EQ(device->open(pty.slavePath()), 0) << pty.slavePath();
    }

    Pty pty;
    std::unique_ptr<SerialDevice> device;
};

TEST(SerialFunctionName, NamesEachFunction)
{
    EXPECT_STREQ(serialFunctionName(SerialFunction::SetRts), "SETRTS");
    EXPECT_STREQ(serialFunctionName(SerialFunction::ClrRts), "CLRRTS");
    EXPECT_STREQ(serialFunctionName(SerialFunction::SetDtr), "SETDTR");
    EXPECT_STREQ(serialFunctionName(SerialFunction::ClrDtr), "CLRDTR");
    EXPECT_STREQ(serialFunctionName(SerialFunction::SetBreak), "SETBREAK");
    EXPECT_STREQ(serialFunctionName(SerialFunction::ClrBreak), "CLRBREAK");
}

TEST_F(SerialDeviceOnPty, DataPassesBothWaysUnchanged)
{
    // Every byte value, so raw mode is proven: no CR/LF translation, no XON/XOFF, no signals,
    // no end-of-file character, no echo.
    Bytes all(256);
    // Fills all with 0 to 255 in order, so any byte dropped, added or changed shows in the
    // comparison.
    for (int i = 0; i < 256; ++i)
        all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);

    pty.write(all);
    // Readiness of the descriptor item (index 0) shows the bytes reached the slave side.
    EXPECT_EQ(waitForDevice(*device), 0);
    EXPECT_EQ(readDevice(*device, all.size()), all);

    // The other direction: the device writes and the test reads the master.
    std::size_t written = 0;
    ASSERT_EQ(device->write(all, written), 0);
    EXPECT_EQ(written, all.size());
    EXPECT_EQ(pty.read(all.size()), all);
    // Nothing came back as an echo.
    std::uint8_t byte = 0;
    // got starts at 1, so the check proves read set it to 0 rather than leaving it alone.
    std::size_t got = 1;
    EXPECT_EQ(device->read(&byte, 1, got), 0);
    EXPECT_EQ(got, 0u);
}

TEST_F(SerialDeviceOnPty, LargeWritesTakePartsAndWaitForRoom)
{
    // Fails the run after 30 s, so a write that never finds room ends the test instead of hanging
    // it.
    Watchdog watchdog(30s, "a 256 KiB write through a pty");
    Bytes data(256 * 1024);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    Bytes received;
    // The master must be drained at the same time. Otherwise the pty queue fills and the device
    // never gets room to write more.
    std::thread reader([&] { received = pty.read(data.size()); });
    std::size_t done = 0;
    int waits = 0;
    while (done < data.size()) {
        std::size_t written = 0;
        // Each call writes as much as fits and reports it in written, which may be less than what
        // remains.
        ASSERT_EQ(device->write(ByteSpan(data).subspan(done), written), 0);
        done += written;
        if (done < data.size()) {
            // Waits up to 1 s for room on the device's descriptor before trying the rest.
            WaitItem item = device->writeWait();
            EXPECT_EQ(item.pollEvents, POLLOUT);
            waitForAny(std::span<WaitItem>(&item, 1), 1000);
            ++waits;
        }
    }
    // Joined before the comparison, because the reader thread is what fills received.
    reader.join();
    EXPECT_EQ(received, data);
    EXPECT_GT(waits, 0); // the pty's queue is smaller than the data
}

TEST_F(SerialDeviceOnPty, ReadWithNothingWaitingGivesNoBytesAndSuccess)
{
    std::uint8_t buffer[16];
    // Preset to 99 so the checks prove read and write set their counts to 0.
    std::size_t got = 99;
    EXPECT_EQ(device->read(buffer, sizeof buffer, got), 0);
    EXPECT_EQ(got, 0u);
    // A zero-length buffer is also success with no bytes.
    EXPECT_EQ(device->read(buffer, 0, got), 0);
    EXPECT_EQ(got, 0u);
    std::size_t written = 99;
    // An empty span writes nothing and still succeeds.
    EXPECT_EQ(device->write(ByteSpan(), written), 0);
    EXPECT_EQ(written, 0u);
}

// While one device object holds the path, a second object is refused with 5.
TEST_F(SerialDeviceOnPty, SecondOpenOfTheSamePathIsRefusedWith5)
{
    auto second = makeSystemSerialDevice();
    EXPECT_EQ(second->open(pty.slavePath()), 5);
    // The same object may not hold it twice either, but reopening closes the first.
    EXPECT_EQ(device->open(pty.slavePath()), 0);
    EXPECT_EQ(second->open(pty.slavePath()), 5);
    device->close();
    EXPECT_EQ(second->open(pty.slavePath()), 0);
    EXPECT_EQ(device->open(pty.slavePath()), 5);
}

// Codes from open: 2 for a path that does not exist (the empty one included), 1 for something
// there that is not a usable terminal, and 3 for a path that runs through a plain file.
TEST(SerialDevice, PathsThatAreNotTerminals)
{
    auto device = makeSystemSerialDevice();
    EXPECT_EQ(device->open("/dev/pts/no-such-terminal"), 2);
    EXPECT_EQ(device->open("/no/such/folder/ttyUSB0"), 2);
    EXPECT_EQ(device->open(""), 2);
    test::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    std::ofstream(dir.file("plain")) << "x";
    // Not a character device: 1 ("Incorrect function."), as for a device that is not a tty.
    EXPECT_EQ(device->open(dir.file("plain")), 1);
    EXPECT_EQ(device->open(dir.path()), 1);
    EXPECT_EQ(device->open("/dev/null"), 1);
    // A path below a plain file.
    EXPECT_EQ(device->open(dir.file("plain") + "/ttyS0"), 3);
}

// Every call on a device never opened returns 6. Output counts are still cleared: events goes from
// 7 to 0 and count from 5 to 0.
TEST(SerialDevice, AClosedDeviceRefusesEverythingWith6)
{
    auto device = makeSystemSerialDevice();
    SerialLineSettings settings;
    SerialLineState state;
    std::uint32_t events = 7;
    std::uint8_t byte = 0;
    std::size_t count = 5;
    EXPECT_EQ(device->getState(settings), 6);
    EXPECT_EQ(device->setState(settings), 6);
    EXPECT_EQ(device->setupQueues(4096, 4096), 6);
    EXPECT_EQ(device->escape(SerialFunction::SetDtr), 6);
    EXPECT_EQ(device->purge(), 6);
    EXPECT_EQ(device->clearError(state), 6);
    SerialModemLines lines;
    EXPECT_EQ(device->readModemLines(lines), 6);
    EXPECT_EQ(device->takeEvents(events), 6);
    EXPECT_EQ(events, 0u);
    EXPECT_EQ(device->read(&byte, 1, count), 6);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(device->write(ByteSpan(&byte, 1), count), 6);
    // There is nothing to wait on: no event items, and a write wait whose fd is -1.
    EXPECT_TRUE(device->eventWaits().empty());
    EXPECT_EQ(device->writeWait().fd, -1);
    device->close(); // twice is fine
    device->close();
}

// Whatever setState accepts, getState must give back unchanged.
TEST_F(SerialDeviceOnPty, LineSettingsRoundTrip)
{
    SerialLineSettings s;
    s.baudRate = 9600;
    s.byteSize = 8;
    s.parity = 0;
    s.stopBits = 0;
    ASSERT_EQ(device->setState(s), 0);
    SerialLineSettings back;
    ASSERT_EQ(device->getState(back), 0);
    EXPECT_EQ(back, s);

    // A rate no B constant has, through BOTHER.
    s.baudRate = 250000;
    ASSERT_EQ(device->setState(s), 0);
    ASSERT_EQ(device->getState(back), 0);
    EXPECT_EQ(back.baudRate, 250000u);
    EXPECT_EQ(back, s);

    // Covers all 20 pairs of parity 0 to 4 and byte size 5 to 8. stopBits 1 is used only with 5
    // bits and 2 with the others, the pairings the refused cases below show the line accepts.
    for (std::uint8_t parity = 0; parity <= 4; ++parity) {
        for (std::uint8_t byteSize = 5; byteSize <= 8; ++byteSize) {
            s.parity = parity;
            s.byteSize = byteSize;
            s.stopBits = byteSize == 5 ? 1 : 2;
            ASSERT_EQ(device->setState(s), 0) << int(parity) << " " << int(byteSize);
            ASSERT_EQ(device->getState(back), 0);
            EXPECT_EQ(back, s) << int(parity) << " " << int(byteSize);
        }
    }

    // Starts from default settings so that only the flow-control and XON/XOFF fields set below
    // differ.
    s = SerialLineSettings {};
    s.baudRate = 115200;
    s.outX = true;
    s.inX = true;
    s.xonChar = 0x01;
    s.xoffChar = 0x02;
    s.outxCtsFlow = true;
    s.rtsControl = 2;
    s.outxDsrFlow = true;
    s.dtrControl = 2;
    s.dsrSensitivity = true;
    s.txContinueOnXoff = true;
    s.xonLim = 100;
    s.xoffLim = 200;
    ASSERT_EQ(device->setState(s), 0);
    ASSERT_EQ(device->getState(back), 0);
    EXPECT_EQ(back, s);

    // RTS/CTS is one kernel flag: either half turns it on and is kept as set.
    s.outxCtsFlow = false;
    ASSERT_EQ(device->setState(s), 0);
    ASSERT_EQ(device->getState(back), 0);
    EXPECT_EQ(back, s);
    s.outxCtsFlow = true;
    s.rtsControl = 1;
    ASSERT_EQ(device->setState(s), 0);
    ASSERT_EQ(device->getState(back), 0);
    EXPECT_EQ(back, s);
}

// Settings applied first, so the check at the end can show the refused calls left the line as it
// was.
TEST_F(SerialDeviceOnPty, SettingsTheLineCannotHaveAreRefusedWith87AndChangeNothing)
{
    SerialLineSettings good;
    good.baudRate = 19200;
    good.byteSize = 7;
    good.parity = 2;
    ASSERT_EQ(device->setState(good), 0);

    // Copies good, applies one change and returns setState's code. Each case therefore differs
    // from good in a single way.
    auto refused = [&](auto change) {
        SerialLineSettings s = good;
        change(s);
        return device->setState(s);
    };
    EXPECT_EQ(refused([](SerialLineSettings& s) { s.byteSize = 8, s.stopBits = 1; }), 87); // 1.5 stop bits
    EXPECT_EQ(refused([](SerialLineSettings& s) { s.byteSize = 6, s.stopBits = 1; }), 87);
    EXPECT_EQ(refused([](SerialLineSettings& s) { s.byteSize = 5, s.stopBits = 2; }), 87);
    EXPECT_EQ(refused([](SerialLineSettings& s) { s.stopBits = 3; }), 87);
    EXPECT_EQ(refused([](SerialLineSettings& s) { s.baudRate = 0; }), 87);
    EXPECT_EQ(refused([](SerialLineSettings& s) { s.byteSize = 4; }), 87);
    EXPECT_EQ(refused([](SerialLineSettings& s) { s.byteSize = 9; }), 87);
    EXPECT_EQ(refused([](SerialLineSettings& s) { s.parity = 5; }), 87);
    EXPECT_EQ(refused([](SerialLineSettings& s) { s.dtrControl = 3; }), 87);
    EXPECT_EQ(refused([](SerialLineSettings& s) { s.rtsControl = 3; }), 87);
    // With outX on, XON and XOFF set to the same character are refused.
    EXPECT_EQ(refused([](SerialLineSettings& s) { s.outX = true, s.xonChar = s.xoffChar = 0x11; }), 87);

    SerialLineSettings back;
    ASSERT_EQ(device->getState(back), 0);
    // None of the refused calls changed the line.
    EXPECT_EQ(back, good);
}

TEST_F(SerialDeviceOnPty, QueuesAreKeptAndPurgeDropsWhatWaits)
{
    // Queue sizes are accepted on a pty even though nothing visible changes.
    EXPECT_EQ(device->setupQueues(8192, 4096), 0);
    pty.write(toBytes("discard me"));
    ASSERT_EQ(waitForDevice(*device), 0);
    // purge drops bytes that arrived but were not read. clearError then counts 0 waiting and read
    // gives nothing.
    EXPECT_EQ(device->purge(), 0);
    SerialLineState state;
    ASSERT_EQ(device->clearError(state), 0);
    EXPECT_EQ(state.inQueue, 0u);
    std::uint8_t buffer[16];
    std::size_t got = 9;
    EXPECT_EQ(device->read(buffer, sizeof buffer, got), 0);
    EXPECT_EQ(got, 0u);
}

TEST_F(SerialDeviceOnPty, ModemFunctionsFailOnAPtyWithoutHarm)
{
    // A pty has no modem lines: ENOTTY, "Incorrect function.".
    EXPECT_EQ(device->escape(SerialFunction::SetRts), 1);
    EXPECT_EQ(device->escape(SerialFunction::ClrRts), 1);
    EXPECT_EQ(device->escape(SerialFunction::SetDtr), 1);
    EXPECT_EQ(device->escape(SerialFunction::ClrDtr), 1);
    SerialModemLines lines;
    EXPECT_EQ(device->readModemLines(lines), 1);
    // Break: the kernel answers for a driver without it; either way no harm.
    const int setBreak = device->escape(SerialFunction::SetBreak);
    const int clearBreak = device->escape(SerialFunction::ClrBreak);
    EXPECT_TRUE(setBreak == 0 || setBreak == 1) << setBreak;
    EXPECT_TRUE(clearBreak == 0 || clearBreak == 1) << clearBreak;
    // A value outside the SerialFunction enum is refused with 87, unlike the 1 for functions a pty
    // lacks.
    EXPECT_EQ(device->escape(static_cast<SerialFunction>(99)), 87);
    // The line still works.
    std::size_t written = 0;
    ASSERT_EQ(device->write(toBytes("ok"), written), 0);
    EXPECT_EQ(toText(pty.read(2)), "ok");
}

TEST_F(SerialDeviceOnPty, ClearErrorReportsNoErrorsAndTheBytesWaiting)
{
    SerialLineState state;
    ASSERT_EQ(device->clearError(state), 0);
    EXPECT_EQ(state.errors, 0u);
    EXPECT_EQ(state.inQueue, 0u);
    pty.write(toBytes("seven!!"));
    ASSERT_EQ(waitForDevice(*device), 0);
    // The line discipline may take a moment to move the bytes across.
    for (int i = 0; i < 200 && state.inQueue < 7; ++i) {
        ASSERT_EQ(device->clearError(state), 0);
        if (state.inQueue < 7)
            std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(state.errors, 0u);
    EXPECT_EQ(state.inQueue, 7u);
    EXPECT_EQ(state.outQueue, 0u);
    // A pty has no modem lines, so every line flag reads false.
    EXPECT_FALSE(state.cts);
    EXPECT_FALSE(state.dsr);
    EXPECT_FALSE(state.rlsd);
    EXPECT_FALSE(state.ring);
}

TEST_F(SerialDeviceOnPty, TakeEventsReportsBytesToRead)
{
    std::uint32_t events = 99;
    // Taking events clears them; a fresh device has none.
    ASSERT_EQ(device->takeEvents(events), 0);
    EXPECT_EQ(events, 0u);
    // Nothing is ready before the peer writes.
    EXPECT_EQ(waitForDevice(*device, 50), kWaitTimeout);

    pty.write(toBytes("abc"));
    ASSERT_EQ(waitForDevice(*device), 0);
    ASSERT_EQ(device->takeEvents(events), 0);
    // Arriving bytes give kEvRxChar and nothing else.
    EXPECT_EQ(events, kEvRxChar);
    EXPECT_EQ(toText(readDevice(*device, 3)), "abc");
    // With the bytes read, the events are taken, and neither the descriptor nor the event is ready
    // any more.
    ASSERT_EQ(device->takeEvents(events), 0);
    EXPECT_EQ(events, 0u);
    EXPECT_EQ(waitForDevice(*device, 50), kWaitTimeout);
}

// Item 0 is the descriptor, polled for POLLIN with no event. Item 1 is an event object that is not
// manual-reset. writeWait uses the same descriptor as item 0.
TEST_F(SerialDeviceOnPty, EventWaitsAreTheDescriptorAndTheModemEvent)
{
    std::vector<WaitItem> items = device->eventWaits();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].event, nullptr);
    EXPECT_GE(items[0].fd, 0);
    EXPECT_EQ(items[0].pollEvents, POLLIN);
    ASSERT_NE(items[1].event, nullptr);
    EXPECT_FALSE(items[1].event->isManualReset());
    EXPECT_EQ(device->writeWait().fd, items[0].fd);
}

TEST_F(SerialDeviceOnPty, CloseAndReopenDoNotHang)
{
    Watchdog watchdog(30s, "closing and reopening a serial device");
    const auto started = std::chrono::steady_clock::now();
    // Fifty close-and-open cycles must all succeed within 10 s overall.
    for (int i = 0; i < 50; ++i) {
        device->close();
        ASSERT_EQ(device->open(pty.slavePath()), 0);
    }
    device->close();
    // Destroying the device must release the slave, or other's open would be refused with 5.
    device.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    // Closed means released: another device may have it now.
    auto other = makeSystemSerialDevice();
    EXPECT_EQ(other->open(pty.slavePath()), 0);
}

TEST_F(SerialDeviceOnPty, PeerClosingEndsTheLineWithAnError)
{
    Watchdog watchdog(30s, "a hung-up line");
    pty.write(toBytes("last"));
    ASSERT_EQ(waitForDevice(*device), 0);
    EXPECT_EQ(toText(readDevice(*device, 4)), "last");
    pty.closeMaster();

    // The line is ready at once and says why when read, every time, instead of 0 bytes forever.
    ASSERT_EQ(waitForDevice(*device), 0);
    std::uint32_t events = 0;
    ASSERT_EQ(device->takeEvents(events), 0);
    EXPECT_TRUE(events & kEvRxChar);
    std::uint8_t buffer[16];
    std::size_t got = 0;
    EXPECT_EQ(device->read(buffer, sizeof buffer, got), 1167);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(device->read(buffer, sizeof buffer, got), 1167);
    std::size_t written = 0;
    EXPECT_EQ(device->write(toBytes("x"), written), 1167);
    // The line state is empty; the read is what tells.
    SerialLineState state;
    // Preset to 5 so the check proves clearError overwrote it with 0.
    state.inQueue = 5;
    EXPECT_EQ(device->clearError(state), 0);
    EXPECT_EQ(state.inQueue, 0u);
    EXPECT_EQ(state.errors, 0u);
    EXPECT_EQ(device->escape(SerialFunction::SetBreak), 1167);
    device->close();
}

} // namespace
} // namespace wirelisk::platform
