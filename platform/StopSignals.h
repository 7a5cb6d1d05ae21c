#pragma once
// StopSignals: SIGINT and SIGTERM taken as a readable descriptor, for a program without a window
// that waits for its work, its deadlines and the user's Ctrl-C in one wait. The constructor blocks
// the two signals in the calling thread, so every thread started afterwards inherits the block
// and the signals stay pending until taken here; the destructor unblocks them.
// Create it on the main thread before any other thread starts; one at a time.
#include "platform/Wait.h"

namespace wirelisk::platform {

class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Readable while a stop signal is pending; wait for it with POLLIN.
    WaitItem waitItem() const { return WaitItem::forDescriptor(fd_, 0x001 /* POLLIN */); }
    // Takes a pending signal; true when there was one.
    bool take();

private:
    int fd_ = -1;
};

} // namespace wirelisk::platform
