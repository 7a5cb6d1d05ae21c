/*
 * Implements the stream and datagram socket transports, and the two entry points that run a
 * connection over them. Each transport's prepare selects its network events on a socket event, and
 * waits() offers that event followed by the loop's send event. serveIo enumerates what fired,
 * reads, and hands the data to ReceivedBlocks, whose false return ends the run. runTcpConnection
 * may layer a TLS transport over the stream transport before entering the stream loop.
 * runUdpConnection runs the generic loop with one fixed destination.
 */
#include "engine/SocketTransports.h"

#include "commset/MessageIds.h"
#include "engine/FramedTransport.h"
#include "engine/TlsTransport.h"
#include "platform/WinsockError.h"

#include <poll.h>

namespace wirelisk::engine {

namespace msg = commset::msg;

namespace {

// The one I/O id both transports give their socket wait. StreamTransport passes it to
// nothingAheadOf, while DatagramTransport ignores it.
enum IoId { SocketReady = 0 };

// Creates the socket event and selects `networkEvents` on it (EventCreateFailed, EventSelectFailed on failure).
bool selectEvents(platform::SocketEvent& event, const platform::Socket& socket, int networkEvents,
    EngineReporter& reporter)
{
    // The event is created before anything is selected on it. Each nonzero result is an error
    // number and stops preparation with its own message.
    if (const int error = event.create()) {
        reporter.message(msg::engine::EventCreateFailed, error);
        return false;
    }
    if (const int error = event.select(socket, networkEvents)) {
        reporter.message(msg::engine::EventSelectFailed, error);
        return false;
    }
    return true;
}

std::vector<TransportWait> socketThenSendEvent(const platform::SocketEvent& event)
{
    // Two waits: the socket event tagged SocketReady, then a wait that only sets its kind to
    // SendEvent.
    TransportWait io;
    io.item = event.waitItem();
    io.ioId = SocketReady;
    TransportWait send;
    send.kind = TransportWait::Kind::SendEvent;
    return {io, send};
}

} // namespace

const LoopMessages& socketLoopMessages()
{
    // Built on first call and shared by both transports. The last entry is the function that turns
    // platform errors into Winsock numbers.
    static const LoopMessages messages {msg::engine::SocketStopped, msg::engine::SendDataZero, msg::engine::ReceiveTimeout,
        msg::engine::EventCreateFailed, msg::engine::WaitFailed, msg::engine::UnexpectedEvent, platform::winsockError};
    return messages;
}

bool StreamTransport::prepare(EngineReporter& reporter)
{
    // Selects readable data and the peer's close only; no write event is selected, so send never
    // waits for room.
    return selectEvents(event_, socket_, platform::FdRead | platform::FdClose, reporter);
}

std::vector<TransportWait> StreamTransport::waits()
{
    return socketThenSendEvent(event_);
}

Transport::IoResult StreamTransport::serveIo(int ioId, short readiness, std::span<std::uint8_t> buffer,
    EngineReporter& reporter, ReceivedBlocks& received)
{
    platform::NetworkEvents events;
    if (const int error = event_.enumerate(events, readiness)) {
        reporter.message(msg::engine::EventQueryFailed, error);
        return IoResult::End;
    }
    // poll() can wake without an event Winsock would have recorded (the data was taken by the
    // time we looked); that is no reason to end the connection.
    if (events.events == 0)
        return IoResult::Continue;
    if (events.events & platform::FdRead) {
        // The first receive follows FD_READ (an error ReceiveError, nothing PeerClosedZeroReceive). A full buffer means
        // more is probably waiting; reading it now is what the next wait would do, one system call
        // cheaper, as long as nothing ahead of the socket is ready. What such a receive finds
        // instead of data is reported as the socket event would have reported it (ClosedOnError, PeerClosed).
        const bool closing = (events.events & platform::FdClose) != 0;
        bool first = true;
        std::size_t count = buffer.size();
        // The loop repeats only while the last receive filled the buffer, no close is pending and
        // nothing earlier is ready. For example, with a 4096-byte buffer, a full first receive
        // leads to a second receive, and a receive of 1000 bytes stops the loop.
        while (first || (!closing && count == buffer.size() && received.nothingAheadOf(ioId))) {
            const int error = socket_.receive(buffer.data(), buffer.size(), count);
            // Later receives were not announced by an event, so would-block only means the socket
            // has been drained.
            if (!first && error == platform::kWsaEWouldBlock)
                return IoResult::Continue;
            if (error != 0) {
                reporter.message(first ? msg::engine::ReceiveError : msg::engine::ClosedOnError, error);
                return IoResult::End;
            }
            if (count == 0) {
                reporter.message(first ? msg::engine::PeerClosedZeroReceive : msg::engine::PeerClosed);
                return IoResult::End;
            }
            // The null address marks stream data, which carries no sender.
            if (!received.received({ByteSpan(buffer.data(), count), nullptr}))
                return IoResult::End;
            first = false;
        }
    }
    // When FD_CLOSE came together with FD_READ, the data received in this call has already been
    // delivered before the close is reported.
    if (events.events & platform::FdClose) {
        if (events.closeError != 0)
            reporter.message(msg::engine::ClosedOnError, events.closeError);
        else
            reporter.message(msg::engine::PeerClosed);
        return IoResult::End;
    }
    return IoResult::Continue;
}

bool StreamTransport::send(ByteSpan element, EngineReporter& reporter)
{
    std::size_t sent = 0;
    // `sent` is never checked and would-block counts as success, so bytes the kernel did not take
    // are dropped.
    const int error = socket_.send(element, sent);
    if (error != 0 && error != platform::kWsaEWouldBlock) {
        reporter.message(msg::engine::SendError, error);
        return false;
    }
    return true;
}

void StreamTransport::sendQuietly(ByteSpan element)
{
    // Both the result and the count are discarded, and nothing is reported.
    std::size_t sent = 0;
    (void)socket_.send(element, sent);
}

bool StreamTransport::sendWhole(ByteSpan data, int timeoutMs, EngineReporter& reporter)
{
    while (!data.empty()) {
        std::size_t sent = 0;
        const int error = socket_.send(data, sent);
        if (error != 0 && error != platform::kWsaEWouldBlock) {
            reporter.message(msg::engine::SendError, error);
            return false;
        }
        // On would-block nothing was taken, so the span stays whole; otherwise it advances by
        // `sent`. For example, 10000 bytes with 6000 sent leaves 4000 to retry after the wait.
        data = data.subspan(error == 0 ? sent : 0);
        if (data.empty())
            break;
        // Waits for the descriptor to become writable, running the reporter's hook before
        // blocking. Any ready result loops back to send again.
        platform::WaitItem room[1] = {platform::WaitItem::forDescriptor(socket_.descriptor(), POLLOUT)};
        int waitError = 0;
        const int result = platform::waitForAny(room, timeoutMs, &waitError, reporter.beforeBlocking());
        // Both failures are reported as SendError: a timeout with WSAETIMEDOUT, and a failed wait
        // with its Winsock number.
        if (result == platform::kWaitTimeout) {
            reporter.message(msg::engine::SendError, platform::kWsaETimedOut);
            return false;
        }
        if (result == platform::kWaitFailed) {
            reporter.message(msg::engine::SendError, platform::winsockError(waitError));
            return false;
        }
    }
    return true;
}

bool DatagramTransport::prepare(EngineReporter& reporter)
{
    // SO_BROADCAST is set before events are selected, so a failure here ends preparation before
    // any event exists.
    if (broadcast_) {
        if (const int error = socket_.setOption(platform::SocketOption::Broadcast, 1)) {
            reporter.message(msg::engine::BroadcastError, error);
            return false;
        }
    }
    // Only FD_READ is selected for a datagram socket.
    return selectEvents(event_, socket_, platform::FdRead, reporter);
}

std::vector<TransportWait> DatagramTransport::waits()
{
    return socketThenSendEvent(event_);
}

Transport::IoResult DatagramTransport::serveIo(int, short readiness, std::span<std::uint8_t> buffer,
    EngineReporter& reporter, ReceivedBlocks& received)
{
    platform::NetworkEvents events;
    if (const int error = event_.enumerate(events, readiness)) {
        reporter.message(msg::engine::EventQueryFailed, error);
        return IoResult::End;
    }
    // A wake-up without FD_READ is ignored rather than ending the run.
    if (!(events.events & platform::FdRead))
        return IoResult::Continue;
    std::size_t count = 0;
    platform::SocketAddress from;
    // One datagram per event, with the sender's address passed along with the block. Every error
    // is logged. Under udpIgnoreResetErrors, WSAEINVAL and WSAECONNRESET let the loop go on, and
    // any other error ends it.
    if (const int error = socket_.receiveFrom(buffer.data(), buffer.size(), count, from)) {
        reporter.message(msg::engine::ReceiveError, error);
        const bool ignored = settings_.udpIgnoreResetErrors
            && (error == platform::kWsaEInval || error == platform::kWsaEConnReset);
        return ignored ? IoResult::Continue : IoResult::End;
    }
    // A zero count ends the run with PeerClosedZeroReceive, as it does for a stream.
    if (count == 0) {
        reporter.message(msg::engine::PeerClosedZeroReceive);
        return IoResult::End;
    }
    return received.received({ByteSpan(buffer.data(), count), &from}) ? IoResult::Continue : IoResult::End;
}

bool DatagramTransport::send(ByteSpan element, EngineReporter& reporter)
{
    // A datagram that cannot go at once is lost, so every failure is an error here.
    std::size_t sent = 0;
    if (const int error = socket_.sendTo(element, destination_, sent)) {
        reporter.message(msg::engine::SendError, error);
        return false;
    }
    return true;
}

LoopEnd runTcpConnection(EngineEnvironment& env, const RunEvents& run, ConnectionKind kind,
    platform::SocketAddress address, platform::Socket socket, std::int32_t port, std::int32_t subPort)
{
    StreamTransport transport(std::move(socket));
    const ConnectionIdentity who {kind, address, port, subPort};
    // Without TLS the stream transport runs directly. With TLS, a context is created from the
    // run's settings, with a flag that is true for a server's client. Both the context and the
    // creation's error text are handed to TlsTransport.
    if (!run.settings->tls)
        return runStreamConnection(env, run, transport, who, false);
    std::string error;
    std::shared_ptr<platform::TlsContext> context
        = platform::TlsContext::create(tlsSettingsFor(*run.settings, kind == ConnectionKind::TcpServerClient), error);
    TlsTransport tls(transport, std::move(context), std::move(error));
    return runStreamConnection(env, run, tls, who, false);
}

LoopEnd runUdpConnection(EngineEnvironment& env, const RunEvents& run, platform::SocketAddress destination,
    platform::Socket socket, std::int32_t port, bool broadcast)
{
    // Datagrams use the generic runConnection rather than runStreamConnection, with 0 as the
    // sub-port.
    DatagramTransport transport(std::move(socket), destination, broadcast, *run.settings);
    return runConnection(env, run, transport, {ConnectionKind::Udp, destination, port, 0});
}

} // namespace wirelisk::engine
