#pragma once
// TlsTransport: TLS over a stream transport (TCP). The transport it wraps still owns the socket
// and its waits; what that reads is fed to a TLS session (platform/Tls.h), and only the
// decrypted bytes reach the loop, so the log, scripts, extensions, framing and the automatic
// reply see the same stream as on plain TCP. The handshake runs on the loop's ordinary waits: a
// client speaks first from prepare(), and every block that arrives advances it. Elements queued
// before it completes wait and go once it has.
// Records: TlsSetupFailed (the settings cannot be used; the connection ends before any data),
// TlsHandshakeDone (version, cipher, the peer's certificate subject and expiry, ALPN),
// TlsHandshakeFailed (why: the verification's reason when that was it), TlsError (the stream
// broke later), PeerClosed for the peer's close_notify.
// Owned by the engine thread that runs the loop.
#include "commset/CommSet.h"
#include "engine/ConnectionLoop.h"
#include "engine/SocketTransports.h"
#include "engine/Transport.h"
#include "platform/Tls.h"

#include <memory>
#include <string>

namespace wirelisk::engine {

// The TLS settings of a port; `server` for a server's client connections.
platform::TlsSettings tlsSettingsFor(const commset::PortSettings& settings, bool server);

// The handshake's record text: "TLSv1.3 TLS_AES_256_GCM_SHA384 peer=/CN=x notAfter=... alpn=h2".
std::string tlsResultText(const platform::TlsResult& result);

class TlsTransport final : public Transport, private ReceivedBlocks {
public:
    // `setupError`: why `context` is null, reported at prepare().
    TlsTransport(StreamTransport& inner, std::shared_ptr<platform::TlsContext> context, std::string setupError)
        : inner_(inner)
        , session_(context)
        , context_(std::move(context))
        , setupError_(std::move(setupError))
    {
    }

    const LoopMessages& messages() const override { return inner_.messages(); }
    bool prepare(EngineReporter& reporter) override;
    std::vector<TransportWait> waits() override { return inner_.waits(); }
    IoResult serveIo(int ioId, short readiness, std::span<std::uint8_t> buffer, EngineReporter& reporter,
        ReceivedBlocks& received) override;
    void adjustWait(int ioId, platform::WaitItem& item) override { inner_.adjustWait(ioId, item); }
    bool send(ByteSpan element, EngineReporter& reporter) override;
    void close() override;

private:
    bool received(const ReceivedBlock& block) override;
    bool nothingAheadOf(int ioId) override { return outer_->nothingAheadOf(ioId); }
    void arrived() override { outer_->arrived(); }
    // Moves the handshake or the decrypted stream on after new bytes; false ends the connection.
    bool advance();
    // Sends what the session has for the peer; false when that failed (reported).
    bool flush();

    StreamTransport& inner_;
    platform::TlsSession session_;
    std::shared_ptr<platform::TlsContext> context_;
    std::string setupError_;
    bool ready_ = false;
    bool started_ = false;
    std::vector<Bytes> pending_; // elements queued before the handshake completed
    Bytes plain_;
    ReceivedBlocks* outer_ = nullptr;
    EngineReporter* reporter_ = nullptr;
};

} // namespace wirelisk::engine
