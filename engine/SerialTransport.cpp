/*
 * Drives a serial device for the stream connection loop. configureSerialDevice() sets up the line
 * first; after that the transport serves several wait items, each tagged with an io id: the
 * write-done event, device writability, the device's event waits and the pane's control-request
 * queue. Outgoing elements wait in writes_ and leave in pieces as the device accepts them.
 * Incoming bytes are passed on raw, or cut into fixed-size or delimited blocks, with the remainder
 * kept in pending_ and shown to the pane. Modem lines are polled on a deadline when modem-line
 * events are on, and line and pane state travel as ComControlReports through the sink.
 */
#include "engine/SerialTransport.h"

#include "commset/MessageIds.h"
#include "engine/ConnectionLoop.h"
#include "engine/FramedTransport.h"
#include "platform/Win32Error.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <poll.h>

namespace wirelisk::engine {

namespace msg = commset::msg;
using platform::SerialFunction;

namespace {

std::int32_t serialErrorCode(int errnoValue)
{
    return platform::win32ErrorFromErrno(errnoValue);
}

std::uint8_t byteOf(std::int32_t value)
{
    // Keeps the low 8 bits: 0x123 gives 0x23, and -1 gives 0xFF.
    return static_cast<std::uint8_t>(value & 0xFF);
}

std::uint16_t wordOf(std::int32_t value)
{
    // Clamps rather than truncating: 70000 gives 0xFFFF, and -5 gives 0.
    return static_cast<std::uint16_t>(std::clamp(value, 0, 0xFFFF));
}

bool hungUp(short readiness)
{
    // An error, a hang-up or an invalid descriptor all count as the device being gone.
    return (readiness & (POLLERR | POLLHUP | POLLNVAL)) != 0;
}

bool plainVariant(const commset::PortSettings& s)
{
    // Neither extension nor script; only this variant checks element length in send().
    return !s.extensionOn && !s.scriptOn;
}

// The text of a ModemLineSwitched record for a function carried out.
const char* switchedLineText(SerialFunction function)
{
    switch (function) {
    case SerialFunction::SetRts:
        return "RTS ON";
    case SerialFunction::ClrRts:
        return "RTS OFF";
    case SerialFunction::SetDtr:
        return "DTR ON";
    case SerialFunction::ClrDtr:
        return "DTR OFF";
    case SerialFunction::SetBreak:
        return "BREAK ON";
    case SerialFunction::ClrBreak:
        return "BREAK OFF";
    }
    // Any value outside the six listed gets empty text.
    return "";
}

} // namespace

const LoopMessages& serialLoopMessages()
{
    // Built once on first use: the serial message ids the shared loop reports with, plus the errno
    // converter.
    static const LoopMessages messages {msg::serial::Stopped, msg::serial::SendDataZero, msg::serial::ReceiveTimeout,
        msg::serial::EventCreateFailed, msg::serial::WaitFailed, msg::serial::UnexpectedEvent, serialErrorCode};
    return messages;
}

std::uint32_t lineStatusWord(const platform::SerialLineState& state)
{
    // Packs the line state into lamp bits. For example, CTS up with an overrun error gives
    // kLineCts | kLineOverrun.
    std::uint32_t word = 0;
    if (state.cts)
        word |= kLineCts;
    if (state.dsr)
        word |= kLineDsr;
    if (state.rlsd)
        word |= kLineRlsd;
    if (state.errors & platform::kCeFrame)
        word |= kLineFrame;
    if (state.errors & platform::kCeOverrun)
        word |= kLineOverrun;
    if (state.errors & platform::kCeRxParity)
        word |= kLineParity;
    if (state.errors & platform::kCeBreak)
        word |= kLineBreak;
    return word;
}

platform::SerialLineSettings lineSettingsFor(const commset::PortSettings& s, platform::SerialLineSettings dcb)
{
    // A negative baud rate becomes 0.
    dcb.baudRate = static_cast<std::uint32_t>(std::max(s.comBaudRate, 0));
    dcb.parity = byteOf(s.comParity);
    dcb.stopBits = byteOf(s.comStopBits);
    static constexpr std::uint8_t kByteSizes[] = {8, 7, 6, 5};
    // Index 0 to 3 picks 8, 7, 6 or 5 data bits; out-of-range values clamp, so 9 gives 5 and -1
    // gives 8.
    dcb.byteSize = kByteSizes[std::clamp(s.comDataBitsIndex, 0, 3)];
    // Flow control is off by default; only flow mode 1 copies the user's flow fields over these
    // values.
    dcb.outxCtsFlow = dcb.outxDsrFlow = dcb.dsrSensitivity = dcb.outX = dcb.inX = false;
    dcb.dtrControl = 0;
    dcb.rtsControl = 0;
    dcb.xonLim = 2048;
    dcb.xoffLim = 2048;
    dcb.xonChar = 0x11;
    dcb.xoffChar = 0x13;
    if (s.comFlowControl == 1) {
        dcb.outxCtsFlow = s.fOutxCtsFlow != 0;
        dcb.outxDsrFlow = s.fOutxDsrFlow != 0;
        dcb.dsrSensitivity = s.fDsrSensitivity != 0;
        dcb.inX = s.fInX != 0;
        dcb.outX = s.fOutX != 0;
        dcb.dtrControl = byteOf(std::clamp(s.fDtrControl, 0, 2));
        dcb.rtsControl = byteOf(std::clamp(s.fRtsControl, 0, 2));
        // Only ever set to true here; otherwise the value read from the device stays.
        if (s.fTXContinueOnXoff)
            dcb.txContinueOnXoff = true;
        dcb.xonLim = wordOf(s.XonLim);
        dcb.xoffLim = wordOf(s.XoffLim);
        dcb.xonChar = byteOf(s.XonChar);
        dcb.xoffChar = byteOf(s.XoffChar);
    }
    return dcb;
}

bool configureSerialDevice(platform::SerialDevice& device, const commset::PortSettings& s, EngineReporter& reporter)
{
    platform::SerialLineSettings current;
    // Starts from the device's current state, so any field not set in lineSettingsFor() keeps the
    // device's value.
    if (const int error = device.getState(current)) {
        reporter.message(msg::serial::GetStateFailed, error);
        return false;
    }
    if (const int error = device.setState(lineSettingsFor(s, current))) {
        reporter.message(msg::serial::SetStateFailed, error);
        return false;
    }
    // The lines start dropped whatever the device had; a device without them is no failure.
    device.escape(SerialFunction::ClrDtr);
    device.escape(SerialFunction::ClrRts);
    device.escape(SerialFunction::ClrBreak);
    // Negative queue sizes become 0.
    if (const int error = device.setupQueues(static_cast<std::uint32_t>(std::max(s.comInQueueSize, 0)),
            static_cast<std::uint32_t>(std::max(s.comOutQueueSize, 0)))) {
        reporter.message(msg::serial::SetupFailed, error);
        return false;
    }
    // Reads and writes never wait on a device here, and every event is watched, so the time-out
    // and event-mask steps have nothing to set.
    if (const int error = device.purge()) {
        reporter.message(msg::serial::PurgeFailed, error);
        return false;
    }
    return true;
}

SerialTransport::SerialTransport(EngineEnvironment& env, const RunEvents& run, std::int32_t port, platform::SerialDevice& device)
    : env_(env)
    , port_(port)
    , settingsHold_(run.settings)
    , settings_(*settingsHold_)
    , device_(device)
    , requests_(env.control(port).comRequests)
{
}

bool SerialTransport::prepare(EngineReporter& reporter)
{
    // Auto-reset, so several set() calls can collapse into one wake; that is why the WriteDone
    // handler counts completedWrites_ instead of assuming one signal per element.
    writeDone_ = platform::Event::create(platform::Event::Reset::Auto);
    // Either missing event is reported as running out of descriptors.
    if (!writeDone_ || !requests_.event()) {
        reporter.message(msg::serial::EventCreateFailed, serialErrorCode(EMFILE));
        return false;
    }
    platform::SerialLineState state;
    if (const int error = device_.clearError(state)) {
        reporter.message(msg::serial::ClearErrorFailed, error);
        return false;
    }
    // The first status is always posted, because lineStatusPosted_ is still false at this point.
    postLineStatus(state);
    if (settings_.modemLineEvents != 0) {
        // The first look is the baseline: only changes after it are logged.
        watchLines_ = true;
        if (const int error = device_.readModemLines(modemLines_)) {
            reporter.message(msg::serial::ModemLinesUnreadable, error);
            watchLines_ = false;
        }
        nextLook_ = std::chrono::steady_clock::now() + kModemLinePoll;
    }
    return true;
}

std::optional<std::chrono::steady_clock::time_point> SerialTransport::deadline() const
{
    // Without line watching, the loop gets no deadline from this transport.
    if (!watchLines_)
        return std::nullopt;
    return nextLook_;
}

Transport::IoResult SerialTransport::serveDeadline(std::chrono::steady_clock::time_point now, EngineReporter& reporter,
    ReceivedBlocks& /*received*/)
{
    // Polls only once the look is due; lookAtModemLines() schedules the next one.
    if (watchLines_ && nextLook_ <= now)
        lookAtModemLines(reporter);
    return IoResult::Continue;
}

void SerialTransport::lookAtModemLines(EngineReporter& reporter)
{
    // The next look is counted from now, not from the old deadline, so a late call does not bunch
    // looks together.
    nextLook_ = std::chrono::steady_clock::now() + kModemLinePoll;
    platform::SerialModemLines now;
    if (const int error = device_.readModemLines(now)) {
        // One record, not one per look: a line that cannot be read now will not be read later.
        reporter.message(msg::serial::ModemLinesUnreadable, error);
        watchLines_ = false;
        return;
    }
    const struct {
        const char* name;
        bool before;
        bool after;
    } lines[] = {{"CTS", modemLines_.cts, now.cts}, {"DSR", modemLines_.dsr, now.dsr}, {"DCD", modemLines_.dcd, now.dcd},
        {"RI", modemLines_.ring, now.ring}};
    // Each changed line gets its own record. For example, CTS dropping while DCD rises gives "CTS
    // OFF" and "DCD ON".
    for (const auto& line : lines) {
        if (line.before != line.after)
            reporter.messageWithText(msg::serial::ModemLineChanged, std::string(line.name) + (line.after ? " ON" : " OFF"));
    }
    // The new baseline for the next comparison.
    modemLines_ = now;
}

std::vector<TransportWait> SerialTransport::waits()
{
    std::vector<TransportWait> waits;
    waits.push_back({TransportWait::Kind::SendEvent, {}, 0});
    waits.push_back({TransportWait::Kind::Io, platform::WaitItem::forEvent(writeDone_.get()), WriteDone});
    waits.push_back({TransportWait::Kind::Io, device_.writeWait(), Writable});
    // A device may give several event waits; they all share the DeviceEvent id.
    for (const platform::WaitItem& item : device_.eventWaits())
        waits.push_back({TransportWait::Kind::Io, item, DeviceEvent});
    waits.push_back({TransportWait::Kind::Io, platform::WaitItem::forEvent(requests_.event()), ComControl});
    return waits;
}

void SerialTransport::adjustWait(int ioId, platform::WaitItem& item)
{
    // Waiting to write only while something is left to write; otherwise a writable device would
    // wake the loop all the time.
    if (ioId == Writable && item.fd >= 0)
        item.pollEvents = writes_.empty() ? 0 : POLLOUT;
}

void SerialTransport::postLineStatus(const platform::SerialLineState& state)
{
    // The lamps only show changes; a word per read would double the reports of a busy line.
    const std::uint32_t word = lineStatusWord(state);
    // For example, two reads with CTS up and no errors post one report, and a third with CTS down
    // posts again.
    if (lineStatusPosted_ && word == lastLineStatus_)
        return;
    lineStatusPosted_ = true;
    lastLineStatus_ = word;
    ComControlReport report;
    report.port = port_;
    report.operation = ComPaneOperation::LineStatus;
    report.lineStatus = word;
    env_.sink.post(std::move(report));
}

void SerialTransport::heldChanged(ByteSpan held)
{
    // An empty view stays empty without a report per message.
    if (held.empty() && !heldShown_)
        return;
    // Records whether the pane shows held bytes, so the report that empties it is sent only once.
    heldShown_ = !held.empty();
    ComControlReport report;
    report.port = port_;
    report.operation = ComPaneOperation::Pending;
    report.pending.assign(held.begin(), held.end());
    env_.sink.post(std::move(report));
}

void SerialTransport::showPending()
{
    ComControlReport report;
    report.port = port_;
    report.operation = ComPaneOperation::Pending;
    // Sends the whole remainder every time, even when it is unchanged.
    report.pending = pending_;
    env_.sink.post(std::move(report));
}

bool SerialTransport::send(ByteSpan element, EngineReporter& reporter)
{
    // For example, a 5000-byte element with a 4096-byte out-queue is refused before anything is
    // queued; a negative queue size refuses any non-empty element.
    if (plainVariant(settings_) && element.size() > static_cast<std::size_t>(std::max(settings_.comOutQueueSize, 0))) {
        reporter.message(msg::serial::ElementTooLong);
        return false;
    }
    // Queued behind earlier unfinished writes, so elements leave in order.
    writes_.push_back({Bytes(element.begin(), element.end()), 0});
    return writeSome(reporter);
}

bool SerialTransport::writeSome(EngineReporter& reporter)
{
    while (!writes_.empty()) {
        PendingWrite& front = writes_.front();
        std::size_t written = 0;
        // Resumes from the offset a previous partial write reached.
        if (const int error = device_.write(ByteSpan(front.data).subspan(front.offset), written)) {
            reporter.message(msg::serial::WriteFailed, error);
            return false;
        }
        front.offset += written;
        if (front.offset < front.data.size())
            return true; // the rest when the device takes more
        // A finished element is counted and the event is set; its WriteCompleted record is written
        // later, when the loop serves WriteDone.
        writes_.pop_front();
        ++completedWrites_;
        writeDone_->set();
    }
    return true;
}

Transport::IoResult SerialTransport::serveIo(int ioId, short readiness, std::span<std::uint8_t> buffer,
    EngineReporter& reporter, ReceivedBlocks& received)
{
    switch (ioId) {
    case WriteDone:
        // One record per element that went out whole.
        for (; completedWrites_ > 0; --completedWrites_)
            reporter.message(msg::serial::WriteCompleted);
        return IoResult::Continue;
    case Writable:
        // When POLLOUT is set, writing takes precedence over any hang-up flags in the same
        // readiness.
        if (readiness & POLLOUT)
            return writeSome(reporter) ? IoResult::Continue : IoResult::End;
        return hungUp(readiness) ? serveHangUp(buffer, reporter, received) : IoResult::Continue;
    case DeviceEvent:
        if (hungUp(readiness))
            return serveHangUp(buffer, reporter, received);
        return serveDeviceEvents(buffer, reporter, received);
    case ComControl:
        return serveControlRequest(reporter, received);
    default:
        reporter.message(msg::serial::UnexpectedEvent);
        return IoResult::End;
    }
}

Transport::IoResult SerialTransport::serveDeviceEvents(std::span<std::uint8_t> buffer, EngineReporter& reporter,
    ReceivedBlocks& received)
{
    std::uint32_t events = 0;
    if (const int error = device_.takeEvents(events)) {
        reporter.message(msg::serial::WaitEventFailed, error);
        return IoResult::End;
    }
    platform::SerialLineState state;
    if (const int error = device_.clearError(state)) {
        reporter.message(msg::serial::ClearErrorFailed, error);
        return IoResult::End;
    }
    // Status goes out before the per-event records, so the lamps reflect the state those records
    // describe.
    postLineStatus(state);
    if (events & platform::kEvBreak)
        reporter.message((state.errors & platform::kCeBreak) ? msg::serial::BreakOn : msg::serial::BreakOff);
    if (events & platform::kEvCts)
        reporter.message(state.cts ? msg::serial::CtsOn : msg::serial::CtsOff);
    if (events & platform::kEvDsr)
        reporter.message(state.dsr ? msg::serial::DsrOn : msg::serial::DsrOff);
    if (events & platform::kEvRlsd)
        reporter.message(state.rlsd ? msg::serial::RlsdOn : msg::serial::RlsdOff);
    if (events & platform::kEvErr) {
        auto onOff = [&state](std::uint32_t bit) { return (state.errors & bit) ? "ON" : "OFF"; };
        char text[96];
        // The longest text is about 45 characters, well inside the 96-byte buffer.
        std::snprintf(text, sizeof text, "CE_FRAME=%s, CE_OVERRUN=%s, CE_RXPARITY=%s", onOff(platform::kCeFrame),
            onOff(platform::kCeOverrun), onOff(platform::kCeRxParity));
        reporter.messageWithText(msg::serial::LineErrorChanged, text);
    }
    if (events & platform::kEvRing)
        reporter.message(msg::serial::Ring);
    // Any event other than received characters triggers an early look at the modem lines, which
    // also moves the next scheduled look.
    if (watchLines_ && (events & ~platform::kEvRxChar) != 0)
        lookAtModemLines(reporter);
    // Reading comes last, after every state record for the same batch of events.
    if (events & platform::kEvRxChar)
        return readWaiting(state.inQueue, buffer, reporter, received);
    return IoResult::Continue;
}

Transport::IoResult SerialTransport::serveHangUp(std::span<std::uint8_t> buffer, EngineReporter& reporter,
    ReceivedBlocks& received)
{
    // The device went away (a USB adapter unplugged, a pseudo-terminal's other side closed).
    // What it still held is read first; then the read that fails ends the run with its reason.
    if (serveDeviceEvents(buffer, reporter, received) == IoResult::End)
        return IoResult::End;
    // Reads into the whole buffer. Data still there is delivered and the loop goes on; a read that
    // fails or returns nothing ends the run.
    return readAndDeliver(buffer.first(buffer.size()), reporter, received);
}

Transport::IoResult SerialTransport::readWaiting(std::uint32_t waiting, std::span<std::uint8_t> buffer,
    EngineReporter& reporter, ReceivedBlocks& received)
{
    // The device's own queue holds at most the in-queue size; the kernel's holds more, and taking
    // it in pieces of that size keeps the buffer rule below from ending a busy line.
    if (settings_.comInQueueSize > 0)
        waiting = std::min<std::uint32_t>(waiting, static_cast<std::uint32_t>(settings_.comInQueueSize));
    // Nothing waiting, for instance when the event came before any bytes did.
    if (waiting == 0)
        return IoResult::Continue;
    // For example, with no in-queue cap, 70000 bytes waiting and a 65536-byte buffer, the run
    // ends. With a cap of 4096, only 4096 bytes are read and the rest stays queued for a later
    // read.
    if (waiting > buffer.size()) {
        reporter.message(msg::serial::ReceiveOverflow);
        return IoResult::End;
    }
    return readAndDeliver(buffer.first(waiting), reporter, received);
}

Transport::IoResult SerialTransport::readAndDeliver(std::span<std::uint8_t> into, EngineReporter& reporter,
    ReceivedBlocks& received)
{
    std::size_t got = 0;
    if (const int error = device_.read(into.data(), into.size(), got)) {
        reporter.message(msg::serial::ReadFailed, error);
        return IoResult::End;
    }
    // A read that returns no bytes ends the run.
    if (got == 0) {
        reporter.message(msg::serial::ReadZero);
        return IoResult::End;
    }
    return deliverRead(ByteSpan(into.data(), got), received);
}

Transport::IoResult SerialTransport::deliverRead(ByteSpan bytes, ReceivedBlocks& received)
{
    // Called before any delimiting, so it happens even when no block is complete yet.
    received.arrived();
    // Framing, when on, takes the place of the delimit mode: it gets the bytes as they come.
    if (settings_.comDelimitMode == commset::DelimitRaw || settings_.framing != commset::FramingNone)
        return received.received({bytes, nullptr}) ? IoResult::Continue : IoResult::End;
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    const bool go = deliverBlocks(received);
    // The pane is updated only while delivery goes on.
    if (go)
        showPending();
    return go ? IoResult::Continue : IoResult::End;
}

bool SerialTransport::deliverBlocks(ReceivedBlocks& received)
{
    std::size_t start = 0;
    bool go = true;
    // Stops as soon as the consumer refuses a block; the blocks after it stay in pending_.
    while (go && start < pending_.size()) {
        std::size_t length = 0;
        if (settings_.comDelimitMode == commset::DelimitFixedSize) {
            // A size of 0 makes no block (rather than endless empty ones) until a flush.
            const auto size = static_cast<std::size_t>(std::max(settings_.comFixedSize, 0));
            // For example, size 4 with 10 bytes pending gives two blocks and keeps 2 bytes.
            if (size == 0 || pending_.size() - start < size)
                break;
            length = size;
        } else {
            const Bytes& delimiters = settings_.comDelimiterBytes;
            // Any one of the delimiter bytes ends a block. An empty delimiter list matches
            // nothing, so bytes pile up until a flush.
            const auto end = std::find_first_of(pending_.begin() + static_cast<std::ptrdiff_t>(start), pending_.end(),
                delimiters.begin(), delimiters.end());
            if (end == pending_.end())
                break;
            // The delimiter belongs to the block: "ab\ncd" with delimiter "\n" gives "ab\n" and
            // keeps "cd".
            length = static_cast<std::size_t>(end - pending_.begin()) - start + 1;
        }
        go = received.received({ByteSpan(pending_).subspan(start, length), nullptr});
        start += length;
    }
    // Erased once after the loop, not block by block.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(start));
    return go;
}

Transport::IoResult SerialTransport::serveControlRequest(EngineReporter& reporter, ReceivedBlocks& received)
{
    std::int32_t request = 0;
    // The event fired but no request was waiting.
    if (!requests_.take(request))
        return IoResult::Continue;
    ComControlReport taken;
    taken.port = port_;
    taken.operation = ComPaneOperation::RequestTaken;
    // The pane first learns that its request was picked up; line requests then get a RequestDone
    // with the result.
    env_.sink.post(std::move(taken));

    auto escape = [&](SerialFunction function) {
        // The record keeps the driver's reason, so the log says why (a pty has no modem lines).
        const int error = device_.escape(function);
        if (error != 0)
            reporter.messageWithText(msg::serial::EscapeFailed, platform::serialFunctionName(function), error);
        else if (settings_.modemLineEvents != 0)
            reporter.messageWithText(msg::serial::ModemLineSwitched, switchedLineText(function));
        ComControlReport done;
        done.port = port_;
        done.operation = ComPaneOperation::RequestDone;
        done.done = request;
        // An error of 0 means the switch succeeded.
        done.error = error;
        env_.sink.post(std::move(done));
        return IoResult::Continue;
    };
    switch (request) {
    case kComRtsOn:
        return escape(SerialFunction::SetRts);
    case kComRtsOff:
        return escape(SerialFunction::ClrRts);
    case kComDtrOn:
        return escape(SerialFunction::SetDtr);
    case kComDtrOff:
        return escape(SerialFunction::ClrDtr);
    case kComBreakOn:
        return escape(SerialFunction::SetBreak);
    case kComBreakOff:
        return escape(SerialFunction::ClrBreak);
    case kComDiscard:
        // Discard drops both the partial block here and whatever the receiving side holds.
        pending_.clear();
        received.dropHeld();
        return IoResult::Continue;
    case kComFlush: {
        // With nothing pending here, the receiving side flushes what it holds. Otherwise the
        // partial block goes out as one block, and flushHeld() is not called.
        if (pending_.empty())
            return received.flushHeld() ? IoResult::Continue : IoResult::End;
        const Bytes block = std::move(pending_);
        // Cleared after the move because a moved-from vector is valid but its contents are
        // unspecified.
        pending_.clear();
        return received.received({block, nullptr}) ? IoResult::Continue : IoResult::End;
    }
    default:
        // Unknown requests are ignored once the RequestTaken report has gone out.
        return IoResult::Continue;
    }
}

void SerialTransport::close()
{
    // A second close() does nothing.
    if (closed_)
        return;
    closed_ = true;
    // Unsent writes are dropped, not completed.
    writes_.clear();
    device_.purge();
    device_.close();
}

LoopEnd runSerialConnection(EngineEnvironment& env, const RunEvents& run, platform::SerialDevice& device, std::int32_t port)
{
    const commset::PortSettings& s = *run.settings;
    SerialTransport transport(env, run, port, device);
    ConnectionIdentity who;
    who.kind = ConnectionKind::Com;
    // The COM index becomes the identity's address, clamped to 0 through 65535.
    who.address = {0, static_cast<std::uint16_t>(std::clamp(s.comPortIndex, 0, 0xFFFF))};
    who.port = port;
    who.subPort = 0;
    return runStreamConnection(env, run, transport, who, true);
}

} // namespace wirelisk::engine
