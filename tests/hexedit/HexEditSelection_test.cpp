/*
 * Tests HexEditModel's selection and caret rules: extending a selection from the keyboard around
 * an anchor, keeping or clearing it on plain moves, clamping in setSelection, selectAll, and caret
 * placement at the end. Each test builds a fresh model over zero-filled data, drives it with
 * moveCaret, setSelection or placeCaret, and checks selectionStart, selectionEnd, caret and
 * nibble. The expectations treat both selection ends as inclusive byte indices, with -1 for no
 * selection. They also let the caret sit at the length, one past the last byte.
 */
#include "hexedit/HexEditModel.h"

#include <gtest/gtest.h>

#include <vector>

using namespace wirelisk;
using namespace wirelisk::hexedit;

namespace {

using Pos = HexEditModel::Position;

// Only positions matter to these tests, so the buffer is just length zero bytes.
void load(HexEditModel& model, Pos length)
{
    model.loadData(Bytes(static_cast<std::size_t>(length), 0));
}

} // namespace

// Shift + navigation: b is the caret before the move, c after it.
TEST(HexEditSelection, ExtendingWithTheKeyboardFollowsTheAnchorRules)
{
    // start and end are inclusive byte indices; b and c are caret positions that may equal the
    // length.
    struct Case {
        const char* what;
        Pos start; // -1: no selection before
        Pos end;
        Pos b;
        Pos c;
        Pos expectStart; // -1: no selection after
        Pos expectEnd;
    };
    // Example "after, right": selection 3..4 with the caret at 5, just past its end, is extended
    // to 8. The start stays as the anchor and the end becomes the last byte passed, 7.
    const Case cases[] = {
        {"none, left", -1, -1, 5, 3, 3, 4},
        {"none, right", -1, -1, 5, 8, 5, 7},
        {"none, no move", -1, -1, 5, 5, -1, -1},
        {"after, left past the start", 3, 4, 5, 2, 2, 2},
        {"after, right", 3, 4, 5, 8, 3, 7},
        {"after, left inside", 3, 4, 5, 4, 3, 3},
        {"after, left onto the start: empty", 3, 4, 5, 3, -1, -1},
        {"at start, right past the end", 3, 4, 3, 7, 5, 6},
        {"at start, right inside", 3, 4, 3, 4, 4, 4},
        {"at start, right onto end + 1: empty", 3, 4, 3, 5, -1, -1},
        {"at start, left", 3, 4, 3, 1, 1, 4},
        {"one byte, caret on it, right", 4, 4, 4, 6, 5, 5},
        {"caret touching neither side: as none", 3, 7, 5, 6, 5, 5},
        {"a move past the end is clamped", -1, -1, 14, 100, 14, 15},
        {"a move before 0 is clamped", -1, -1, 2, -5, 0, 1},
    };
    for (const Case& c : cases) {
        HexEditModel model;
        load(model, 16);
        model.setSelection(c.start, c.end);
        // A Keep move places the caret at b without touching the selection. The assert checks that
        // the setup produced a selection exactly when start is not -1.
        model.moveCaret(c.b, SelectionMove::Keep);
        ASSERT_EQ(model.hasSelection(), c.start >= 0) << c.what;
        model.moveCaret(c.c, SelectionMove::Extend);
        EXPECT_EQ(model.selectionStart(), c.expectStart) << c.what;
        EXPECT_EQ(model.selectionEnd(), c.expectEnd) << c.what;
        // The caret is clamped to 0..16, where 16 is the position after the last byte.
        EXPECT_EQ(model.caret(), std::clamp<Pos>(c.c, 0, 16)) << c.what;
        // An extending move leaves the caret on the high nibble.
        EXPECT_EQ(model.nibble(), 0) << c.what;
    }
}

TEST(HexEditSelection, ShiftArrowsCrossTheAnchorThroughAnEmptySelection)
{
    HexEditModel model;
    load(model, 8);
    model.moveCaret(2);
    struct Step {
        int delta;
        Pos start;
        Pos end;
    };
    // From caret 2, moving right anchors at byte 2. Coming back to 2 empties the selection. Moving
    // left from there gives 1..1, then 0..1, and one step right shrinks it to 1..1 again.
    const Step steps[] = {
        {+1, 2, 2}, {+1, 2, 3}, {+1, 2, 4}, {-1, 2, 3}, {-1, 2, 2}, {-1, -1, -1}, {-1, 1, 1}, {-1, 0, 1}, {+1, 1, 1},
    };
    int i = 0;
    for (const Step& s : steps) {
        model.moveCaret(model.caret() + s.delta, SelectionMove::Extend);
        EXPECT_EQ(model.selectionStart(), s.start) << "step " << i;
        EXPECT_EQ(model.selectionEnd(), s.end) << "step " << i;
        ++i;
    }
}

TEST(HexEditSelection, PlainMovesClearAndKeepMovesLeaveTheSelection)
{
    HexEditModel model;
    load(model, 8);
    model.setSelection(2, 4);
    // The length, 8, is a valid caret position, so this moves to the very end.
    model.moveCaret(8, SelectionMove::Keep);
    EXPECT_TRUE(model.hasSelection()) << "Ctrl+End leaves the selection";
    model.moveCaret(3);
    EXPECT_FALSE(model.hasSelection());
}

TEST(HexEditSelection, SetSelectionKeepsItInsideTheData)
{
    struct Case {
        Pos start;
        Pos end;
        Pos expectStart;
        Pos expectEnd;
    };
    // Ends past the data are cut to the last byte (2..100 becomes 2..7). A start at or past the
    // length, a negative start, or a start after the end gives no selection. A one-byte selection
    // is allowed.
    const Case cases[] = {
        {0, 3, 0, 3}, {2, 100, 2, 7}, {8, 9, -1, -1}, {-1, 3, -1, -1}, {4, 3, -1, -1}, {5, 5, 5, 5},
    };
    for (const Case& c : cases) {
        HexEditModel model;
        load(model, 8);
        model.setSelection(c.start, c.end);
        EXPECT_EQ(model.selectionStart(), c.expectStart) << c.start << ".." << c.end;
        EXPECT_EQ(model.selectionEnd(), c.expectEnd) << c.start << ".." << c.end;
    }
}

TEST(HexEditSelection, SelectAllNeedsData)
{
    HexEditModel empty;
    // With no data there is nothing to select, so selectAll reports failure.
    EXPECT_FALSE(empty.selectAll());
    EXPECT_FALSE(empty.hasSelection());
    HexEditModel model;
    load(model, 5);
    model.moveCaret(3);
    // On five bytes selectAll selects 0..4 and moves the caret from 3 back to 0.
    EXPECT_TRUE(model.selectAll());
    EXPECT_EQ(model.selectionStart(), 0);
    EXPECT_EQ(model.selectionEnd(), 4);
    EXPECT_EQ(model.caret(), 0);
}

TEST(HexEditSelection, PlacingTheCaretAtTheEndDropsTheNibble)
{
    HexEditModel model;
    load(model, 4);
    model.placeCaret(2, CaretColumn::Hex, 1);
    EXPECT_EQ(model.caret(), 2);
    EXPECT_EQ(model.nibble(), 1);
    // At the end there is no byte to hold a second nibble, so nibble 1 is dropped to 0.
    model.placeCaret(4, CaretColumn::Hex, 1);
    EXPECT_EQ(model.nibble(), 0);
    // Position 9 is clamped to the length 4, while the requested column is still taken.
    model.placeCaret(9, CaretColumn::Text, 0);
    EXPECT_EQ(model.caret(), 4);
    EXPECT_EQ(model.caretColumn(), CaretColumn::Text);
}
