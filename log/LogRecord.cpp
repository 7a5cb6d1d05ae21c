/*
 * Implements the record's text helpers and its byte form. serializeRecord writes the 56-byte fixed
 * part field by field, then the address bytes and scope id when the peer is IPv6, then the data.
 * deserializeRecord reads the same fields in the same order, so the two lists must change
 * together. Nothing in the bytes marks the extended form, so the caller tells the reader through
 * `extended`.
 */
#include "log/LogRecord.h"

#include "log/LogText.h"
#include "platform/ByteReader.h"
#include "platform/SocketAddress.h"

#include <algorithm>

namespace wirelisk::log {

std::string_view LogRecord::dataText() const
{
    // The text stops at the first NUL, or spans all of the data when there is none: data "ab\0c"
    // gives "ab".
    const auto end = std::find(data.begin(), data.end(), std::uint8_t {0});
    return {reinterpret_cast<const char*>(data.data()), static_cast<std::size_t>(end - data.begin())};
}

std::string remoteAddressText(const LogRecord& record)
{
    if (record.remoteIpv6)
        return platform::ipv6Text(record.remoteAddr6, record.remoteScopeId);
    return ipv4Text(record.remoteAddr);
}

std::size_t serializedSize(const LogRecord& record)
{
    // This must match what serializeRecord writes, since the file writers take the length word
    // from it: an IPv6 record with 10 data bytes takes 56 + 20 + 10 = 86 bytes.
    return kSerializedHeaderSize + (record.remoteIpv6 ? kAddressExtensionSize : 0) + record.data.size();
}

void serializeRecord(const LogRecord& r, platform::ByteWriter& out)
{
    out.i32(r.number);
    out.i32(r.port);
    out.i32(r.kind);
    out.i32(r.subPort);
    out.i32(r.messageId);
    out.i32(r.errorCode);
    out.i32(r.target);
    out.i32(r.reserved);
    out.u32(r.remoteAddr);
    out.i32(r.remotePort);
    out.u16(r.time.year);
    out.u16(r.time.month);
    out.u16(r.time.dayOfWeek);
    out.u16(r.time.day);
    out.u16(r.time.hour);
    out.u16(r.time.minute);
    out.u16(r.time.second);
    out.u16(r.time.milliseconds);
    if (r.remoteIpv6) {
        out.bytes(ByteSpan(r.remoteAddr6.data(), r.remoteAddr6.size()));
        out.u32(r.remoteScopeId);
    }
    out.bytes(r.data);
}

Bytes serializeRecord(const LogRecord& record)
{
    platform::ByteWriter out;
    out.reserve(serializedSize(record));
    serializeRecord(record, out);
    return out.take();
}

bool deserializeRecord(ByteSpan serialized, LogRecord& r, bool extended)
{
    if (serialized.size() < kSerializedHeaderSize + (extended ? kAddressExtensionSize : 0))
        return false;
    platform::ByteReader in(serialized);
    // The length was checked above, so every fixed field is present.
    in.i32(r.number);
    in.i32(r.port);
    in.i32(r.kind);
    in.i32(r.subPort);
    in.i32(r.messageId);
    in.i32(r.errorCode);
    in.i32(r.target);
    in.i32(r.reserved);
    in.u32(r.remoteAddr);
    in.i32(r.remotePort);
    in.u16(r.time.year);
    in.u16(r.time.month);
    in.u16(r.time.dayOfWeek);
    in.u16(r.time.day);
    in.u16(r.time.hour);
    in.u16(r.time.minute);
    in.u16(r.time.second);
    in.u16(r.time.milliseconds);
    // The address fields are reset first, so a reused record read in the plain form keeps no IPv6
    // address from before.
    r.remoteIpv6 = extended;
    r.remoteAddr6 = {};
    r.remoteScopeId = 0;
    if (extended) {
        ByteSpan address;
        if (!in.take(r.remoteAddr6.size(), address) || !in.u32(r.remoteScopeId))
            return false;
        std::copy(address.begin(), address.end(), r.remoteAddr6.begin());
    }
    // Whatever follows the fixed fields becomes the data, which may be empty.
    return in.bytes(in.remaining(), r.data);
}

} // namespace wirelisk::log
