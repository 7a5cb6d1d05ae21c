#pragma once
// Transport: how one connection's bytes move, for the connection loop (ConnectionLoop.h). A
// transport says what the loop waits on besides its events, reads when that is ready, and writes
// one queued element. The loop and the driver never touch the socket or device themselves.
//
// Plugging in a transport:
// - messages(): the loop's own message ids for this family (SocketStopped, SendDataZero,
//   ReceiveTimeout... of msg::engine for sockets; a serial device brings its 200xx numbers) and
//   how a failed wait's errno is reported.
// - prepare(): called once after ConnectionOpened and the driver's opened(), before the first
//   wait: select the readiness to wait for (a socket event: EventCreateFailed, EventSelectFailed),
//   set what must come first (SO_BROADCAST for a broadcasting datagram socket). false ends the
//   loop; the failure has been reported.
// - waits(): the transport's part of the wait list, after the stop event and the two timers, in
//   order of precedence; one entry is the connection's send event (the loop fills it in), the
//   others are the transport's readiness items, each with an id handed back to serveIo().
// - serveIo(): one readiness item fired. Read what is there into the loop's receive buffer and
//   hand each block to `received` (the loop, which hands it to the driver); report and end on errors
//   and closes of this family. It may read on while it knows there is more and nothing ahead of
//   its item is ready, as the wait would have returned the same item again.
// - adjustWait(): before every wait, for each of its readiness items: a transport may change what
//   an item waits for (a serial device waits to write only while bytes are left to write).
// - deadline() / serveDeadline(): a time the loop's wait must end by (a framer's idle gap); once
//   it has come, the loop calls serveDeadline() before it waits again, after the timers' ticks.
// - heldChanged(): a framer wrapping the transport tells what it now holds that is no message yet
//   (a serial port shows it in its COM control pane as its pending bytes).
// - send(): one whole element, already logged as sent. false: the failure has been reported and
//   the connection ends.
// - close(): at the loop's end, after ConnectionClosed.
// Owned by the engine thread that runs the loop.
#include "engine/EngineReporter.h"
#include "platform/Bytes.h"
#include "platform/Socket.h"
#include "platform/Wait.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace wirelisk::engine {

// The loop's messages in one family, and how the error of a failed wait is numbered.
struct LoopMessages {
    std::int32_t stopped = 0;           // the stop event ended the loop
    std::int32_t sendDataZero = 0;      // an empty element in the send queue (not an end)
    std::int32_t receiveTimeout = 0;    // the reception watchdog fired
    std::int32_t eventCreateFailed = 0; // the loop's named events could not be opened
    std::int32_t waitFailed = 0;        // the wait itself failed
    std::int32_t unexpectedWait = 0;    // the wait returned what nobody waits for
    int (*errorCode)(int errnoValue) = nullptr;
};

struct TransportWait {
    enum class Kind { SendEvent, Io };
    Kind kind = Kind::Io;
    platform::WaitItem item; // Io only
    int ioId = 0;            // Io only: handed back to serveIo
};

// A received block with its sender when the transport knows it (datagrams).
struct ReceivedBlock {
    ByteSpan data;
    const platform::SocketAddress* from = nullptr;
};

// Where a transport hands what it read: false ends the loop at once.
class ReceivedBlocks {
public:
    virtual bool received(const ReceivedBlock& block) = 0;
    // True when no item ahead of the transport's item `ioId` in the wait list is ready, so the
    // wait would return that item again if it were still ready: a transport that knows it has
    // more to read may then read on without waiting.
    virtual bool nothingAheadOf(int ioId) = 0;
    // Bytes arrived, whether or not they made a whole block yet (the watchdog counts from here).
    virtual void arrived() = 0;
    // The COM control pane's discard and flush also reach the bytes a framer between the
    // transport and the loop holds: dropped, or handed over as one block (false ends the loop).
    virtual void dropHeld() {}
    virtual bool flushHeld() { return true; }

protected:
    ~ReceivedBlocks() = default;
};

class Transport {
public:
    virtual ~Transport() = default;

    enum class IoResult { Continue, End };

    virtual const LoopMessages& messages() const = 0;
    virtual bool prepare(EngineReporter& reporter) = 0;
    virtual std::vector<TransportWait> waits() = 0;
    virtual IoResult serveIo(int ioId, short readiness, std::span<std::uint8_t> buffer, EngineReporter& reporter,
        ReceivedBlocks& received)
        = 0;
    virtual void adjustWait(int /*ioId*/, platform::WaitItem& /*item*/) {}
    virtual std::optional<std::chrono::steady_clock::time_point> deadline() const { return std::nullopt; }
    virtual IoResult serveDeadline(std::chrono::steady_clock::time_point /*now*/, EngineReporter& /*reporter*/,
        ReceivedBlocks& /*received*/)
    {
        return IoResult::Continue;
    }
    virtual void heldChanged(ByteSpan /*held*/) {}
    virtual bool send(ByteSpan element, EngineReporter& reporter) = 0;
    virtual void close() = 0;
};

} // namespace wirelisk::engine
