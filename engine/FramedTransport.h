#pragma once
// FramedTransport: a stream transport (TCP, serial) whose reads are cut into messages by a Framer
// (Framer.h) before the loop and its driver see them, so the log, scripts, extensions and the
// automatic reply each get one whole message. Everything else goes straight to the transport it
// wraps. The idle gap is the loop's deadline (Transport::deadline), served in the loop's thread.
// A length error is logged (FrameLengthError, with the length and the rule); with the close rule
// the connection then ends.
// Owned by the engine thread that runs the loop.
#include "commset/CommSet.h"
#include "engine/ConnectionLoop.h"
#include "engine/Framer.h"
#include "engine/Transport.h"

#include <optional>

namespace wirelisk::engine {

// The framing a port's settings ask for; nothing for none. `serialLine`: the port is a serial
// line, whose default gap is Modbus RTU's silent interval at its rate.
std::optional<FramingRule> framingRuleFor(const commset::PortSettings& settings, bool serialLine);

class FramedTransport final : public Transport, private ReceivedBlocks {
public:
    FramedTransport(Transport& inner, const FramingRule& rule) : inner_(inner), framer_(rule) {}

    const LoopMessages& messages() const override { return inner_.messages(); }
    bool prepare(EngineReporter& reporter) override { return inner_.prepare(reporter); }
    std::vector<TransportWait> waits() override { return inner_.waits(); }
    IoResult serveIo(int ioId, short readiness, std::span<std::uint8_t> buffer, EngineReporter& reporter,
        ReceivedBlocks& received) override;
    void adjustWait(int ioId, platform::WaitItem& item) override { inner_.adjustWait(ioId, item); }
    // The earlier of the framer's idle gap and the wrapped transport's own deadline.
    std::optional<std::chrono::steady_clock::time_point> deadline() const override;
    IoResult serveDeadline(std::chrono::steady_clock::time_point now, EngineReporter& reporter,
        ReceivedBlocks& received) override;
    bool send(ByteSpan element, EngineReporter& reporter) override { return inner_.send(element, reporter); }
    void close() override { inner_.close(); }

private:
    bool received(const ReceivedBlock& block) override;
    bool nothingAheadOf(int ioId) override { return outer_->nothingAheadOf(ioId); }
    void arrived() override { outer_->arrived(); }
    void dropHeld() override;
    bool flushHeld() override;
    // Hands the framer's outputs on; false when the connection is to end.
    bool deliver(const platform::SocketAddress* from);

    Transport& inner_;
    Framer framer_;
    std::vector<Framer::Output> outputs_;
    ReceivedBlocks* outer_ = nullptr;
    EngineReporter* reporter_ = nullptr;
};

// Runs the loop over `transport`, framed when the settings of the run ask for it.
LoopEnd runStreamConnection(EngineEnvironment& env, const RunEvents& run, Transport& transport,
    const ConnectionIdentity& who, bool serialLine);

} // namespace wirelisk::engine
