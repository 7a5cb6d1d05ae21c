#include "engine/PlainDriver.h"

#include "engine/ConnectionLoop.h"

namespace wirelisk::engine {

bool PlainDriver::opened(ConnectionLoop& loop)
{
    const commset::PortSettings& s = loop.settings();
    if (s.autoSendOn)
        loop.startTimer(0, s.autoSendPeriodMs);
    if (s.watchdogOn)
        loop.startTimer(1, s.watchdogPeriodMs);
    return true;
}

bool PlainDriver::timer(ConnectionLoop& loop, int timer)
{
    if (timer == 1) {
        loop.reporter().message(loop.messages().receiveTimeout);
        return false;
    }
    loop.connection().push(loop.env().sendDataWithRandom(loop.port()), kSendKindAutomatic);
    return loop.sendQueue(loop.settings().disconnectAfterSend != 0);
}

bool PlainDriver::sendSignalled(ConnectionLoop& loop)
{
    return loop.sendQueue(loop.settings().disconnectAfterSend != 0);
}

bool PlainDriver::received(ConnectionLoop& loop, const ReceivedBlock& block)
{
    // The watchdog's period counts from the last reception.
    if (loop.timerRunning(1))
        loop.startTimer(1, loop.settings().watchdogPeriodMs);
    if (block.from)
        loop.reporter().receivedFrom(block.data, *block.from);
    else
        loop.reporter().received(block.data);
    return loop.settings().disconnectAfterRecv == 0;
}

} // namespace wirelisk::engine
