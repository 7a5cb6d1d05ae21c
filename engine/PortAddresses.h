#pragma once
// The addresses of a socket port: its IPv4 fields, or the host fields of the text form resolved
// to the families the port allows. Runs on the engine thread that is about to open the socket; a
// failure is reported there (AddressResolveFailed with the text and the resolver's number).
#include "commset/CommSet.h"
#include "platform/SocketAddress.h"

#include <string>

namespace wirelisk::engine {

class EngineReporter;

platform::FamilyChoice familyChoice(const commset::PortSettings& settings);

// `host` when it is not empty (its first address of an allowed family), else the IPv4 field
// `fallback`, which a port restricted to IPv6 cannot use. False after reporting why.
bool resolvePortAddress(const commset::PortSettings& settings, const std::string& host, commset::Ipv4 fallback,
    std::uint16_t port, EngineReporter& reporter, platform::SocketAddress& out);

// The IPv6 interface a multicast group is joined on: the port's multicastInterface (name or
// index), else the group's own scope id, else 0 (the system's choice). False after reporting an
// interface that does not exist.
bool multicastInterfaceIndex(const commset::PortSettings& settings, const platform::SocketAddress& group,
    EngineReporter& reporter, std::uint32_t& out);

} // namespace wirelisk::engine
