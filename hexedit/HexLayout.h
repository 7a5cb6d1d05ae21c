#pragma once
// HexLayout: the geometry of the hex view in character cells: where the address, hex and text
// columns sit, how many rows and columns fit, where each byte's digits and character are drawn,
// which byte a point hits, and how the top line follows the caret. The widget measures the font
// ("0" is one cell) and the client area and asks this class everything else, so the arithmetic
// is tested without a widget. Plain value type; user-interface thread.
#include "hexedit/CaretColumn.h"

#include <cstdint>
#include <string>

namespace wirelisk::hexedit {

struct HexLayoutInput {
    int cellWidth = 8;    // width of "0" in pixels
    int cellHeight = 16;  // height of "0" in pixels
    int clientWidth = 0;  // pixels, without scroll bars
    int clientHeight = 0;
    std::uint64_t length = 0; // bytes in the buffer
    bool showAddress = true;
    int addressDigitsSetting = 1; // 0: 4 digits, 1: 8 digits
    int groupMode = 1;            // 0: 1 byte, 1: 2 bytes, 2: 4 bytes per group
    bool showText = true;
    bool showHeader = true;
    int scrollBarWidth = 16;  // what a vertical bar takes from the width
    int scrollBarHeight = 16; // what a horizontal bar takes from the height
};

class HexLayout {
public:
    static constexpr int kBytesPerLine = 16;

    void compute(const HexLayoutInput& input);

    int addressDigits() const { return addressDigits_; }
    int visibleColumns() const { return visibleColumns_; }
    int visibleRows() const { return visibleRows_; }
    int hexStart() const { return hexStart_; }
    int hexWidth() const { return 16 / groupBytes_ + 32; }
    int textStart() const { return hexStart_ + hexWidth() + 1; }
    int totalWidth() const { return totalWidth_; }
    std::uint64_t lineCount() const { return length_ / 16 + 1; }
    bool horizontalBar() const { return horizontalBar_; }
    bool verticalBar() const { return verticalBar_; }
    bool showText() const { return showText_; }
    bool showHeader() const { return showHeader_; }
    bool showAddress() const { return showAddress_; }

    // Column of byte i (0..15) of a line: its first hex digit, and its character.
    int hexColumn(int byteInLine) const { return hexStart_ + 2 * byteInLine + byteInLine / groupBytes_; }
    int textColumn(int byteInLine) const { return textStart() + byteInLine; }
    // The caret's column, the nibble included in the hex column.
    int caretColumn(std::uint64_t caret, int nibble, CaretColumn column) const;

    // Pixels left of column 0: half a cell, or with the address column (drawn from column -1) a
    // whole cell, so that the address's leading blank lies inside the view and its first digit
    // keeps a cell's distance from the edge.
    int leftMargin() const { return showAddress_ ? cellWidth_ : cellWidth_ / 2; }
    // Pixel position of a cell.
    int cellX(int column, int horizontalOffset) const { return cellWidth_ * (column - horizontalOffset) + leftMargin(); }
    // The client width that shows every column (totalWidth()) without horizontal scrolling.
    int fullClientWidth() const { return leftMargin() + cellWidth_ * totalWidth_; }
    int rowY(int row) const { return cellHeight_ * row + (showHeader_ ? cellHeight_ : 0); }

    struct Hit {
        bool onHeader = false;
        CaretColumn column = CaretColumn::Hex;
        std::uint64_t byte = 0; // clamped to the buffer length
        int nibble = 0;
    };
    // What a point hits. `forcedColumn` keeps the column a drag began in.
    Hit hitTest(int x, int y, std::uint64_t topLine, int horizontalOffset, const CaretColumn* forcedColumn = nullptr) const;

    // The top line (a multiple of 16) that shows the caret, moving as little as possible.
    std::uint64_t topLineForCaret(std::uint64_t caret, std::uint64_t topLine) const;
    // The largest top line: the last line of data on the last visible row.
    std::uint64_t maxTopLine() const;
    // The horizontal offset that shows `column`, moving as little as possible.
    int offsetForColumn(int column, int horizontalOffset) const;

    // Header texts: " ADDR" / " ADDRESS ", and the group header for the hex column.
    std::string addressHeader() const;
    std::string groupHeader() const;
    static constexpr const char* kTextHeader = "0123456789ABCDEF";

private:
    int cellWidth_ = 8;
    int cellHeight_ = 16;
    int groupBytes_ = 2;
    int addressDigits_ = 8;
    int visibleColumns_ = 0;
    int visibleRows_ = 0;
    int hexStart_ = 0;
    int totalWidth_ = 0;
    std::uint64_t length_ = 0;
    bool showText_ = true;
    bool showHeader_ = true;
    bool showAddress_ = true;
    bool horizontalBar_ = false;
    bool verticalBar_ = false;
};

} // namespace wirelisk::hexedit
