#include "commset/MessageIds.h"
#include "engine/EngineReporter.h"
#include "engine/Engines.h"
#include "engine/SocketOptions.h"
#include "engine/SocketTransports.h"


namespace wirelisk::engine {

namespace msg = commset::msg;

namespace {

// Opens, binds and serves the socket; returns whether the user's stop ended the run.
bool openAndServe(EngineEnvironment& env, std::int32_t port, EngineReporter& reporter, const RunEvents& run,
    platform::SocketAddress destination)
{
    const commset::PortSettings& s = *run.settings;
    reporter.message(msg::engine::SocketStart);
    reporter.status(PortStatus::Connected);

    platform::Socket socket;
    if (const int error = socket.open(platform::Socket::Type::Udp)) {
        reporter.message(msg::engine::SocketCreateFailed, error);
        return false;
    }
    if (!applySocketOptions(socket, s.socketOptions, reporter))
        return false;
    if (const int error = socket.setNonBlocking()) {
        reporter.message(msg::engine::NonBlockingFailed, error);
        return false;
    }
    if (s.udpBindMode != commset::NoBind) {
        const std::uint32_t local = s.udpBindMode == commset::BindAddress ? s.udpBindAddr : 0;
        if (const int error = socket.bind({local, static_cast<std::uint16_t>(s.udpBindPort)})) {
            reporter.message(msg::engine::BindFailed, error);
            return false;
        }
        if (s.udpCastMode == commset::Multicast) {
            if (const int error = socket.joinMulticastGroup(s.udpDestAddr, local)) {
                reporter.message(msg::engine::MulticastBindError, error);
                return false;
            }
        }
        if (s.udpRecvBufferSize != 0) {
            if (const int error = socket.setOption(platform::SocketOption::ReceiveBufferSize, s.udpRecvBufferSize)) {
                reporter.message(msg::engine::ReceiveBufferSizeError, error);
                return false;
            }
        }
    }
    return runUdpConnection(env, run, destination, std::move(socket), port, s.udpCastMode == commset::Broadcast)
        == LoopEnd::StoppedByUser;
}

} // namespace

void runUdpEngine(EngineEnvironment& env, std::int32_t port)
{
    EngineReporter reporter(env, port, 0);
    const RunEvents run = openRunEvents(env, port);
    const commset::PortSettings& s = *run.settings;
    const platform::SocketAddress destination {
        s.udpCastMode == commset::Broadcast ? commset::ipv4(255, 255, 255, 255) : s.udpDestAddr,
        static_cast<std::uint16_t>(s.udpDestPort)};
    reporter.status(PortStatus::EngineStarted);

    bool stopped = false;
    bool go = run.stop != nullptr;
    if (go && env.control(port).retryStart.load())
        go = waitBeforeRetry(*run.stop, s.udpRetryCycleMs, reporter, stopped);
    if (go)
        stopped = openAndServe(env, port, reporter, run, destination);
    if (!stopped)
        reporter.message(msg::engine::SocketEnd);
    reporter.status(PortStatus::EngineEnded);
}

} // namespace wirelisk::engine
