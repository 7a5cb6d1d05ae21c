/*
 * Computes the hex view's geometry in character cells from the measured font, the client size and
 * the display settings, and answers hit tests and scroll positions from that geometry. compute()
 * must run first, and again whenever an input changes, because every other method reads the fields
 * it sets: the length, the group size, the column starts and the scroll-bar state. Column 0 sits
 * at the left margin, and top lines are byte offsets that are multiples of 16.
 */
#include "hexedit/HexLayout.h"

#include <algorithm>

namespace wirelisk::hexedit {

void HexLayout::compute(const HexLayoutInput& in)
{
    cellWidth_ = std::max(1, in.cellWidth);
    cellHeight_ = std::max(1, in.cellHeight);
    // groupMode 0 gives 1-byte groups, 2 gives 4-byte groups, and any other value gives 2-byte
    // groups.
    groupBytes_ = in.groupMode == 0 ? 1 : in.groupMode == 2 ? 4 : 2;
    length_ = in.length;
    // Past 64 KiB four digits cannot address every byte, whatever the setting says.
    addressDigits_ = (in.addressDigitsSetting == 0 && in.length <= 0x10000) ? 4 : 8;
    showAddress_ = in.showAddress;
    showText_ = in.showText;
    showHeader_ = in.showHeader;
    // The hex column starts after the address digits and two blanks, so 8 digits put it at column
    // 10.
    hexStart_ = showAddress_ ? addressDigits_ + 2 : 0;
    // With 2-byte groups and 8 digits: hexWidth is 40, textStart is 51 and the total is 68
    // columns. Without the text column, the last group's trailing blank is dropped.
    totalWidth_ = showText_ ? textStart() + 17 : hexStart_ + hexWidth() - 1;

    // Each scroll bar takes room that may make the other one necessary: settle both.
    int width = in.clientWidth;
    int height = in.clientHeight;
    horizontalBar_ = false;
    verticalBar_ = false;
    // Three rounds are enough. For example, a vertical bar narrows the width, which calls for a
    // horizontal bar, which lowers the height.
    for (int round = 0; round < 3; ++round) {
        visibleColumns_ = std::max(0, (width - leftMargin()) / cellWidth_);
        visibleRows_ = std::max(0, height / cellHeight_ - (showHeader_ ? 1 : 0));
        const bool needH = totalWidth_ > visibleColumns_;
        const bool needV = lineCount() > static_cast<std::uint64_t>(visibleRows_);
        if (needH == horizontalBar_ && needV == verticalBar_)
            break;
        horizontalBar_ = needH;
        verticalBar_ = needV;
        width = in.clientWidth - (verticalBar_ ? in.scrollBarWidth : 0);
        height = in.clientHeight - (horizontalBar_ ? in.scrollBarHeight : 0);
    }
}

int HexLayout::caretColumn(std::uint64_t caret, int nibble, CaretColumn column) const
{
    const int i = static_cast<int>(caret % 16);
    if (column == CaretColumn::Text)
        return textColumn(i);
    return hexColumn(i) + nibble;
}

HexLayout::Hit HexLayout::hitTest(int x, int y, std::uint64_t topLine, int horizontalOffset, const CaretColumn* forcedColumn) const
{
    Hit hit;
    int row = y / cellHeight_;
    if (showHeader_) {
        // Division truncates toward zero, so a y just above the view also gives row 0. The y >= 0
        // test keeps such a point off the header.
        if (row == 0 && y >= 0) {
            hit.onHeader = true;
            return hit;
        }
        --row;
    }
    row = std::max(row, 0);
    const int column = (x - leftMargin()) / cellWidth_ + horizontalOffset;
    const bool inText = forcedColumn ? *forcedColumn == CaretColumn::Text : (showText_ && column >= textStart());
    int byteInLine = 0;
    if (inText) {
        hit.column = CaretColumn::Text;
        byteInLine = std::clamp(column - textStart(), 0, 15);
    } else {
        hit.column = CaretColumn::Hex;
        // Count hex digits from the hex start, skipping the blank after each group.
        const int relative = std::clamp(column - hexStart_, 0, hexWidth() - 1);
        const int groupCells = 2 * groupBytes_ + 1;
        const int group = relative / groupCells;
        const int inGroup = std::min(relative % groupCells, 2 * groupBytes_ - 1);
        // The cap of 31 keeps a point right of the hex digits on byte 15's low nibble.
        const int digits = std::min(group * 2 * groupBytes_ + inGroup, 31);
        byteInLine = digits / 2;
        hit.nibble = digits % 2;
    }
    const std::uint64_t byte = topLine + 16 * static_cast<std::uint64_t>(row) + static_cast<std::uint64_t>(byteInLine);
    // A point past the data lands on the end position, where only nibble 0 exists.
    hit.byte = std::min(byte, length_);
    if (hit.byte == length_)
        hit.nibble = 0;
    return hit;
}

std::uint64_t HexLayout::maxTopLine() const
{
    // The last line is the one holding the end position. With length 320 and 10 rows there are 21
    // lines, so the largest top line is 176.
    const std::uint64_t lastLine = length_ / 16;
    const auto rows = static_cast<std::uint64_t>(std::max(visibleRows_, 1));
    return lastLine + 1 > rows ? (lastLine + 1 - rows) * 16 : 0;
}

std::uint64_t HexLayout::topLineForCaret(std::uint64_t caret, std::uint64_t topLine) const
{
    caret = std::min(caret, length_);
    const std::uint64_t caretLine = caret / 16 * 16;
    const auto rows = static_cast<std::uint64_t>(std::max(visibleRows_, 1));
    topLine = topLine / 16 * 16;
    if (caretLine < topLine)
        topLine = caretLine;
    else if (caretLine >= topLine + 16 * rows)
        topLine = caretLine + 16 - 16 * rows;
    return std::min(topLine, maxTopLine());
}

int HexLayout::offsetForColumn(int column, int horizontalOffset) const
{
    if (column < horizontalOffset)
        return column;
    // A column right of the view becomes the last visible one: with 40 visible columns and offset
    // 0, column 45 gives offset 6.
    if (visibleColumns_ > 0 && column >= horizontalOffset + visibleColumns_)
        return column - visibleColumns_ + 1;
    return horizontalOffset;
}

std::string HexLayout::addressHeader() const
{
    // Keeps the leading blank plus one character per digit: 4 digits give " ADDR" and 8 give "
    // ADDRESS".
    return std::string(" ADDRESS         ").substr(0, static_cast<std::size_t>(addressDigits_ + 1));
}

std::string HexLayout::groupHeader() const
{
    switch (groupBytes_) {
    case 1:
        return "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ";
    case 4:
        return "00010203 04050607 08090A0B 0C0D0E0F ";
    default:
        return "0001 0203 0405 0607 0809 0A0B 0C0D 0E0F ";
    }
}

} // namespace wirelisk::hexedit
