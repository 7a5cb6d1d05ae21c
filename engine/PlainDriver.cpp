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

void PlainDriver::arrived(ConnectionLoop& loop)
{
    // The watchdog's period counts from the last reception, whole block or not.
    loop.restartTimer(1);
}

bool PlainDriver::received(ConnectionLoop& loop, const ReceivedBlock& block)
{
    // The watchdog's period counts from the last reception.
    loop.restartTimer(1);
    if (block.from)
        loop.reporter().receivedFrom(block.data, *block.from);
    else
        loop.reporter().received(block.data);
    // A reply to every connection of a port goes out whether or not this one ends now.
    if (loop.settings().replyTarget != commset::ReplyReceivingConnection) {
        if (std::optional<Bytes> reply = loop.env().replyData(loop.port(), block.data))
            loop.env().router.toPort(loop.settings().replyTarget - 1, *reply, kSendKindAutomatic);
    }
    if (loop.settings().disconnectAfterRecv)
        return false;
    // A reply to this connection is sent once this reception has been handled.
    if (loop.settings().replyTarget == commset::ReplyReceivingConnection) {
        if (std::optional<Bytes> reply = loop.env().replyData(loop.port(), block.data)) {
            loop.connection().push(std::move(*reply), kSendKindAutomatic);
            loop.connection().signal();
        }
    }
    return true;
}

} // namespace wirelisk::engine
