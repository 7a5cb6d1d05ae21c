/*
 * Exercises HexEditModel, the editing state behind a hex view. It holds the bytes, a caret (a
 * position, a nibble within the byte, and the hex or text column), an optional selection, insert
 * or overwrite mode, a read-only flag, and undo and redo histories of EditRecords. Each record
 * holds a position, kind and length, plus the old bytes for Delete and Overwrite; undo applies its
 * reversal and pushes that onto the redo history. Copy and paste go through the clipboard given at
 * construction, using the BinaryData and Text formats. A change listener gets one bitmask call per
 * call that changed something.
 */
#include "hexedit/HexEditModel.h"
#include "hexedit/MemoryClipboard.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace wirelisk;
using namespace wirelisk::hexedit;

namespace {

// Pairs a model with its own in-memory clipboard. clipboard is declared before model, so it is
// constructed before model takes its address.
struct Editor {
    MemoryClipboard clipboard;
    HexEditModel model {&clipboard};

    // loadData comes first so the starting content leaves no history, then the mode is set.
    explicit Editor(Bytes data = {}, bool insert = true)
    {
        model.loadData(data);
        model.setInsertMode(insert);
    }
    // Sets the selection, then moves the caret to its start with SelectionMove::Keep so the
    // selection survives the move. Both ends are inclusive: select(1, 2) covers two bytes.
    void select(HexEditModel::Position start, HexEditModel::Position end)
    {
        model.setSelection(start, end);
        model.moveCaret(start, SelectionMove::Keep);
    }
    // Fills both clipboard formats the way a copy does.
    void offer(const Bytes& bytes) { putBytes(clipboard, bytes); }
};

const Bytes kFive = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5};

} // namespace

TEST(HexEditModel, StartsEmptyInInsertModeAtTheHexColumn)
{
    HexEditModel model;
    EXPECT_EQ(model.length(), 0);
    EXPECT_EQ(model.caret(), 0);
    EXPECT_EQ(model.nibble(), 0);
    EXPECT_EQ(model.caretColumn(), CaretColumn::Hex);
    EXPECT_TRUE(model.insertMode());
    EXPECT_TRUE(model.editable());
    EXPECT_EQ(model.textCode(), TextCode::Ascii);
    EXPECT_FALSE(model.hasSelection());
    // With no selection, both ends read -1.
    EXPECT_EQ(model.selectionStart(), -1);
    EXPECT_EQ(model.selectionEnd(), -1);
    EXPECT_FALSE(model.canUndo());
    EXPECT_FALSE(model.canRedo());
    EXPECT_EQ(model.analysisStart(), -1);
    EXPECT_EQ(model.markers(), nullptr);
}

// ---- Typing -------------------------------------------------------------------------------

TEST(HexEditModel, TypingFourThenOneInsertsOneByteThatUndoesInTwoSteps)
{
    Editor e;
    // In insert mode the first digit inserts a new byte with that digit as its high nibble, so 4
    // gives 40. The caret stays on that byte at nibble 1.
    ASSERT_TRUE(e.model.typeHexDigit(U'4'));
    EXPECT_EQ(e.model.data(), (Bytes {0x40}));
    EXPECT_EQ(e.model.caret(), 0);
    EXPECT_EQ(e.model.nibble(), 1);
    // The second digit overwrites the low nibble, turning 40 into 41, and moves the caret to the
    // next byte.
    ASSERT_TRUE(e.model.typeHexDigit(U'1'));
    EXPECT_EQ(e.model.data(), (Bytes {0x41}));
    EXPECT_EQ(e.model.caret(), 1);
    EXPECT_EQ(e.model.nibble(), 0);

    // Each digit made its own record, an Insert and then an Overwrite, so it takes two undos to
    // return to empty.
    ASSERT_TRUE(e.model.undo());
    EXPECT_EQ(e.model.data(), (Bytes {0x40})) << "the low digit was an overwrite";
    ASSERT_TRUE(e.model.undo());
    EXPECT_TRUE(e.model.data().empty());
    EXPECT_FALSE(e.model.undo());
}

TEST(HexEditModel, TypingInOverwriteModeChangesOneNibbleAtATime)
{
    Editor e({0x12}, false);
    // In overwrite mode the high digit changes only the upper nibble, 12 to F2, and the low digit
    // only the lower one, F2 to F0.
    ASSERT_TRUE(e.model.typeHexDigit(U'F'));
    EXPECT_EQ(e.model.data(), (Bytes {0xF2}));
    EXPECT_EQ(e.model.caret(), 0);
    ASSERT_TRUE(e.model.typeHexDigit(U'0'));
    EXPECT_EQ(e.model.data(), (Bytes {0xF0}));
    EXPECT_EQ(e.model.caret(), 1);
    EXPECT_EQ(e.model.nibble(), 0);
    EXPECT_EQ(e.model.undoHistory().size(), 2u);
    // The newest record keeps F2, the byte as it was before the second digit, for undo to restore.
    EXPECT_EQ(e.model.undoHistory().newest(), (EditRecord {0, EditKind::Overwrite, 1, {0xF2}}));
}

TEST(HexEditModel, TheDigitAInInsertModeInsertsA0AndStaysOnItsLowDigit)
{
    Editor e({0x12});
    ASSERT_TRUE(e.model.typeHexDigit(U'a'));
    EXPECT_EQ(e.model.data(), (Bytes {0xA0, 0x12}));
    EXPECT_EQ(e.model.caret(), 0);
    EXPECT_EQ(e.model.nibble(), 1);
    // An Insert record carries no old bytes, only its length.
    EXPECT_EQ(e.model.undoHistory().newest(), (EditRecord {0, EditKind::Insert, 1, {}}));
}

TEST(HexEditModel, OverwriteModeRefusesTypingAtTheEnd)
{
    Editor e({0x12}, false);
    // Position 1 equals the length, so there is no byte to overwrite in either column.
    e.model.moveCaret(1);
    EXPECT_FALSE(e.model.typeHexDigit(U'A'));
    e.model.setCaretColumn(CaretColumn::Text);
    EXPECT_FALSE(e.model.typeCharacter('x'));
    EXPECT_EQ(e.model.data(), (Bytes {0x12}));
    EXPECT_EQ(e.model.caret(), 1);
    EXPECT_FALSE(e.model.canUndo());
}

TEST(HexEditModel, OnlyHexDigitsInTheHexColumnAndPrintableBytesInTheTextColumnAreTyped)
{
    struct Case {
        CaretColumn column;
        char32_t digit;      // sent to typeHexDigit when not 0
        std::uint8_t byte;   // sent to typeCharacter otherwise
        bool accepted;
    };
    // Only ASCII 0-9, a-f and A-F are accepted as digits, so the fullwidth digit U+FF10 is
    // refused. In the text column 0x20, 0x7E and 0xB1 are accepted, and the control bytes 0x1F and
    // 0x0D are refused. Each input method only works in its own column.
    const Case cases[] = {
        {CaretColumn::Hex, U'0', 0, true},   {CaretColumn::Hex, U'9', 0, true},  {CaretColumn::Hex, U'f', 0, true},
        {CaretColumn::Hex, U'F', 0, true},   {CaretColumn::Hex, U'g', 0, false}, {CaretColumn::Hex, U'G', 0, false},
        {CaretColumn::Hex, U' ', 0, false},  {CaretColumn::Hex, U'/', 0, false}, {CaretColumn::Hex, U'\uFF10', 0, false},
        {CaretColumn::Text, U'A', 0, false}, // a hex digit typed while the caret is in the text column
        {CaretColumn::Text, 0, 0x20, true},  {CaretColumn::Text, 0, 0x7E, true}, {CaretColumn::Text, 0, 0xB1, true},
        {CaretColumn::Text, 0, 0x1F, false}, {CaretColumn::Text, 0, 0x0D, false},
        {CaretColumn::Hex, 0, 0x41, false},  // a character typed while the caret is in the hex column
    };
    for (const Case& c : cases) {
        Editor e;
        e.model.setCaretColumn(c.column);
        // Each case tries one method: a non-zero digit goes to typeHexDigit, otherwise the byte
        // goes to typeCharacter.
        const bool typed = c.digit != 0 ? e.model.typeHexDigit(c.digit) : e.model.typeCharacter(c.byte);
        EXPECT_EQ(typed, c.accepted) << static_cast<unsigned>(c.digit) << " / " << static_cast<unsigned>(c.byte);
        // An accepted key on an empty insert-mode editor adds exactly one byte.
        EXPECT_EQ(e.model.length(), c.accepted ? 1 : 0);
    }
}

TEST(HexEditModel, TypingACharacterStoresItsCodeAndMovesOn)
{
    Editor e({0x10, 0x11});
    e.model.setCaretColumn(CaretColumn::Text);
    e.model.moveCaret(1);
    ASSERT_TRUE(e.model.typeCharacter('A'));
    // A is stored as its code 0x41 at the caret, and 0x11 shifts right.
    EXPECT_EQ(e.model.data(), (Bytes {0x10, 0x41, 0x11}));
    EXPECT_EQ(e.model.caret(), 2);
    e.model.setInsertMode(false);
    // In overwrite mode B replaces the byte under the caret, 0x11, which its record keeps.
    ASSERT_TRUE(e.model.typeCharacter('B'));
    EXPECT_EQ(e.model.data(), (Bytes {0x10, 0x41, 0x42}));
    EXPECT_EQ(e.model.undoHistory().newest(), (EditRecord {2, EditKind::Overwrite, 1, {0x11}}));
}

TEST(HexEditModel, TypingOverASelectionDeletesOrZeroesItFirst)
{
    {
        Editor e({0x00, 0x11, 0x22, 0x33});
        // In insert mode the two selected bytes are deleted as one record, then the digit inserts
        // A0 at the selection start.
        e.select(1, 2);
        ASSERT_TRUE(e.model.typeHexDigit(U'A'));
        EXPECT_EQ(e.model.data(), (Bytes {0x00, 0xA0, 0x33}));
        EXPECT_EQ(e.model.caret(), 1);
        EXPECT_EQ(e.model.nibble(), 1);
        EXPECT_FALSE(e.model.hasSelection());
        const auto& records = e.model.undoHistory().records();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0], (EditRecord {1, EditKind::Delete, 2, {0x11, 0x22}}));
        EXPECT_EQ(records[1], (EditRecord {1, EditKind::Insert, 1, {}}));
    }
    {
        // In overwrite mode the selection is zeroed instead, 11 22 becoming 00 00, and the digit
        // then overwrites the first zero. Its record keeps 00, the byte after zeroing, so undoing
        // both records in order restores 11 22.
        Editor e({0x00, 0x11, 0x22, 0x33}, false);
        e.select(1, 2);
        ASSERT_TRUE(e.model.typeHexDigit(U'A'));
        EXPECT_EQ(e.model.data(), (Bytes {0x00, 0xA0, 0x00, 0x33}));
        EXPECT_EQ(e.model.caret(), 1);
        EXPECT_FALSE(e.model.hasSelection());
        const auto& records = e.model.undoHistory().records();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0], (EditRecord {1, EditKind::Overwrite, 2, {0x11, 0x22}}));
        EXPECT_EQ(records[1], (EditRecord {1, EditKind::Overwrite, 1, {0x00}}));
        e.model.undo();
        e.model.undo();
        EXPECT_EQ(e.model.data(), (Bytes {0x00, 0x11, 0x22, 0x33}));
    }
}

// ---- Cut, copy, paste ---------------------------------------------------------------------

TEST(HexEditModel, CutZeroesInOverwriteModeAndShrinksInInsertMode)
{
    struct Case {
        bool insert;
        Bytes after;
        EditRecord record;
    };
    // Cut copies the selection to the clipboard before removing it. Overwrite mode zeroes the
    // bytes in place, while insert mode shortens the buffer. Either way one undo restores the
    // original.
    const Case cases[] = {
        {false, {0x10, 0x00, 0x00, 0x00, 0x14}, {1, EditKind::Overwrite, 3, {0x11, 0x12, 0x13}}},
        {true, {0x10, 0x14}, {1, EditKind::Delete, 3, {0x11, 0x12, 0x13}}},
    };
    for (const Case& c : cases) {
        Editor e({0x10, 0x11, 0x12, 0x13, 0x14}, c.insert);
        e.select(1, 3);
        ASSERT_TRUE(e.model.cut());
        EXPECT_EQ(e.model.data(), c.after);
        EXPECT_EQ(e.model.caret(), 1);
        EXPECT_FALSE(e.model.hasSelection());
        EXPECT_EQ(e.model.undoHistory().newest(), c.record);
        EXPECT_EQ(takeBytes(e.clipboard), (Bytes {0x11, 0x12, 0x13}));
        EXPECT_TRUE(e.clipboard.hasFormat(ClipboardFormat::Text));
        ASSERT_TRUE(e.model.undo());
        EXPECT_EQ(e.model.data(), (Bytes {0x10, 0x11, 0x12, 0x13, 0x14}));
    }
}

TEST(HexEditModel, CopyAndCutNeedASelection)
{
    Editor e({1, 2, 3});
    // Without a selection nothing is written, which writeCount confirms.
    EXPECT_FALSE(e.model.copy());
    EXPECT_FALSE(e.model.cut());
    EXPECT_EQ(e.clipboard.writeCount(), 0);
    e.select(0, 1);
    EXPECT_TRUE(e.model.copy());
    EXPECT_EQ(e.clipboard.writeCount(), 1);
    // One write fills both formats: the length-prefixed block and the raw bytes.
    EXPECT_EQ(e.clipboard.block(ClipboardFormat::BinaryData), (Bytes {2, 0, 0, 0, 1, 2}));
    EXPECT_EQ(e.clipboard.block(ClipboardFormat::Text), (Bytes {1, 2}));
    EXPECT_EQ(e.model.data(), (Bytes {1, 2, 3})) << "copy changes nothing";
    EXPECT_TRUE(e.model.hasSelection());
}

TEST(HexEditModel, PasteInOverwriteModeIsCutDownToTheSelectionAndToTheEnd)
{
    struct Case {
        const char* what;
        HexEditModel::Position selStart; // -1: no selection, caret at `caret`
        HexEditModel::Position selEnd;
        HexEditModel::Position caret;
        Bytes after;
        HexEditModel::Position written;
    };
    // In overwrite mode, a selection limits how many bytes are written, e.g. two of five over
    // positions 2-3. So does the end of the data, e.g. two at caret 6 of 8. A selection longer
    // than the bytes, 0-6 here, takes all five and leaves its last two positions untouched.
    const Case cases[] = {
        {"over a two-byte selection", 2, 3, 0, {0, 1, 0xA1, 0xA2, 4, 5, 6, 7}, 2},
        {"two bytes before the end", -1, -1, 6, {0, 1, 2, 3, 4, 5, 0xA1, 0xA2}, 2},
        {"inside, all fits", -1, -1, 1, {0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 6, 7}, 5},
        {"a selection longer than the bytes", 0, 6, 0, {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 5, 6, 7}, 5},
    };
    for (const Case& c : cases) {
        Editor e({0, 1, 2, 3, 4, 5, 6, 7}, false);
        if (c.selStart >= 0)
            e.select(c.selStart, c.selEnd);
        else
            e.model.moveCaret(c.caret);
        e.offer(kFive);
        ASSERT_TRUE(e.model.paste()) << c.what;
        EXPECT_EQ(e.model.data(), c.after) << c.what;
        const HexEditModel::Position at = c.selStart >= 0 ? c.selStart : c.caret;
        EXPECT_EQ(e.model.caret(), at) << c.what << ": the caret stays where the bytes begin";
        EXPECT_FALSE(e.model.hasSelection());
        // The paste makes a single Overwrite record, with no separate record for the selection.
        ASSERT_EQ(e.model.undoHistory().size(), 1u) << c.what;
        EXPECT_EQ(e.model.undoHistory().newest().kind, EditKind::Overwrite);
        EXPECT_EQ(e.model.undoHistory().newest().length, c.written) << c.what;
    }
}

TEST(HexEditModel, PasteInOverwriteModeAtTheEndWritesNothing)
{
    Editor e({1, 2}, false);
    e.model.moveCaret(2);
    e.offer(kFive);
    // Nothing fits, so paste returns false and records nothing.
    EXPECT_FALSE(e.model.paste());
    EXPECT_EQ(e.model.data(), (Bytes {1, 2}));
    EXPECT_FALSE(e.model.canUndo());
}

TEST(HexEditModel, PasteInInsertModeReplacesTheSelection)
{
    Editor e({0x10, 0x11, 0x12, 0x13});
    // In insert mode paste deletes the selection and then inserts all three bytes, giving a Delete
    // record followed by an Insert record.
    e.select(1, 2);
    e.offer(Bytes {0xAA, 0xBB, 0xCC});
    ASSERT_TRUE(e.model.paste());
    EXPECT_EQ(e.model.data(), (Bytes {0x10, 0xAA, 0xBB, 0xCC, 0x13}));
    EXPECT_EQ(e.model.caret(), 1);
    EXPECT_FALSE(e.model.hasSelection());
    const auto& records = e.model.undoHistory().records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], (EditRecord {1, EditKind::Delete, 2, {0x11, 0x12}}));
    EXPECT_EQ(records[1], (EditRecord {1, EditKind::Insert, 3, {}}));

    // Position 5 is now the end. Insert mode appends there, and the caret stays at 5 where the
    // pasted bytes begin.
    e.model.moveCaret(5);
    ASSERT_TRUE(e.model.paste());
    EXPECT_EQ(e.model.length(), 8) << "insert mode may paste at the end";
    EXPECT_EQ(e.model.caret(), 5);
}

TEST(HexEditModel, PastePrefersBinaryDataOverText)
{
    Editor e;
    // With both formats present, BinaryData wins even though Text was set first.
    e.clipboard.setBlock(ClipboardFormat::Text, toBytes("text"));
    e.clipboard.setBlock(ClipboardFormat::BinaryData, buildBinaryDataBlock(Bytes {0x00, 0x01}));
    ASSERT_TRUE(e.model.paste());
    EXPECT_EQ(e.model.data(), (Bytes {0x00, 0x01}));

    Editor textOnly;
    // Text alone is cut at its first zero byte, so only hi is pasted.
    textOnly.clipboard.setBlock(ClipboardFormat::Text, Bytes {'h', 'i', 0, 'x'});
    ASSERT_TRUE(textOnly.model.paste());
    EXPECT_EQ(textOnly.model.data(), toBytes("hi"));
}

TEST(HexEditModel, CopyThenPasteRoundTripsBytesThatTextWouldCut)
{
    // Through Text the copy would stop at the first 00, but BinaryData carries all three bytes.
    Editor e({0x00, 0x41, 0x00});
    e.model.selectAll();
    ASSERT_TRUE(e.model.copy());
    e.model.moveCaret(3);
    ASSERT_TRUE(e.model.paste());
    EXPECT_EQ(e.model.data(), (Bytes {0x00, 0x41, 0x00, 0x00, 0x41, 0x00}));
}

TEST(HexEditModel, PasteWithoutUsableContentDoesNothing)
{
    Editor e({1});
    EXPECT_FALSE(e.model.canPaste());
    EXPECT_FALSE(e.model.paste()) << "empty clipboard";
    // canPaste only needs a format to be present, yet paste still fails when the block holds zero
    // bytes.
    e.clipboard.setBlock(ClipboardFormat::BinaryData, Bytes {0, 0, 0, 0});
    EXPECT_TRUE(e.model.canPaste());
    EXPECT_FALSE(e.model.paste()) << "zero bytes";
    e.clipboard.setBlock(ClipboardFormat::BinaryData, Bytes {7, 0});
    EXPECT_FALSE(e.model.paste()) << "a block too short for its length is no data";
    // A model built without a clipboard cannot paste at all.
    HexEditModel noClipboard;
    EXPECT_FALSE(noClipboard.paste());
    EXPECT_EQ(e.model.data(), (Bytes {1}));
    EXPECT_FALSE(e.model.canUndo());
}

// ---- Delete and Backspace -----------------------------------------------------------------

TEST(HexEditModel, DeleteAndBackspaceFollowTheModeAndTheSelection)
{
    enum Key { Delete, Backspace };
    struct Case {
        const char* what;
        Key key;
        bool insert;
        HexEditModel::Position selStart; // -1: none
        HexEditModel::Position caret;
        bool changed;
        Bytes after;
        HexEditModel::Position caretAfter;
    };
    // In insert mode, Delete removes the selection or the byte at the caret, and Backspace removes
    // the selection or the byte before the caret. At the end or at 0 there is nothing to remove.
    // In overwrite mode, Delete zeroes a selection and otherwise does nothing, and Backspace
    // changes nothing. Selections here run from selStart to 2, inclusive.
    const Case cases[] = {
        {"Delete, insert, selection", Delete, true, 1, 1, true, {0, 3}, 1},
        {"Delete, insert, at caret", Delete, true, -1, 1, true, {0, 2, 3}, 1},
        {"Delete, insert, at the end", Delete, true, -1, 4, false, {0, 1, 2, 3}, 4},
        {"Delete, overwrite, selection", Delete, false, 1, 1, true, {0, 0, 0, 3}, 1},
        {"Delete, overwrite, no selection", Delete, false, -1, 1, false, {0, 1, 2, 3}, 1},
        {"Backspace, insert, selection", Backspace, true, 1, 1, true, {0, 3}, 1},
        {"Backspace, insert, before caret", Backspace, true, -1, 2, true, {0, 2, 3}, 1},
        {"Backspace, insert, at 0", Backspace, true, -1, 0, false, {0, 1, 2, 3}, 0},
        {"Backspace, overwrite, selection", Backspace, false, 1, 1, false, {0, 1, 2, 3}, 1},
        {"Backspace, overwrite, no selection", Backspace, false, -1, 2, false, {0, 1, 2, 3}, 2},
    };
    for (const Case& c : cases) {
        Editor e({0, 1, 2, 3}, c.insert);
        if (c.selStart >= 0)
            e.select(c.selStart, 2);
        else
            e.model.moveCaret(c.caret);
        const bool changed = c.key == Delete ? e.model.deleteForward() : e.model.deleteBackward();
        EXPECT_EQ(changed, c.changed) << c.what;
        EXPECT_EQ(e.model.data(), c.after) << c.what;
        EXPECT_EQ(e.model.caret(), c.caretAfter) << c.what;
        // Each Editor starts without history, so canUndo is true exactly when the key changed
        // something.
        EXPECT_EQ(e.model.canUndo(), c.changed) << c.what;
        if (c.changed) {
            EXPECT_FALSE(e.model.hasSelection()) << c.what;
        }
    }
}

// ---- Replace, history ---------------------------------------------------------------------

TEST(HexEditModel, ReplaceRecordsTheOldAndTheNewBytes)
{
    struct Case {
        Bytes before;
        Bytes after;
        std::vector<EditRecord> records;
    };
    // replaceData records the old content as one Delete and the new content as one Insert,
    // skipping whichever side is empty, so empty to empty records nothing.
    const Case cases[] = {
        {{}, {}, {}},
        {{}, {7, 8}, {{0, EditKind::Insert, 2, {}}}},
        {{1, 2, 3}, {}, {{0, EditKind::Delete, 3, {1, 2, 3}}}},
        {{1, 2, 3}, {7, 8}, {{0, EditKind::Delete, 3, {1, 2, 3}}, {0, EditKind::Insert, 2, {}}}},
    };
    for (const Case& c : cases) {
        Editor e(c.before);
        // Putting the caret at the end and selecting everything first shows that replace resets
        // both: caret at 0, no selection.
        e.model.moveCaret(e.model.length());
        e.model.selectAll();
        e.model.replaceData(c.after);
        EXPECT_EQ(e.model.data(), c.after);
        EXPECT_EQ(e.model.caret(), 0);
        EXPECT_FALSE(e.model.hasSelection());
        EXPECT_EQ(std::vector<EditRecord>(e.model.undoHistory().records().begin(), e.model.undoHistory().records().end()), c.records);
    }
}

TEST(HexEditModel, ReplaceThenTwoUndosRestoresThePreviousContentExactly)
{
    const Bytes old = {0x00, 0xFF, 0x10, 0x00};
    Editor e(old);
    e.model.moveCaret(2);
    e.model.typeHexDigit(U'5');
    const Bytes edited = e.model.data();
    // The replace adds a Delete and an Insert on top of the digit's record. So two undos bring
    // back the edited content rather than the loaded one, and two redos reapply the new content.
    e.model.replaceData(Bytes {0xAA, 0xBB, 0xCC});
    ASSERT_TRUE(e.model.undo());
    EXPECT_TRUE(e.model.data().empty()) << "the first undo removes the new content";
    ASSERT_TRUE(e.model.undo());
    EXPECT_EQ(e.model.data(), edited);
    // Undoing the Delete puts the caret at that record's position, 0.
    EXPECT_EQ(e.model.caret(), 0);
    ASSERT_TRUE(e.model.redo());
    ASSERT_TRUE(e.model.redo());
    EXPECT_EQ(e.model.data(), (Bytes {0xAA, 0xBB, 0xCC}));
}

TEST(HexEditModel, ReplaceWorksOnAReadOnlyEditorAndLoadKeepsNoHistory)
{
    // replaceData ignores the read-only flag, and loadData replaces the content without adding any
    // record.
    HexEditModel model;
    model.setEditable(false);
    model.replaceData(Bytes {1, 2});
    EXPECT_EQ(model.data(), (Bytes {1, 2}));
    model.loadData(Bytes {3});
    EXPECT_EQ(model.data(), (Bytes {3}));
    EXPECT_TRUE(model.undoHistory().empty());
}

TEST(HexEditModel, AThousandEditsLeave999Undoable)
{
    // In overwrite mode on a one-byte buffer, each of the 1000 characters replaces byte 0 and
    // makes one record.
    Editor e(Bytes(1, 0), false);
    for (int i = 0; i < 1000; ++i) {
        e.model.moveCaret(0);
        e.model.setCaretColumn(CaretColumn::Text);
        // The codes cycle from 0x20, so the first edit writes 0x20 over 00.
        ASSERT_TRUE(e.model.typeCharacter(static_cast<std::uint8_t>(0x20 + i % 90)));
    }
    int undone = 0;
    while (e.model.undo())
        ++undone;
    // Only 999 records are kept, so the first edit cannot be undone and 0x20 remains.
    EXPECT_EQ(undone, 999);
    EXPECT_EQ(e.model.data(), (Bytes {0x20})) << "the first edit can no longer be undone";
    // Each undo moved its reversal onto the redo history.
    EXPECT_EQ(e.model.redoHistory().size(), 999u);
}

TEST(HexEditModel, ANewEditAfterAnUndoEmptiesTheRedoHistory)
{
    Editor e;
    e.model.typeHexDigit(U'1');
    e.model.typeHexDigit(U'2');
    e.model.undo();
    EXPECT_TRUE(e.model.canRedo());
    // After the undo the data is 10 with the caret at 0 on nibble 0. Typing 3 is a new edit, so
    // the redo record for 12 is dropped.
    e.model.typeHexDigit(U'3');
    EXPECT_FALSE(e.model.canRedo());
    EXPECT_EQ(e.model.data(), (Bytes {0x30, 0x10})) << "undo left nibble 0, so the digit inserts";
}

TEST(HexEditModel, UndoAndRedoPushTheExactReversal)
{
    struct Case {
        const char* what;
        std::function<void(Editor&)> edit;
        EditRecord done;     // what the edit recorded
        EditRecord reversal; // what undo pushes onto the redo history
        Bytes undone;        // the data after undo
    };
    // An Insert reverses to a Delete holding the inserted bytes, an Overwrite to an Overwrite
    // holding the bytes it wrote, and a Delete to an Insert with no bytes. The insert case pastes
    // in the Editor's default insert mode.
    const Case cases[] = {
        {"insert", [](Editor& e) { e.offer(Bytes {0xAA, 0xBB}); e.model.moveCaret(1); e.model.paste(); },
         {1, EditKind::Insert, 2, {}}, {1, EditKind::Delete, 2, {0xAA, 0xBB}}, {1, 2, 3}},
        {"overwrite", [](Editor& e) { e.model.setInsertMode(false); e.offer(Bytes {0xAA, 0xBB}); e.model.moveCaret(1); e.model.paste(); },
         {1, EditKind::Overwrite, 2, {2, 3}}, {1, EditKind::Overwrite, 2, {0xAA, 0xBB}}, {1, 2, 3}},
        {"delete", [](Editor& e) { e.model.moveCaret(2); e.model.deleteBackward(); },
         {1, EditKind::Delete, 1, {2}}, {1, EditKind::Insert, 1, {}}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        Editor e({1, 2, 3});
        c.edit(e);
        const Bytes edited = e.model.data();
        ASSERT_EQ(e.model.undoHistory().size(), 1u) << c.what;
        EXPECT_EQ(e.model.undoHistory().newest(), c.done) << c.what;

        // The caret is moved away first so the checks show undo and redo placing it at the
        // record's position.
        e.model.moveCaret(0);
        ASSERT_TRUE(e.model.undo()) << c.what;
        EXPECT_EQ(e.model.data(), c.undone) << c.what;
        EXPECT_EQ(e.model.caret(), c.done.position) << c.what;
        EXPECT_TRUE(e.model.undoHistory().empty());
        ASSERT_EQ(e.model.redoHistory().size(), 1u);
        EXPECT_EQ(e.model.redoHistory().newest(), c.reversal) << c.what;

        e.model.moveCaret(0);
        ASSERT_TRUE(e.model.redo()) << c.what;
        EXPECT_EQ(e.model.data(), edited) << c.what;
        EXPECT_EQ(e.model.caret(), c.done.position) << c.what;
        EXPECT_TRUE(e.model.redoHistory().empty());
        ASSERT_EQ(e.model.undoHistory().size(), 1u);
        EXPECT_EQ(e.model.undoHistory().newest(), c.done) << c.what << ": redo pushes the edit's record back";
    }
}

TEST(HexEditModel, UndoClearsTheSelectionAndTheNibble)
{
    Editor e({1, 2, 3});
    // In insert mode, Delete at caret 0 removes the 1. The undo that follows must drop the full
    // selection and reset the nibble.
    e.model.deleteForward();
    e.model.selectAll();
    e.model.undo();
    EXPECT_FALSE(e.model.hasSelection());
    EXPECT_EQ(e.model.nibble(), 0);
}

TEST(HexEditModel, DataClearEmptiesTheBufferAndBothHistories)
{
    Editor e;
    e.model.typeHexDigit(U'1');
    e.model.typeHexDigit(U'2');
    e.model.undo();
    ASSERT_TRUE(e.model.canUndo() && e.model.canRedo());
    // clearData empties the content and both histories and puts the caret at 0, so nothing from
    // before it can be undone or redone.
    e.model.clearData();
    EXPECT_TRUE(e.model.data().empty());
    EXPECT_FALSE(e.model.canUndo());
    EXPECT_FALSE(e.model.canRedo());
    EXPECT_EQ(e.model.caret(), 0);
}

// ---- Read-only ----------------------------------------------------------------------------

TEST(HexEditModel, AReadOnlyEditorIgnoresEveryModification)
{
    // Every modifying call, undo and redo included, must return false on a read-only model. It
    // must also leave the data, both histories, the mode and the clipboard as they were; for cut,
    // the clipboard check shows nothing was copied.
    const std::pair<const char*, std::function<bool(Editor&)>> operations[] = {
        {"hex digit", [](Editor& e) { return e.model.typeHexDigit(U'A'); }},
        {"character", [](Editor& e) { e.model.setCaretColumn(CaretColumn::Text); return e.model.typeCharacter('A'); }},
        {"ime", [](Editor& e) { return e.model.typeImeCharacter(0x41); }},
        {"paste", [](Editor& e) { return e.model.paste(); }},
        {"cut", [](Editor& e) { return e.model.cut(); }},
        {"delete", [](Editor& e) { return e.model.deleteForward(); }},
        {"backspace", [](Editor& e) { return e.model.deleteBackward(); }},
        {"undo", [](Editor& e) { return e.model.undo(); }},
        {"redo", [](Editor& e) { return e.model.redo(); }},
        {"toggle mode", [](Editor& e) { return e.model.toggleInsertMode(); }},
    };
    for (const auto& [what, operation] : operations) {
        Editor e;
        // The empty buffer makes replaceData record only an Insert. deleteBackward adds a Delete,
        // and undo moves that Delete onto the redo history.
        e.model.replaceData(Bytes {1, 2, 3, 4});
        e.model.moveCaret(4);
        e.model.deleteBackward();
        e.model.undo(); // one record each way
        e.offer(Bytes {9, 9});
        e.model.setSelection(1, 2);
        e.model.moveCaret(1, SelectionMove::Keep);
        // Read-only is switched on only after the setup, so each operation faces a selection,
        // clipboard bytes and both histories it would otherwise act on.
        e.model.setEditable(false);
        const Bytes before = e.model.data();
        const std::size_t undoBefore = e.model.undoHistory().size();

        EXPECT_FALSE(operation(e)) << what;
        EXPECT_EQ(e.model.data(), before) << what;
        EXPECT_EQ(e.model.undoHistory().size(), undoBefore) << what;
        EXPECT_EQ(e.model.redoHistory().size(), 1u) << what;
        EXPECT_TRUE(e.model.insertMode()) << what;
        EXPECT_EQ(takeBytes(e.clipboard), (Bytes {9, 9})) << what;
    }
}

TEST(HexEditModel, AReadOnlyEditorStillSelectsAndCopies)
{
    // Selecting and copying leave the data alone, so they work read-only. canPaste reports false
    // even though nothing was pasted yet and the clipboard can hold data.
    Editor e({5, 6});
    e.model.setEditable(false);
    EXPECT_TRUE(e.model.selectAll());
    EXPECT_TRUE(e.model.copy());
    EXPECT_EQ(takeBytes(e.clipboard), (Bytes {5, 6}));
    EXPECT_FALSE(e.model.canUndo());
    EXPECT_FALSE(e.model.canPaste());
}

// ---- Notifications ------------------------------------------------------------------------

TEST(HexEditModel, TheListenerHearsOncePerCallWithWhatChanged)
{
    Editor e({1, 2, 3, 4});
    std::vector<unsigned> heard;
    e.model.setChangeListener([&](unsigned changes) { heard.push_back(changes); });

    e.select(1, 2);
    e.model.cut();
    // select makes two calls, one from setSelection and one from moveCaret.
    ASSERT_EQ(heard.size(), 3u) << "select, caret move, cut";
    EXPECT_EQ(heard[0], ChangedSelection);
    EXPECT_EQ(heard[1], ChangedCaret);
    // The caret was already at 1, the selection start, so cut reports data, selection and history
    // but not ChangedCaret.
    EXPECT_EQ(heard[2], ChangedData | ChangedSelection | ChangedHistory) << "the caret was at the start already";

    heard.clear();
    e.model.moveCaret(e.model.caret());
    EXPECT_TRUE(heard.empty()) << "no change, no call";
    e.model.replaceData(Bytes {7});
    ASSERT_EQ(heard.size(), 1u);
    // Whatever else replaceData reports, its mask includes ReplacedData.
    EXPECT_NE(heard[0] & ReplacedData, 0u);
}
