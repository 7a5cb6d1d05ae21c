/*
 * lookupHost asks the platform resolver for IPv4 addresses only and turns each one into dotted
 * text with formatIpv4. A resolver error is passed on with its number unchanged as a
 * HostLookupError.
 */
#include "tools/HostLookup.h"

#include "platform/SocketAddress.h"

#include <cstdio>
#include <cstring>

namespace wirelisk::tools {

std::string formatIpv4(std::uint32_t networkOrder)
{
    unsigned char octets[4];
    std::memcpy(octets, &networkOrder, sizeof octets);
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", octets[0], octets[1], octets[2], octets[3]);
    return text;
}

HostLookupResult lookupHost(const std::string& name)
{
    HostLookupResult result;
    const platform::ResolveResult resolved = platform::resolveHost(name, platform::FamilyChoice::Ipv4);
    if (resolved.error != 0) {
        result.error = static_cast<HostLookupError>(resolved.error);
        return result;
    }
    for (const platform::SocketAddress& address : resolved.addresses)
        result.addresses.push_back(formatIpv4(address.address));
    return result;
}

} // namespace wirelisk::tools
