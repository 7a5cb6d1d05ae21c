// Host name lookup: dotted texts of stored addresses, and a real lookup of the one name that
// never leaves the machine.
#include "tools/HostLookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace wirelisk::tools {
namespace {

std::uint32_t networkOrder(unsigned char a, unsigned char b, unsigned char c, unsigned char d)
{
    const unsigned char octets[4] {a, b, c, d};
    std::uint32_t value = 0;
    std::memcpy(&value, octets, sizeof value);
    return value;
}

TEST(HostLookup, FormatsTheFirstOctetFirst)
{
    struct Case {
        std::uint32_t address;
        const char* text;
    };
    const Case cases[] = {
        {networkOrder(127, 0, 0, 1), "127.0.0.1"},
        {networkOrder(0, 0, 0, 0), "0.0.0.0"},
        {networkOrder(255, 255, 255, 255), "255.255.255.255"},
        {networkOrder(10, 200, 3, 45), "10.200.3.45"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatIpv4(c.address), c.text);
}

TEST(HostLookup, LocalhostResolvesToTheLoopbackAddress)
{
    const HostLookupResult result = lookupHost("localhost");
    ASSERT_EQ(result.error, HostLookupError::None);
    ASSERT_FALSE(result.addresses.empty());
    EXPECT_NE(std::find(result.addresses.begin(), result.addresses.end(), "127.0.0.1"), result.addresses.end());
    // Each address once, although the resolver lists one entry per protocol.
    for (std::size_t i = 0; i < result.addresses.size(); ++i)
        for (std::size_t j = i + 1; j < result.addresses.size(); ++j)
            EXPECT_NE(result.addresses[i], result.addresses[j]);
}

// The tool asks for IPv4 only: an IPv6 literal is a known address without an IPv4 one.
TEST(HostLookup, AnIpv6LiteralHasNoIpv4Address)
{
    const HostLookupResult result = lookupHost("::1");
    EXPECT_EQ(result.error, HostLookupError::NoData);
    EXPECT_TRUE(result.addresses.empty());
}

} // namespace
} // namespace wirelisk::tools
