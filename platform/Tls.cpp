/*
 * Builds an OpenSSL context from TlsSettings and runs one TLS connection over two memory BIOs.
 * create() makes the SSL_CTX and then loads, in order, the certificate chain and key, the CA store
 * when the peer is verified, the ALPN list and the key log file; it stops at the first failure
 * with a message. A TlsSession takes a shared context, and start() gives it an input and an output
 * memory BIO. feed() writes the peer's bytes into the input BIO, and handshake, readPlain and
 * writePlain run OpenSSL against that BIO. takeOutput() drains the output BIO for the caller to
 * send, and fail() turns OpenSSL's result into a Step and records why.
 */
#include "platform/Tls.h"

#include "platform/FileIo.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace wirelisk::platform {

namespace {

// The newest OpenSSL error as text, and the queue cleared; `fallback` when there is none.
std::string takeSslError(const std::string& fallback)
{
    // The newest code is taken before the clear, so the text names the last failure. Clearing the
    // queue keeps a stale error from being read as the cause of a later call.
    const unsigned long code = ERR_peek_last_error();
    ERR_clear_error();
    if (code == 0)
        return fallback;
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

// Lets BioPtr free a BIO with BIO_free when it goes out of scope, on every return path of the
// loaders.
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;

BioPtr memoryBio(const Bytes& data)
{
    // BIO_new_mem_buf reads `data` in place, so the Bytes must outlive the BIO. Each caller
    // declares the Bytes before the BioPtr, so the BIO is destroyed first.
    return BioPtr(BIO_new_mem_buf(data.data(), static_cast<int>(data.size())));
}

// Reads a user-named file for TLS; "" or why not, naming the setting.
std::string readTlsFile(const std::string& what, const std::string& path, Bytes& out)
{
    // Any reason from readUserFile comes back prefixed with the setting and the path, for example
    // "key file '/x' " followed by the reason.
    if (const std::string why = readUserFile(path, out, kTlsFileMax); !why.empty())
        return what + " '" + path + "' " + why;
    return "";
}

// Protocol names as ALPN's wire form (length-prefixed); false for an empty or too-long name.
bool alpnWire(const std::string& list, Bytes& wire)
{
    // Example: "h2,http/1.1" becomes 2 'h' '2' 8 'http/1.1'. The `<=` bound lets the last name be
    // handled. A trailing comma leaves start == size and a zero length, so it returns false. After
    // the last name, start becomes size + 1 and the loop ends.
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        const std::size_t length = end - start;
        if (length == 0 || length > 255)
            return false;
        wire.push_back(static_cast<std::uint8_t>(length));
        wire.insert(wire.end(), list.begin() + static_cast<std::ptrdiff_t>(start), list.begin() + static_cast<std::ptrdiff_t>(end));
        start = end + 1;
    }
    return true;
}

void keyLogCallback(const SSL* ssl, const char* line)
{
    // create() stores the TlsContext as the SSL_CTX's app data, so each session reaches its
    // context's key log through its own SSL_CTX.
    const auto* context = static_cast<const TlsContext*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
    if (context)
        context->logKey(line);
}

int selectAlpn(SSL*, const unsigned char** out, unsigned char* outLength, const unsigned char* in, unsigned int inLength,
    void* arg)
{
    // `arg` is the context's alpnWire_, and the session's shared_ptr keeps it alive. `chosen`
    // points into one of the two lists, so it stays valid after this returns.
    const auto* wire = static_cast<const Bytes*>(arg);
    unsigned char* chosen = nullptr;
    // The server's list is passed first, so the first server name that the client also offered
    // wins. NOACK means no overlap, and the handshake then goes on without ALPN.
    if (SSL_select_next_proto(&chosen, outLength, wire->data(), static_cast<unsigned int>(wire->size()), in, inLength)
        != OPENSSL_NPN_NEGOTIATED)
        return SSL_TLSEXT_ERR_NOACK;
    *out = chosen;
    return SSL_TLSEXT_ERR_OK;
}

std::string loadCertificateAndKey(SSL_CTX* ctx, const TlsSettings& s)
{
    Bytes certs;
    if (std::string why = readTlsFile("certificate file", s.certFile, certs); !why.empty())
        return why;
    BioPtr bio = memoryBio(certs);
    // The first PEM certificate is the leaf. Every further one in the same BIO is added as a chain
    // certificate.
    X509* leaf = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
    if (!leaf)
        return "certificate file '" + s.certFile + "' holds no PEM certificate";
    const int used = SSL_CTX_use_certificate(ctx, leaf);
    X509_free(leaf);
    if (used != 1)
        return "certificate file '" + s.certFile + "': " + takeSslError("not usable");
    while (X509* extra = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        // add0 takes ownership only on success, so `extra` is freed here only on the failure path.
        if (SSL_CTX_add0_chain_cert(ctx, extra) != 1) {
            X509_free(extra);
            return "certificate file '" + s.certFile + "': " + takeSslError("chain not usable");
        }
    }
    ERR_clear_error(); // the end of the chain reads as an error

    if (s.keyFile.empty())
        return "a certificate needs its key file";
    // The mode is checked before the key is read, so a key file that others may read is refused
    // before its bytes are loaded.
    if (std::string why = checkKeyFileMode(s.keyFile); !why.empty())
        return why;
    Bytes keyText;
    if (std::string why = readTlsFile("key file", s.keyFile, keyText); !why.empty())
        return why;
    BioPtr keyBio = memoryBio(keyText);
    // No password callback: an encrypted key fails here instead of asking a terminal.
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio.get(), nullptr, [](char*, int, int, void*) { return 0; }, nullptr);
    // Wipes the key's PEM text from memory once it has been parsed, whether or not parsing worked.
    OPENSSL_cleanse(keyText.data(), keyText.size());
    ERR_clear_error(); // its reasons may quote nothing secret, but say it in our own words
    if (!key)
        return "key file '" + s.keyFile + "' holds no unencrypted PEM private key";
    const int keyUsed = SSL_CTX_use_PrivateKey(ctx, key);
    EVP_PKEY_free(key);
    // SSL_CTX_check_private_key confirms that the key belongs to the certificate loaded above.
    if (keyUsed != 1 || SSL_CTX_check_private_key(ctx) != 1) {
        ERR_clear_error();
        return "key file '" + s.keyFile + "' does not match the certificate";
    }
    return "";
}

std::string loadCaFile(SSL_CTX* ctx, const std::string& path)
{
    Bytes text;
    if (std::string why = readTlsFile("CA file", path, text); !why.empty())
        return why;
    BioPtr bio = memoryBio(text);
    X509_STORE* store = SSL_CTX_get_cert_store(ctx);
    int count = 0;
    // Every PEM certificate in the file is added to the store. `count` counts how many were
    // parsed, and zero means the file held none.
    while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        X509_STORE_add_cert(store, cert);
        X509_free(cert);
        ++count;
    }
    ERR_clear_error();
    if (count == 0)
        return "CA file '" + path + "' holds no PEM certificate";
    return "";
}

std::string timeText(const ASN1_TIME* time)
{
    if (!time)
        return "";
    // ASN1_TIME_print writes into a memory BIO, and the BIO's contents become the string. An empty
    // string is returned when nothing was written.
    BioPtr bio(BIO_new(BIO_s_mem()));
    ASN1_TIME_print(bio.get(), time);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return length > 0 ? std::string(data, static_cast<std::size_t>(length)) : "";
}

bool isIpLiteral(const std::string& name)
{
    // 16 bytes hold an IPv6 address; an IPv4 address uses 4 of them.
    unsigned char buffer[16];
    return inet_pton(AF_INET, name.c_str(), buffer) == 1 || inet_pton(AF_INET6, name.c_str(), buffer) == 1;
}

} // namespace

std::string checkKeyFileMode(const std::string& path)
{
    // stat follows a symbolic link, so the target's type and mode are the ones checked.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return "key file '" + path + "' cannot be opened";
    if (!S_ISREG(st.st_mode))
        return "key file '" + path + "' is not a regular file";
    // Any group or other permission bit refuses the file, not only read bits. For example, mode
    // 0640 is reported as "640", while 0600 passes.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(st.st_mode & 0777));
        return "key file '" + path + "' may be read by others (mode " + mode + "); allow its owner only (chmod 600)";
    }
    return "";
}

std::shared_ptr<TlsContext> TlsContext::create(const TlsSettings& s, std::string& error)
{
    // The shared_ptr owns the context from the start, so every nullptr return below frees ctx_
    // through the destructor.
    std::shared_ptr<TlsContext> context(new TlsContext());
    context->settings_ = s;
    SSL_CTX* ctx = SSL_CTX_new(s.server ? TLS_server_method() : TLS_client_method());
    if (!ctx) {
        error = takeSslError("cannot make a TLS context");
        return nullptr;
    }
    context->ctx_ = ctx;
    SSL_CTX_set_app_data(ctx, context.get());
    // minVersion 1 requires TLS 1.3; every other value allows TLS 1.2 and up.
    SSL_CTX_set_min_proto_version(ctx, s.minVersion == 1 ? TLS1_3_VERSION : TLS1_2_VERSION);

    if (s.server && s.certFile.empty()) {
        error = "a TLS server needs a certificate file";
        return nullptr;
    }
    if (!s.certFile.empty()) {
        if (std::string why = loadCertificateAndKey(ctx, s); !why.empty()) {
            error = why;
            return nullptr;
        }
    }
    // A client always verifies the server. A server verifies clients only when requireClientCert
    // is set, and FAIL_IF_NO_PEER_CERT then refuses a client that sends no certificate.
    if (!s.server || s.requireClientCert) {
        if (!s.caFile.empty()) {
            if (std::string why = loadCaFile(ctx, s.caFile); !why.empty()) {
                error = why;
                return nullptr;
            }
        } else if (SSL_CTX_set_default_verify_paths(ctx) != 1) {
            error = "the system's CA store: " + takeSslError("cannot be loaded");
            return nullptr;
        }
        SSL_CTX_set_verify(ctx, s.server ? SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT : SSL_VERIFY_PEER, nullptr);
    }
    if (!s.alpn.empty()) {
        if (!alpnWire(s.alpn, context->alpnWire_)) {
            error = "ALPN list '" + s.alpn + "' has an empty or over-long name";
            return nullptr;
        }
        // A server picks from the client's offer in selectAlpn; a client offers the list.
        // SSL_CTX_set_alpn_protos returns 0 on success, unlike most OpenSSL calls.
        if (s.server)
            SSL_CTX_set_alpn_select_cb(ctx, selectAlpn, &context->alpnWire_);
        else if (SSL_CTX_set_alpn_protos(ctx, context->alpnWire_.data(), static_cast<unsigned int>(context->alpnWire_.size())) != 0) {
            error = "ALPN list '" + s.alpn + "' is not usable";
            return nullptr;
        }
    }
    if (!s.keyLogFile.empty()) {
        // O_NOFOLLOW refuses a symbolic link as the last path component. A file that has to be
        // created gets mode 0600, and O_APPEND adds to an existing log.
        context->keyLogFd_ = ::open(s.keyLogFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (context->keyLogFd_ < 0) {
            error = "key log file '" + s.keyLogFile + "' cannot be opened: " + std::strerror(errno);
            return nullptr;
        }
        SSL_CTX_set_keylog_callback(ctx, keyLogCallback);
    }
    return context;
}

TlsContext::~TlsContext()
{
    // ctx_ is null only when SSL_CTX_new failed, and keyLogFd_ stays -1 unless the open succeeded.
    if (ctx_)
        SSL_CTX_free(ctx_);
    if (keyLogFd_ >= 0)
        ::close(keyLogFd_);
}

void TlsContext::logKey(const char* line) const
{
    // One write per line with O_APPEND keeps lines of parallel connections whole.
    std::string text(line);
    text += '\n';
    const ssize_t written = ::write(keyLogFd_, text.data(), text.size());
    (void)written; // a key log is a help for analysers; a full disk must not end the connection
}

TlsSession::TlsSession(std::shared_ptr<TlsContext> context) : context_(std::move(context)) {}

TlsSession::~TlsSession()
{
    if (ssl_)
        SSL_free(ssl_);
}

bool TlsSession::start()
{
    // If SSL_new succeeds but a BIO fails, ssl_ stays set and the destructor frees it.
    ssl_ = SSL_new(context_->native());
    in_ = BIO_new(BIO_s_mem());
    out_ = BIO_new(BIO_s_mem());
    if (!ssl_ || !in_ || !out_) {
        if (in_)
            BIO_free(in_);
        if (out_)
            BIO_free(out_);
        in_ = out_ = nullptr;
        error_ = takeSslError("cannot make a TLS session");
        return false;
    }
    // An empty memory buffer means "wait for the peer", not end of file.
    BIO_set_mem_eof_return(in_, -1);
    // From here ssl_ owns both BIOs; before this, the failure branch above had to free them
    // itself.
    SSL_set_bio(ssl_, in_, out_);
    const TlsSettings& s = context_->settings();
    if (s.server) {
        SSL_set_accept_state(ssl_);
        return true;
    }
    SSL_set_connect_state(ssl_);
    if (!s.serverName.empty()) {
        // An IP address is checked against the certificate's IP entries and is sent without SNI,
        // since SNI carries only host names. A host name is both sent as SNI and required in the
        // certificate.
        if (isIpLiteral(s.serverName)) {
            X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), s.serverName.c_str());
        } else {
            SSL_set_tlsext_host_name(ssl_, s.serverName.c_str());
            SSL_set1_host(ssl_, s.serverName.c_str());
        }
    }
    return true;
}

void TlsSession::feed(ByteSpan cipherText)
{
    // BIO_write appends to the input buffer, and OpenSSL reads it on the next handshake or
    // readPlain.
    if (!cipherText.empty())
        BIO_write(in_, cipherText.data(), static_cast<int>(cipherText.size()));
}

TlsSession::Step TlsSession::fail(int sslResult)
{
    // WANT_READ and WANT_WRITE mean the memory BIO ran dry, not an error: the caller feeds more
    // and calls again.
    const int code = SSL_get_error(ssl_, sslResult);
    if (code == SSL_ERROR_WANT_READ || code == SSL_ERROR_WANT_WRITE)
        return Step::More;
    if (code == SSL_ERROR_ZERO_RETURN)
        return Step::Closed;
    // A failed certificate check is reported in preference to the queued error, which would name
    // it less clearly.
    const long verify = SSL_get_verify_result(ssl_);
    if (verify != X509_V_OK)
        error_ = std::string("certificate verification failed: ") + X509_verify_cert_error_string(verify);
    else
        error_ = takeSslError(code == SSL_ERROR_SYSCALL ? "the peer ended the stream" : "TLS error");
    ERR_clear_error();
    return Step::Failed;
}

TlsSession::Step TlsSession::handshake()
{
    const int result = SSL_do_handshake(ssl_);
    return result == 1 ? Step::Done : fail(result);
}

TlsSession::Step TlsSession::readPlain(Bytes& out)
{
    // 16384 bytes is the largest plaintext of one TLS record, so one read can take a whole record.
    std::uint8_t buffer[16384];
    for (;;) {
        std::size_t count = 0;
        // Reads until SSL_read_ex stops, so every complete record in the input is decrypted. The
        // loop ends only through fail(), most often with More once the input is empty.
        const int result = SSL_read_ex(ssl_, buffer, sizeof buffer, &count);
        if (result != 1)
            return fail(result);
        out.insert(out.end(), buffer, buffer + count);
    }
}

bool TlsSession::writePlain(ByteSpan plain)
{
    std::size_t written = 0;
    if (plain.empty())
        return true;
    // A memory output BIO takes any amount. A short count is still treated as failure, since the
    // caller expects all of `plain` to be encrypted.
    if (SSL_write_ex(ssl_, plain.data(), plain.size(), &written) != 1 || written != plain.size()) {
        error_ = takeSslError("TLS write failed");
        return false;
    }
    return true;
}

void TlsSession::shutdown()
{
    // close_notify is sent only after a finished handshake. Errors are cleared either way so that
    // they do not leak into a later call.
    if (ssl_ && SSL_is_init_finished(ssl_))
        SSL_shutdown(ssl_);
    ERR_clear_error();
}

Bytes TlsSession::takeOutput()
{
    Bytes out;
    if (!out_)
        return out;
    // Takes every pending byte at once; on a read failure the result is empty.
    const std::size_t pending = BIO_ctrl_pending(out_);
    out.resize(pending);
    std::size_t read = 0;
    if (pending == 0 || BIO_read_ex(out_, out.data(), pending, &read) != 1)
        read = 0;
    out.resize(read);
    return out;
}

TlsResult TlsSession::result() const
{
    TlsResult r;
    r.version = SSL_get_version(ssl_);
    if (const char* cipher = SSL_get_cipher_name(ssl_))
        r.cipher = cipher;
    // get1 takes a reference, which X509_free drops. X509_NAME_oneline cuts the subject to 512
    // bytes.
    if (X509* peer = SSL_get1_peer_certificate(ssl_)) {
        char subject[512];
        X509_NAME_oneline(X509_get_subject_name(peer), subject, sizeof subject);
        r.peerSubject = subject;
        r.peerNotAfter = timeText(X509_get0_notAfter(peer));
        X509_free(peer);
    }
    const unsigned char* alpn = nullptr;
    unsigned int alpnLength = 0;
    SSL_get0_alpn_selected(ssl_, &alpn, &alpnLength);
    // The selected protocol is not NUL-terminated, so it is copied by its length; alpn stays null
    // when none was agreed.
    if (alpn)
        r.alpn.assign(reinterpret_cast<const char*>(alpn), alpnLength);
    return r;
}

} // namespace wirelisk::platform
