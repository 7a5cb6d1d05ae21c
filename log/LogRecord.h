#pragma once
// LogRecord: one happening on a port (an event, a block sent, a block received). Engines fill a
// record and report it; the log store copies and numbers it. Plain value type.
//
// The serialized form (log files, auto-save) is 56 bytes of little-endian fields followed by the
// data: number, port, kind, subPort, messageId, errorCode, target, reserved, remoteAddr,
// remotePort, then the eight 16-bit time fields.
#include "platform/ByteWriter.h"
#include "platform/Bytes.h"
#include "platform/LocalTime.h"

#include <cstdint>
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
    platform::SystemTime time;
    Bytes data; // Send/Recv: the bytes; Message: empty or a text with its NUL counted

    bool operator==(const LogRecord&) const = default;

    // The text a Message record carries: up to the first NUL, never past the end of data.
    std::string_view dataText() const;
};

inline constexpr std::size_t kSerializedHeaderSize = 56;

std::size_t serializedSize(const LogRecord& record);
void serializeRecord(const LogRecord& record, platform::ByteWriter& out);
Bytes serializeRecord(const LogRecord& record);
// Rebuilds a record from its serialized form; false when it is shorter than 56 bytes.
bool deserializeRecord(ByteSpan serialized, LogRecord& out);

} // namespace wirelisk::log
