/*
 * Turns a port's settings into socket addresses for an engine about to open a socket. familyChoice
 * maps the stored address family. resolvePortAddress takes either the IPv4 fallback field or the
 * first resolved address of the host text, then stamps the port on it. multicastInterfaceIndex
 * picks the interface for a multicast join. Every failure is reported before false is returned, so
 * callers only have to stop.
 */
#include "engine/PortAddresses.h"

#include "commset/MessageIds.h"
#include "engine/EngineReporter.h"

namespace wirelisk::engine {

namespace msg = commset::msg;

platform::FamilyChoice familyChoice(const commset::PortSettings& s)
{
    switch (s.addressFamily) {
    case commset::FamilyIpv6:
        return platform::FamilyChoice::Ipv6;
    case commset::FamilyAny:
        return platform::FamilyChoice::Any;
    // Any stored family other than IPv6 or Any, including an unknown value, maps to IPv4.
    default:
        return platform::FamilyChoice::Ipv4;
    }
}

bool resolvePortAddress(const commset::PortSettings& s, const std::string& host, commset::Ipv4 fallback,
    std::uint16_t port, EngineReporter& reporter, platform::SocketAddress& out)
{
    const platform::FamilyChoice family = familyChoice(s);
    if (host.empty()) {
        // The fallback is written to out even when it is refused, so the failure report can show
        // its address text.
        out = {fallback, port};
        if (family != platform::FamilyChoice::Ipv6)
            return true;
        reporter.messageWithText(msg::engine::AddressResolveFailed, platform::addressText(out), platform::kResolveNoData);
        return false;
    }
    const platform::ResolveResult resolved = platform::resolveHost(host, family);
    if (resolved.error != 0) {
        reporter.messageWithText(msg::engine::AddressResolveFailed, host, resolved.error);
        return false;
    }
    // The first answer, in the resolver's order of preference (RFC 6724 in glibc).
    out = resolved.addresses.front();
    // resolveHost is given only the host and family, so the port is set here.
    out.port = port;
    return true;
}

bool multicastInterfaceIndex(const commset::PortSettings& s, const platform::SocketAddress& group,
    EngineReporter& reporter, std::uint32_t& out)
{
    // The group's scope id is the result whenever no interface is named.
    out = group.scopeId;
    if (s.multicastInterface.empty())
        return true;
    out = platform::interfaceIndex(s.multicastInterface);
    // Zero from interfaceIndex means the name matched no interface, and out stays 0.
    if (out != 0)
        return true;
    reporter.messageWithText(msg::engine::AddressResolveFailed, s.multicastInterface, platform::kResolveHostNotFound);
    return false;
}

} // namespace wirelisk::engine
