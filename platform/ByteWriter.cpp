/*
 * Appends values to out_ least significant byte first, matching ByteReader; u32 and patchU32 share
 * storeU32.
 */
#include "platform/ByteWriter.h"

namespace wirelisk::platform {

void ByteWriter::u16(std::uint16_t value)
{
    out_.push_back(static_cast<std::uint8_t>(value));
    out_.push_back(static_cast<std::uint8_t>(value >> 8));
}

void ByteWriter::u32(std::uint32_t value)
{
    const std::size_t at = out_.size();
    out_.resize(at + 4);
    storeU32(out_.data() + at, value);
}

void ByteWriter::patchU32(std::size_t offset, std::uint32_t value)
{
    // There is no bounds check here, so offset + 4 must not exceed size().
    storeU32(out_.data() + offset, value);
}

void storeU32(std::uint8_t* at, std::uint32_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
    at[2] = static_cast<std::uint8_t>(value >> 16);
    at[3] = static_cast<std::uint8_t>(value >> 24);
}

} // namespace wirelisk::platform
