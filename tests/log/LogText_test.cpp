/*
 * Checks the formatters behind each log column as pure functions of a record, number or time, with
 * no store involved. Numbers are held 0-based and shown plus one. The contents column depends on
 * the record kind and on the per-port, per-direction flags in LogDisplaySettings.
 */
#include "log/LogText.h"

#include "commset/MessageCatalog.h"
#include "commset/MessageIds.h"
#include "log/LogTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace wirelisk::log {
namespace {

using test::dataRecord;
using test::message;
using test::timeOf;
namespace msg = commset::msg;

TEST(LogText, NumberAndIdColumns)
{
    // The shown value is the number plus one, zero-padded to four digits; the INT_MAX case shows
    // the addition does not overflow.
    EXPECT_EQ(numberText(0), "0001");
    EXPECT_EQ(numberText(41), "0042");
    EXPECT_EQ(numberText(9998), "9999");
    // Numbers read from a file can be anything; the text must still be defined.
    EXPECT_EQ(numberText(INT_MAX), "2147483648");

    // The port is shown plus one, and a connection number of zero or less prints as "-".
    EXPECT_EQ(idText(0, 0), "1:(-)");
    EXPECT_EQ(idText(0, -5), "1:(-)");
    EXPECT_EQ(idText(1, 1), "2:(1)");
    EXPECT_EQ(idText(1, 12), "2:(12)");
    EXPECT_EQ(idText(INT_MAX, 0), "2147483648:(-)");
}

TEST(LogText, TimeColumnFollowsTheDateFormat)
{
    const auto t = timeOf(2024, 3, 5, 7, 8, 9, 12);
    // Format 1 gives only the time, while 0 and 2 put the date first.
    EXPECT_EQ(timeText(t, 1), "07:08:09.012");
    EXPECT_EQ(timeText(t, 0), "2024/03/05 07:08:09.012");
    EXPECT_EQ(timeText(t, 2), "2024/03/05 07:08:09.012");
}

TEST(LogText, Digests)
{
    const Bytes sixteen {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Seventeen bytes go in but only the first 16 are shown, two bytes per group and a space after
    // each group: 8 × 5 = 40 characters.
    EXPECT_EQ(hexDigest(sixteen), "0001 0203 0405 0607 0809 0A0B 0C0D 0E0F ");
    EXPECT_EQ(hexDigest({}), std::string(40, ' '));
    // Short input is padded to the full 40, so "4100 FF" is 7 characters plus 33 blanks.
    EXPECT_EQ(hexDigest(Bytes {0x41, 0x00, 0xFF}), "4100 FF" + std::string(33, ' '));
    EXPECT_EQ(hexDigest(Bytes {0x41, 0x00, 0xFF}).size(), kHexDigestLength);

    // Bytes 0x20..0x7E print as themselves and all others as '.', and the result is padded or cut
    // to exactly 16.
    EXPECT_EQ(asciiDigest(Bytes {0x1F, 0x20, 0x7E, 0x7F, 0x80, 'a'}), ". ~..a" + std::string(10, ' '));
    EXPECT_EQ(asciiDigest({}), std::string(16, ' '));
    EXPECT_EQ(asciiDigest(toBytes("0123456789abcdefXYZ")), "0123456789abcdef");
}

TEST(LogText, Ipv4TextPutsTheFirstOctetFirst)
{
    EXPECT_EQ(ipv4Text(commset::ipv4(192, 168, 1, 20)), "192.168.1.20");
    EXPECT_EQ(ipv4Text(0), "0.0.0.0");
}

struct ContentsCase {
    const char* name;
    LogRecord record;
    std::string expected;
};

commset::LogDisplaySettings countAndAsciiOnPort2()
{
    commset::LogDisplaySettings display;
    // Port index 1 sends show the count and ASCII digest but no hex; its receives are listed with
    // no detail. Port index 0 keeps the defaults, which the "all bits" case exercises.
    display.sendLogFlags[1] = commset::kLogFlagShow | commset::kLogFlagByteCount | commset::kLogFlagAsciiDigest;
    display.recvLogFlags[1] = commset::kLogFlagShow;
    return display;
}

LogRecord withPeer(LogRecord r, std::uint32_t address, std::int32_t port)
{
    r.remoteAddr = address;
    r.remotePort = port;
    return r;
}

LogRecord withKind(LogRecord r, std::int32_t kind)
{
    r.kind = kind;
    return r;
}

TEST(LogText, ContentsColumn)
{
    const std::string socketFailed = commset::messageText(msg::engine::SocketCreateFailed);
    ASSERT_FALSE(socketFailed.empty());
    const std::string blanks13(13, ' ');

    // Messages show the catalog text, then " (text)" cut at the first NUL. Data records show the
    // kind, a four-digit count, the hex digest, the ASCII digest in brackets and the peer when one
    // is set. An unknown kind gives an empty string.
    const ContentsCase cases[] = {
        {"message", message(0, msg::engine::SocketCreateFailed), socketFailed},
        {"message with text", message(0, msg::engine::SocketCreateFailed, "detail"), socketFailed + " (detail)"},
        {"text stops at the first NUL", message(0, msg::engine::SocketCreateFailed, std::string_view("ab\0cd", 5)),
            socketFailed + " (ab)"},
        {"unknown id has no text", message(0, 99999), ""},
        {"unknown id with text", message(1, 99999, "x"), " (x)"},
        {"recv of 3 bytes, all bits, peer known",
            withPeer(dataRecord(0, Recv, "ab\x01"), commset::ipv4(127, 0, 0, 1), 5000),
            "Recv:0003:6162 01" + std::string(33, ' ') + ":[ab." + blanks13 + "] IP:127.0.0.1 Port:5000"},
        {"send without peer", dataRecord(0, Send, "Z"), "Send:0001:5A" + std::string(38, ' ') + ":[Z" + std::string(15, ' ') + "]"},
        {"count and ascii only", dataRecord(1, Send, "abc"), "Send:0003:[abc" + blanks13 + "]"},
        {"no detail bits", withPeer(dataRecord(1, Recv, "abc"), commset::ipv4(10, 0, 0, 2), 0), "Recv IP:10.0.0.2 Port:0"},
        {"unknown kind", withKind(dataRecord(0, Send, "abc"), 7), ""},
    };
    const commset::LogDisplaySettings display = countAndAsciiOnPort2();
    for (const ContentsCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(contentsText(c.record, display), c.expected);
    }
}

} // namespace
} // namespace wirelisk::log

namespace wirelisk::log {

// Guards the IPv6 peer in the contents column: bracketed, its scope as a number; the IPv4 form
// beside it is unchanged.
TEST(LogText, Ipv6PeerIsBracketed)
{
    LogRecord r;
    r.kind = Recv;
    r.remotePort = 5000;
    r.remoteIpv6 = true;
    r.remoteAddr6[15] = 1;
    commset::LogDisplaySettings display;
    // Both ports are set to 1, which here lists only the kind and the peer.
    display.recvLogFlags = {1, 1};
    EXPECT_EQ(contentsText(r, display), "Recv IP:[::1] Port:5000");
    // A run of zero groups is compressed, and the scope id follows '%'.
    r.remoteAddr6 = {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02};
    r.remoteScopeId = 4;
    EXPECT_EQ(contentsText(r, display), "Recv IP:[fe80::2%4] Port:5000");
    r.remoteIpv6 = false;
    r.remoteAddr = commset::ipv4(192, 0, 2, 1);
    EXPECT_EQ(contentsText(r, display), "Recv IP:192.0.2.1 Port:5000");
}

} // namespace wirelisk::log
