#include "tools/HostLookup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace wirelisk::tools {

namespace {

HostLookupError fromResolverError(int code)
{
    switch (code) {
    case EAI_AGAIN:
        return HostLookupError::TryAgain;
    case EAI_FAIL:
        return HostLookupError::NoRecovery;
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
        return HostLookupError::NoData;
    default:
        return HostLookupError::HostNotFound;
    }
}

struct AddrInfoFree {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

// Upper bound on the entries taken from one answer; far above what any resolver returns.
constexpr int kMaxEntries = 256;

} // namespace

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
    addrinfo hints {};
    hints.ai_family = AF_INET;
    // One socket type, so that each address comes once rather than once per protocol.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* raw = nullptr;
    const int code = getaddrinfo(name.c_str(), nullptr, &hints, &raw);
    std::unique_ptr<addrinfo, AddrInfoFree> list(raw);
    if (code != 0) {
        result.error = fromResolverError(code);
        return result;
    }
    int taken = 0;
    for (const addrinfo* entry = list.get(); entry != nullptr && taken < kMaxEntries; entry = entry->ai_next, ++taken) {
        if (entry->ai_family != AF_INET || entry->ai_addr == nullptr || entry->ai_addrlen < sizeof(sockaddr_in))
            continue;
        sockaddr_in address;
        std::memcpy(&address, entry->ai_addr, sizeof address);
        std::string text = formatIpv4(address.sin_addr.s_addr);
        if (std::find(result.addresses.begin(), result.addresses.end(), text) == result.addresses.end())
            result.addresses.push_back(std::move(text));
    }
    if (result.addresses.empty())
        result.error = HostLookupError::NoData;
    return result;
}

} // namespace wirelisk::tools
