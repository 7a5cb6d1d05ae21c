#pragma once
// TextColumnLayout: what the text column of a hex view shows for a run of visible bytes in a text
// code: one cell per byte, telling which character the byte belongs to, where in that character
// it lies and the UTF-8 glyph to draw. Free functions without shared state: any thread may call
// them; the result owns its strings.
//
// A character covers as many cells as it has bytes: a Shift-JIS, JIS or EUC pair two, EUC 0x8E k
// two (the katakana, then a blank), a UTF-8 sequence of n bytes n. Every cell of a character
// carries the same glyph and width; `offset` says which of its cells it is, so the view draws the
// glyph from the first cell and, for a character whose first cell lies before the visible rows,
// draws it shifted left by `offset` cells and clipped to the cell. Bytes that show no character
// have the glyph "."; a UTF-8 sequence or pair without a Unicode form has an empty glyph (blank),
// except that a Shift-JIS, JIS or EUC pair without one shows "." so the bytes stay visible.
//
// Where the first visible byte may lie inside a character the decoder state is rebuilt first:
//   - Shift-JIS and EUC: every byte of the lead class takes the next byte with it, so the byte
//     before a run of lead-class bytes always ends a character; the layout walks back over that
//     run and pairs from its start.
//   - JIS: an escape sequence is never swallowed by a pair (pairs take only 0x21..0x7E), so the
//     last ESC $ B or ESC ( B before the first byte fixes both the mode and the pairing; without
//     one, single-byte mode holds from the start of the buffer.
//   - UTF-8: a lead byte takes its n-1 following bytes whatever they are, so no local point is
//     certain; the layout decodes from the start of the buffer.
// Each walk back is capped by `lookback` bytes (64 KiB by default) so a paint costs at most
// visible + lookback steps. Within the cap the result is exactly that of decoding the whole
// buffer from its start; past it, the byte at the cap is taken as a character start (JIS:
// single-byte mode at the first visible byte). Pass SIZE_MAX as lookback for exact results at
// any size.
#include "bintools/CharCodes.h"
#include "platform/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wirelisk::bintools {

struct TextCell {
    std::string glyph;        // UTF-8 text of the character this byte belongs to
    std::uint8_t width = 1;   // cells (bytes) of that character
    std::uint8_t offset = 0;  // this cell's place in the character; 0 for its first cell
    bool startsCharacter() const { return offset == 0; }
    friend bool operator==(const TextCell&, const TextCell&) = default;
};

inline constexpr std::size_t kTextColumnLookback = 64 * 1024;

// The cells of bytes [first, first + count) cut at the end of the data: one per byte.
std::vector<TextCell> layoutTextColumn(ByteSpan data, std::size_t first, std::size_t count, TextCode code,
                                       std::size_t lookback = kTextColumnLookback);

// For buffers that are not one block: the bytes [begin, end) a layout of [first, first + count)
// reads at most, so the caller can copy just those out.
struct TextColumnWindow {
    std::size_t begin = 0;
    std::size_t end = 0;
};
TextColumnWindow textColumnWindow(std::size_t dataSize, std::size_t first, std::size_t count,
                                  std::size_t lookback = kTextColumnLookback);

// The same layout from the copied window: `windowBytes` are bytes [window.begin, window.end) of a
// buffer of `dataSize` bytes, with the window textColumnWindow gave for the same first, count
// and lookback. A window that does not hold those bytes gives no cells.
std::vector<TextCell> layoutTextColumn(ByteSpan windowBytes, TextColumnWindow window, std::size_t dataSize,
                                       std::size_t first, std::size_t count, TextCode code);

} // namespace wirelisk::bintools
