#pragma once
// The engine threads' entry functions, one per communication type. Each runs in its own thread,
// started by the port controller, reports through the environment and ends with EngineEnded.
#include "commset/MessageIds.h"
#include "engine/EngineEnvironment.h"

namespace wirelisk::engine {

void runTcpClientEngine(EngineEnvironment& env, std::int32_t port);
void runTcpServerEngine(EngineEnvironment& env, std::int32_t port);
void runUdpEngine(EngineEnvironment& env, std::int32_t port);
void runSerialEngine(EngineEnvironment& env, std::int32_t port);

// The retry wait at the start of a retried run: true to go on; false when the run is to end
// (reported: `stoppedMessage` for the user's stop, which also sets `stopped`, else
// `failedMessage`), in the socket family's numbers unless told otherwise.
bool waitBeforeRetry(platform::Event& stop, int intervalMs, class EngineReporter& reporter, bool& stopped,
    std::int32_t stoppedMessage = commset::msg::engine::SocketStopped,
    std::int32_t failedMessage = commset::msg::engine::RetryWaitFailed);

} // namespace wirelisk::engine
