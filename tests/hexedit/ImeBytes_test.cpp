/*
 * Tests how IME character codes become bytes. defaultImeBytes is checked for each TextCode, and
 * typeImeCharacter for how it stores those bytes in insert and overwrite modes, records undo and
 * uses an installed encoder. An empty result means the character cannot be typed in that code, and
 * typeImeCharacter then returns false and leaves the data unchanged.
 */
#include "hexedit/HexEditModel.h"
#include "hexedit/ImeBytes.h"

#include <gtest/gtest.h>

using namespace wirelisk;
using namespace wirelisk::hexedit;

TEST(ImeBytes, DefaultBytesPerTextCode)
{
    struct Case {
        std::uint16_t code;
        TextCode textCode;
        Bytes expect;
    };
    // A code with a nonzero high byte is a double-byte character and comes out high byte first
    // where it is supported. In EUC, single bytes from 0xA1 to 0xDF get a 0x8E prefix, while 0xE0
    // passes through alone.
    const Case cases[] = {
        {0x0041, TextCode::Ascii, {0x41}},
        {0x82A0, TextCode::Ascii, {0x82, 0xA0}},
        {0x0041, TextCode::ShiftJis, {0x41}},
        {0x00B1, TextCode::ShiftJis, {0xB1}},
        {0x82A0, TextCode::ShiftJis, {0x82, 0xA0}},
        {0x0041, TextCode::Jis, {}}, // single bytes are not typed in JIS
        {0x0041, TextCode::Euc, {0x41}},
        {0x00B1, TextCode::Euc, {0x8E, 0xB1}},
        {0x00A1, TextCode::Euc, {0x8E, 0xA1}},
        {0x00DF, TextCode::Euc, {0x8E, 0xDF}},
        {0x00E0, TextCode::Euc, {0xE0}},
        {0x0041, TextCode::Utf8, {0x41}},
        {0x00A1, TextCode::Utf8, {0xEF, 0xBD, 0xA1}}, // U+FF61
        {0x00B1, TextCode::Utf8, {0xEF, 0xBD, 0xB1}}, // U+FF71
        {0x00DF, TextCode::Utf8, {0xEF, 0xBE, 0x9F}}, // U+FF9F
        // Double-byte characters in these codes need the conversion tables the owner installs.
        {0x82A0, TextCode::Jis, {}},
        {0x82A0, TextCode::Euc, {}},
        {0x82A0, TextCode::Utf8, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(defaultImeBytes(c.code, c.textCode), c.expect) << std::hex << c.code << " code " << static_cast<int>(c.textCode);
}

TEST(ImeBytes, TypingStoresByThePasteRuleAndMovesPastTheBytes)
{
    HexEditModel model;
    model.setTextCode(TextCode::ShiftJis);
    // The model has no data loaded, so the bytes are inserted into an empty buffer, and the caret
    // ends after all three.
    ASSERT_TRUE(model.typeImeCharacter(0x0041));
    ASSERT_TRUE(model.typeImeCharacter(0x82A0));
    EXPECT_EQ(model.data(), (Bytes {0x41, 0x82, 0xA0}));
    EXPECT_EQ(model.caret(), 3);
    // The undo history's newest record is the Insert from typing the second character.
    EXPECT_EQ(model.undoHistory().newest(), (EditRecord {1, EditKind::Insert, 2, {}}));

    model.setTextCode(TextCode::Euc);
    ASSERT_TRUE(model.typeImeCharacter(0x00B1));
    EXPECT_EQ(model.data(), (Bytes {0x41, 0x82, 0xA0, 0x8E, 0xB1}));
    EXPECT_EQ(model.caret(), 5);

    model.setTextCode(TextCode::Jis);
    // JIS yields no bytes for a single-byte character, so nothing is written and the length stays
    // 5.
    EXPECT_FALSE(model.typeImeCharacter(0x0041));
    EXPECT_EQ(model.length(), 5);
}

TEST(ImeBytes, OverwriteModeWritesOverTheBytesAndNeverPastTheEnd)
{
    HexEditModel model;
    model.loadData(Bytes {1, 2, 3});
    model.setInsertMode(false);
    model.setTextCode(TextCode::ShiftJis);
    model.moveCaret(2);
    // At caret 2 of 3 bytes only 0x82 fits. 0xA0 is dropped rather than appended, and the caret
    // stops at the end.
    ASSERT_TRUE(model.typeImeCharacter(0x82A0));
    EXPECT_EQ(model.data(), (Bytes {1, 2, 0x82})) << "cut down at the end";
    EXPECT_EQ(model.caret(), 3);
}

TEST(ImeBytes, AnInstalledEncoderReplacesTheDefault)
{
    HexEditModel model;
    model.setTextCode(TextCode::Jis);
    // The encoder here only knows one JIS character, which the default cannot convert.
    model.setImeEncoder([](std::uint16_t code, TextCode textCode) {
        return textCode == TextCode::Jis && code == 0x82A0 ? Bytes {0x24, 0x22} : Bytes {};
    });
    ASSERT_TRUE(model.typeImeCharacter(0x82A0));
    EXPECT_EQ(model.data(), (Bytes {0x24, 0x22}));
    // An empty encoder restores the default conversion, so 'A' in Ascii appends 0x41.
    model.setImeEncoder({});
    model.setTextCode(TextCode::Ascii);
    ASSERT_TRUE(model.typeImeCharacter(0x0041));
    EXPECT_EQ(model.data(), (Bytes {0x24, 0x22, 0x41}));
}
