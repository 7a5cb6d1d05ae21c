#include "engine/TlsTransport.h"

#include "commset/MessageIds.h"
#include "platform/SocketAddress.h"

namespace wirelisk::engine {

namespace msg = commset::msg;

namespace {
// How long a TLS record waits for room in the socket's buffer before the connection gives up:
// the loop serves nothing else meanwhile, so a peer that stopped reading cannot hold it for long.
constexpr int kSendRoomTimeoutMs = 5000;
} // namespace

platform::TlsSettings tlsSettingsFor(const commset::PortSettings& s, bool server)
{
    platform::TlsSettings t;
    t.server = server;
    if (!server) {
        // Verified against the name the user connects to unless the set names another.
        if (!s.tlsServerName.empty())
            t.serverName = s.tlsServerName;
        else if (!s.tcpClientRemoteHost.empty())
            t.serverName = s.tcpClientRemoteHost;
        else
            t.serverName = platform::addressText(platform::SocketAddress {s.tcpClientRemoteAddr, 0});
    }
    t.caFile = s.tlsCaFile;
    t.certFile = s.tlsCertFile;
    t.keyFile = s.tlsKeyFile;
    t.alpn = s.tlsAlpn;
    t.minVersion = s.tlsMinVersion == commset::TlsMin13 ? 1 : 0;
    t.requireClientCert = s.tlsRequireClientCert != 0;
    t.keyLogFile = s.tlsKeyLogFile;
    return t;
}

std::string tlsResultText(const platform::TlsResult& r)
{
    std::string text = r.version + " " + r.cipher;
    text += r.peerSubject.empty() ? " peer=none" : " peer=" + r.peerSubject + " notAfter=" + r.peerNotAfter;
    if (!r.alpn.empty())
        text += " alpn=" + r.alpn;
    return text;
}

bool TlsTransport::prepare(EngineReporter& reporter)
{
    reporter_ = &reporter;
    if (!context_) {
        reporter.messageWithText(msg::engine::TlsSetupFailed, setupError_);
        return false;
    }
    if (!inner_.prepare(reporter))
        return false;
    if (!session_.start()) {
        reporter.messageWithText(msg::engine::TlsSetupFailed, session_.error());
        return false;
    }
    started_ = true;
    if (context_->settings().server)
        return true;
    // The client speaks first: its hello goes before the first wait.
    if (session_.handshake() == platform::TlsSession::Step::Failed) {
        reporter.messageWithText(msg::engine::TlsHandshakeFailed, session_.error());
        return false;
    }
    return flush();
}

Transport::IoResult TlsTransport::serveIo(int ioId, short readiness, std::span<std::uint8_t> buffer,
    EngineReporter& reporter, ReceivedBlocks& received)
{
    outer_ = &received;
    reporter_ = &reporter;
    return inner_.serveIo(ioId, readiness, buffer, reporter, *this);
}

bool TlsTransport::received(const ReceivedBlock& block)
{
    session_.feed(block.data);
    return advance();
}

bool TlsTransport::advance()
{
    using Step = platform::TlsSession::Step;
    if (!ready_) {
        const Step step = session_.handshake();
        if (step == Step::Failed) {
            // The alert that says why goes to the peer as well.
            flush();
            reporter_->messageWithText(msg::engine::TlsHandshakeFailed, session_.error());
            return false;
        }
        if (step != Step::Done)
            return flush();
        ready_ = true;
        reporter_->messageWithText(msg::engine::TlsHandshakeDone, tlsResultText(session_.result()));
        for (const Bytes& element : pending_)
            if (!session_.writePlain(element)) {
                reporter_->messageWithText(msg::engine::TlsError, session_.error());
                return false;
            }
        pending_.clear();
    }
    plain_.clear();
    const Step step = session_.readPlain(plain_);
    // A key update or a session ticket may need an answer.
    if (!flush())
        return false;
    if (!plain_.empty()) {
        outer_->arrived();
        if (!outer_->received({ByteSpan(plain_.data(), plain_.size()), nullptr}))
            return false;
    }
    if (step == Step::Closed) {
        reporter_->message(msg::engine::PeerClosed);
        return false;
    }
    if (step == Step::Failed) {
        reporter_->messageWithText(msg::engine::TlsError, session_.error());
        return false;
    }
    return true;
}

bool TlsTransport::flush()
{
    const Bytes out = session_.takeOutput();
    if (out.empty())
        return true;
    return inner_.sendWhole(ByteSpan(out.data(), out.size()), kSendRoomTimeoutMs, *reporter_);
}

bool TlsTransport::send(ByteSpan element, EngineReporter& reporter)
{
    reporter_ = &reporter;
    if (!ready_) {
        pending_.emplace_back(element.begin(), element.end());
        return true;
    }
    if (!session_.writePlain(element)) {
        reporter.messageWithText(msg::engine::TlsError, session_.error());
        return false;
    }
    return flush();
}

void TlsTransport::close()
{
    if (started_ && reporter_) {
        session_.shutdown();
        // The close_notify is a courtesy: a peer that has gone makes no record of it.
        const Bytes out = session_.takeOutput();
        if (!out.empty())
            inner_.sendQuietly(ByteSpan(out.data(), out.size()));
    }
    inner_.close();
}

} // namespace wirelisk::engine
