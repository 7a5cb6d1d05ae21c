#pragma once
// ConnectionLoop: serves one open connection until it ends, in the calling engine thread, over a
// transport (how bytes move, Transport.h) and a driver (what each event means, ConnectionDriver.h).
// One loop serves every kind of connection: a TCP client's, each accepted TCP server client, a
// UDP socket, and whatever transport comes next.
//
// The loop owns what must be the same for all of them:
// - the Connection and its inbox (send queue and send event);
// - the order: ConnectionOpened, driver opened(), transport prepare(), driver established(),
//   the waits, driver closing(), ConnectionClosed, timers stopped, transport closed;
// - the precedence: the stop event, a due tick of timer 0, then of timer 1, then a due deadline
//   of the transport (a framer's gap) and of the driver (a delayed answer), then the transport's
//   items (with the connection's send event among them), then the driver's own;
// - the stop (reported with the transport family's message, marked as the user's stop), a
//   failed wait and an unexpected wait result;
// - the receive buffer of `recvBufferSize` bytes, the two timers (deadlines of its own wait, no
//   thread), and sending the queue.
// It reads the settings of its run (RunEvents::settings), never the window's set.
// Drivers reach the rest through the public members below. Owned by one engine thread.
#include "engine/Connection.h"
#include "engine/ConnectionDriver.h"
#include "engine/EngineEnvironment.h"
#include "engine/EngineReporter.h"
#include "engine/Transport.h"
#include "platform/Socket.h"
#include "responder/Responder.h"

#include <array>
#include <chrono>
#include <memory>
#include <string>

namespace wirelisk::engine {

enum class LoopEnd { Ended, StoppedByUser };

// What one run of a port's engine shares among its connections, taken when its engine thread
// starts: the stop event, the settings the run took when it started (every connection of the
// run reads those) and the responder made from their rules (its counters and "once" marks count
// per run). A server's client holds its listener's, since it may still run when the port
// has been started again with a new stop event and new settings.
struct RunEvents {
    platform::EventPtr stop; // nullptr when it could not be made
    std::shared_ptr<const commset::PortSettings> settings;
    std::shared_ptr<responder::Responder> responder; // null: no rules, or the port is scripted
};
RunEvents openRunEvents(EngineEnvironment& env, std::int32_t port);

// Who the connection is, as the connection table shows it: the local address of a TCP client,
// the peer of a server's client, a datagram socket's destination.
struct ConnectionIdentity {
    ConnectionKind kind = ConnectionKind::TcpClient;
    platform::SocketAddress address;
    std::int32_t port = 0;
    std::int32_t subPort = 0;
};

// Picks the driver the port's settings ask for and runs the loop; the transport is closed when
// this returns.
LoopEnd runConnection(EngineEnvironment& env, const RunEvents& run, Transport& transport, const ConnectionIdentity& who);

class ConnectionLoop final : private ReceivedBlocks {
public:
    ConnectionLoop(EngineEnvironment& env, const RunEvents& run, Transport& transport, ConnectionDriver& driver,
        const ConnectionIdentity& who);
    ConnectionLoop(const ConnectionLoop&) = delete;
    ConnectionLoop& operator=(const ConnectionLoop&) = delete;

    LoopEnd run();

    EngineEnvironment& env() { return env_; }
    const commset::PortSettings& settings() const { return *run_.settings; }
    EngineReporter& reporter() { return reporter_; }
    Connection& connection() { return *connection_; }
    Transport& transport() { return transport_; }
    const LoopMessages& messages() const { return messages_; }
    std::int32_t port() const { return who_.port; }
    // The run's responder rules; null when there are none.
    responder::Responder* responder() const { return run_.responder.get(); }

    // Timer 0 and timer 1: deadlines of the loop's own wait, one tick per period (ticks the loop
    // could not serve in time merge into one); starting a running timer restarts it, so its
    // period counts from now.
    void startTimer(int timer, int periodMs);
    // Counts a running timer's period from now again; nothing when stopped.
    void restartTimer(int timer);
    void stopTimer(int timer);
    bool timerRunning(int timer) const;

    // Logs the element as sent, then hands it to the transport; false when that failed.
    bool sendElement(ByteSpan element);
    // Sends the whole queue, element by element; an empty element is reported and skipped.
    // `endAfterOne`: the connection ends after the first element that went out.
    bool sendQueue(bool endAfterOne);
    // Ends the loop as the user's stop does (the driver's own disconnect request).
    bool endAsStopped();
    // Whether the run's stop event is set (the user stopped the port), without waiting.
    bool stopRequested() const { return stop_ && stop_->isSet(); }

private:
    using Clock = std::chrono::steady_clock;

    bool makeConnection();
    // The first running timer (0 before 1) whose tick is due at `now`, or -1.
    int dueTimer(Clock::time_point now) const;
    // How long the wait may block until the next tick: kWaitForever without a running timer.
    int waitTimeout(Clock::time_point now) const;
    // Sizes the receive buffer; 0, or the error number a failure is reported with.
    int allocateReceiveBuffer();
    bool received(const ReceivedBlock& block) override;
    bool nothingAheadOf(int ioId) override;
    void arrived() override;

    EngineEnvironment& env_;
    const RunEvents& run_;
    Transport& transport_;
    ConnectionDriver& driver_;
    const ConnectionIdentity who_;
    const LoopMessages& messages_;
    EngineReporter reporter_;

    platform::EventPtr stop_;
    struct Timer {
        bool running = false;
        Clock::duration period {};
        Clock::time_point next;
    };
    std::array<Timer, 2> timers_;
    std::unique_ptr<Connection> connection_;
    // The wait list and what each position stands for.
    struct Slot {
        enum class Kind { Stop, SendEvent, Io, Own };
        Kind kind;
        int id = 0; // the transport's io id, or the position among the driver's own items
    };
    std::vector<platform::WaitItem> items_;
    std::vector<Slot> slots_;
    Bytes buffer_;
    bool stopped_ = false;
};

} // namespace wirelisk::engine
