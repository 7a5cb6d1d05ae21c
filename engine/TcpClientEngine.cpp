/*
 * Runs one TCP client connection for a port. If the run is a retry, it first waits out the
 * reconnect interval. It then resolves the remote address, opens and configures a socket,
 * optionally binds a local port, and starts a non-blocking connect. The port's stop event and the
 * connect notification are waited on together. Once connected, the socket goes to
 * runTcpConnection, and the way that loop ends decides whether the run counts as stopped by the
 * user, which suppresses the SocketEnd message.
 */
#include "commset/MessageIds.h"
#include "engine/EngineReporter.h"
#include "engine/Engines.h"
#include "engine/PortAddresses.h"
#include "engine/SocketOptions.h"
#include "engine/SocketTransports.h"
#include "platform/SocketEvent.h"
#include "platform/Wait.h"
#include "platform/WinsockError.h"

namespace wirelisk::engine {

namespace msg = commset::msg;

// Returns true only when the whole interval passed without the stop event. Result 0 means the stop
// was signalled, so `stopped` is set and the caller skips connecting. A negative interval is
// clamped to 0, so the stop event is only polled.
bool waitBeforeRetry(platform::Event& stop, int intervalMs, EngineReporter& reporter, bool& stopped,
    std::int32_t stoppedMessage, std::int32_t failedMessage)
{
    int error = 0;
    const int result = platform::waitForEvent(stop, intervalMs < 0 ? 0 : intervalMs, &error, reporter.beforeBlocking());
    if (result == platform::kWaitTimeout)
        return true;
    if (result == 0) {
        reporter.message(stoppedMessage);
        stopped = true;
    } else if (result == platform::kWaitFailed) {
        reporter.message(failedMessage, error);
    } else {
        // Any other result is reported as a failure with no error code.
        reporter.message(failedMessage, 0);
    }
    return false;
}

namespace {

// Connects and serves; returns whether the user's stop ended the run.
bool connectAndServe(EngineEnvironment& env, std::int32_t port, EngineReporter& reporter, const RunEvents& run)
{
    platform::Event& stop = *run.stop;
    const commset::PortSettings& s = *run.settings;
    reporter.message(msg::engine::SocketStart);

    // Resolved on every attempt, so a reconnect follows a name that moved.
    platform::SocketAddress remote;
    // A failed resolution is reported by resolvePortAddress itself, so this function only returns.
    if (!resolvePortAddress(s, s.tcpClientRemoteHost, s.tcpClientRemoteAddr,
            static_cast<std::uint16_t>(s.tcpClientRemotePort), reporter, remote))
        return false;

    platform::Socket socket;
    if (const int error = socket.open(platform::Socket::Type::Tcp, remote.family)) {
        reporter.message(msg::engine::SocketCreateFailed, error);
        return false;
    }
    if (!applySocketOptions(socket, s.socketOptions, reporter))
        return false;
    if (s.tcpClientLocalPort != 0) {
        const auto localPort = static_cast<std::uint16_t>(s.tcpClientLocalPort);
        const platform::SocketAddress local = remote.isIpv6() ? platform::ipv6Any(localPort) : platform::SocketAddress {0, localPort};
        if (const int error = socket.bind(local)) {
            reporter.message(msg::engine::BindFailed, error);
            return false;
        }
    }
    if (const int error = socket.setNonBlocking()) {
        reporter.message(msg::engine::NonBlockingFailed, error);
        return false;
    }

    reporter.status(PortStatus::Connecting);
    const int connectResult = socket.connect(remote);
    if (connectResult == 0) {
        // A non-blocking connect is expected to be pending; one that is complete at once is not
        // what the engine is built for.
        reporter.message(msg::engine::ConnectNotPending);
        return false;
    }
    // kWsaEWouldBlock is the pending result a non-blocking connect gives. Any other value is a
    // real error and is reported with its code.
    if (connectResult != platform::kWsaEWouldBlock) {
        reporter.message(msg::engine::ConnectFailed, connectResult);
        return false;
    }
    platform::SocketEvent connectEvent;
    if (const int error = connectEvent.create()) {
        reporter.message(msg::engine::EventCreateFailed, error);
        return false;
    }
    if (const int error = connectEvent.select(socket, platform::FdConnect)) {
        reporter.message(msg::engine::EventSelectFailed, error);
        return false;
    }

    // Index 0 is the stop event and index 1 the connect event, matching the `which` checks below.
    platform::WaitItem items[2] = {platform::WaitItem::forEvent(&stop), connectEvent.waitItem()};
    int waitError = 0;
    // With the connect timeout switched off, only the stop or a connect result ends this wait.
    const int timeout = s.tcpClientConnectTimeoutOn ? s.tcpClientConnectTimeoutMs : platform::kWaitForever;
    const int which = platform::waitForAny(items, timeout, &waitError, reporter.beforeBlocking());
    if (which == platform::kWaitFailed) {
        reporter.message(msg::engine::WaitFailed, platform::winsockError(waitError));
        return false;
    }
    if (which == platform::kWaitTimeout) {
        reporter.message(msg::engine::ConnectTimeout);
        return false;
    }
    if (which == 0) {
        reporter.message(msg::engine::SocketStopped);
        return true;
    }
    if (which != 1) {
        reporter.message(msg::engine::UnexpectedEvent);
        return false;
    }
    platform::NetworkEvents events;
    // Reads which network events fired. A connect event with a nonzero connectError means the
    // attempt failed, and that code is reported.
    if (const int error = connectEvent.enumerate(events, items[1].returnedEvents)) {
        reporter.message(msg::engine::EventQueryFailed, error);
        return false;
    }
    if (!(events.events & platform::FdConnect)) {
        reporter.message(msg::engine::NoNetworkEvent);
        return false;
    }
    if (events.connectError != 0) {
        reporter.message(msg::engine::ConnectFailed, events.connectError);
        return false;
    }

    reporter.message(msg::engine::Connected);
    reporter.status(PortStatus::Connected);
    platform::SocketAddress local;
    // If the local address cannot be read, an empty address is passed on instead of failing the
    // connection.
    if (socket.localAddress(local) != 0)
        local = {};
    // Any loop end other than StoppedByUser returns false, so the engine reports SocketEnd.
    return runTcpConnection(env, run, ConnectionKind::TcpClient, local, std::move(socket), port, 0)
        == LoopEnd::StoppedByUser;
}

} // namespace

void runTcpClientEngine(EngineEnvironment& env, std::int32_t port)
{
    EngineReporter reporter(env, port, 0);
    const RunEvents run = openRunEvents(env, port);
    reporter.status(PortStatus::EngineStarted);

    bool stopped = false;
    // Without a stop event the engine neither waits nor connects, and goes straight to SocketEnd.
    bool go = run.stop != nullptr;
    // On a retry start, the reconnect interval is waited first, and a stop during it ends the run
    // before any connect.
    if (go && env.control(port).retryStart.load())
        go = waitBeforeRetry(*run.stop, run.settings->tcpClientReconnectIntervalMs, reporter, stopped);
    if (go)
        stopped = connectAndServe(env, port, reporter, run);
    // A stop has already reported its own message, so SocketEnd is reported only for the other
    // endings.
    if (!stopped)
        reporter.message(msg::engine::SocketEnd);
    reporter.status(PortStatus::EngineEnded);
}

} // namespace wirelisk::engine
