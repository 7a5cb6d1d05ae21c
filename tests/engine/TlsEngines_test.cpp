// TLS on the TCP engines against OpenSSL's own tools as peers, with certificates the tests make
// with the openssl command: a client against `openssl s_server` (a good chain, an unknown CA, an
// expired certificate, a wrong name), a server against `openssl s_client` (a good client, a
// required client certificate that is missing), and a key file others may read. Data goes both
// ways through the engines' records. Skipped where the openssl command is missing.
#include "EngineHarness.h"
#include "LoopbackPeer.h"

#include "commset/MessageIds.h"
#include "platform/ChildProcess.h"
#include "platform/FileIo.h"

#include <poll.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

using namespace wirelisk;
using namespace wirelisk::test;
namespace msg = wirelisk::commset::msg;
namespace fs = std::filesystem;

namespace {

std::string openssl()
{
    return platform::findExecutable("openssl");
}

#define REQUIRE_OPENSSL()                                                                                              \
    if (openssl().empty())                                                                                             \
    GTEST_SKIP() << "the openssl command is not installed (Debian package openssl)"

// Runs a command to its end; its output when it succeeded, else "" and a test failure.
bool run(const std::vector<std::string>& argv)
{
    platform::ChildProcess child;
    if (child.start(argv[0], argv) != 0)
        return false;
    std::string out;
    while (child.readAvailable(out) != platform::ChildProcess::Read::End) {
        pollfd p {child.outputDescriptor(), POLLIN, 0};
        ::poll(&p, 1, 1000);
    }
    child.waitForExit();
    EXPECT_EQ(child.exitCode(), 0) << argv[1] << ": " << out;
    return child.exitCode() == 0;
}

// Waits until a child's output holds `needle` (or the child ends, or 10 s pass).
bool waitForOutput(platform::ChildProcess& child, std::string& out, const std::string& needle)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (out.find(needle) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline || child.outputDescriptor() < 0)
            return false;
        pollfd p {child.outputDescriptor(), POLLIN, 0};
        ::poll(&p, 1, 200);
        child.readAvailable(out);
    }
    return true;
}

// A CA, a second CA nobody trusts, and certificates for "localhost" and 127.0.0.1: one from the
// CA, one from the stranger, one that has expired; a client certificate from the CA.
struct Certificates {
    fs::path dir;
    bool made = false;

    std::string at(const char* name) const { return (dir / name).string(); }

    bool key(const char* name)
    {
        // Owner-only whatever the umask, as the engine insists.
        return run({openssl(), "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", at(name)})
            && ::chmod(at(name).c_str(), 0600) == 0;
    }
    bool ca(const char* name, const char* subject)
    {
        const std::string base(name);
        return key((base + ".key").c_str())
            && run({openssl(), "req", "-x509", "-new", "-key", at((base + ".key").c_str()), "-out",
                at((base + ".pem").c_str()), "-subj", subject, "-days", "2"});
    }
    bool issue(const char* name, const char* subject, const char* caName, const char* days)
    {
        const std::string base(name);
        const std::string caBase(caName);
        return key((base + ".key").c_str())
            && run({openssl(), "req", "-new", "-key", at((base + ".key").c_str()), "-out", at((base + ".csr").c_str()),
                "-subj", subject})
            && run({openssl(), "x509", "-req", "-in", at((base + ".csr").c_str()), "-CA", at((caBase + ".pem").c_str()),
                "-CAkey", at((caBase + ".key").c_str()), "-CAcreateserial", "-out", at((base + ".pem").c_str()), "-days",
                days, "-extfile", at("ext")});
    }

    void make()
    {
        char pattern[] = "/tmp/wirelisk-tls-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        const std::string ext = "subjectAltName=DNS:localhost,IP:127.0.0.1\n";
        ASSERT_TRUE(platform::writeFileAtomically(at("ext"), ByteSpan(reinterpret_cast<const std::uint8_t*>(ext.data()), ext.size())));
        ASSERT_TRUE(ca("ca", "/CN=Wirelisk Test CA"));
        ASSERT_TRUE(ca("stranger", "/CN=Stranger CA"));
        ASSERT_TRUE(issue("server", "/CN=localhost", "ca", "2"));
        ASSERT_TRUE(issue("foreign", "/CN=localhost", "stranger", "2"));
        // notAfter a day before notBefore: expired from the start.
        ASSERT_TRUE(issue("expired", "/CN=localhost", "ca", "-1"));
        ASSERT_TRUE(issue("client", "/CN=wirelisk client", "ca", "2"));
        made = true;
    }
    ~Certificates()
    {
        if (!dir.empty()) {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    }
};

class TlsEngines : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (openssl().empty())
            return;
        certs = new Certificates;
        certs->make();
    }
    static void TearDownTestSuite()
    {
        delete certs;
        certs = nullptr;
    }
    void SetUp() override
    {
        REQUIRE_OPENSSL();
        ASSERT_TRUE(certs && certs->made);
    }

    // Port1 as a TLS server on `port` with the test's server certificate.
    static commset::CommSet tlsServerSet(std::uint16_t port)
    {
        commset::CommSet set;
        useTcpServer(set.ports[0], port);
        set.ports[0].tls = 1;
        set.ports[0].tlsCertFile = certs->at("server.pem");
        set.ports[0].tlsKeyFile = certs->at("server.key");
        return set;
    }

    // `openssl s_server` on 127.0.0.1:port for one client, echoing each line reversed.
    void startServer(platform::ChildProcess& server, std::uint16_t port, const char* certName, std::string& out,
        std::vector<std::string> extra = {})
    {
        const std::string base(certName);
        std::vector<std::string> argv {openssl(), "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert",
            certs->at((base + ".pem").c_str()), "-key", certs->at((base + ".key").c_str()), "-rev", "-naccept", "1"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        ASSERT_EQ(server.start(argv[0], argv), 0);
        ASSERT_TRUE(waitForOutput(server, out, "ACCEPT")) << out;
    }

    static std::string recordText(EngineHarness& h, int port, int id)
    {
        for (const auto& r : h.recordsOf(port, log::Message))
            if (r.messageId == id)
                return std::string(r.dataText());
        return "";
    }

    static void useTlsClient(commset::PortSettings& p, std::uint16_t port)
    {
        useTcpClient(p, port);
        p.tls = 1;
        p.tlsCaFile = certs->at("ca.pem");
    }

    static inline Certificates* certs = nullptr;
};

} // namespace

// Guards a client's whole session: the handshake against s_server is a record with version,
// cipher, the server's subject and ALPN; a line sent comes back reversed as decrypted data; the
// key log file gets the session's secrets.
TEST_F(TlsEngines, ClientTalksToOpensslServer)
{
    const std::uint16_t port = freeTcpPort();
    platform::ChildProcess server;
    std::string out;
    startServer(server, port, "server", out, {"-alpn", "wl/1"});
    commset::CommSet set;
    useTlsClient(set.ports[0], port);
    set.ports[0].tlsAlpn = "wl/1";
    set.ports[0].tlsKeyLogFile = certs->at("keys.log");
    EngineHarness h(set);
    h.sendData.replace(toBytes("hello tls\n"));
    h.start(0);
    ASSERT_TRUE(h.waitForMessage(0, msg::engine::TlsHandshakeDone)) << recordText(h, 0, msg::engine::TlsHandshakeFailed);
    const std::string done = recordText(h, 0, msg::engine::TlsHandshakeDone);
    EXPECT_NE(done.find("TLSv1.3 TLS_"), std::string::npos) << done;
    EXPECT_NE(done.find("peer=/CN=localhost notAfter="), std::string::npos) << done;
    EXPECT_NE(done.find("alpn=wl/1"), std::string::npos) << done;
    h.send(0);
    ASSERT_TRUE(h.waitForReceived(0, toBytes("slt olleh\n")));
    Bytes keyLog;
    ASSERT_TRUE(platform::readWholeFile(certs->at("keys.log"), keyLog));
    EXPECT_NE(std::string(keyLog.begin(), keyLog.end()).find("CLIENT_TRAFFIC_SECRET_0 "), std::string::npos);
}

// Guards the verification failures: each ends the connection with one record that says why, in
// OpenSSL's words, before any data.
TEST_F(TlsEngines, ClientRefusesABadServerCertificateAndSaysWhy)
{
    struct Case {
        const char* cert;
        const char* serverName;
        const char* reason;
    };
    const Case cases[] = {
        {"foreign", "", "unable to get local issuer certificate"},
        {"expired", "", "certificate has expired"},
        {"server", "other.example", "hostname mismatch"},
    };
    for (const Case& c : cases) {
        const std::uint16_t port = freeTcpPort();
        platform::ChildProcess server;
        std::string out;
        startServer(server, port, c.cert, out);
        commset::CommSet set;
        useTlsClient(set.ports[0], port);
        set.ports[0].tlsServerName = c.serverName;
        EngineHarness h(set);
        h.start(0);
        ASSERT_TRUE(h.waitForMessage(0, msg::engine::TlsHandshakeFailed)) << c.cert;
        EXPECT_EQ(recordText(h, 0, msg::engine::TlsHandshakeFailed),
            std::string("certificate verification failed: ") + c.reason);
        EXPECT_EQ(h.count(0, msg::engine::TlsHandshakeDone), 0);
        EXPECT_TRUE(h.recordsOf(0, log::Recv).empty());
    }
}

// Guards the server's session with s_client: the client's line arrives decrypted, the server's
// element (a megabyte, more than the socket takes at once) reaches the client whole, and the
// handshake record says the client showed no certificate.
TEST_F(TlsEngines, ServerTalksToOpensslClient)
{
    const std::uint16_t port = freeTcpPort();
    commset::CommSet set = tlsServerSet(port);
    EngineHarness h(set);
    const std::string big(1u << 20, 'x');
    h.sendData.replace(toBytes("from server\n" + big + "\nEND\n"));
    h.start(0);
    ASSERT_TRUE(h.waitForStatusText(0, "接続受付中 [0000]"));
    platform::ChildProcess client;
    const std::string command = "printf 'from client\\n' | '" + openssl() + "' s_client -connect 127.0.0.1:"
        + std::to_string(port) + " -CAfile '" + certs->at("ca.pem") + "' -verify_return_error -ign_eof -quiet";
    ASSERT_EQ(client.start("/bin/sh", {"sh", "-c", command}), 0);
    ASSERT_TRUE(h.waitForReceived(0, toBytes("from client\n"))) << recordText(h, 0, msg::engine::TlsHandshakeFailed);
    const std::string done = recordText(h, 0, msg::engine::TlsHandshakeDone);
    EXPECT_NE(done.find(" peer=none"), std::string::npos) << done;
    h.send(0);
    std::string out;
    ASSERT_TRUE(waitForOutput(client, out, "\nEND\n")) << out.size();
    const std::size_t start = out.find("from server\n");
    ASSERT_NE(start, std::string::npos);
    EXPECT_EQ(out.substr(start), "from server\n" + big + "\nEND\n");
}

// Guards a required client certificate: a client without one is refused with a record.
TEST_F(TlsEngines, ServerRefusesAClientWithoutTheRequiredCertificate)
{
    const std::uint16_t port = freeTcpPort();
    commset::CommSet set = tlsServerSet(port);
    set.ports[0].tlsCaFile = certs->at("ca.pem");
    set.ports[0].tlsRequireClientCert = 1;
    EngineHarness h(set);
    h.start(0);
    ASSERT_TRUE(h.waitForStatusText(0, "接続受付中 [0000]"));
    platform::ChildProcess client;
    ASSERT_EQ(client.start(openssl(), {openssl(), "s_client", "-connect", "127.0.0.1:" + std::to_string(port), "-CAfile",
                  certs->at("ca.pem"), "-ign_eof", "-quiet"}),
        0);
    ASSERT_TRUE(h.waitForMessage(0, msg::engine::TlsHandshakeFailed));
    EXPECT_NE(recordText(h, 0, msg::engine::TlsHandshakeFailed).find("certificate"), std::string::npos);
    EXPECT_EQ(h.count(0, msg::engine::TlsHandshakeDone), 0);
}

// Guards the key file check: a key its group or others may read is refused before any data,
// with a record that names the file and the fix, and never its contents.
TEST_F(TlsEngines, AKeyFileOthersMayReadIsRefused)
{
    const std::string key = certs->at("open.key");
    fs::copy_file(certs->at("server.key"), key, fs::copy_options::overwrite_existing);
    ASSERT_EQ(::chmod(key.c_str(), 0644), 0);
    const std::uint16_t port = freeTcpPort();
    commset::CommSet set = tlsServerSet(port);
    set.ports[0].tlsKeyFile = key;
    EngineHarness h(set);
    h.start(0);
    ASSERT_TRUE(h.waitForStatusText(0, "接続受付中 [0000]"));
    const PeerSocket client = [&] {
        PeerSocket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in sa {};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(s.fd(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
        return s;
    }();
    ASSERT_TRUE(h.waitForMessage(0, msg::engine::TlsSetupFailed));
    EXPECT_EQ(recordText(h, 0, msg::engine::TlsSetupFailed),
        "key file '" + key + "' may be read by others (mode 644); allow its owner only (chmod 600)");
}
