#pragma once
// SocketAddress: an IPv4 or IPv6 endpoint (address, port and, for IPv6, the scope id of a
// link-local address), its text forms, and name resolution. The engines, the log and the host
// lookup tool all take addresses from here, so getaddrinfo and inet_pton live in one place.
// Values and free functions; any thread may call them (resolution blocks for as long as the
// resolver takes).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wirelisk::platform {

enum class AddressFamily : std::uint8_t { Ipv4, Ipv6 };

// Which families a name may resolve to, as the user picks it for a port.
enum class FamilyChoice : std::int32_t { Ipv4 = 0, Ipv6 = 1, Any = 2 };

struct SocketAddress {
    std::uint32_t address = 0; // IPv4, network order in memory (first octet in the low byte)
    std::uint16_t port = 0;    // host order
    AddressFamily family = AddressFamily::Ipv4;
    std::array<std::uint8_t, 16> address6 {}; // IPv6, network order
    std::uint32_t scopeId = 0;                // IPv6 interface index (link-local), 0 = none

    bool isIpv6() const { return family == AddressFamily::Ipv6; }
    bool operator==(const SocketAddress&) const = default;

    static SocketAddress ipv6(const std::array<std::uint8_t, 16>& bytes, std::uint16_t port, std::uint32_t scopeId = 0)
    {
        SocketAddress a;
        a.family = AddressFamily::Ipv6;
        a.address6 = bytes;
        a.port = port;
        a.scopeId = scopeId;
        return a;
    }
};

// The IPv6 loopback (::1) and wildcard (::) addresses.
SocketAddress ipv6Loopback(std::uint16_t port);
SocketAddress ipv6Any(std::uint16_t port);

// The address alone in its standard text form: "192.0.2.1", "::1", "fe80::1%3" (the scope as its
// number, so that the text means the same on any machine that reads it back).
std::string addressText(const SocketAddress& address);
// The same from the raw parts a log record keeps.
std::string ipv6Text(const std::array<std::uint8_t, 16>& bytes, std::uint32_t scopeId);

// An address and port: "192.0.2.1:80", "[::1]:80".
std::string endpointText(const SocketAddress& address);

// A numeric address: dotted IPv4 ("127.0.0.1", exactly four decimal parts) or IPv6 with an
// optional "%scope" (an interface name or number). Blanks around it are not allowed. Port 0.
std::optional<SocketAddress> parseAddress(std::string_view text);

// The interface index of a name ("eth0") or a decimal number ("2"); 0 when there is none such.
std::uint32_t interfaceIndex(std::string_view nameOrNumber);

// A resolver failure as a Winsock number: 11001 unknown name, 11002 try again, 11003 failed for
// good, 11004 known but without an address of the family asked for.
inline constexpr int kResolveHostNotFound = 11001;
inline constexpr int kResolveTryAgain = 11002;
inline constexpr int kResolveNoRecovery = 11003;
inline constexpr int kResolveNoData = 11004;

struct ResolveResult {
    int error = 0;
    // Distinct addresses in resolver order, port 0; at least one on success.
    std::vector<SocketAddress> addresses;
};

// Resolves a host name or a numeric address (IPv6 with its "%scope") to the addresses of the
// chosen families. A literal of the other family is NoData. Names longer than 1024 bytes or with
// a NUL are HostNotFound without asking the resolver.
ResolveResult resolveHost(std::string_view name, FamilyChoice family);

} // namespace wirelisk::platform
