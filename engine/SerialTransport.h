#pragma once
// SerialTransport: an open serial device as a transport of the connection loop, and the serial
// engine's own order of service after the stop and the timers: the send event, a completed
// write, the device's events (line changes, errors, bytes to read), then the COM control event.
//
// - Each element goes out whole, in order: what the device does not take at once waits in a queue
//   and is written as the device takes more, so writes never overlap. A completed element is
//   told as WriteCompleted at the wait after it, one record per element. In the plain variant an
//   element longer than the out-queue size is refused (ElementTooLong) and ends the run.
// - Device events: the lamps' status word goes to the pane after every look at the line, then the
//   line messages in the order BREAK, CTS, DSR, RLSD, ERR, RING, then the bytes waiting are read
//   (at most the in-queue size at once, as the device's own queue would hold) and cut into
//   blocks by the delimit mode; bytes not yet a block stay pending and are shown in the pane.
// - The COM control event fetches one request from the pane (a synchronous report) and carries
//   it out: a modem-control function (a failure is told, not an end), discard, or flush. With
//   framing on, the framer's held bytes are the pending ones: shown, discarded and flushed alike.
// - With the port's modemLineEvents on, the input lines are read on their own at every device
//   event and every kModemLinePoll (the loop's deadline, so a busy line is not slowed and an
//   idle one not spun), each change logged as ModemLineChanged ("CTS ON"... in the order CTS,
//   DSR, DCD, RI), and each line the user switched as ModemLineSwitched ("DTR ON"...). A driver
//   without input lines (a pty) gives one ModemLinesUnreadable and no more looks. Off, nothing
//   is read and the log is as without the setting.
// Owned by the engine thread that runs the loop.
#include "commset/CommSet.h"
#include "engine/ConnectionLoop.h"
#include "engine/EngineEnvironment.h"
#include "engine/Transport.h"
#include "platform/SerialDevice.h"

#include <chrono>
#include <deque>
#include <memory>

namespace wirelisk::engine {

// The loop's messages of the serial family (Stopped, SendDataZero, ReceiveTimeout,
// EventCreateFailed, WaitFailed, UnexpectedEvent of msg::serial), errors as Win32 numbers.
const LoopMessages& serialLoopMessages();

// How often a port that logs modem-line changes reads the input lines when nothing else made it
// look: short pulses (a ring) between two looks go unseen unless the driver raises an event.
inline constexpr std::chrono::milliseconds kModemLinePoll {20};

// The line status word of the pane from a clear-error result.
std::uint32_t lineStatusWord(const platform::SerialLineState& state);

// The line settings of a port's set, as the device is to be configured.
platform::SerialLineSettings lineSettingsFor(const commset::PortSettings& settings, platform::SerialLineSettings current);

class SerialTransport final : public Transport {
public:
    SerialTransport(EngineEnvironment& env, const RunEvents& run, std::int32_t port, platform::SerialDevice& device);

    const LoopMessages& messages() const override { return serialLoopMessages(); }
    bool prepare(EngineReporter& reporter) override;
    std::vector<TransportWait> waits() override;
    IoResult serveIo(int ioId, short readiness, std::span<std::uint8_t> buffer, EngineReporter& reporter,
        ReceivedBlocks& received) override;
    void adjustWait(int ioId, platform::WaitItem& item) override;
    void heldChanged(ByteSpan held) override;
    std::optional<std::chrono::steady_clock::time_point> deadline() const override;
    IoResult serveDeadline(std::chrono::steady_clock::time_point now, EngineReporter& reporter,
        ReceivedBlocks& received) override;
    bool send(ByteSpan element, EngineReporter& reporter) override;
    void close() override;

private:
    enum IoId { WriteDone = 1, Writable, DeviceEvent, ComControl };

    // Writes what the device takes now; false on a write error (reported).
    bool writeSome(EngineReporter& reporter);
    IoResult serveDeviceEvents(std::span<std::uint8_t> buffer, EngineReporter& reporter, ReceivedBlocks& received);
    IoResult serveHangUp(std::span<std::uint8_t> buffer, EngineReporter& reporter, ReceivedBlocks& received);
    // Reads what is there, at most the size of `into`; nothing read ends the run (the line is gone).
    IoResult readAndDeliver(std::span<std::uint8_t> into, EngineReporter& reporter, ReceivedBlocks& received);
    IoResult deliverRead(ByteSpan bytes, ReceivedBlocks& received);
    IoResult readWaiting(std::uint32_t waiting, std::span<std::uint8_t> buffer, EngineReporter& reporter,
        ReceivedBlocks& received);
    IoResult serveControlRequest(EngineReporter& reporter, ReceivedBlocks& received);
    // Hands every complete block at the front of the pending bytes over; false to end.
    bool deliverBlocks(ReceivedBlocks& received);
    void showPending();
    void postLineStatus(const platform::SerialLineState& state);
    // Reads the input lines and logs each change; a failed read is told once and ends watching.
    void lookAtModemLines(EngineReporter& reporter);

    EngineEnvironment& env_;
    const std::int32_t port_;
    // The run\'s settings, held while the transport lives.
    const std::shared_ptr<const commset::PortSettings> settingsHold_;
    const commset::PortSettings& settings_;
    platform::SerialDevice& device_;
    ComInbox& requests_;
    platform::EventPtr writeDone_;

    struct PendingWrite {
        Bytes data;
        std::size_t offset = 0;
    };
    std::deque<PendingWrite> writes_;
    std::size_t completedWrites_ = 0;
    Bytes pending_; // received bytes not yet a whole block
    bool closed_ = false;
    bool lineStatusPosted_ = false;
    std::uint32_t lastLineStatus_ = 0;
    bool heldShown_ = false; // the pane shows bytes a framer holds
    bool watchLines_ = false;
    platform::SerialModemLines modemLines_;
    std::chrono::steady_clock::time_point nextLook_;
};

// Configures an opened device as a run of `port` starts (line settings, lines dropped, queues,
// purge); false when a step failed (reported).
bool configureSerialDevice(platform::SerialDevice& device, const commset::PortSettings& settings, EngineReporter& reporter);

// Serves an opened, configured device until the run ends; returns how it ended. The pane's
// requests come through the port's inbox (PortControl::comRequests).
LoopEnd runSerialConnection(EngineEnvironment& env, const RunEvents& run, platform::SerialDevice& device, std::int32_t port);

} // namespace wirelisk::engine
