#pragma once
// The two socket transports of the connection loop, and the entry points the socket engines call.
// StreamTransport: a connected TCP socket, waited for with FD_READ and FD_CLOSE; one send() per
// element (a send that would block or sends less counts as sent); one recv() per FD_READ; the
// peer's close reported once the data before it has been read. DatagramTransport: a UDP socket
// with its one destination, waited for with FD_READ only; every failed sendto() is an error;
// each datagram is logged with its sender; with the reset rule on, a reset or invalid-argument
// error on receive is logged and the loop goes on. Both report in the socket family's numbers.
// Owned by the engine thread that runs the loop.
#include "commset/CommSet.h"
#include "engine/ConnectionLoop.h"
#include "engine/Transport.h"
#include "platform/Socket.h"
#include "platform/SocketEvent.h"

namespace wirelisk::engine {

// The loop's messages of every socket transport (SocketStopped, SendDataZero, ReceiveTimeout,
// EventCreateFailed, WaitFailed, UnexpectedEvent in commset/MessageIds.h).
const LoopMessages& socketLoopMessages();

class StreamTransport final : public Transport {
public:
    explicit StreamTransport(platform::Socket socket) : socket_(std::move(socket)) {}

    const LoopMessages& messages() const override { return socketLoopMessages(); }
    bool prepare(EngineReporter& reporter) override;
    std::vector<TransportWait> waits() override;
    IoResult serveIo(int ioId, short readiness, std::span<std::uint8_t> buffer, EngineReporter& reporter,
        ReceivedBlocks& received) override;
    bool send(ByteSpan element, EngineReporter& reporter) override;
    void close() override { socket_.close(); }
    // A last send whose failure is no news (a TLS close_notify to a peer that may have gone).
    void sendQuietly(ByteSpan element);
    // Sends all of `data`, waiting up to `timeoutMs` for room each time the kernel's buffer is
    // full: a TLS record cut short would break the stream, where plain bytes are only lost.
    // false: the failure has been reported (SendError; a wait that ran out as WSAETIMEDOUT).
    bool sendWhole(ByteSpan data, int timeoutMs, EngineReporter& reporter);

private:
    platform::Socket socket_;
    platform::SocketEvent event_;
};

class DatagramTransport final : public Transport {
public:
    // `settings` is read when a rule applies (the reset rule on receive).
    DatagramTransport(platform::Socket socket, platform::SocketAddress destination, bool broadcast,
        const commset::PortSettings& settings)
        : socket_(std::move(socket))
        , destination_(destination)
        , broadcast_(broadcast)
        , settings_(settings)
    {
    }

    const LoopMessages& messages() const override { return socketLoopMessages(); }
    bool prepare(EngineReporter& reporter) override;
    std::vector<TransportWait> waits() override;
    IoResult serveIo(int ioId, short readiness, std::span<std::uint8_t> buffer, EngineReporter& reporter,
        ReceivedBlocks& received) override;
    bool send(ByteSpan element, EngineReporter& reporter) override;
    void close() override { socket_.close(); }

private:
    platform::Socket socket_;
    const platform::SocketAddress destination_;
    const bool broadcast_;
    const commset::PortSettings& settings_;
    platform::SocketEvent event_;
};

// `address` is the local address of a client's socket or the peer of a server's client.
LoopEnd runTcpConnection(EngineEnvironment& env, const RunEvents& run, ConnectionKind kind,
    platform::SocketAddress address, platform::Socket socket, std::int32_t port, std::int32_t subPort);

// `destination` is where every queued element goes; in broadcast mode SO_BROADCAST is set first.
LoopEnd runUdpConnection(EngineEnvironment& env, const RunEvents& run, platform::SocketAddress destination,
    platform::Socket socket, std::int32_t port, bool broadcast);

} // namespace wirelisk::engine
