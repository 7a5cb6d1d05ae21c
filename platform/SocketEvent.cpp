/*
 * Records which socket and network events a wait should watch, and hands enumeration to
 * enumNetworkEvents with that selection; select refuses to work until create has succeeded.
 */
#include "platform/SocketEvent.h"

#include "platform/FaultInjection.h"
#include "platform/WinsockError.h"

namespace wirelisk::platform {
int SocketEvent::create()
{
    if (const int fault = takeFault(FaultPoint::EventCreate))
        return fault;
    created_ = true;
    return 0;
}

int SocketEvent::select(const Socket& socket, int networkEvents)
{
    if (const int fault = takeFault(FaultPoint::EventSelect))
        return fault;
    if (!created_ || !socket.isOpen())
        return kWsaENotSock;
    socket_ = &socket;
    selected_ = networkEvents;
    return 0;
}

WaitItem SocketEvent::waitItem() const
{
    return WaitItem::forDescriptor(socket_ ? socket_->descriptor() : -1, pollEventsFor(selected_));
}

int SocketEvent::enumerate(NetworkEvents& out, short readiness) const
{
    // Before any selection there is no socket to ask, so the result is cleared and the call fails
    // as it would on a non-socket.
    if (!socket_) {
        out = {};
        return kWsaENotSock;
    }
    return enumNetworkEvents(*socket_, selected_, out, readiness);
}

} // namespace wirelisk::platform
