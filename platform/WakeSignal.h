#pragma once
// The signal that wakes one thread sleeping in a wait, for events without a descriptor. A
// waiting thread keeps the signal blocked and unblocks it only inside ppoll(), atomically, so a
// wake sent just before it sleeps is not lost: it stays pending and ends the sleep at once. The
// handler does nothing; the signal only interrupts the sleep. Thread-directed, never sent to the
// process.
#include <pthread.h>
#include <signal.h>

namespace wirelisk::platform {

// Installs the no-op handler once per process. Idempotent and thread-safe.
void installWakeSignal();
// Blocks the signal in the calling thread (once per thread) and returns the mask to sleep with:
// the thread's mask without the signal.
const sigset_t& wakeSleepMask();
void wakeThread(pthread_t thread);

} // namespace wirelisk::platform
