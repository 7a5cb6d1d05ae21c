#pragma once
// QtClipboard: the hex editors' clipboard over the desktop clipboard. BinaryData travels under
// its own MIME type, text as text/plain carrying the raw bytes. User-interface thread only.
#include "hexedit/Clipboard.h"

namespace wirelisk::hexedit {

class QtClipboard : public Clipboard {
public:
    void setBlocks(ByteSpan binaryDataBlock, ByteSpan textBlock) override;
    bool hasFormat(ClipboardFormat format) const override;
    std::optional<Bytes> block(ClipboardFormat format) const override;
};

} // namespace wirelisk::hexedit
