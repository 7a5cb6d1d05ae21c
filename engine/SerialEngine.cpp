#include "commset/MessageIds.h"
#include "engine/EngineReporter.h"
#include "engine/Engines.h"
#include "engine/SerialTransport.h"
#include "platform/SerialPortMap.h"
#include "platform/SystemErrorText.h"
#include "platform/Win32Error.h"

#include <cerrno>

namespace wirelisk::engine {

namespace msg = commset::msg;

namespace {

void tellPane(EngineEnvironment& env, std::int32_t port, ComPaneOperation operation)
{
    ComControlReport report;
    report.port = port;
    report.operation = operation;
    env.sink.post(std::move(report));
}

// Which device could not be opened and why, for the record's data: "COM3 /dev/ttyUSB0: <reason>".
std::string openFailureText(int comIndex, const std::string& path, int error)
{
    std::string text = platform::comName(comIndex) + ' ' + (path.empty() ? std::string("(no device)") : path);
    std::string_view reason = platform::knownSystemErrorText(error);
    if (reason.empty())
        return text;
    return text + ": " + std::string(reason);
}

// Opens, configures and serves the device; returns whether the user's stop ended the run.
bool openAndServe(EngineEnvironment& env, std::int32_t port, EngineReporter& reporter, const RunEvents& run)
{
    const commset::PortSettings& s = *run.settings;
    // Emptied before the pane is told, so what the pane asks for from now on is this run's.
    env.control(port).comRequests.clear();
    reporter.message(msg::serial::SerialStart);
    reporter.status(PortStatus::Connected);
    tellPane(env, port, ComPaneOperation::Opening);

    std::unique_ptr<platform::SerialDevice> device = env.makeSerialDevice ? env.makeSerialDevice() : nullptr;
    if (!device) {
        reporter.message(msg::serial::OpenFailed, platform::win32ErrorFromErrno(ENODEV));
        return false;
    }
    const std::string path = env.control(port).comDevicePath;
    // An unmapped COM name is a device that does not exist.
    if (const int error = path.empty() ? platform::win32ErrorFromErrno(ENOENT) : device->open(path)) {
        reporter.messageWithText(msg::serial::OpenFailed, openFailureText(s.comPortIndex, path, error), error);
        return false;
    }
    if (!configureSerialDevice(*device, s, reporter)) {
        device->close();
        return false;
    }
    return runSerialConnection(env, run, *device, port) == LoopEnd::StoppedByUser;
}

} // namespace

void runSerialEngine(EngineEnvironment& env, std::int32_t port)
{
    EngineReporter reporter(env, port, 0);
    const RunEvents run = openRunEvents(env, port);
    const commset::PortSettings& s = *run.settings;
    reporter.status(PortStatus::EngineStarted);

    bool stopped = false;
    bool go = run.stop != nullptr;
    if (go && env.control(port).retryStart.load())
        go = waitBeforeRetry(*run.stop, s.comRetryCycleMs, reporter, stopped, msg::serial::Stopped, msg::serial::RetryWaitFailed);
    if (go)
        stopped = openAndServe(env, port, reporter, run);
    tellPane(env, port, ComPaneOperation::Closed);
    if (!stopped)
        reporter.message(msg::serial::SerialEnd);
    reporter.status(PortStatus::EngineEnded);
}

} // namespace wirelisk::engine
