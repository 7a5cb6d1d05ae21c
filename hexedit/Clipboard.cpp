/*
 * Converts bytes to and from the two clipboard blocks and routes copy and paste through a
 * Clipboard: putBytes offers both blocks together, while takeBytes prefers the length-prefixed
 * block and falls back to text.
 */
#include "hexedit/Clipboard.h"

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"

#include <algorithm>
#include <cstdint>

namespace wirelisk::hexedit {

Bytes buildBinaryDataBlock(ByteSpan bytes)
{
    platform::ByteWriter out;
    // Four bytes for the length prefix, then the payload.
    out.reserve(4 + bytes.size());
    out.u32(static_cast<std::uint32_t>(bytes.size()));
    out.bytes(bytes);
    return out.take();
}

Bytes parseBinaryDataBlock(ByteSpan block)
{
    platform::ByteReader in(block);
    std::uint32_t length = 0;
    // A block shorter than four bytes has no prefix, so it yields nothing.
    if (!in.u32(length))
        return {};
    Bytes out;
    // A prefix promising 10 bytes over 6 remaining takes those 6.
    in.bytes(std::min<std::size_t>(length, in.remaining()), out);
    return out;
}

Bytes parseTextBlock(ByteSpan block)
{
    const auto end = std::find(block.begin(), block.end(), std::uint8_t {0});
    return Bytes(block.begin(), end);
}

void putBytes(Clipboard& clipboard, ByteSpan bytes)
{
    // The text block is the bytes themselves, with no trailing zero byte.
    clipboard.setBlocks(buildBinaryDataBlock(bytes), bytes);
}

Bytes takeBytes(const Clipboard& clipboard)
{
    if (auto block = clipboard.block(ClipboardFormat::BinaryData))
        return parseBinaryDataBlock(*block);
    if (auto block = clipboard.block(ClipboardFormat::Text))
        return parseTextBlock(*block);
    return {};
}

bool canPaste(const Clipboard& clipboard)
{
    return clipboard.hasFormat(ClipboardFormat::BinaryData) || clipboard.hasFormat(ClipboardFormat::Text);
}

} // namespace wirelisk::hexedit
