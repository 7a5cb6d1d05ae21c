/*
 * Runs a serial engine that never opens a device: it reports the start, the engine-started status,
 * an open failure with a fixed text, then the end and the engine-ended status.
 */
#include "commset/MessageIds.h"
#include "engine/EngineReporter.h"
#include "engine/Engines.h"

namespace wirelisk::engine {

void runSerialUnavailableEngine(EngineEnvironment& env, std::int32_t port)
{
    namespace msg = commset::msg;
    EngineReporter reporter(env, port, 0);
    reporter.message(msg::serial::SerialStart);
    reporter.status(PortStatus::EngineStarted);
    reporter.messageWithText(msg::serial::OpenFailed, "serial ports are not supported by this build");
    reporter.message(msg::serial::SerialEnd);
    reporter.status(PortStatus::EngineEnded);
}

} // namespace wirelisk::engine
