#pragma once
// Byte strings of the domain: data sent and received, file images, opaque blobs.
// Plain values; any thread may use its own copies.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wirelisk {

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

inline ByteSpan asBytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline Bytes toBytes(std::string_view text)
{
    const auto span = asBytes(text);
    return Bytes(span.begin(), span.end());
}

inline std::string toText(ByteSpan bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

} // namespace wirelisk
