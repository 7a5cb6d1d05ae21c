#pragma once
// PlainDriver: the automatic actions of a connection with neither an extension library nor a
// script: the periodic send on timer 0 and the reception watchdog on timer 1, both started when
// the connection opens; every send signal sends the whole queue; each received block restarts
// the watchdog and is logged, then answered when the port replies to the receiving connection;
// and the disconnect-after-send and -receive rules, read when they apply. Owned by the engine thread that runs the loop.
#include "engine/ConnectionDriver.h"

namespace wirelisk::engine {

class PlainDriver final : public ConnectionDriver {
public:
    bool opened(ConnectionLoop& loop) override;
    bool timer(ConnectionLoop& loop, int timer) override;
    bool sendSignalled(ConnectionLoop& loop) override;
    bool received(ConnectionLoop& loop, const ReceivedBlock& block) override;
    void arrived(ConnectionLoop& loop) override;
};

} // namespace wirelisk::engine
