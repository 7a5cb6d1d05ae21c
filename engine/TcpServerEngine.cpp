#include "commset/MessageIds.h"
#include "engine/EngineReporter.h"
#include "engine/Engines.h"
#include "engine/SocketOptions.h"
#include "engine/SocketTransports.h"
#include "platform/SocketEvent.h"
#include "platform/Wait.h"
#include "platform/WinsockError.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wirelisk::engine {

namespace msg = commset::msg;

namespace {

constexpr int kKernelListenQueue = 4096;
// Clients accepted at most per wake before the listener looks at its wait list again.
constexpr int kAcceptBurst = 64;

// Handed from the listener to a new client thread.
struct ClientStart {
    std::int32_t port = 0;
    std::int32_t subPort = 0;
    platform::Socket socket;
    platform::SocketAddress peer;
    // The listener's run: keeps its stop event alive and its names, whatever the port does next.
    RunEvents run;
};

void runServerClient(EngineEnvironment& env, ClientStart& start)
{
    EngineReporter reporter(env, start.port, start.subPort);
    char text[48];
    const std::uint32_t a = start.peer.address;
    std::snprintf(text, sizeof text, "IP:%d.%d.%d.%d Port:%d", static_cast<int>(a & 0xFF), static_cast<int>((a >> 8) & 0xFF),
        static_cast<int>((a >> 16) & 0xFF), static_cast<int>((a >> 24) & 0xFF), static_cast<int>(start.peer.port));
    // An IPv6 peer is bracketed, as in the log's contents column.
    const std::string announced = start.peer.isIpv6()
        ? "IP:[" + platform::addressText(start.peer) + "] Port:" + std::to_string(start.peer.port)
        : std::string(text);
    reporter.messageWithText(msg::engine::AcceptPortOk, announced);
    reporter.status(PortStatus::ClientAccepted);
    runTcpConnection(env, start.run, ConnectionKind::TcpServerClient, start.peer, std::move(start.socket), start.port,
        start.subPort);
    reporter.message(msg::engine::AcceptPortExit);
    reporter.status(PortStatus::ClientClosed);
}

// Listens and accepts until the stop event or an error; returns whether the stop ended it.
bool listenAndAccept(EngineEnvironment& env, std::int32_t port, EngineReporter& reporter, const RunEvents& run)
{
    platform::Event& stop = *run.stop;
    const commset::PortSettings& s = *run.settings;
    // IPv4 listens on 0.0.0.0 as always; IPv6 on ::, taking IPv4 clients too when the port asks
    // for dual stack or for either family.
    const bool ipv6 = s.addressFamily == commset::FamilyIpv6 || s.addressFamily == commset::FamilyAny;
    const bool dualStack = s.addressFamily == commset::FamilyAny || s.dualStack != 0;
    platform::Socket listener;
    if (const int error = listener.open(platform::Socket::Type::Tcp, ipv6 ? platform::AddressFamily::Ipv6 : platform::AddressFamily::Ipv4)) {
        reporter.message(msg::engine::SocketCreateFailed, error);
        return false;
    }
    if (ipv6) {
        if (const int error = listener.setOption(platform::SocketOption::Ipv6Only, dualStack ? 0 : 1)) {
            reporter.message(msg::engine::SocketCreateFailed, error);
            return false;
        }
    }
    if (!applySocketOptions(listener, s.socketOptions, reporter))
        return false;
    if (const int error = listener.setNonBlocking()) {
        reporter.message(msg::engine::NonBlockingFailed, error);
        return false;
    }
    // Winsock binds a listener over connections of an earlier run that linger in TIME_WAIT on its
    // port; Linux does so only when the old and the new socket both allow address reuse, and even
    // then refuses a port that another socket listens on. Accepted sockets inherit the flag, so
    // it is set here whatever the port's own SO_REUSEADDR option said.
    listener.setOption(platform::SocketOption::ReuseAddress, 1);
    const auto localPort = static_cast<std::uint16_t>(s.tcpServerLocalPort);
    if (const int error = listener.bind(ipv6 ? platform::ipv6Any(localPort) : platform::SocketAddress {0, localPort})) {
        reporter.message(msg::engine::BindFailed, error);
        return false;
    }
    platform::SocketEvent acceptEvent;
    if (const int error = acceptEvent.create()) {
        reporter.message(msg::engine::EventCreateFailed, error);
        return false;
    }
    if (const int error = acceptEvent.select(listener, platform::FdAccept)) {
        reporter.message(msg::engine::EventSelectFailed, error);
        return false;
    }
    // The set's backlog (1..5) is kept for the file and the dialog, but it is not what the kernel
    // gets. Winsock refuses a client when its queue is full, so the client knows; Linux instead
    // drops the handshake's last ACK, and the client believes it is connected while it waits for
    // a retransmission that backs off for seconds. A burst of clients would mostly be left
    // unaccepted. The kernel's own maximum (SOMAXCONN, 4096; it caps the value at
    // net.core.somaxconn) keeps the accept loop fed.
    if (const int error = listener.listen(kKernelListenQueue)) {
        reporter.message(msg::engine::ListenError, error);
        return false;
    }
    reporter.status(PortStatus::Listening);

    std::int32_t nextSubPort = 0;
    std::vector<std::function<void()>> clients;
    clients.reserve(kAcceptBurst);
    platform::WaitItem items[2] = {platform::WaitItem::forEvent(&stop), acceptEvent.waitItem()};
    for (;;) {
        int waitError = 0;
        const int which = platform::waitForAny(items, platform::kWaitForever, &waitError, reporter.beforeBlocking());
        if (which == 0) {
            reporter.message(msg::engine::SocketStopped);
            return true;
        }
        if (which == platform::kWaitFailed) {
            reporter.message(msg::engine::WaitFailed, platform::winsockError(waitError));
            return false;
        }
        if (which != 1) {
            reporter.message(msg::engine::UnexpectedEvent);
            return false;
        }
        platform::NetworkEvents events;
        if (const int error = acceptEvent.enumerate(events, items[1].returnedEvents)) {
            reporter.message(msg::engine::EventQueryFailed, error);
            return false;
        }
        if (!(events.events & platform::FdAccept)) {
            reporter.message(msg::engine::NoNetworkEvent);
            return false;
        }
        // Takes what the kernel has queued before waiting again: a burst of clients waits in the
        // kernel's listen queue, and once that is full Linux drops the next handshakes (the
        // clients retry only after a second). The stop still comes first between two accepts.
        // The burst is handed to the engine's threads in one go, made or found in the background.
        bool failed = false;
        for (int burst = 0; burst < kAcceptBurst && !stop.isSet(); ++burst) {
            auto start = std::make_unique<ClientStart>();
            const int error = listener.accept(start->socket, start->peer);
            if (error == platform::kWsaEWouldBlock)
                break; // nothing more queued, or the client gave up between the notification and the accept
            if (error != 0) {
                reporter.message(msg::engine::AcceptError, error);
                failed = true;
                break;
            }
            start->port = port;
            start->subPort = ++nextSubPort;
            start->run = run;
            std::shared_ptr<ClientStart> client = std::move(start);
            // A client no thread can be made for is closed: its socket goes with `client`.
            clients.push_back([&env, client] {
                runServerClient(env, *client);
                env.sink.flush();
            });
        }
        env.threads.spawnInBackground(clients);
        if (failed)
            return false;
    }
}

} // namespace

void runTcpServerEngine(EngineEnvironment& env, std::int32_t port)
{
    EngineReporter reporter(env, port, 0);
    const RunEvents run = openRunEvents(env, port);
    reporter.message(msg::engine::SocketStart);
    reporter.status(PortStatus::EngineStarted);
    const bool stopped = run.stop ? listenAndAccept(env, port, reporter, run) : false;
    if (!stopped)
        reporter.message(msg::engine::SocketEnd);
    reporter.status(PortStatus::EngineEnded);
}

} // namespace wirelisk::engine
