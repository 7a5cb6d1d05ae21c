#include "engine/SocketTransports.h"

#include "platform/WinsockError.h"

namespace wirelisk::engine {
namespace {

enum IoId { SocketReady = 0 };

// Creates the socket event and selects `networkEvents` on it (10007, 10008 on failure).
bool selectEvents(platform::SocketEvent& event, const platform::Socket& socket, int networkEvents,
    EngineReporter& reporter)
{
    if (const int error = event.create()) {
        reporter.message(10007, error);
        return false;
    }
    if (const int error = event.select(socket, networkEvents)) {
        reporter.message(10008, error);
        return false;
    }
    return true;
}

std::vector<TransportWait> socketThenSendEvent(const platform::SocketEvent& event)
{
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
    static const LoopMessages messages {10011, 10029, 10028, 10007, 10009, 10014, platform::winsockError};
    return messages;
}

bool StreamTransport::prepare(EngineReporter& reporter)
{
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
        reporter.message(10012, error);
        return IoResult::End;
    }
    // poll() can wake without an event Winsock would have recorded (the data was taken by the
    // time we looked); that is no reason to end the connection.
    if (events.events == 0)
        return IoResult::Continue;
    if (events.events & platform::FdRead) {
        // The first receive follows FD_READ (an error 10022, nothing 10023). A full buffer means
        // more is probably waiting; reading it now is what the next wait would do, one system call
        // cheaper, as long as nothing ahead of the socket is ready. What such a receive finds
        // instead of data is reported as the socket event would have reported it (10020, 10019).
        const bool closing = (events.events & platform::FdClose) != 0;
        bool first = true;
        std::size_t count = buffer.size();
        while (first || (!closing && count == buffer.size() && received.nothingAheadOf(ioId))) {
            const int error = socket_.receive(buffer.data(), buffer.size(), count);
            if (!first && error == platform::kWsaEWouldBlock)
                return IoResult::Continue;
            if (error != 0) {
                reporter.message(first ? 10022 : 10020, error);
                return IoResult::End;
            }
            if (count == 0) {
                reporter.message(first ? 10023 : 10019);
                return IoResult::End;
            }
            if (!received.received({ByteSpan(buffer.data(), count), nullptr}))
                return IoResult::End;
            first = false;
        }
    }
    if (events.events & platform::FdClose) {
        if (events.closeError != 0)
            reporter.message(10020, events.closeError);
        else
            reporter.message(10019);
        return IoResult::End;
    }
    return IoResult::Continue;
}

bool StreamTransport::send(ByteSpan element, EngineReporter& reporter)
{
    std::size_t sent = 0;
    const int error = socket_.send(element, sent);
    if (error != 0 && error != platform::kWsaEWouldBlock) {
        reporter.message(10021, error);
        return false;
    }
    return true;
}

bool DatagramTransport::prepare(EngineReporter& reporter)
{
    if (broadcast_) {
        if (const int error = socket_.setOption(platform::SocketOption::Broadcast, 1)) {
            reporter.message(10034, error);
            return false;
        }
    }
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
        reporter.message(10012, error);
        return IoResult::End;
    }
    if (!(events.events & platform::FdRead))
        return IoResult::Continue;
    std::size_t count = 0;
    platform::SocketAddress from;
    if (const int error = socket_.receiveFrom(buffer.data(), buffer.size(), count, from)) {
        reporter.message(10022, error);
        const bool ignored = settings_.udpIgnoreResetErrors
            && (error == platform::kWsaEInval || error == platform::kWsaEConnReset);
        return ignored ? IoResult::Continue : IoResult::End;
    }
    if (count == 0) {
        reporter.message(10023);
        return IoResult::End;
    }
    return received.received({ByteSpan(buffer.data(), count), &from}) ? IoResult::Continue : IoResult::End;
}

bool DatagramTransport::send(ByteSpan element, EngineReporter& reporter)
{
    // A datagram that cannot go at once is lost, so every failure is an error here.
    std::size_t sent = 0;
    if (const int error = socket_.sendTo(element, destination_, sent)) {
        reporter.message(10021, error);
        return false;
    }
    return true;
}

LoopEnd runTcpConnection(EngineEnvironment& env, const RunEvents& run, ConnectionKind kind,
    platform::SocketAddress address, platform::Socket socket, std::int32_t port, std::int32_t subPort)
{
    StreamTransport transport(std::move(socket));
    return runConnection(env, run, transport, {kind, address, port, subPort});
}

LoopEnd runUdpConnection(EngineEnvironment& env, const RunEvents& run, platform::SocketAddress destination,
    platform::Socket socket, std::int32_t port, bool broadcast)
{
    DatagramTransport transport(std::move(socket), destination, broadcast, env.settings(port));
    return runConnection(env, run, transport, {ConnectionKind::Udp, destination, port, 0});
}

} // namespace wirelisk::engine
