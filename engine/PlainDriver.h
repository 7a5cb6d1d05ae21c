#pragma once
// PlainDriver: the automatic actions of a connection with neither an extension library nor a
// script: the periodic send on timer 0 and the reception watchdog on timer 1, both started when
// the connection opens; every send signal sends the whole queue; each received block restarts
// the watchdog and is logged, then offered to the run's responder rules and, when none takes it,
// answered when the port replies to the receiving connection; and the disconnect-after-send and
// -receive rules, read when they apply. A rule's delayed or spaced answers wait as deadlines of
// the loop, never in a sleep. Owned by the engine thread that runs the loop.
#include "engine/ConnectionDriver.h"
#include "platform/Bytes.h"
#include "responder/Responder.h"

#include <vector>

namespace wirelisk::engine {

class PlainDriver final : public ConnectionDriver {
public:
    bool opened(ConnectionLoop& loop) override;
    bool timer(ConnectionLoop& loop, int timer) override;
    bool sendSignalled(ConnectionLoop& loop) override;
    bool received(ConnectionLoop& loop, const ReceivedBlock& block) override;
    void arrived(ConnectionLoop& loop) override;
    std::optional<std::chrono::steady_clock::time_point> deadline() const override;
    bool serveDeadline(ConnectionLoop& loop, std::chrono::steady_clock::time_point now) override;

private:
    // A rule's answer still to go: `left` copies, the next at `due`, then one per `interval`.
    struct Pending {
        std::chrono::steady_clock::time_point due;
        Bytes data;
        std::int64_t left = 0;
        std::chrono::milliseconds interval {0};
        bool closeAfter = false;
    };
    // Queues the answer of a rule that took a message; false when the connection ends now.
    bool answer(ConnectionLoop& loop, const responder::Hit& hit);
    void queue(ConnectionLoop& loop, const Bytes& data, bool last, bool closeAfter);

    std::vector<Pending> pending_;
    // A rule's answer with close-after is on the send queue: the connection ends once it is sent.
    bool closeAfterSend_ = false;
};

} // namespace wirelisk::engine
