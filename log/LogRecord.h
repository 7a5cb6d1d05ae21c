#pragma once
// LogRecord: one happening on a port (an event, a block sent, a block received). Engines fill a
// record and report it; the log store copies and numbers it. Plain value type.
//
// The serialized form (log files, auto-save) is 56 bytes of little-endian fields followed by the
// data: number, port, kind, subPort, messageId, errorCode, target, reserved, remoteAddr,
// remotePort, then the eight 16-bit time fields. A record whose peer has an IPv6 address has an
// extended form: the same 56 bytes (remoteAddr 0), the 16 address bytes and the 4-byte scope id,
// then the data; the log file marks such records (docs/log-format-ipv6.md).
#include "platform/ByteWriter.h"
#include "platform/Bytes.h"
#include "platform/LocalTime.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace wirelisk::log {

enum LogKind : std::int32_t { Message = 0, Send = 1, Recv = 2 };

struct LogRecord {
    std::int32_t number = 0;    // given by the log store, 0..9998; shown as number + 1
    std::int32_t port = 0;      // 0 = Port1, 1 = Port2
    std::int32_t kind = Message; // LogKind; files may carry other values
    std::int32_t subPort = 0;   // connection number; below 1 is shown as "(-)"
    std::int32_t messageId = 0; // catalog id of a Message record
    std::int32_t errorCode = 0; // Winsock code below id 20001, system code from 20001 on
    std::int32_t target = 0;    // route target of a route-send request only
    std::int32_t reserved = 0;  // carried unchanged through files
    std::uint32_t remoteAddr = 0; // peer address, network order in memory
    std::int32_t remotePort = -1; // peer port in host order; -1 = no peer
    bool remoteIpv6 = false;      // the peer's address is remoteAddr6 and remoteScopeId
    std::array<std::uint8_t, 16> remoteAddr6 {}; // network order
    std::uint32_t remoteScopeId = 0;
    platform::SystemTime time;
    Bytes data; // Send/Recv: the bytes; Message: empty or a text with its NUL counted

    bool operator==(const LogRecord&) const = default;

    // The text a Message record carries: up to the first NUL, never past the end of data.
    std::string_view dataText() const;
};

inline constexpr std::size_t kSerializedHeaderSize = 56;
// The IPv6 address and scope id that follow the header in the extended form.
inline constexpr std::size_t kAddressExtensionSize = 20;

// The peer's address as text: "a.b.c.d" for IPv4, the standard IPv6 form (with "%scope") else.
std::string remoteAddressText(const LogRecord& record);

// The serialized form: plain, or extended when the record has an IPv6 peer.
std::size_t serializedSize(const LogRecord& record);
void serializeRecord(const LogRecord& record, platform::ByteWriter& out);
Bytes serializeRecord(const LogRecord& record);
// Rebuilds a record from its serialized form (`extended`: the form with the address extension);
// false when it is shorter than 56 bytes, or 76 in the extended form.
bool deserializeRecord(ByteSpan serialized, LogRecord& out, bool extended = false);

} // namespace wirelisk::log
