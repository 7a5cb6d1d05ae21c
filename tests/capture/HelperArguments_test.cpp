// The capture helper's command line as untrusted input: a table of lines the helper must take and
// of lines it must refuse with a reason, and the engine's own line reading back to its request.
#include "capture/HelperArguments.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

using namespace wirelisk::capture;

namespace {

// One command line as separate words, as the helper receives them, with the answer it must give.
struct Case {
    std::vector<std::string> args;
    const char* refusal; // a piece of the reason, or nullptr for a line to take
};

} // namespace

// The rows require exactly one of --interface or --address, a value after each option, --snaplen
// and --filter at most once, and a snap length of 64 to 262144 in plain decimal. Names of up to
// kMaxInterfaceName bytes pass. Empty names are refused, as are names holding ';', '/' or '..', a
// leading '-', non-ASCII bytes or an embedded NUL. Addresses need four dotted parts, each at most
// 255, with no leading zeros or blanks. Seven words are refused for their count, while three words
// with a stray last one are refused as unknown.
TEST(HelperArguments, GoodLinesAreTakenAndBadOnesRefusedWithAReason)
{
    // These are exactly the longest name and filter that must pass; the rows below add one
    // character to each to cross the limit.
    const std::string longest(kMaxInterfaceName, 'e');
    const std::string longFilter(kMaxFilterLength, 'x');
    const Case cases[] = {
        {{"--interface", "lo"}, nullptr},
        {{"--interface", "enp3s0", "--filter", "udp port 53", "--snaplen", "1500"}, nullptr},
        {{"--snaplen", "64", "--interface", "br-1a2b.10"}, nullptr},
        {{"--address", "127.0.0.1", "--snaplen", "262144"}, nullptr},
        {{"--interface", longest}, nullptr},
        {{"--interface", "lo", "--filter", longFilter}, nullptr},
        {{}, "--interface or --address is needed"},
        {{"--filter", "ip"}, "--interface or --address is needed"},
        {{"--interface"}, "needs a value"},
        {{"--interface", "lo", "--snaplen"}, "needs a value"},
        {{"--interface", longest + "e"}, "not an interface name"},
        {{"--interface", ""}, "not an interface name"},
        {{"--interface", "lo;rm -rf /"}, "not an interface name"},
        {{"--interface", "../lo"}, "not an interface name"},
        {{"--interface", ".."}, "not an interface name"},
        {{"--interface", "-lo"}, "not an interface name"},
        {{"--interface", "l\xC3\xB6"}, "not an interface name"},
        {{"--interface", std::string("lo\0x", 4)}, "not an interface name"},
        {{"--interface", "lo", "--interface", "eth0"}, "one --interface or --address"},
        {{"--interface", "lo", "--address", "127.0.0.1"}, "one --interface or --address"},
        {{"--address", "127.0.0.256"}, "not an IPv4 address"},
        {{"--address", "127.0.0"}, "not an IPv4 address"},
        {{"--address", "127.0.0.1.1"}, "not an IPv4 address"},
        {{"--address", "127.000.0.1"}, "not an IPv4 address"},
        {{"--address", " 127.0.0.1"}, "not an IPv4 address"},
        {{"--address", "lo"}, "not an IPv4 address"},
        {{"--interface", "lo", "--snaplen", "63"}, "snap length must be"},
        {{"--interface", "lo", "--snaplen", "262145"}, "snap length must be"},
        {{"--interface", "lo", "--snaplen", "99999999999999999999"}, "snap length must be"},
        {{"--interface", "lo", "--snaplen", "-1"}, "snap length must be"},
        {{"--interface", "lo", "--snaplen", "1e3"}, "snap length must be"},
        {{"--interface", "lo", "--snaplen", ""}, "snap length must be"},
        {{"--interface", "lo", "--snaplen", "100", "--snaplen", "200"}, "give --snaplen once"},
        {{"--interface", "lo", "--filter", longFilter + "x"}, "filter must be"},
        {{"--interface", "lo", "--filter", ""}, "filter must be"},
        {{"--interface", "lo", "--filter", "ip\nand udp"}, "filter must be"},
        {{"--interface", "lo", "--filter", "ip", "--filter", "udp"}, "give --filter once"},
        {{"--interface", "lo", "extra"}, "unknown argument \"extra\""},
        {{"--interface=lo"}, "unknown argument"},
        {{"--interface", "lo", "--output", "/etc/passwd"}, "unknown argument"},
        {{"-i", "lo"}, "unknown argument"},
        {{"--interface", "lo", "--filter", "ip", "--snaplen", "100", "x"}, "too many arguments"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args)
            line += "[" + a + "] ";
        SCOPED_TRACE(line);
        const HelperParse parse = parseHelperArguments(c.args);
        if (c.refusal == nullptr) {
            EXPECT_TRUE(parse.ok) << parse.error;
        } else {
            EXPECT_FALSE(parse.ok);
            // The refusal is matched as a piece of the reason, so the reason may carry more, such
            // as the offending word quoted.
            EXPECT_NE(parse.error.find(c.refusal), std::string::npos) << parse.error;
            // The reason is one printable line, whatever the input held.
            for (const char ch : parse.error)
                EXPECT_TRUE(ch >= 0x20 && ch <= 0x7E) << parse.error;
        }
    }
}

// helperArguments builds the line the engine passes to the helper. Parsing that line must give
// back an equal request, both for a named interface with filter and snap length and for an address
// alone.
TEST(HelperArguments, TheEnginesLineReadsBackToItsRequest)
{
    HelperRequest byName;
    byName.interfaceName = "lo";
    byName.filter = "udp and port 9";
    byName.snapLength = 2000;
    HelperRequest byAddress;
    byAddress.address = htonl(0x7F000001);
    for (const HelperRequest& request : {byName, byAddress}) {
        const std::vector<std::string> args = helperArguments(request);
        const HelperParse parse = parseHelperArguments(args);
        ASSERT_TRUE(parse.ok) << parse.error;
        EXPECT_EQ(parse.request, request);
    }
    EXPECT_EQ(helperArguments(byAddress)[1], "127.0.0.1");
}
