#include "platform/FileIo.h"
#include "platform/Tls.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace wirelisk::platform {
namespace {

void writeText(const std::string& path, const std::string& text, mode_t mode)
{
    ASSERT_TRUE(writeFileAtomically(path, ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// Guards the settings a context refuses: each names the file or value and says why, and a key
// file's text never appears in the error.
TEST(Tls, UnusableSettingsAreRefusedWithAReason)
{
    test::TempDir dir;
    const std::string secret = "-----BEGIN PRIVATE KEY-----\nTOPSECRETKEYBYTES\n-----END PRIVATE KEY-----\n";
    writeText(dir.file("open.key"), secret, 0644);
    writeText(dir.file("closed.key"), secret, 0600);
    writeText(dir.file("junk.pem"), "not a certificate\n", 0644);

    struct Case {
        TlsSettings settings;
        std::string error;
    };
    auto client = [] { return TlsSettings {}; };
    auto server = [] {
        TlsSettings s;
        s.server = true;
        return s;
    };
    std::vector<Case> cases;
    cases.push_back({server(), "a TLS server needs a certificate file"});
    {
        TlsSettings s = server();
        s.certFile = dir.file("missing.pem");
        cases.push_back({s, "certificate file '" + dir.file("missing.pem") + "' cannot be opened"});
    }
    {
        TlsSettings s = client();
        s.certFile = dir.file("junk.pem");
        cases.push_back({s, "certificate file '" + dir.file("junk.pem") + "' holds no PEM certificate"});
    }
    {
        TlsSettings s = client();
        s.caFile = dir.file("junk.pem");
        cases.push_back({s, "CA file '" + dir.file("junk.pem") + "' holds no PEM certificate"});
    }
    {
        TlsSettings s = client();
        s.alpn = "h2,,http/1.1";
        cases.push_back({s, "ALPN list 'h2,,http/1.1' has an empty or over-long name"});
    }
    {
        TlsSettings s = client();
        s.keyLogFile = dir.file("no-such-folder/keys.log");
        cases.push_back({s, "key log file '" + dir.file("no-such-folder/keys.log") + "' cannot be opened: No such file or directory"});
    }
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(TlsContext::create(c.settings, error), nullptr) << c.error;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(error.find("TOPSECRET"), std::string::npos);
    }

    EXPECT_EQ(checkKeyFileMode(dir.file("open.key")),
        "key file '" + dir.file("open.key") + "' may be read by others (mode 644); allow its owner only (chmod 600)");
    EXPECT_EQ(checkKeyFileMode(dir.file("closed.key")), "");
    EXPECT_EQ(checkKeyFileMode(dir.path()), "key file '" + dir.path() + "' is not a regular file");

    // A client with nothing set trusts the system's store and is made.
    std::string error;
    EXPECT_NE(TlsContext::create(client(), error), nullptr) << error;
}

} // namespace
} // namespace wirelisk::platform
