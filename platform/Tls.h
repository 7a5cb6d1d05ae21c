#pragma once
// TLS over OpenSSL 3 for a stream the caller moves itself: a TlsSession reads and writes through
// memory buffers, so the connection loop keeps its own socket, waits and records. The caller hands
// the session what arrived from the peer (feed), drives it (handshake, readPlain, writePlain) and
// sends what takeOutput() gives after every step.
// A TlsContext is made from TlsSettings; certificate, key and CA files are read through
// readUserFile, and a key file anyone but its owner may read is refused. No error text ever
// carries key material.
// A context may be shared between threads once made; a session belongs to one thread.
#include "platform/Bytes.h"

#include <memory>
#include <string>

struct ssl_ctx_st;
struct ssl_st;
struct bio_st;

namespace wirelisk::platform {

struct TlsSettings {
    bool server = false;
    std::string serverName;   // client: SNI and the name the certificate must carry ("" none)
    std::string caFile;       // "" : the system's CA store
    std::string certFile;     // server: required; client: optional client certificate (PEM chain)
    std::string keyFile;      // with certFile (PEM, unencrypted)
    std::string alpn;         // comma-separated protocol names ("" none)
    int minVersion = 0;       // 0: TLS 1.2, 1: TLS 1.3
    bool requireClientCert = false; // server
    std::string keyLogFile;   // NSS key log (SSLKEYLOGFILE format), appended to ("" none)
};

// The largest certificate, key or CA file read.
inline constexpr std::uint64_t kTlsFileMax = 4u << 20;

// "" when `path` may hold a private key: a regular file that neither group nor others may read.
std::string checkKeyFileMode(const std::string& path);

class TlsContext {
public:
    // nullptr with `error` set when the settings cannot be used.
    static std::shared_ptr<TlsContext> create(const TlsSettings& settings, std::string& error);
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    const TlsSettings& settings() const { return settings_; }
    ssl_ctx_st* native() const { return ctx_; }
    // Appends one key log line (the callback's).
    void logKey(const char* line) const;

private:
    TlsContext() = default;
    TlsSettings settings_;
    ssl_ctx_st* ctx_ = nullptr;
    int keyLogFd_ = -1;
    Bytes alpnWire_;
};

// What the handshake agreed on, for the record.
struct TlsResult {
    std::string version;     // "TLSv1.3"
    std::string cipher;
    std::string peerSubject; // "" : no peer certificate
    std::string peerNotAfter;
    std::string alpn;
};

class TlsSession {
public:
    enum class Step { Done, More, Failed, Closed };

    explicit TlsSession(std::shared_ptr<TlsContext> context);
    ~TlsSession();
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    // Sets the session up; false with error() when that fails.
    bool start();
    void feed(ByteSpan cipherText);
    // Advances the handshake: Done once complete, More while it waits for the peer.
    Step handshake();
    // Appends the decrypted bytes available to `out`: More when it needs the peer again, Closed on
    // the peer's close_notify.
    Step readPlain(Bytes& out);
    // Encrypts all of `plain` into the output (the handshake must be done).
    bool writePlain(ByteSpan plain);
    // Sends close_notify into the output.
    void shutdown();
    // The bytes to send to the peer, taken out.
    Bytes takeOutput();

    TlsResult result() const;
    // Why the last step failed: the certificate verification's reason when that was it.
    const std::string& error() const { return error_; }

private:
    Step fail(int sslResult);

    std::shared_ptr<TlsContext> context_;
    ssl_st* ssl_ = nullptr;
    bio_st* in_ = nullptr;  // owned by ssl_
    bio_st* out_ = nullptr; // owned by ssl_
    std::string error_;
};

} // namespace wirelisk::platform
