#pragma once
// SocketEvent: the Winsock event-select model for one socket. create() stands for making the
// socket's event object, select() for choosing the network events it is signalled for; a wait then
// takes waitItem(), and enumerate() says which of the selected events happened, with their errors
// (see enumNetworkEvents). Both steps can fail, as their Winsock counterparts can: creation through
// the EventCreate fault point, selection through EventSelect or a socket that is not open.
// Owned by the thread that owns the socket; the socket must outlive the selection.
#include "platform/Socket.h"
#include "platform/Wait.h"

namespace wirelisk::platform {

class SocketEvent {
public:
    // 0, or the Winsock error of a creation that failed.
    int create();
    // 0, or a Winsock error. Replaces any earlier selection.
    int select(const Socket& socket, int networkEvents);

    WaitItem waitItem() const;
    // `readiness` is what the wait returned for waitItem() (0: look now).
    int enumerate(NetworkEvents& out, short readiness = 0) const;

private:
    const Socket* socket_ = nullptr;
    int selected_ = 0;
    bool created_ = false;
};

} // namespace wirelisk::platform
