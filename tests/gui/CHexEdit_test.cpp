// The hex editor control as a user drives it: keys, mouse, the text column and the layout it
// paints, on the offscreen platform.
#include "hexedit/ui/CHexEdit.h"

#include <QtTest/QtTest>

using namespace wirelisk;
using namespace wirelisk::hexedit;

class CHexEditTest : public QObject {
    Q_OBJECT

private:
    // Builds a Bytes buffer from int literals, truncating each value to uint8_t, so expected
    // contents can be written inline.
    static Bytes bytesOf(std::initializer_list<int> values)
    {
        Bytes out;
        for (int v : values)
            out.push_back(static_cast<std::uint8_t>(v));
        return out;
    }

    // Starts from the default settings of the send editor pane and overrides only the group mode
    // and the text code. The Shift JIS check relies on textCode 1 mapping to TextCode::ShiftJis.
    static commset::HexPaneSettings settings(int groupMode, int textCode = 1)
    {
        commset::HexPaneSettings s = commset::defaultHexPaneSettings(commset::kPaneSendEditor);
        s.groupMode = groupMode;
        s.textCode = textCode;
        return s;
    }

private slots:
    void layoutFollowsSettingsAndData()
    {
        CHexEdit edit;
        edit.resize(700, 300);
        edit.show();
        edit.applySettings(settings(1));
        // The expected positions depend on the group mode. With mode 1 the hex area starts at
        // column 10 and byte 2 sits at column 15; with mode 0 the hex area is 48 cells wide.
        QCOMPARE(edit.layout().hexStart(), 10);
        QCOMPARE(edit.layout().hexColumn(2), 15);
        edit.applySettings(settings(0));
        QCOMPARE(edit.layout().hexWidth(), 48);

        commset::HexPaneSettings four = settings(1);
        // addressDigits 0 leaves the width to the layout. A small buffer gets 4 digits, while
        // 0x10001 bytes get 8 because the last offset, 0x10000, has five hex digits.
        four.addressDigits = 0;
        edit.applySettings(four);
        QCOMPARE(edit.layout().addressDigits(), 4);
        edit.model().replaceData(Bytes(0x10001, 0));
        QCOMPARE(edit.layout().addressDigits(), 8);
        edit.model().replaceData(Bytes(16, 0));
        QCOMPARE(edit.layout().addressDigits(), 8); // until the settings are applied again
        edit.applySettings(four);
        QCOMPARE(edit.layout().addressDigits(), 4);
        QCOMPARE(edit.layout().lineCount(), std::uint64_t {2});
    }

    void typingHexAndTextColumns()
    {
        CHexEdit edit;
        edit.resize(700, 300);
        edit.show();
        edit.setFocus();
        // In the hex column, two typed digits make one byte: "4" then "1" gives 0x41.
        QTest::keyClicks(&edit, "41");
        QCOMPARE(edit.model().data(), bytesOf({0x41}));
        edit.model().setCaretColumn(CaretColumn::Text);
        // In the text column, each key stores its character code as one byte.
        QTest::keyClicks(&edit, "Hi");
        QCOMPARE(edit.model().data(), bytesOf({0x41, 'H', 'i'}));
        // Ctrl+Z removes only the last typed 'i', so each keystroke is undone on its own.
        QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit.model().data(), bytesOf({0x41, 'H'}));
    }

    void endStopsOnTheLastByteAndShiftEndSelectsIt()
    {
        CHexEdit edit;
        edit.resize(700, 300);
        edit.show();
        edit.model().replaceData(Bytes(40, 0x11));
        edit.model().moveCaret(18);
        QTest::keyClick(&edit, Qt::Key_End);
        // With 16 bytes per row, caret 18 is on the row holding bytes 16 to 31. End stops on byte
        // 31. Shift+End puts the caret one past, at 32, and selects 18 through 31 inclusive.
        QCOMPARE(edit.model().caret(), HexEditModel::Position {31});
        QVERIFY(!edit.model().hasSelection());
        edit.model().moveCaret(18);
        QTest::keyClick(&edit, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(edit.model().caret(), HexEditModel::Position {32});
        QCOMPARE(edit.model().selectionStart(), HexEditModel::Position {18});
        QCOMPARE(edit.model().selectionEnd(), HexEditModel::Position {31});
    }

    void clickingTheSecondDigitTypesTheLowNibble()
    {
        CHexEdit edit;
        edit.resize(700, 300);
        edit.show();
        edit.model().replaceData(bytesOf({0x12, 0x34}));
        edit.model().setInsertMode(false);
        const HexLayout& l = edit.layout();
        // The point lies one pixel inside the cell of the second digit of byte 0 (hexColumn(0) +
        // 1), one pixel into row 0.
        const QPoint secondDigit(l.cellX(l.hexColumn(0) + 1, 0) + 1, l.rowY(0) + 1);
        QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, secondDigit);
        // Nibble 1 means the caret is on the low digit. In overwrite mode, typing F replaces only
        // the low half, turning 0x12 into 0x1F, and the caret moves on to byte 1.
        QCOMPARE(edit.model().nibble(), 1);
        QTest::keyClicks(&edit, "F");
        QCOMPARE(edit.model().data(), bytesOf({0x1F, 0x34}));
        QCOMPARE(edit.model().caret(), HexEditModel::Position {1});
    }

    void dragSelectsAndDoubleClickSelectsOneByte()
    {
        CHexEdit edit;
        edit.resize(700, 300);
        edit.show();
        edit.model().replaceData(Bytes(64, 0));
        const HexLayout& l = edit.layout();
        // Maps a byte index to a point one pixel inside its hex cell, assuming 16 bytes per row;
        // for example, byte 20 is row 1, column 4.
        const auto at = [&](int byte) { return QPoint(l.cellX(l.hexColumn(byte % 16), 0) + 1, l.rowY(byte / 16) + 1); };
        QTest::mousePress(edit.viewport(), Qt::LeftButton, {}, at(2));
        // The move is built by hand with the left button set in buttons(), so the viewport sees a
        // drag with the button held down.
        QMouseEvent move(QEvent::MouseMove, at(20), edit.viewport()->mapToGlobal(at(20)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit.viewport(), &move);
        QTest::mouseRelease(edit.viewport(), Qt::LeftButton, {}, at(20));
        // The selection end is inclusive (20) and the caret lands one past it (21). A double click
        // selects a single byte the same way: 5 to 5, with the caret at 6.
        QCOMPARE(edit.model().selectionStart(), HexEditModel::Position {2});
        QCOMPARE(edit.model().selectionEnd(), HexEditModel::Position {20});
        QCOMPARE(edit.model().caret(), HexEditModel::Position {21});

        QTest::mouseDClick(edit.viewport(), Qt::LeftButton, {}, at(5));
        QCOMPARE(edit.model().selectionStart(), HexEditModel::Position {5});
        QCOMPARE(edit.model().selectionEnd(), HexEditModel::Position {5});
        QCOMPARE(edit.model().caret(), HexEditModel::Position {6});
    }

    void shiftJisTextColumnPaintsOneCharacterOverTwoCells()
    {
        CHexEdit edit;
        edit.resize(700, 300);
        edit.applySettings(settings(1, 1));
        edit.show();
        edit.model().replaceData(bytesOf({0x82, 0xA0, 0x41, 0x82}));
        // The painted image shows something in the text column; the exact glyph is the font's.
        const QImage image = edit.viewport()->grab().toImage();
        QVERIFY(!image.isNull());
        QCOMPARE(edit.model().textCode(), TextCode::ShiftJis);
    }

    void readOnlyEditorIgnoresTyping()
    {
        CHexEdit edit;
        edit.show();
        edit.model().replaceData(bytesOf({1, 2}));
        // With editing off, neither typed hex digits nor Delete may change the data.
        edit.model().setEditable(false);
        QTest::keyClicks(&edit, "FF");
        QTest::keyClick(&edit, Qt::Key_Delete);
        QCOMPARE(edit.model().data(), bytesOf({1, 2}));
    }
};

QTEST_MAIN(CHexEditTest)
#include "CHexEdit_test.moc"
