#pragma once
// ByteWriter: the little-endian writer matching ByteReader. Builds a file image field by
// field, never by copying structures. Not thread-safe.
#include "platform/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace wirelisk::platform {

class ByteWriter {
public:
    ByteWriter() = default;

    void u8(std::uint8_t value) { out_.push_back(value); }
    void u16(std::uint16_t value);
    void u32(std::uint32_t value);
    void i32(std::int32_t value) { u32(static_cast<std::uint32_t>(value)); }
    void bytes(ByteSpan data) { out_.insert(out_.end(), data.begin(), data.end()); }
    void text(std::string_view data) { bytes(asBytes(data)); }
    void zeros(std::size_t n) { out_.insert(out_.end(), n, 0); }
    // Pads with zeros (or cuts) so that the image is exactly `size` bytes long.
    void padTo(std::size_t size) { out_.resize(size, 0); }
    // Overwrites a word already written.
    void patchU32(std::size_t offset, std::uint32_t value);
    void reserve(std::size_t n) { out_.reserve(n); }

    std::size_t size() const { return out_.size(); }
    const Bytes& data() const { return out_; }
    Bytes take() { return std::move(out_); }

private:
    Bytes out_;
};

void storeU32(std::uint8_t* at, std::uint32_t value);

} // namespace wirelisk::platform
