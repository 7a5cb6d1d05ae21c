#pragma once
// ByteReader: the one bounds-checked little-endian reader over a byte span. Every reader of
// outside bytes goes through it, so that no format can read past the end of its input.
// A failed read leaves the position unchanged and returns false. Not thread-safe; it does not
// own the bytes, which must outlive it.
#include "platform/Bytes.h"

#include <cstddef>
#include <cstdint>

namespace wirelisk::platform {

class ByteReader {
public:
    explicit ByteReader(ByteSpan data) : data_(data) {}

    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return data_.size() - pos_; }
    bool atEnd() const { return pos_ == data_.size(); }

    bool u8(std::uint8_t& out);
    bool u16(std::uint16_t& out);
    bool u32(std::uint32_t& out);
    bool i32(std::int32_t& out);
    // Takes the next n bytes as a view into the input.
    bool take(std::size_t n, ByteSpan& out);
    bool bytes(std::size_t n, Bytes& out);
    bool text(std::size_t n, std::string& out);
    bool skip(std::size_t n);
    bool seek(std::size_t offset);

private:
    ByteSpan data_;
    std::size_t pos_ = 0;
};

// Little-endian word at a fixed offset; the caller has checked the bounds.
inline std::uint32_t loadU32(ByteSpan data, std::size_t offset)
{
    return static_cast<std::uint32_t>(data[offset]) | (static_cast<std::uint32_t>(data[offset + 1]) << 8)
        | (static_cast<std::uint32_t>(data[offset + 2]) << 16) | (static_cast<std::uint32_t>(data[offset + 3]) << 24);
}

} // namespace wirelisk::platform
