#pragma once
// The engine threads' entry functions, one per communication type. Each runs in its own thread,
// started by the port controller, reports through the environment and ends with EngineEnded.
#include "engine/EngineEnvironment.h"

namespace wirelisk::engine {

void runTcpClientEngine(EngineEnvironment& env, std::int32_t port);
void runTcpServerEngine(EngineEnvironment& env, std::int32_t port);
void runUdpEngine(EngineEnvironment& env, std::int32_t port);
// Until serial devices are supported, a COM port logs that it cannot be opened and ends, rather
// than looking started while doing nothing.
void runSerialUnavailableEngine(EngineEnvironment& env, std::int32_t port);

// The retry wait at the start of a retried run: true to go on; false when the run is to end
// (reported: SocketStopped for the user's stop, which also sets `stopped`, else RetryWaitFailed).
bool waitBeforeRetry(platform::Event& stop, int intervalMs, class EngineReporter& reporter, bool& stopped);

} // namespace wirelisk::engine
