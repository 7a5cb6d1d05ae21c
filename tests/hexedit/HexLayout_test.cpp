/*
 * Tests the geometry HexLayout computes from a HexLayoutInput. It checks column positions for each
 * group mode and address width, line counts, hit testing, the scrolled top line, scroll bar
 * decisions and where the left edge falls. Each case fills an input, calls compute, then queries
 * the layout. Column and row arguments are in cells, while cellX, rowY and hitTest work in pixels.
 */
#include "hexedit/HexLayout.h"

#include <gtest/gtest.h>

using namespace wirelisk::hexedit;

namespace {

// Uses 8 by 16 pixel cells. The defaults give an 800 by 400 client, group mode 1 and address
// digits setting 1.
HexLayout layoutFor(std::uint64_t length, int groupMode = 1, int digits = 1, int width = 800, int height = 400)
{
    HexLayoutInput in;
    in.cellWidth = 8;
    in.cellHeight = 16;
    in.clientWidth = width;
    in.clientHeight = height;
    in.length = length;
    in.groupMode = groupMode;
    in.addressDigitsSetting = digits;
    HexLayout layout;
    layout.compute(in);
    return layout;
}

} // namespace

TEST(HexLayout, ColumnsFollowGroupAndAddressSettings)
{
    struct Case {
        int groupMode;
        int digitsSetting;
        std::uint64_t length;
        int hexStart;
        int hexWidth;
        int byte2Column;
        const char* header;
    };
    // hexWidth is 16 bytes times 3, 5 or 9 cells per 1, 2 or 4 bytes: 48, 40 or 36. hexStart is 10
    // with the long address and 6 with the short one. Byte 2 therefore sits 6, 5 or 4 cells after
    // hexStart.
    const Case cases[] = {
        {0, 1, 100, 10, 48, 16, "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F "},
        {1, 1, 100, 10, 40, 15, "0001 0203 0405 0607 0809 0A0B 0C0D 0E0F "},
        {2, 1, 100, 10, 36, 14, "00010203 04050607 08090A0B 0C0D0E0F "},
        {1, 0, 100, 6, 40, 11, "0001 0203 0405 0607 0809 0A0B 0C0D 0E0F "},
        // Past 64 KiB the address takes 8 digits whatever the setting.
        {1, 0, 0x10001, 10, 40, 15, "0001 0203 0405 0607 0809 0A0B 0C0D 0E0F "},
    };
    for (const Case& c : cases) {
        const HexLayout l = layoutFor(c.length, c.groupMode, c.digitsSetting);
        EXPECT_EQ(l.hexStart(), c.hexStart) << c.groupMode << "/" << c.length;
        EXPECT_EQ(l.hexWidth(), c.hexWidth);
        EXPECT_EQ(l.hexColumn(2), c.byte2Column) << "byte 2 sits at hex start + 5 with 2-byte groups";
        // One blank cell separates the hex area from the text area, and the layout ends 17 cells
        // after the text area begins.
        EXPECT_EQ(l.textStart(), c.hexStart + c.hexWidth + 1);
        EXPECT_EQ(l.totalWidth(), l.textStart() + 17);
        EXPECT_EQ(l.groupHeader(), c.header);
    }
    EXPECT_EQ(layoutFor(10, 1, 0).addressHeader(), " ADDR");
    EXPECT_EQ(layoutFor(10, 1, 1).addressHeader(), " ADDRESS ");
}

TEST(HexLayout, EmptyAndSixteenByteBuffersHaveTheirCaretLine)
{
    EXPECT_EQ(layoutFor(0).lineCount(), 1u);
    EXPECT_EQ(layoutFor(16).lineCount(), 2u) << "the second line holds the caret after the 16th byte";
    EXPECT_EQ(layoutFor(15).lineCount(), 1u);
}

TEST(HexLayout, HitTestFindsByteNibbleAndColumn)
{
    const HexLayout l = layoutFor(64); // 2-byte groups, hex start 10, header row on top
    // Points one pixel inside a cell, so no hit lands on a boundary between cells.
    const auto x = [&](int column) { return l.cellX(column, 0) + 1; };
    const auto y = [&](int row) { return l.rowY(row) + 1; };
    struct Case {
        int column;
        int row;
        CaretColumn expectColumn;
        std::uint64_t byte;
        int nibble;
    };
    const Case cases[] = {
        {10, 0, CaretColumn::Hex, 0, 0},
        {11, 0, CaretColumn::Hex, 0, 1},
        {12, 0, CaretColumn::Hex, 1, 0},
        {14, 0, CaretColumn::Hex, 1, 1}, // the blank after a group belongs to the group's last digit
        {15, 1, CaretColumn::Hex, 18, 0},
        {0, 1, CaretColumn::Hex, 16, 0}, // the address column clamps to the first digit
        {51, 2, CaretColumn::Text, 32, 0},
        {66, 2, CaretColumn::Text, 47, 0},
        {80, 2, CaretColumn::Text, 47, 0}, // clamped to the 16 text cells
        {10, 9, CaretColumn::Hex, 64, 0},  // below the data: the end of the buffer
    };
    for (const Case& c : cases) {
        const auto hit = l.hitTest(x(c.column), y(c.row), 0, 0);
        EXPECT_FALSE(hit.onHeader);
        EXPECT_EQ(hit.column, c.expectColumn) << c.column;
        EXPECT_EQ(hit.byte, c.byte) << c.column << "," << c.row;
        EXPECT_EQ(hit.nibble, c.nibble) << c.column << "," << c.row;
    }
    // A y of 3 pixels lies in the header row above row 0.
    EXPECT_TRUE(l.hitTest(x(12), 3, 0, 0).onHeader);
    const CaretColumn hex = CaretColumn::Hex;
    // With a column passed in, a point over the text area still reports the hex column.
    EXPECT_EQ(l.hitTest(x(60), y(0), 0, 0, &hex).column, CaretColumn::Hex) << "a drag keeps its column";
}

TEST(HexLayout, TopLineFollowsTheCaretAndStopsAtTheLastLine)
{
    // 11 rows of 16 pixels leave 10 data rows under the header.
    const HexLayout l = layoutFor(16 * 100, 1, 1, 800, 16 * 11); // 10 visible rows plus the header
    ASSERT_EQ(l.visibleRows(), 10);
    EXPECT_EQ(l.topLineForCaret(0, 0), 0u);
    EXPECT_EQ(l.topLineForCaret(16 * 9 + 3, 0), 0u);
    EXPECT_EQ(l.topLineForCaret(16 * 10, 0), 16u) << "the caret's line becomes the last visible one";
    EXPECT_EQ(l.topLineForCaret(16 * 50, 16 * 60), 16u * 50) << "above the top: it becomes the top";
    // 100 full lines plus the caret line make 101 lines. The last top line is 101 - 10 = 91, or
    // byte 16 * 91.
    EXPECT_EQ(l.maxTopLine(), 16u * 91);
    EXPECT_EQ(l.topLineForCaret(16 * 100, 0), 16u * 91);
    EXPECT_TRUE(l.verticalBar());
}

TEST(HexLayout, ScrollBarsAppearOnlyWhenNeeded)
{
    const HexLayout roomy = layoutFor(32, 1, 1, 1000, 400);
    EXPECT_FALSE(roomy.horizontalBar());
    EXPECT_FALSE(roomy.verticalBar());
    const HexLayout narrow = layoutFor(32, 1, 1, 200, 400);
    EXPECT_TRUE(narrow.horizontalBar());
    // offsetForColumn takes a column and the current offset. Scrolling right puts column 60 at the
    // right edge, and a column left of the offset becomes the new offset.
    EXPECT_EQ(narrow.offsetForColumn(60, 0), 60 - narrow.visibleColumns() + 1);
    EXPECT_EQ(narrow.offsetForColumn(3, 10), 3);
}

// The address column is drawn from the cell left of column 0; its leading blank must lie inside
// the view, or the edge cuts into the first character of "ADDRESS" and of every address.
TEST(HexLayout, TheAddressColumnStartsInsideTheView)
{
    struct Case {
        int cellWidth;
        bool showAddress;
        int addressLeft; // where the address column's leading blank begins
        int column0;
    };
    const Case cases[] = {
        {8, true, 0, 8},
        {7, true, 0, 7},
        {9, true, 0, 9},
        {8, false, -4, 4}, // without addresses the hex digits keep half a cell from the edge
        {7, false, -4, 3},
    };
    for (const Case& c : cases) {
        HexLayoutInput in;
        in.cellWidth = c.cellWidth;
        in.clientWidth = 800;
        in.clientHeight = 400;
        in.length = 32;
        in.showAddress = c.showAddress;
        HexLayout l;
        l.compute(in);
        EXPECT_EQ(l.cellX(-1, 0), c.addressLeft) << c.cellWidth;
        EXPECT_EQ(l.cellX(0, 0), c.column0) << c.cellWidth;
        // A click on a hex digit still finds it.
        const auto hit = l.hitTest(l.cellX(l.hexColumn(3), 0), l.rowY(0), 0, 0);
        EXPECT_EQ(hit.byte, 3u) << c.cellWidth;
        EXPECT_EQ(hit.nibble, 0) << c.cellWidth;
    }
}

TEST(HexLayout, TheFullClientWidthShowsEveryColumn)
{
    for (int groupMode : {0, 1, 2}) {
        for (bool showAddress : {true, false}) {
            HexLayoutInput in;
            in.cellWidth = 7;
            in.clientHeight = 400;
            in.length = 32;
            in.groupMode = groupMode;
            in.showAddress = showAddress;
            HexLayout probe;
            probe.compute(in);
            // fullClientWidth from a first pass sets the client width for a second pass, checked
            // for each group mode with and without addresses.
            in.clientWidth = probe.fullClientWidth();
            HexLayout exact;
            exact.compute(in);
            EXPECT_FALSE(exact.horizontalBar()) << groupMode << showAddress;
            EXPECT_EQ(exact.visibleColumns(), exact.totalWidth()) << groupMode << showAddress;
            // One pixel less must already bring in the horizontal bar, so the width is the exact
            // minimum.
            in.clientWidth -= 1;
            HexLayout short1;
            short1.compute(in);
            EXPECT_TRUE(short1.horizontalBar()) << groupMode << showAddress;
        }
    }
}
