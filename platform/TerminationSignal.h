#pragma once
// A termination request (SIGINT, SIGTERM, SIGHUP) turned into a readable descriptor, so an event
// loop can end the program the way closing its window would, saving what it keeps, instead of
// dying inside whatever it was doing. Call once, from the main thread, before other threads start.
namespace wirelisk::platform {

// Installs the handlers and returns the descriptor that becomes readable on a request; -1 when
// the pipe cannot be made (the signals then keep their default action).
int watchTerminationSignals();

} // namespace wirelisk::platform
