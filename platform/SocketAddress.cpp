/*
 * Turns SocketAddress values into text, parses numeric address text back into them, and resolves
 * host names through getaddrinfo. parseAddress relies on interfaceIndex for an IPv6 "%scope".
 * resolveHost calls parseAddress after a failed lookup to tell a literal of the unwanted family
 * from an unknown name. Resolver codes become the 11001–11004 numbers through fromResolverError,
 * and each resolved entry is copied out of its sockaddr after a length check.
 */
#include "platform/SocketAddress.h"

#include <algorithm>
#include <arpa/inet.h>
#include <charconv>
#include <cstring>
#include <memory>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace wirelisk::platform {

namespace {

// Longer names are refused before the resolver sees them (a DNS name is at most 253 bytes).
constexpr std::size_t kMaxNameLength = 1024;
// Upper bound on the entries taken from one answer; far above what any resolver returns.
constexpr int kMaxEntries = 256;

// Any code not listed, EAI_NONAME among them, becomes HostNotFound; EAI_NODATA and EAI_ADDRFAMILY
// both mean the name exists but has no address of the family asked for.
int fromResolverError(int code)
{
    switch (code) {
    case EAI_AGAIN:
        return kResolveTryAgain;
    case EAI_FAIL:
        return kResolveNoRecovery;
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
        return kResolveNoData;
    default:
        return kResolveHostNotFound;
    }
}

// Lets a unique_ptr own the getaddrinfo list so it is freed on every return; unique_ptr skips the
// deleter while the pointer is null, as it is after a failed lookup.
struct AddrInfoFree {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

// True only when the whole text is an unsigned decimal that fits 32 bits: "2" gives 2, while "2a",
// "+2" and "4294967296" are refused.
bool decimal(std::string_view text, std::uint32_t& out)
{
    if (text.empty())
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

} // namespace

SocketAddress ipv6Loopback(std::uint16_t port)
{
    std::array<std::uint8_t, 16> bytes {};
    bytes[15] = 1;
    return SocketAddress::ipv6(bytes, port);
}

SocketAddress ipv6Any(std::uint16_t port)
{
    return SocketAddress::ipv6({}, port);
}

std::string ipv6Text(const std::array<std::uint8_t, 16>& bytes, std::uint32_t scopeId)
{
    char text[INET6_ADDRSTRLEN];
    if (::inet_ntop(AF_INET6, bytes.data(), text, sizeof text) == nullptr)
        return "::";
    std::string out = text;
    if (scopeId != 0)
        out += "%" + std::to_string(scopeId);
    return out;
}

std::string addressText(const SocketAddress& a)
{
    if (a.isIpv6())
        return ipv6Text(a.address6, a.scopeId);
    unsigned char octets[4];
    std::memcpy(octets, &a.address, sizeof octets);
    return std::to_string(octets[0]) + "." + std::to_string(octets[1]) + "." + std::to_string(octets[2]) + "."
        + std::to_string(octets[3]);
}

std::string endpointText(const SocketAddress& a)
{
    if (a.isIpv6())
        return "[" + addressText(a) + "]:" + std::to_string(a.port);
    return addressText(a) + ":" + std::to_string(a.port);
}

// A decimal is returned as is, without checking that such an interface exists. A name of
// IF_NAMESIZE bytes or more (that size counts the terminating NUL), or one with an embedded NUL,
// is refused before if_nametoindex, which gives 0 for an unknown name.
std::uint32_t interfaceIndex(std::string_view nameOrNumber)
{
    std::uint32_t number = 0;
    if (decimal(nameOrNumber, number))
        return number;
    if (nameOrNumber.empty() || nameOrNumber.size() >= IF_NAMESIZE)
        return 0;
    const std::string name(nameOrNumber);
    if (name.find('\0') != std::string::npos)
        return 0;
    return ::if_nametoindex(name.c_str());
}

std::optional<SocketAddress> parseAddress(std::string_view text)
{
    // The longest IPv6 text with an interface name fits easily; anything longer is not an address.
    if (text.empty() || text.size() > INET6_ADDRSTRLEN + IF_NAMESIZE || text.find('\0') != std::string_view::npos)
        return std::nullopt;
    SocketAddress a;
    if (text.find(':') == std::string_view::npos) {
        const std::string dotted(text);
        in_addr v4 {};
        if (::inet_pton(AF_INET, dotted.c_str(), &v4) != 1)
            return std::nullopt;
        std::memcpy(&a.address, &v4, 4);
        return a;
    }
    const auto percent = text.find('%');
    const std::string bare(text.substr(0, percent));
    in6_addr v6 {};
    if (::inet_pton(AF_INET6, bare.c_str(), &v6) != 1)
        return std::nullopt;
    a.family = AddressFamily::Ipv6;
    std::memcpy(a.address6.data(), &v6, 16);
    // A scope that names no interface, or is empty or "0", gives index 0 and refuses the whole
    // text; "fe80::1%3" keeps scope 3.
    if (percent != std::string_view::npos) {
        a.scopeId = interfaceIndex(text.substr(percent + 1));
        if (a.scopeId == 0)
            return std::nullopt;
    }
    return a;
}

ResolveResult resolveHost(std::string_view name, FamilyChoice family)
{
    ResolveResult result;
    if (name.empty() || name.size() > kMaxNameLength || name.find('\0') != std::string_view::npos) {
        result.error = kResolveHostNotFound;
        return result;
    }
    addrinfo hints {};
    hints.ai_family = family == FamilyChoice::Ipv4 ? AF_INET : family == FamilyChoice::Ipv6 ? AF_INET6 : AF_UNSPEC;
    // One socket type, so that each address comes once rather than once per protocol.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* raw = nullptr;
    const std::string text(name);
    const int code = ::getaddrinfo(text.c_str(), nullptr, &hints, &raw);
    std::unique_ptr<addrinfo, AddrInfoFree> list(raw);
    if (code != 0) {
        // A literal of the other family is a known address, just not one of those asked for.
        result.error = parseAddress(text) ? kResolveNoData : fromResolverError(code);
        return result;
    }
    int taken = 0;
    // taken counts every entry visited, skipped ones included, so at most kMaxEntries entries are
    // examined.
    for (const addrinfo* entry = list.get(); entry != nullptr && taken < kMaxEntries; entry = entry->ai_next, ++taken) {
        if (entry->ai_addr == nullptr)
            continue;
        SocketAddress a;
        // The length is checked before copying, so a short sockaddr is never read past its end;
        // entries of other families are skipped, and the port stays 0.
        if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in sa;
            std::memcpy(&sa, entry->ai_addr, sizeof sa);
            a.address = sa.sin_addr.s_addr;
        } else if (entry->ai_family == AF_INET6 && entry->ai_addrlen >= sizeof(sockaddr_in6)) {
            sockaddr_in6 sa;
            std::memcpy(&sa, entry->ai_addr, sizeof sa);
            a.family = AddressFamily::Ipv6;
            std::memcpy(a.address6.data(), &sa.sin6_addr, 16);
            a.scopeId = sa.sin6_scope_id;
        } else {
            continue;
        }
        // A linear search keeps only the first of equal addresses, so resolver order survives.
        if (std::find(result.addresses.begin(), result.addresses.end(), a) == result.addresses.end())
            result.addresses.push_back(a);
    }
    // getaddrinfo can succeed with no usable entry; that is reported as NoData.
    if (result.addresses.empty())
        result.error = kResolveNoData;
    return result;
}

} // namespace wirelisk::platform
