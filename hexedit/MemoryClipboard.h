#pragma once
// MemoryClipboard: a Clipboard kept in memory, for tests and for running without a desktop.
// Each format is present or absent on its own, so a test can offer text alone or a malformed
// BinaryData block. Not thread-safe.
#include "hexedit/Clipboard.h"

namespace wirelisk::hexedit {

class MemoryClipboard : public Clipboard {
public:
    void setBlocks(ByteSpan binaryDataBlock, ByteSpan textBlock) override;
    bool hasFormat(ClipboardFormat format) const override;
    std::optional<Bytes> block(ClipboardFormat format) const override;

    // Offers one format alone (as another program might), leaving the other as it is.
    void setBlock(ClipboardFormat format, ByteSpan block);
    void clear();

    // How many times an editor has replaced the content (copy and cut do, once each).
    int writeCount() const { return writeCount_; }

private:
    std::optional<Bytes>& slot(ClipboardFormat format);

    std::optional<Bytes> binaryData_;
    std::optional<Bytes> text_;
    int writeCount_ = 0;
};

} // namespace wirelisk::hexedit
