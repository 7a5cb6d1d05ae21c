/*
 * Runs one port's UDP engine on its engine thread: it opens the run's events, waits first when the
 * port is being retried, then opens and configures a datagram socket and hands it to
 * runUdpConnection, which serves it until the loop ends. Each failure on the way is reported with
 * its own message and ends the run at once. EngineStarted is reported first and EngineEnded last
 * on every path, with SocketEnd in between unless the user's stop ended the run.
 */
#include "commset/MessageIds.h"
#include "engine/EngineReporter.h"
#include "engine/Engines.h"
#include "engine/PortAddresses.h"
#include "engine/SocketOptions.h"
#include "engine/SocketTransports.h"


namespace wirelisk::engine {

namespace msg = commset::msg;

namespace {

// Opens, binds and serves the socket; returns whether the user's stop ended the run.
bool openAndServe(EngineEnvironment& env, std::int32_t port, EngineReporter& reporter, const RunEvents& run)
{
    const commset::PortSettings& s = *run.settings;
    reporter.message(msg::engine::SocketStart);
    reporter.status(PortStatus::Connected);

    // Broadcast is IPv4's alone; otherwise the destination picks the socket's family.
    const auto destPort = static_cast<std::uint16_t>(s.udpDestPort);
    // The broadcast address is only a default: every other cast mode overwrites it with the
    // resolved destination, and a failed resolution ends the run.
    platform::SocketAddress destination {commset::ipv4(255, 255, 255, 255), destPort};
    if (s.udpCastMode != commset::Broadcast
        && !resolvePortAddress(s, s.udpDestHost, s.udpDestAddr, destPort, reporter, destination))
        return false;
    // This one flag decides the socket's family, the Ipv6Only option, the wildcard bind address
    // and the multicast join, so all of them follow the destination.
    const bool ipv6 = destination.isIpv6();

    platform::Socket socket;
    if (const int error = socket.open(platform::Socket::Type::Udp, destination.family)) {
        reporter.message(msg::engine::SocketCreateFailed, error);
        return false;
    }
    if (ipv6) {
        // With dualStack the option is cleared so the IPv6 socket also takes IPv4 peers; without
        // it the socket keeps to IPv6.
        if (const int error = socket.setOption(platform::SocketOption::Ipv6Only, s.dualStack ? 0 : 1)) {
            reporter.message(msg::engine::SocketCreateFailed, error);
            return false;
        }
    }
    if (!applySocketOptions(socket, s.socketOptions, reporter))
        return false;
    if (const int error = socket.setNonBlocking()) {
        reporter.message(msg::engine::NonBlockingFailed, error);
        return false;
    }
    if (s.udpBindMode != commset::NoBind) {
        const auto bindPort = static_cast<std::uint16_t>(s.udpBindPort);
        // Without a bind host the socket binds its own family's wildcard address on udpBindPort;
        // BindAddress replaces it with the resolved host.
        platform::SocketAddress local = ipv6 ? platform::ipv6Any(bindPort) : platform::SocketAddress {0, bindPort};
        if (s.udpBindMode == commset::BindAddress
            && !resolvePortAddress(s, s.udpBindHost, s.udpBindAddr, bindPort, reporter, local))
            return false;
        if (const int error = socket.bind(local)) {
            reporter.message(msg::engine::BindFailed, error);
            return false;
        }
        // The multicast join and the receive buffer size are applied only on a bound socket; with
        // NoBind both are skipped.
        if (s.udpCastMode == commset::Multicast) {
            int error = 0;
            if (ipv6) {
                std::uint32_t interfaceIndex = 0;
                if (!multicastInterfaceIndex(s, destination, reporter, interfaceIndex))
                    return false;
                error = socket.joinMulticastGroup6(destination.address6, interfaceIndex);
            } else {
                error = socket.joinMulticastGroup(destination.address, local.isIpv6() ? 0 : local.address);
            }
            if (error != 0) {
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
    // Broadcast mode tells the connection to enable broadcasting; only a loop ended by the user's
    // stop counts as stopped.
    return runUdpConnection(env, run, destination, std::move(socket), port, s.udpCastMode == commset::Broadcast)
        == LoopEnd::StoppedByUser;
}

} // namespace

void runUdpEngine(EngineEnvironment& env, std::int32_t port)
{
    EngineReporter reporter(env, port, 0);
    const RunEvents run = openRunEvents(env, port);
    reporter.status(PortStatus::EngineStarted);

    bool stopped = false;
    // Without a stop event nothing is opened; only SocketEnd and EngineEnded are reported.
    bool go = run.stop != nullptr;
    // A restarted port first waits udpRetryCycleMs; the user can stop that wait, which skips the
    // socket and SocketEnd.
    if (go && env.control(port).retryStart.load())
        go = waitBeforeRetry(*run.stop, run.settings->udpRetryCycleMs, reporter, stopped);
    if (go)
        stopped = openAndServe(env, port, reporter, run);
    if (!stopped)
        reporter.message(msg::engine::SocketEnd);
    reporter.status(PortStatus::EngineEnded);
}

} // namespace wirelisk::engine
