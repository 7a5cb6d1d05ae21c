#pragma once
// Host name lookup: resolves a host name to its IPv4 addresses, as the "..." buttons beside the
// address fields of the TCP client and UDP settings need. Blocking (the resolver may take
// seconds): the window that asks runs it on a thread of its own. Free functions without shared
// state; any thread may call them.
#include <cstdint>
#include <string>
#include <vector>

namespace wirelisk::tools {

// Failures carry the Winsock number of the resolver's error, so they read the same in the
// socket error catalog as everywhere else.
enum class HostLookupError : int {
    None = 0,
    HostNotFound = 11001, // the name is unknown (WSAHOST_NOT_FOUND)
    TryAgain = 11002,     // the name server did not answer in time (WSATRY_AGAIN)
    NoRecovery = 11003,   // the name server failed for good (WSANO_RECOVERY)
    NoData = 11004,       // the name is known but has no IPv4 address (WSANO_DATA)
};

struct HostLookupResult {
    HostLookupError error = HostLookupError::None;
    // Dotted addresses ("127.0.0.1") in resolver order, each once; empty on failure.
    std::vector<std::string> addresses;
};

// Resolves `name` (UTF-8) to IPv4 addresses. Success always has at least one address; a name that
// resolves to none is NoData.
HostLookupResult lookupHost(const std::string& name);

// "%d.%d.%d.%d" of an IPv4 address held in network order (the first octet in the lowest byte of
// memory, as the 32-bit address fields of the settings keep it).
std::string formatIpv4(std::uint32_t networkOrder);

} // namespace wirelisk::tools
