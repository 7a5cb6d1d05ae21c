// The serial engine over pseudo-terminals (data, delimiting, writes, errors, the automatic
// actions) and over a scripted device (modem lines, line errors, ring, control functions).
#include "engine/ComControl.h"
#include "engine/SerialTransport.h"
#include "EngineHarness.h"
#include "FakeSerialDevice.h"
#include "PtyPeer.h"
#include "commset/MessageIds.h"
#include "platform/SerialDevice.h"
#include "platform/SerialPortMap.h"
#include "platform/SystemErrorText.h"
#include "platform/Win32Error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>


namespace wirelisk::test {
namespace {

namespace msg = commset::msg;
using engine::ComLine;
using log::Recv;
using log::Send;

// Copies each character of `text` as one byte and adds no closing NUL. The NUL-ended texts the
// engine logs are compared through toText and explicit lengths instead.
Bytes bytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// Port1 as COM1 on `path`.
commset::CommSet comSet()
{
    commset::CommSet set;
    commset::PortSettings& p = set.ports[0];
    p.usePort = 1;
    p.commType = commset::Com;
    // Index 0 picks the first entry of whatever SerialPortMap the test installs. The failed-open
    // test also passes it to platform::comName to build the expected COM name.
    p.comPortIndex = 0;
    p.comBaudRate = 115200;
    return set;
}

// Waits until the pane's state of Port1 satisfies `done` (bounded).
bool waitForPane(EngineHarness& h, const std::function<bool(const engine::ComControlState&)>& done)
{
    // At most 1000 looks 5 ms apart, about five seconds. Afterwards it returns false, so the
    // calling EXPECT fails instead of the test hanging.
    for (int i = 0; i < 1000; ++i) {
        if (done(h.comControl(0)))
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// Each test gets a fresh pseudo-terminal as the peer. Its path becomes entry 0 of the port map in
// startOnPty.
class SerialEngineTest : public ::testing::Test {
protected:
    // An ASSERT failure in SetUp skips the test body, so no test runs without a pty behind it.
    void SetUp() override { ASSERT_TRUE(pty.ok()) << "no pseudo-terminal available"; }

    // Starts Port1 on the pty with the settings the test chose and waits until it is serving.
    void startOnPty(EngineHarness& h)
    {
        // The map is installed on the UI side before start. The run's open of comPortIndex 0 then
        // resolves to the pty path; set after start, the open could meet the old map.
        h.onUi([&] { h.controller->setSerialPortMap(platform::SerialPortMap(std::vector<std::string> {pty.path()})); });
        h.start(0);
        // One connection means the device is open and serving. Bytes the test writes after this
        // are read by the run, not lost before it.
        ASSERT_TRUE(h.waitForConnections(0, 1));
    }

    // The far end of the line: what the test writes here is received by Port1, and Port1's sends
    // are read here.
    PtyPeer pty;
};

TEST_F(SerialEngineTest, RawBlocksBothWaysWithACompletedWriteAfterEachSend)
{
    EngineHarness h(comSet());
    startOnPty(h);
    pty.write(bytesOf("hello"));
    ASSERT_TRUE(h.waitForBytes(0, Recv, 5));
    EXPECT_EQ(h.joined(0, Recv), bytesOf("hello"));

    h.sendData.replace(bytesOf("abc"));
    h.send(0);
    EXPECT_EQ(pty.read(3), bytesOf("abc"));
    // Waiting for WriteCompleted before the stop fixes the order of the message list checked
    // below.
    ASSERT_TRUE(h.waitForMessage(0, msg::serial::WriteCompleted));
    h.stop(0);
    ASSERT_TRUE(h.waitForEnded(0));

    const std::vector<int> ids = h.messages(0);
    // After the user's stop the list ends with Stopped, not SerialEnd.
    const std::vector<int> expected {msg::serial::SerialStart, msg::serial::WriteCompleted, msg::serial::Stopped};
    EXPECT_EQ(ids, expected);
    // The user's stop: no closing message, and the pane enabled during the run and disabled after.
    EXPECT_EQ(h.comEnabledHistory(0), (std::vector<bool> {true, false}));
}

// One delimiting setup fed one input. `blocks` are the Recv records expected while the rest is
// still pending.
struct DelimitCase {
    const char* name;
    std::int32_t mode;
    std::int32_t fixedSize;
    Bytes delimiters;
    Bytes input;
    // Each block keeps its delimiter, as the CR case shows.
    std::vector<Bytes> blocks; // before the flush
    Bytes pending;             // shown in the pane, then flushed as one more block
};

TEST_F(SerialEngineTest, DelimitModesCutBlocksAndKeepTheRestPendingUntilFlush)
{
    // Fixed size 4 on "0123456789" cuts "0123" and "4567" and keeps "89". With CR and LF as
    // delimiters, "AB\r\nC" gives "AB\r" and "\n" and keeps "C". An empty delimiter list or a
    // fixed size of 0 cuts nothing.
    const DelimitCase cases[] = {
        {"fixed size 4, 10 bytes", commset::DelimitFixedSize, 4, {}, bytesOf("0123456789"), {bytesOf("0123"), bytesOf("4567")},
            bytesOf("89")},
        {"CR and LF each end a block", commset::DelimitChar, 0, {0x0D, 0x0A}, {0x41, 0x42, 0x0D, 0x0A, 0x43},
            {{0x41, 0x42, 0x0D}, {0x0A}}, {0x43}},
        {"no delimiter: nothing until flush", commset::DelimitChar, 0, {}, bytesOf("abc"), {}, bytesOf("abc")},
        {"fixed size 0 makes no block", commset::DelimitFixedSize, 0, {}, bytesOf("xy"), {}, bytesOf("xy")},
    };
    // Each case gets its own harness and run, but all share the fixture's one pty.
    for (const DelimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        commset::CommSet set = comSet();
        set.ports[0].comDelimitMode = c.mode;
        set.ports[0].comFixedSize = c.fixedSize;
        set.ports[0].comDelimiterBytes = c.delimiters;
        EngineHarness h(set);
        startOnPty(h);
        pty.write(c.input);
        // The pane showing exactly the expected pending bytes means the whole input has been
        // consumed. The Recv records read next are therefore final.
        const auto pendingShown = [&] { return h.comControl(0).pending == c.pending; };
        for (int i = 0; i < 500 && !pendingShown(); ++i)
            std::this_thread::sleep_for(5ms);
        ASSERT_TRUE(pendingShown());
        std::vector<Bytes> blocks;
        for (const auto& r : h.recordsOf(0, Recv))
            blocks.push_back(r.data);
        EXPECT_EQ(blocks, c.blocks);

        // The flush goes through the controller on the UI side. It must add exactly one Recv
        // record holding the former pending bytes and leave the pane's pending empty.
        h.onUi([&] { h.controller->flushComPending(0); });
        ASSERT_TRUE(h.waitForRecords(0, Recv, c.blocks.size() + 1));
        EXPECT_EQ(h.recordsOf(0, Recv).back().data, c.pending);
        EXPECT_TRUE(h.comControl(0).pending.empty());
    }
}

TEST_F(SerialEngineTest, DiscardDropsThePendingBytes)
{
    // With LF as the only delimiter, "junk" has no end and stays pending.
    commset::CommSet set = comSet();
    set.ports[0].comDelimitMode = commset::DelimitChar;
    set.ports[0].comDelimiterBytes = {0x0A};
    EngineHarness h(set);
    startOnPty(h);
    pty.write(bytesOf("junk"));
    // Bounded wait, about 2.5 seconds, until the pane shows the junk as pending, so the discard
    // has something to drop.
    for (int i = 0; i < 500 && h.comControl(0).pending.empty(); ++i)
        std::this_thread::sleep_for(5ms);
    h.onUi([&] { h.controller->discardComPending(0); });
    // Once the engine has taken the request it has carried it out: a new line is a block alone.
    for (int i = 0; i < 1000 && !h.comControl(0).requests.empty(); ++i)
        std::this_thread::sleep_for(5ms);
    // Had the discard not been carried out, the first block would be "junkok\n" instead of "ok\n".
    pty.write(bytesOf("ok\n"));
    ASSERT_TRUE(h.waitForRecords(0, Recv, 1));
    EXPECT_EQ(h.recordsOf(0, Recv).front().data, bytesOf("ok\n"));
}

TEST_F(SerialEngineTest, AnElementLongerThanTheOutQueueIsLoggedThenEndsTheRun)
{
    commset::CommSet set = comSet();
    // The out queue holds 2048 bytes, so a single 3000-byte element cannot fit.
    set.ports[0].comOutQueueSize = 2048;
    EngineHarness h(set);
    startOnPty(h);
    h.sendData.replace(Bytes(3000, 0x55));
    h.send(0);
    // The run ends by itself, so no stop is needed.
    ASSERT_TRUE(h.waitForEnded(0));
    const auto sent = h.recordsOf(0, Send);
    ASSERT_EQ(sent.size(), 1u);
    // The Send record still carries the whole element, 3000 bytes, before the error is logged.
    EXPECT_EQ(sent.front().data.size(), 3000u);
    // SerialEnd, not Stopped: the run ended on its own.
    const std::vector<int> expected {msg::serial::SerialStart, msg::serial::ElementTooLong, msg::serial::SerialEnd};
    EXPECT_EQ(h.messages(0), expected);
}

TEST_F(SerialEngineTest, DevicesThatCannotBeOpenedAreToldWithTheirReason)
{
    // A COM name with no device behind it, one mapped to a path that does not exist, and a device
    // another holder has. The record's data names the COM name, the device and the reason.
    const std::string notFound(platform::knownSystemErrorText(2));
    // An empty text would let the data comparison pass without checking any reason.
    ASSERT_FALSE(notFound.empty());
    // An empty map gives the engine no device name, which the data shows as "(no device)". A
    // mapped but nonexistent path is shown as that path.
    const struct {
        std::vector<std::string> devices;
        std::string device; // as the data names it
    } missing[] = {
        {{}, "(no device)"},
        {{"/nonexistent/wirelisk-tty"}, "/nonexistent/wirelisk-tty"},
    };
    for (const auto& c : missing) {
        SCOPED_TRACE(c.device);
        EngineHarness h(comSet());
        h.onUi([&] { h.controller->setSerialPortMap(platform::SerialPortMap(c.devices)); });
        h.start(0);
        ASSERT_TRUE(h.waitForEnded(0));
        const std::vector<int> expected {msg::serial::SerialStart, msg::serial::OpenFailed, msg::serial::SerialEnd};
        EXPECT_EQ(h.messages(0), expected);
        const auto records = h.recordsOf(0, log::Message);
        // records[0] is SerialStart, so records[1] is the OpenFailed record.
        EXPECT_EQ(records[1].errorCode, 2);
        // Expected form: COM name, a space, the device, ": ", then the reason text. For example,
        // with COM1 and the path case this is "COM1 /nonexistent/wirelisk-tty: " followed by the
        // text.
        EXPECT_EQ(records[1].dataText(), platform::comName(comSet().ports[0].comPortIndex) + " " + c.device + ": " + notFound);
        // The pane is enabled and disabled even when the open fails.
        EXPECT_EQ(h.comEnabledHistory(0), (std::vector<bool> {true, false}));
    }
    {
        // The test holds the pty open first, so the engine's open of the same path fails with code
        // 5.
        std::unique_ptr<platform::SerialDevice> holder = platform::makeSystemSerialDevice();
        ASSERT_EQ(holder->open(pty.path()), 0);
        EngineHarness h(comSet());
        h.onUi([&] { h.controller->setSerialPortMap(platform::SerialPortMap(std::vector<std::string> {pty.path()})); });
        h.start(0);
        ASSERT_TRUE(h.waitForEnded(0));
        const auto records = h.recordsOf(0, log::Message);
        ASSERT_GE(records.size(), 2u);
        EXPECT_EQ(records[1].messageId, msg::serial::OpenFailed);
        EXPECT_EQ(records[1].errorCode, 5);
        // A substring search is used because the data also begins with the COM name.
        EXPECT_NE(records[1].dataText().find(pty.path() + ": " + std::string(platform::knownSystemErrorText(5))),
            std::string::npos)
            << records[1].dataText();
        // Released only after the run has ended, so the engine never sees the device free.
        holder->close();
    }
}

TEST_F(SerialEngineTest, RetryStartsTheRunAgainAfterTheCycle)
{
    commset::CommSet set = comSet();
    // With a 50 ms cycle and an empty map, every open fails and the run is started again.
    set.ports[0].comRetryCycleMs = 50;
    EngineHarness h(set);
    h.onUi([&] { h.controller->setSerialPortMap(platform::SerialPortMap(std::vector<std::string> {})); });
    h.start(0);
    // Three OpenFailed records prove at least two restarts after the first failure.
    ASSERT_TRUE(h.waitForCount(0, msg::serial::OpenFailed, 3));
    h.stop(0);
    ASSERT_TRUE(h.waitIdle(0));
    // The stop came during a run or during the wait before one; either way it is told once.
    EXPECT_LE(h.count(0, msg::serial::Stopped), 1);
}

TEST_F(SerialEngineTest, WatchdogEndsASilentLine)
{
    commset::CommSet set = comSet();
    // Nothing is written to the pty, so after 100 ms of silence the watchdog ends the run.
    set.ports[0].watchdogOn = 1;
    set.ports[0].watchdogPeriodMs = 100;
    EngineHarness h(set);
    startOnPty(h);
    ASSERT_TRUE(h.waitForEnded(0));
    const std::vector<int> expected {msg::serial::SerialStart, msg::serial::ReceiveTimeout, msg::serial::SerialEnd};
    EXPECT_EQ(h.messages(0), expected);
}

TEST_F(SerialEngineTest, ReplyEchoesEachBlockToThePeer)
{
    commset::CommSet set = comSet();
    set.ports[0].replyOn = 1;
    set.ports[0].replyKind = commset::ReplyEcho;
    // With LF as the delimiter, "ping\n" forms one block, and the echo sends that block back
    // whole.
    set.ports[0].comDelimitMode = commset::DelimitChar;
    set.ports[0].comDelimiterBytes = {0x0A};
    EngineHarness h(set);
    startOnPty(h);
    pty.write(bytesOf("ping\n"));
    EXPECT_EQ(pty.read(5), bytesOf("ping\n"));
}

TEST_F(SerialEngineTest, StopDuringTrafficEndsPromptly)
{
    EngineHarness h(comSet());
    startOnPty(h);
    std::atomic<bool> done {false};
    // Writes up to 2000 blocks of 512 bytes, about 1 MB, until `done`. This keeps data arriving
    // while the stop is handled.
    std::thread peer([&] {
        const Bytes block(512, 0x33);
        for (int i = 0; i < 2000 && !done; ++i)
            pty.write(block);
    });
    // 4096 bytes received means traffic is flowing when the stop is given.
    ASSERT_TRUE(h.waitForBytes(0, Recv, 4096));
    h.stop(0);
    ASSERT_TRUE(h.waitForEnded(0));
    // `done` is set only after the run has ended, so the writer stops and can be joined. pty.write
    // may block once nobody reads.
    done = true;
    peer.join();
    EXPECT_EQ(h.count(0, msg::serial::Stopped), 1);
    // The user's stop is told once as Stopped, with no SerialEnd.
    EXPECT_EQ(h.count(0, msg::serial::SerialEnd), 0);
}

TEST_F(SerialEngineTest, ThePeerGoingAwayEndsTheRunWithAReadError)
{
    EngineHarness h(comSet());
    // A PtyPeer of its own that the test can destroy mid-run. The fixture's pty plays no part
    // here.
    std::unique_ptr<PtyPeer> own = std::make_unique<PtyPeer>();
    ASSERT_TRUE(own->ok());
    h.onUi([&] { h.controller->setSerialPortMap(platform::SerialPortMap(std::vector<std::string> {own->path()})); });
    h.start(0);
    ASSERT_TRUE(h.waitForConnections(0, 1));
    // Destroying the peer closes the other side of the line under the running engine.
    own.reset();
    ASSERT_TRUE(h.waitForEnded(0));
    const auto ids = h.messages(0);
    // At least SerialStart, the failure, and SerialEnd.
    ASSERT_GE(ids.size(), 3u);
    // Whichever call first meets the missing line says so.
    const std::set<int> lineGone {msg::serial::ReadFailed, msg::serial::ReadZero, msg::serial::ClearErrorFailed,
        msg::serial::WaitEventFailed};
    // ids[1] is the first record after SerialStart.
    EXPECT_EQ(lineGone.count(ids[1]), 1u) << ids[1];
    EXPECT_EQ(ids.back(), msg::serial::SerialEnd);
}

TEST_F(SerialEngineTest, LinesAPtyCannotSwitchAreRefusedWithTheReasonAndTheirButtonsComeBack)
{
    EngineHarness h(comSet());
    startOnPty(h);
    // DTR pressed twice before the engine answers: both requests fail, and the button ends as the
    // line is (off), not as the second failure's opposite.
    h.onUi([&] {
        // All three presses are made in one UI call, so the engine answers none before the next
        // press is queued. The second DTR press therefore becomes CLRDTR.
        h.controller->toggleComLine(0, ComLine::Rts);
        h.controller->toggleComLine(0, ComLine::Dtr);
        h.controller->toggleComLine(0, ComLine::Dtr);
    });
    // A pty switches none of these lines, so each of the three requests fails.
    ASSERT_TRUE(h.waitForCount(0, msg::serial::EscapeFailed, 3));
    // The pane drops each refused press and shows the lines as they are: off, with no request
    // left.
    EXPECT_TRUE(waitForPane(h, [](const engine::ComControlState& s) { return !s.rts && !s.dtr && s.requests.empty(); }));

    // The expected error code is the platform's mapping of ENOTTY.
    const std::int32_t noModemLines = platform::win32ErrorFromErrno(ENOTTY);
    std::vector<std::string> functions;
    for (const auto& r : h.recordsOf(0, log::Message)) {
        if (r.messageId != msg::serial::EscapeFailed)
            continue;
        functions.push_back(toText(r.data));
        EXPECT_EQ(r.errorCode, noModemLines);
    }
    EXPECT_FALSE(platform::systemErrorText(noModemLines).empty());
    // Each record's data ends in a NUL, hence the 7-byte strings, one per function in the order
    // pressed.
    EXPECT_EQ(functions, (std::vector<std::string> {std::string("SETRTS\0", 7), std::string("SETDTR\0", 7),
                             std::string("CLRDTR\0", 7)}));
    // The run goes on.
    pty.write(bytesOf("ok"));
    // The refused switches do not end the run; data still arrives.
    EXPECT_TRUE(h.waitForReceived(0, bytesOf("ok")));
}

TEST_F(SerialEngineTest, APtyWithLineEventsOnSaysOnceThatItHasNoLinesAndRuns)
{
    commset::CommSet set = comSet();
    set.ports[0].modemLineEvents = 1;
    EngineHarness h(set);
    startOnPty(h);
    // A pty has no modem lines to read, so with line events on the engine says so once and keeps
    // running.
    ASSERT_TRUE(h.waitForMessage(0, msg::serial::ModemLinesUnreadable));
    pty.write(bytesOf("ok"));
    ASSERT_TRUE(h.waitForReceived(0, bytesOf("ok")));
    EXPECT_EQ(h.count(0, msg::serial::ModemLinesUnreadable), 1);
    // Because the lines cannot be read, no change is ever logged.
    EXPECT_EQ(h.count(0, msg::serial::ModemLineChanged), 0);
    for (const auto& r : h.recordsOf(0, log::Message)) {
        if (r.messageId == msg::serial::ModemLinesUnreadable) {
            EXPECT_EQ(r.errorCode, platform::win32ErrorFromErrno(ENOTTY));
        }
    }
}

// A scripted line behind the engine: what a pseudo-terminal has no way to show.
class ScriptedLineTest : public ::testing::Test {
protected:
    void start(EngineHarness& h)
    {
        // Set directly on the environment before start, so the run's open creates a
        // FakeSerialDevice on the fixture's `line` instead of a system device.
        h.controller->environment().makeSerialDevice = [this] { return std::make_unique<FakeSerialDevice>(line); };
        // The path only fills entry 0 of the map; the device itself comes from the factory above.
        h.onUi([&] { h.controller->setSerialPortMap(platform::SerialPortMap(std::vector<std::string> {"/dev/fake"})); });
        h.start(0);
        ASSERT_TRUE(h.waitForConnections(0, 1));
    }
    // Bounded like waitForPane, about five seconds. It needs the pane's lamp word to equal `word`
    // exactly, so any extra lamp fails the check.
    bool waitForLineStatus(EngineHarness& h, std::uint32_t word)
    {
        for (int i = 0; i < 1000; ++i) {
            if (h.comControl(0).lineStatus == word)
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    // Shared by the test and every device the factory makes, so scripting it reaches the open run.
    FakeSerialLine line;
};

TEST_F(ScriptedLineTest, LineChangesAreLoggedInOrderAndLightTheLamps)
{
    EngineHarness h(comSet());
    start(h);
    // A CTS, DSR and RLSD event with CTS on, DSR off and RLSD on. This gives the records CtsOn,
    // DsrOff and RlsdOn, and the lamp word CTS|RLSD.
    line.raise(platform::kEvCts | platform::kEvDsr | platform::kEvRlsd, true, false, true);
    ASSERT_TRUE(h.waitForMessage(0, msg::serial::RlsdOn));
    // DSR is off, so its lamp is not in the word.
    EXPECT_TRUE(waitForLineStatus(h, engine::kLineCts | engine::kLineRlsd));

    // Error, break and ring events with frame and break errors pending. This logs BreakOn,
    // LineErrorChanged and Ring, and the lamps show only frame and break.
    line.raise(platform::kEvErr | platform::kEvBreak | platform::kEvRing, false, false, false,
        platform::kCeFrame | platform::kCeBreak);
    ASSERT_TRUE(h.waitForMessage(0, msg::serial::Ring));
    EXPECT_TRUE(waitForLineStatus(h, engine::kLineFrame | engine::kLineBreak));
    // The next look finds the errors cleared.
    line.raise(platform::kEvCts, true, false, false);
    ASSERT_TRUE(h.waitForMessage(0, msg::serial::CtsOn));
    EXPECT_TRUE(waitForLineStatus(h, engine::kLineCts));

    // Within one event the records follow a fixed order: CTS, DSR, RLSD; then break, line error,
    // ring.
    const std::vector<int> expected {msg::serial::SerialStart, msg::serial::CtsOn, msg::serial::DsrOff, msg::serial::RlsdOn,
        msg::serial::BreakOn, msg::serial::LineErrorChanged, msg::serial::Ring, msg::serial::CtsOn};
    EXPECT_EQ(h.messages(0), expected);
    for (const auto& r : h.recordsOf(0, log::Message)) {
        if (r.messageId == msg::serial::LineErrorChanged) {
            // Only frame, overrun and parity are listed, each ON or OFF, with a closing NUL (45
            // bytes). Break has its own record.
            EXPECT_EQ(toText(r.data), std::string("CE_FRAME=ON, CE_OVERRUN=OFF, CE_RXPARITY=OFF\0", 45));
        }
    }
}

TEST_F(ScriptedLineTest, RtsPressedTwiceSwitchesTheLineOnThenOff)
{
    EngineHarness h(comSet());
    start(h);
    // The lines dropped at the start are counted here, so the two presses are found as the next
    // two calls.
    const std::size_t setupCalls = line.escapes().size(); // the lines dropped at the start
    h.onUi([&] { h.controller->toggleComLine(0, ComLine::Rts); });
    // The pane flips the button at once on the UI side, before the engine carries the request out.
    EXPECT_TRUE(h.comControl(0).rts);
    h.onUi([&] { h.controller->toggleComLine(0, ComLine::Rts); });
    EXPECT_FALSE(h.comControl(0).rts);
    // Bounded wait for the two switches to reach the device.
    for (int i = 0; i < 1000 && line.escapes().size() < setupCalls + 2; ++i)
        std::this_thread::sleep_for(5ms);
    const auto calls = line.escapes();
    ASSERT_EQ(calls.size(), setupCalls + 2);
    EXPECT_EQ(calls[setupCalls], platform::SerialFunction::SetRts);
    EXPECT_EQ(calls[setupCalls + 1], platform::SerialFunction::ClrRts);
    // Both requests are done and the line is back off.
    EXPECT_TRUE(waitForPane(h, [](const engine::ComControlState& s) { return s.requests.empty() && !s.rts; }));

    // A line the driver switches stays pressed once the engine has carried the request out.
    h.onUi([&] { h.controller->toggleComLine(0, ComLine::Dtr); });
    for (int i = 0; i < 1000 && line.escapes().size() < setupCalls + 3; ++i)
        std::this_thread::sleep_for(5ms);
    // dtrLine reflects the line as switched, and the button stays pressed.
    EXPECT_TRUE(waitForPane(h, [](const engine::ComControlState& s) { return s.requests.empty() && s.dtrLine; }));
    EXPECT_TRUE(h.comControl(0).dtr);
}

TEST_F(ScriptedLineTest, AFailingControlFunctionIsToldAndTheRunGoesOn)
{
    EngineHarness h(comSet());
    start(h);
    // From here every control function on the device fails.
    line.failEscapes(true);
    h.onUi([&] { h.controller->toggleComLine(0, ComLine::Break); });
    ASSERT_TRUE(h.waitForMessage(0, msg::serial::EscapeFailed));
    for (const auto& r : h.recordsOf(0, log::Message)) {
        if (r.messageId == msg::serial::EscapeFailed) {
            EXPECT_EQ(toText(r.data), std::string("SETBREAK\0", 9));
            // The device's nonzero code is passed through to the record.
            EXPECT_NE(r.errorCode, 0); // the device's reason
        }
    }
    // The failed break is undone in the pane: no request is left and the button is off.
    EXPECT_TRUE(waitForPane(h, [](const engine::ComControlState& s) { return s.requests.empty() && !s.brk; }));
    line.feed(bytesOf("still here"));
    EXPECT_TRUE(h.waitForReceived(0, bytesOf("still here")));
}

// The texts of the records `messageId` of Port1, without their closing NUL.
std::vector<std::string> textsOf(EngineHarness& h, int messageId)
{
    std::vector<std::string> texts;
    for (const auto& r : h.recordsOf(0, log::Message)) {
        if (r.messageId != messageId)
            continue;
        std::string text = toText(r.data);
        // Only one trailing NUL is dropped, and empty data gives an empty text.
        if (!text.empty() && text.back() == '\0')
            text.pop_back();
        texts.push_back(text);
    }
    return texts;
}

TEST_F(ScriptedLineTest, InputLineChangesAreLoggedInOrderWhenTheSettingIsOn)
{
    struct Step {
        bool cts, dsr, dcd, ring;
        std::vector<std::string> texts; // what this step adds
    };
    // Each step sets all four input lines. Only the lines that differ from the previous step are
    // logged, in the order CTS, DSR, DCD, RI.
    const Step steps[] = {
        {true, false, false, false, {"CTS ON"}},
        {true, true, true, false, {"DSR ON", "DCD ON"}},
        {false, true, true, true, {"CTS OFF", "RI ON"}},
        {false, false, false, false, {"DSR OFF", "DCD OFF", "RI OFF"}},
    };
    // Alone, and behind an idle-gap framer, which shares the loop's deadline with the looks.
    for (const std::int32_t framing : {commset::FramingNone, commset::FramingIdle}) {
        SCOPED_TRACE(framing);
        commset::CommSet set = comSet();
        set.ports[0].modemLineEvents = 1;
        set.ports[0].framing = framing;
        // `line` outlives each harness, so it is reset to all off before the next run opens it.
        line.setLines(false, false, false, false);
        // Taken before the run starts. A rise in lineReads then shows the run has taken its
        // starting state.
        const int readsBefore = line.lineReads();
        EngineHarness h(set);
        start(h);
        // The run takes the lines as they are when it opens the device: a change made before
        // that is its starting state, not a change.
        for (int i = 0; i < 2000 && line.lineReads() == readsBefore; ++i)
            std::this_thread::sleep_for(5ms);
        // Only after this can a setLines count as a change and not as the starting state.
        ASSERT_GT(line.lineReads(), readsBefore);
        std::vector<std::string> expected;
        for (const Step& step : steps) {
            // No event: the periodic look finds the change.
            line.setLines(step.cts, step.dsr, step.dcd, step.ring);
            expected.insert(expected.end(), step.texts.begin(), step.texts.end());
            // The wait is on the running total, so each step's records must arrive before the next
            // step changes the lines again.
            ASSERT_TRUE(h.waitForCount(0, msg::serial::ModemLineChanged, static_cast<int>(expected.size())));
        }
        EXPECT_EQ(textsOf(h, msg::serial::ModemLineChanged), expected);

        // A driver's event: its own record and the change, once (a look may come first).
        line.raise(platform::kEvCts, true, false, false);
        ASSERT_TRUE(h.waitForMessage(0, msg::serial::CtsOn));
        ASSERT_TRUE(h.waitForCount(0, msg::serial::ModemLineChanged, static_cast<int>(expected.size()) + 1));
        EXPECT_EQ(textsOf(h, msg::serial::ModemLineChanged).back(), "CTS ON");

        // Data still passes, framed or not.
        line.feed(bytesOf("data\r\n"));
        // The data passes whichever framing is active.
        EXPECT_TRUE(h.waitForReceived(0, bytesOf("data\r\n")));
        h.stop(0);
        ASSERT_TRUE(h.waitForEnded(0));
    }
}

TEST_F(ScriptedLineTest, WithTheSettingOffNoLineIsReadAndNoRecordAppears)
{
    EngineHarness h(comSet());
    start(h);
    // All lines are on and an event is raised, but with the setting off neither may cause a line
    // read.
    line.setLines(true, true, true, true);
    line.raise(platform::kEvCts, true, false, false);
    ASSERT_TRUE(h.waitForMessage(0, msg::serial::CtsOn));
    h.onUi([&] { h.controller->toggleComLine(0, ComLine::Dtr); });
    EXPECT_TRUE(waitForPane(h, [](const engine::ComControlState& s) { return s.requests.empty() && s.dtrLine; }));
    line.feed(bytesOf("x"));
    ASSERT_TRUE(h.waitForReceived(0, bytesOf("x")));

    // The event, the DTR switch and the data all went through without a single read of the input
    // lines.
    EXPECT_EQ(line.lineReads(), 0);
    for (const int id : {msg::serial::ModemLineChanged, msg::serial::ModemLineSwitched, msg::serial::ModemLinesUnreadable})
        EXPECT_EQ(h.count(0, id), 0) << id;
}

TEST_F(ScriptedLineTest, TheUsersLineSwitchesAreLoggedWhenTheSettingIsOn)
{
    commset::CommSet set = comSet();
    set.ports[0].modemLineEvents = 1;
    EngineHarness h(set);
    start(h);
    // Break pressed twice gives BREAK ON then BREAK OFF; each press is logged as one switch in
    // press order.
    const ComLine presses[] = {ComLine::Rts, ComLine::Dtr, ComLine::Break, ComLine::Break, ComLine::Rts};
    for (const ComLine press : presses)
        h.onUi([&] { h.controller->toggleComLine(0, press); });
    ASSERT_TRUE(h.waitForCount(0, msg::serial::ModemLineSwitched, 5));
    EXPECT_EQ(textsOf(h, msg::serial::ModemLineSwitched),
        (std::vector<std::string> {"RTS ON", "DTR ON", "BREAK ON", "BREAK OFF", "RTS OFF"}));

    // A switch the driver refuses is its failure record only.
    line.failEscapes(true);
    h.onUi([&] { h.controller->toggleComLine(0, ComLine::Dtr); });
    ASSERT_TRUE(h.waitForMessage(0, msg::serial::EscapeFailed));
    // The refused DTR switch adds no ModemLineSwitched record; the count stays at the five from
    // before.
    EXPECT_EQ(h.count(0, msg::serial::ModemLineSwitched), 5);
}

TEST_F(ScriptedLineTest, LinesThatCannotBeReadAreToldOnceAndNotReadAgain)
{
    commset::CommSet set = comSet();
    set.ports[0].modemLineEvents = 1;
    // Every line read fails, starting with the one at open.
    line.failLineReads(true);
    EngineHarness h(set);
    start(h);
    ASSERT_TRUE(h.waitForMessage(0, msg::serial::ModemLinesUnreadable));
    line.raise(platform::kEvCts, true, false, false);
    ASSERT_TRUE(h.waitForMessage(0, msg::serial::CtsOn));
    line.feed(bytesOf("y"));
    ASSERT_TRUE(h.waitForReceived(0, bytesOf("y")));
    EXPECT_EQ(h.count(0, msg::serial::ModemLinesUnreadable), 1);
    EXPECT_EQ(h.count(0, msg::serial::ModemLineChanged), 0);
    // One failed read; later events and data do not try again.
    EXPECT_EQ(line.lineReads(), 1);
}

// With framing on, the framer's unfinished message is what the pane shows as pending, and its
// flush and discard act on it as on the delimit modes' pending bytes.
TEST_F(ScriptedLineTest, ThePanesFlushAndDiscardReachTheFramersHeldBytes)
{
    commset::CommSet set = comSet();
    commset::PortSettings& p = set.ports[0];
    // The message length is the first byte (offset 0, 1 byte), limited to 64.
    p.framing = commset::FramingLength;
    p.lengthOffset = 0;
    p.lengthSize = 1;
    p.lengthMax = 64;
    EngineHarness h(set);
    start(h);
    // Split literal, so the escape is byte 5 followed by "ab". The message needs 5 bytes after the
    // length byte, and only 2 have come.
    const Bytes partial = bytesOf("\x05" "ab");
    line.feed(partial);
    ASSERT_TRUE(waitForPane(h, [&](const engine::ComControlState& s) { return s.pending == partial; }));
    h.onUi([&] { h.controller->flushComPending(0); });
    // The flush hands the framer's 3 held bytes on as one Recv record.
    ASSERT_TRUE(h.waitForReceived(0, partial));

    // A length of 4 with only "c" after it stays held.
    line.feed(bytesOf("\x04" "c"));
    ASSERT_TRUE(waitForPane(h, [&](const engine::ComControlState& s) { return s.pending == bytesOf("\x04" "c"); }));
    h.onUi([&] { h.controller->discardComPending(0); });
    EXPECT_TRUE(waitForPane(h, [](const engine::ComControlState& s) { return s.requests.empty(); }));
    // Had the discard not reached the framer, these would wait in a 5-byte message.
    line.feed(bytesOf("\x01" "d"));
    // Byte 1 then "d" is a complete message of its own, because the discard emptied the framer.
    ASSERT_TRUE(h.waitForReceived(0, bytesOf("\x01" "d")));
    EXPECT_TRUE(waitForPane(h, [](const engine::ComControlState& s) { return s.pending.empty(); }));
    // Two records: the flushed partial and "\x01d". The discarded "\x04c" never appears.
    EXPECT_EQ(h.recordsOf(0, Recv).size(), 2u);
}

TEST(SerialLineSettings, TheSetsFieldsBecomeTheLineSettings)
{
    commset::PortSettings p;
    p.comBaudRate = 250000;
    // Index 3 is expected to give a byte size of 5.
    p.comDataBitsIndex = 3;
    p.comParity = 3;
    p.comStopBits = 2;
    platform::SerialLineSettings driver;
    // Fields the driver already had, to show which ones the set overrides.
    driver.txContinueOnXoff = true;
    driver.outX = true;
    platform::SerialLineSettings s = engine::lineSettingsFor(p, driver);
    EXPECT_EQ(s.baudRate, 250000u);
    EXPECT_EQ(s.byteSize, 5);
    EXPECT_EQ(s.parity, 3);
    EXPECT_EQ(s.stopBits, 2);
    EXPECT_FALSE(s.outX); // flow control off unless custom
    EXPECT_TRUE(s.txContinueOnXoff); // left as the driver had it

    // Only with comFlowControl set are the set's own flow fields used.
    p.comFlowControl = 1;
    p.fOutxCtsFlow = 1;
    p.fRtsControl = 2;
    p.fInX = 1;
    p.XonChar = 0x21;
    p.XoffLim = 100000; // beyond a word: the most a word holds
    s = engine::lineSettingsFor(p, driver);
    EXPECT_TRUE(s.outxCtsFlow);
    EXPECT_EQ(s.rtsControl, 2);
    EXPECT_TRUE(s.inX);
    EXPECT_EQ(s.xonChar, 0x21);
    // 100000 does not fit a 16-bit word, so the value is clamped to 0xFFFF.
    EXPECT_EQ(s.xoffLim, 0xFFFF);
}

} // namespace
} // namespace wirelisk::test
