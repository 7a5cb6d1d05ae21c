/*
 * Each read checks remaining() before touching data_ and only then advances pos_, so a short input
 * returns false and leaves the position unchanged. Values are little-endian; i32, bytes and text
 * are built on u32 and take.
 */
#include "platform/ByteReader.h"

namespace wirelisk::platform {

bool ByteReader::u8(std::uint8_t& out)
{
    if (remaining() < 1)
        return false;
    out = data_[pos_++];
    return true;
}

bool ByteReader::u16(std::uint16_t& out)
{
    if (remaining() < 2)
        return false;
    // Low byte first: input bytes 0x34 0x12 give 0x1234.
    out = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return true;
}

bool ByteReader::u32(std::uint32_t& out)
{
    if (remaining() < 4)
        return false;
    out = loadU32(data_, pos_);
    pos_ += 4;
    return true;
}

bool ByteReader::i32(std::int32_t& out)
{
    std::uint32_t value = 0;
    if (!u32(value))
        return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

bool ByteReader::take(std::size_t n, ByteSpan& out)
{
    if (remaining() < n)
        return false;
    // The span points into the reader's input, so it is valid only as long as that input lives.
    out = data_.subspan(pos_, n);
    pos_ += n;
    return true;
}

bool ByteReader::bytes(std::size_t n, Bytes& out)
{
    ByteSpan span;
    if (!take(n, span))
        return false;
    out.assign(span.begin(), span.end());
    return true;
}

bool ByteReader::text(std::size_t n, std::string& out)
{
    ByteSpan span;
    if (!take(n, span))
        return false;
    out = toText(span);
    return true;
}

bool ByteReader::skip(std::size_t n)
{
    if (remaining() < n)
        return false;
    pos_ += n;
    return true;
}

bool ByteReader::seek(std::size_t offset)
{
    // Seeking to exactly data_.size() is allowed and leaves the reader at its end.
    if (offset > data_.size())
        return false;
    pos_ = offset;
    return true;
}

} // namespace wirelisk::platform
