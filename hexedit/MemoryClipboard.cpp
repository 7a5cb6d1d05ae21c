/*
 * Keeps each clipboard format as an optional block, so an absent format and an empty block differ.
 * setBlocks replaces both formats and counts a write. setBlock and clear stage test content
 * without counting.
 */
#include "hexedit/MemoryClipboard.h"

namespace wirelisk::hexedit {

void MemoryClipboard::setBlocks(ByteSpan binaryDataBlock, ByteSpan textBlock)
{
    binaryData_ = Bytes(binaryDataBlock.begin(), binaryDataBlock.end());
    text_ = Bytes(textBlock.begin(), textBlock.end());
    ++writeCount_;
}

bool MemoryClipboard::hasFormat(ClipboardFormat format) const
{
    // Presence is all that counts here: an empty block stored by setBlocks still reports its
    // format.
    return format == ClipboardFormat::BinaryData ? binaryData_.has_value() : text_.has_value();
}

std::optional<Bytes> MemoryClipboard::block(ClipboardFormat format) const
{
    return format == ClipboardFormat::BinaryData ? binaryData_ : text_;
}

void MemoryClipboard::setBlock(ClipboardFormat format, ByteSpan block)
{
    slot(format) = Bytes(block.begin(), block.end());
}

void MemoryClipboard::clear()
{
    binaryData_.reset();
    text_.reset();
}

std::optional<Bytes>& MemoryClipboard::slot(ClipboardFormat format)
{
    return format == ClipboardFormat::BinaryData ? binaryData_ : text_;
}

} // namespace wirelisk::hexedit
