#pragma once
// ConnectionDriver: what happens at each event of a connection loop (ConnectionLoop.h). The loop
// owns the waiting, the order of service and the messages of its own (the stop, a failed wait);
// the driver decides what a tick, a send signal and a received block mean.
//
// Plugging in a driver:
// - The plain driver (PlainDriver.h) is the automatic actions: tickers started at the open, the
//   periodic send on timer 0, the watchdog on timer 1, the whole send queue per signal, and the
//   disconnect-after rules.
// - An extension or script driver starts no tickers of its own: timers 0 and 1 are started and
//   stopped through the loop on the library's or script's request (startTimer/stopTimer), and
//   the disconnect-after rules do not apply. It may add wait items after the transport's (the
//   script send event) and is told when one of them fires; beforeWait() lets it end the loop as
//   the user's stop would (the script's Disconnect); closing() runs before ConnectionClosed while
//   the transport is still open (the library's Close, the script's OnDisConnected).
// Every handler returns false to end the loop; whoever ends it has reported why.
// Called only on the engine thread that runs the loop.
#include "engine/Transport.h"
#include "platform/Wait.h"

#include <chrono>
#include <optional>
#include <vector>

namespace wirelisk::engine {

class ConnectionLoop;

class ConnectionDriver {
public:
    virtual ~ConnectionDriver() = default;

    // After ConnectionOpened, before the transport is prepared.
    virtual bool opened(ConnectionLoop&) { return true; }
    // After the transport is prepared, before the first wait.
    virtual bool established(ConnectionLoop&) { return true; }
    // Wait items of the driver's own, served after everything else.
    virtual void addWaits(std::vector<platform::WaitItem>&) {}
    // Before every wait.
    virtual bool beforeWait(ConnectionLoop&) { return true; }

    virtual bool timer(ConnectionLoop& loop, int timer) = 0;
    virtual bool sendSignalled(ConnectionLoop& loop) = 0;
    virtual bool received(ConnectionLoop& loop, const ReceivedBlock& block) = 0;
    // Bytes arrived, before any block of them is handed to received().
    virtual void arrived(ConnectionLoop&) {}
    // One of the items of addWaits(), by its position there.
    virtual bool ownWait(ConnectionLoop&, int) { return false; }
    // A time of the driver's own the loop's wait must end by (a delayed answer); once it has
    // come, serveDeadline() is called instead of waiting.
    virtual std::optional<std::chrono::steady_clock::time_point> deadline() const { return std::nullopt; }
    virtual bool serveDeadline(ConnectionLoop&, std::chrono::steady_clock::time_point) { return true; }

    // The loop ends, for whatever reason.
    virtual void closing(ConnectionLoop&) {}
    // Whether a loop that ended by the stop (or the driver's own disconnect request) still counts
    // as the run's normal end, so the engine reports its closing message after it. A script's
    // loop does: its end always goes through OnDisConnected, like a peer's close.
    virtual bool stopEndsNormally() const { return false; }
};

} // namespace wirelisk::engine
