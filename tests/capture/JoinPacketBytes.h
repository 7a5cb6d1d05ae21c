#pragma once
// Datagrams for the packet join tests, built field by field: TCP segments, UDP first fragments
// and continuations, and ICMP echoes between two endpoints, with text as their data.
#include "capture/PacketDecoder.h"
#include "capture/PacketStore.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace wirelisk::test {

struct Endpoint {
    std::array<std::uint8_t, 4> address;
    std::uint16_t port;
};

inline const Endpoint kClient {{192, 168, 1, 10}, 50000};
inline const Endpoint kServer {{10, 0, 0, 2}, 8080};
inline const Endpoint kOtherClient {{192, 168, 1, 10}, 50001};
inline const Endpoint kOtherHost {{192, 168, 1, 11}, 50000};

inline constexpr std::uint16_t kAckPsh = 0x018;
inline constexpr std::uint16_t kSyn = 0x002;

namespace detail {

inline void put16(Bytes& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}

inline Bytes ipv4(std::uint8_t protocol, const Endpoint& from, const Endpoint& to, std::uint16_t id,
    std::uint16_t fragmentWord, const Bytes& transport)
{
    Bytes b(20, 0);
    b[0] = 0x45;
    put16(b, 2, static_cast<std::uint16_t>(20 + transport.size()));
    put16(b, 4, id);
    put16(b, 6, fragmentWord);
    b[8] = 64;
    b[9] = protocol;
    for (std::size_t i = 0; i < 4; ++i) {
        b[12 + i] = from.address[i];
        b[16 + i] = to.address[i];
    }
    b.insert(b.end(), transport.begin(), transport.end());
    return b;
}

} // namespace detail

inline Bytes tcpSegment(const Endpoint& from, const Endpoint& to, std::uint32_t seq, std::string_view data,
    std::uint16_t flags = kAckPsh)
{
    Bytes t(20, 0);
    detail::put16(t, 0, from.port);
    detail::put16(t, 2, to.port);
    detail::put16(t, 4, static_cast<std::uint16_t>(seq >> 16));
    detail::put16(t, 6, static_cast<std::uint16_t>(seq));
    detail::put16(t, 12, static_cast<std::uint16_t>(5 << 12 | flags));
    detail::put16(t, 14, 8192);
    t.insert(t.end(), data.begin(), data.end());
    return detail::ipv4(capture::kProtocolTcp, from, to, 1, 0x4000, t);
}

// The first fragment (or an unfragmented datagram when `more` is false): UDP header and data.
inline Bytes udpFirst(const Endpoint& from, const Endpoint& to, std::uint16_t id, std::string_view data, bool more = true)
{
    Bytes u(8, 0);
    detail::put16(u, 0, from.port);
    detail::put16(u, 2, to.port);
    detail::put16(u, 4, static_cast<std::uint16_t>(8 + data.size()));
    u.insert(u.end(), data.begin(), data.end());
    return detail::ipv4(capture::kProtocolUdp, from, to, id, more ? 0x2000 : 0, u);
}

// A continuation fragment at `offsetUnits` (8-byte units): data only.
inline Bytes udpContinuation(const Endpoint& from, const Endpoint& to, std::uint16_t id, std::uint16_t offsetUnits,
    std::string_view data, bool more = true)
{
    const Bytes d(data.begin(), data.end());
    return detail::ipv4(capture::kProtocolUdp, from, to, id, static_cast<std::uint16_t>((more ? 0x2000 : 0) | offsetUnits), d);
}

inline Bytes icmpEcho(const Endpoint& from, const Endpoint& to, std::string_view data)
{
    Bytes i {8, 0, 0, 0};
    i.insert(i.end(), data.begin(), data.end());
    return detail::ipv4(capture::kProtocolIcmp, from, to, 9, 0, i);
}

// The first `n` bytes of a datagram, as a capture cut short stores it.
inline Bytes cut(Bytes datagram, std::size_t n)
{
    datagram.resize(std::min(n, datagram.size()));
    return datagram;
}

// A store of the datagrams in order; packet i is stamped 12:34:56 and i milliseconds.
inline capture::PacketStore storeOf(const std::vector<Bytes>& datagrams)
{
    capture::PacketStore store;
    for (std::size_t i = 0; i < datagrams.size(); ++i) {
        capture::CaptureTime time {2026, 5, 1, 8, 12, 34, 56, static_cast<std::uint16_t>(i)};
        store.append(time, datagrams[i]);
    }
    return store;
}

} // namespace wirelisk::test
