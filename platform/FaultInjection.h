#pragma once
// A seam for failures a real peer or a healthy system cannot produce on demand (socket creation,
// event creation, a failing send). A test arms a point with a Winsock error number; the next
// call through that point fails with it, once. Unarmed points cost one atomic load.
// Thread-safe.
namespace wirelisk::platform {

enum class FaultPoint {
    SocketCreate,
    NonBlocking,
    EventCreate,
    EventSelect,
    Listen,
    Accept,
    Send,
    Receive,
    ReceiveBuffer, // a connection's receive buffer cannot be allocated
    Count
};

void armFault(FaultPoint point, int winsockError);
// Returns the armed error and disarms the point, or 0 when it is not armed.
int takeFault(FaultPoint point);
void disarmAllFaults();

} // namespace wirelisk::platform
