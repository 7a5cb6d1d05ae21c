#pragma once
// Clipboard: what the hex editors need of the system clipboard, and the two formats in which
// they exchange bytes with it.
//
// - BinaryData: a 4-byte little-endian length followed by that many bytes. On the desktop it is
//   offered under the MIME type kBinaryDataMimeType; kBinaryDataFormatName is the name other
//   programs register for the same block.
// - Text (kTextMimeType): the raw bytes, not hexadecimal digits. Where a clipboard text is a
//   C string the bytes are followed by one zero byte; desktop clipboards carry the length
//   themselves, so here the block is the bytes alone. On reading, text stops at its first zero
//   byte either way.
//
// Copy offers both formats at once; paste prefers BinaryData. The interface is implemented
// over the desktop clipboard by the user-interface layer and in memory by MemoryClipboard. An
// editor does not own its clipboard. Called on the user-interface thread only.
#include "platform/Bytes.h"

#include <optional>

namespace wirelisk::hexedit {

inline constexpr const char* kBinaryDataFormatName = "BinaryData";
inline constexpr const char* kBinaryDataMimeType = "application/x-wirelisk-binarydata";
inline constexpr const char* kTextMimeType = "text/plain";

enum class ClipboardFormat { BinaryData, Text };

class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Replaces the whole clipboard content with these two blocks, offered together.
    virtual void setBlocks(ByteSpan binaryDataBlock, ByteSpan textBlock) = 0;
    virtual bool hasFormat(ClipboardFormat format) const = 0;
    // The block of a format, or nothing when the clipboard does not hold it.
    virtual std::optional<Bytes> block(ClipboardFormat format) const = 0;
};

// The BinaryData block of `bytes`: 4-byte little-endian length, then the bytes.
Bytes buildBinaryDataBlock(ByteSpan bytes);

// The bytes of a BinaryData block. A length prefix that promises more than the block holds is
// cut to the bytes that are there (another program's short block still pastes what it has); a
// block too short for its prefix yields nothing. Never reads beyond the block.
Bytes parseBinaryDataBlock(ByteSpan block);

// The bytes of a text block: everything before its first zero byte.
Bytes parseTextBlock(ByteSpan block);

// Puts `bytes` on the clipboard in both formats.
void putBytes(Clipboard& clipboard, ByteSpan bytes);

// The bytes a paste takes: from BinaryData when present, otherwise from text; empty when the
// clipboard holds neither.
Bytes takeBytes(const Clipboard& clipboard);

// Whether the clipboard holds either format (enables the paste command).
bool canPaste(const Clipboard& clipboard);

} // namespace wirelisk::hexedit
