// The script editor as a user meets it: the Lua colouring of a line and on screen, the text in
// and out as CP932 lines, typing, TAB stops, undo and redo one action at a time, paste, word
// selection by double click, the wheel and the context menu.
#include "platform/Cp932.h"
#include "script/ui/ColorTextEdit.h"
#include "script/ui/LuaHighlighter.h"
#include "ui/Colors.h"
#include "ui/UiText.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest/QtTest>

using namespace wirelisk;
using namespace wirelisk::script;

namespace {

// Aliases for the three highlighter colours that pattern turns into letters; any other nonzero
// colour, such as the module colour, becomes '?', so an unexpected colour fails a comparison
// instead of passing.
constexpr std::uint32_t K = LuaHighlighter::kKeywordColour;
constexpr std::uint32_t A = LuaHighlighter::kApiColour;
constexpr std::uint32_t C = LuaHighlighter::kCommentColour;

// One letter per byte: k keyword, a API, c comment, . black.
std::string pattern(const std::vector<std::uint32_t>& colours)
{
    // One letter per colour entry, so the pattern is as long as the line in bytes: "s=\"--\""
    // gives six entries and "......".
    std::string out;
    for (std::uint32_t colour : colours)
        out += colour == K ? 'k' : colour == A ? 'a' : colour == C ? 'c' : colour == 0 ? '.' : '?';
    return out;
}

// The foreground the editor paints at character `column` of line `line`.
QColor paintedColour(ColorTextEdit& edit, int line, int column)
{
    // Columns here are characters of the block, not CP932 bytes, so a double-byte character takes
    // one column.
    const QTextBlock block = edit.document()->findBlockByNumber(line);
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        if (column >= range.start && column < range.start + range.length)
            return range.format.foreground().color();
    // An uncovered column gives an invalid QColor, which does not equal QColor(0, 0, 0), so a
    // black check passes only where a range paints black explicitly.
    return {};
}

void type(ColorTextEdit& edit, const QString& text)
{
    // keyClicks sends one press and release per character, so each letter is a separate action for
    // the undo checks.
    QTest::keyClicks(&edit, text);
}

} // namespace

class ColorTextEditTest : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a line with a pattern of the same length; in "if x then -- end" the comment
    // starts at byte 10 and runs to the end, so the keyword end is painted as comment.
    void luaLinesAreColouredByteByByte_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("colours");
        QTest::newRow("keywords then a comment") << QByteArray("if x then -- end") << QByteArray("kk...kkkk.cccccc");
        QTest::newRow("hyphens in a double-quoted string") << QByteArray("s=\"--\"") << QByteArray("......");
        QTest::newRow("hyphens in a single-quoted string") << QByteArray("s='--' or") << QByteArray(".......kk");
        // The backslash keeps the inner quote inside the string, which closes at byte 7, so "--x"
        // from byte 8 is a comment.
        QTest::newRow("an escaped quote does not end the string") << QByteArray("s=\"a\\\"b\"--x") << QByteArray("........ccc");
        // The underscore splits my_end so its end is a keyword, while ending is one whole word and
        // End differs in case.
        QTest::newRow("underscore separates, case counts") << QByteArray("my_end ending End") << QByteArray("...kkk...........");
        QTest::newRow("api name") << QByteArray("SendData(a)") << QByteArray("aaaaaaaa...");
        QTest::newRow("a leading comment covers keywords") << QByteArray("-- function end") << QByteArray("ccccccccccccccc");
        QTest::newRow("one hyphen is no comment") << QByteArray("-") << QByteArray(".");
        QTest::newRow("two hyphens at the end") << QByteArray("x --") << QByteArray("..cc");
        QTest::newRow("empty") << QByteArray("") << QByteArray("");
    }

    void luaLinesAreColouredByteByByte()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, colours);
        const LuaHighlighter lua;
        // colourLine takes the raw bytes and returns one colour per byte.
        QCOMPARE(QByteArray::fromStdString(pattern(lua.colourLine(line.toStdString()))), colours);
    }

    void aDoubleByteCharacterNeverStartsAWord()
    {
        // "ア" is 0x83 0x41: its second byte is an ASCII letter, yet it starts no word ("Ado").
        const LuaHighlighter lua;
        // The literal is split so the hex escape stops at 83; A and d are hex digits and would
        // otherwise be swallowed. The lead byte and A form one character, leaving "do" as a
        // keyword.
        QCOMPARE(QByteArray::fromStdString(pattern(lua.colourLine("\x83" "Ado"))), QByteArray("..kk"));
        QCOMPARE(QByteArray::fromStdString(pattern(lua.colourLine("\x83" "A end"))), QByteArray("...kkk"));
        // The counts pin the built-in lists, so adding or removing a word fails here.
        QCOMPARE(lua.words(LuaHighlighter::Keywords).size(), std::size_t(21));
        QCOMPARE(lua.words(LuaHighlighter::Api).size(), std::size_t(14));
    }

    void moduleFunctionsTakeTheirOwnColour()
    {
        LuaHighlighter lua;
        lua.addWord(LuaHighlighter::ModuleFunctions, "Crc16");
        lua.addWord(LuaHighlighter::ModuleFunctions, "Crc16");
        lua.addWord(LuaHighlighter::ModuleFunctions, "end"); // a keyword first
        QCOMPARE(lua.words(LuaHighlighter::ModuleFunctions).size(), std::size_t(2));
        const std::vector<std::uint32_t> colours = lua.colourLine("Crc16(x) end");
        QCOMPARE(colours.front(), LuaHighlighter::kModuleColour);
        QCOMPARE(colours.back(), LuaHighlighter::kKeywordColour);
    }

    void theEditorPaintsTheHighlightersColours()
    {
        ColorTextEdit edit;
        edit.setHighlighter(LuaHighlighter::shared());
        // setText takes CP932 bytes, hence the conversion of the UTF-8 literal.
        edit.setText(platform::utf8ToCp932("function f()\n    Logput(1,'x') -- 日本語 end\nreturn\n"));
        const QColor keyword(0, 0, 200), api(128, 0, 0), comment(0, 150, 0), black(0, 0, 0);
        QCOMPARE(paintedColour(edit, 0, 0), keyword);   // function
        QCOMPARE(paintedColour(edit, 0, 9), black);     // f
        QCOMPARE(paintedColour(edit, 1, 4), api);       // Logput
        QCOMPARE(paintedColour(edit, 1, 13), black);    // 'x'
        QCOMPARE(paintedColour(edit, 1, 18), comment);  // the hyphens
        QCOMPARE(paintedColour(edit, 1, 21), comment);  // a double-byte character
        QCOMPARE(paintedColour(edit, 1, 25), comment);  // end, inside the comment
        QCOMPARE(paintedColour(edit, 2, 0), keyword);   // return

        // An edit recolours its line.
        QTextCursor cursor(edit.document()->findBlockByNumber(0));
        // The insertion moves function to column 3, where it now lies inside a comment.
        cursor.insertText(QStringLiteral("-- "));
        QCOMPARE(paintedColour(edit, 0, 3), comment);
        // A highlighter set later recolours every line.
        edit.setHighlighter(nullptr);
        // Clearing the highlighter repaints return, which was keyword-coloured, in black.
        QCOMPARE(paintedColour(edit, 2, 0), black);
    }

    // Each row gives the input bytes, the lines the editor shows and the bytes text() returns;
    // every line ends in CRLF and an empty last line is always shown, so "a\nb" shows a, b and "".
    void textGoesInAndOutAsCp932Lines_data()
    {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("two lines") << QByteArray("a\nb") << QStringList {"a", "b", ""} << QByteArray("a\r\nb\r\n\r\n");
        QTest::newRow("ends with LF") << QByteArray("a\r\nb\r\n") << QStringList {"a", "b", ""} << QByteArray("a\r\nb\r\n\r\n");
        QTest::newRow("no LF") << QByteArray("abc") << QStringList {"abc", ""} << QByteArray("abc\r\n\r\n");
        QTest::newRow("empty") << QByteArray("") << QStringList {"", ""} << QByteArray("\r\n\r\n");
        // TAB stops are every four columns: "ab\ty" moves from column 2 to 4 with two spaces.
        QTest::newRow("tabs") << QByteArray("\tx\nab\ty") << QStringList {"    x", "ab  y", ""} << QByteArray("    x\r\nab  y\r\n\r\n");
        // The explicit length keeps the embedded zero; the editor reads only up to it, so c and d
        // never appear.
        QTest::newRow("up to a zero") << QByteArray("a\nb\0c\nd", 7) << QStringList {"a", "b", ""} << QByteArray("a\r\nb\r\n\r\n");
        // The double-byte character counts as two columns, so its TAB fills two spaces to column
        // 4.
        QTest::newRow("shift-jis") << QByteArray("\x82\xa0\tz") << QStringList {QStringLiteral("あ  z"), ""} << QByteArray("\x82\xa0  z\r\n\r\n");
    }

    void textGoesInAndOutAsCp932Lines()
    {
        QFETCH(QByteArray, in);
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, out);
        ColorTextEdit edit;
        edit.setText(in.toStdString());
        QCOMPARE(edit.toPlainText().split(QLatin1Char('\n')), lines);
        QCOMPARE(QByteArray::fromStdString(edit.text()), out);
        // What comes out goes back in as the same lines plus one empty one.
        ColorTextEdit again;
        again.setText(edit.text());
        // The output ends with the empty line's CRLF, so reading it back adds one more empty line.
        QCOMPARE(again.lineCount(), edit.lineCount() + 1);
    }

    void deletingEverythingLeavesOneEmptyLine()
    {
        ColorTextEdit edit;
        edit.show();
        edit.setText("one\ntwo\n");
        QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&edit, Qt::Key_Delete);
        // Unlike setText(""), which shows two lines and gives "\r\n\r\n", deleting everything
        // leaves one line and an empty text().
        QCOMPARE(edit.lineCount(), 1);
        QCOMPARE(edit.text(), std::string());
    }

    void everyActionIsOneUndoStep()
    {
        ColorTextEdit edit;
        edit.show();
        edit.setText("");
        // The history starts empty, so the first undo below reverts the last keystroke, not the
        // setText.
        edit.clearUndo();
        QVERIFY(!edit.commandEnabled(ColorTextEdit::Command::Undo));
        type(edit, QStringLiteral("abc"));
        QTest::keyClick(&edit, Qt::Key_Return);
        type(edit, QStringLiteral("de"));
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(edit.line(0), std::string("abc"));
        QCOMPARE(edit.line(1), std::string("d"));

        // Each Ctrl+Z reverts one action: the Backspace, then e, d, the Return, then c.
        const std::vector<std::string> stepsBack {"abc\r\nde\r\n\r\n", "abc\r\nd\r\n\r\n", "abc\r\n\r\n\r\n", "abc\r\n\r\n", "ab\r\n\r\n"};
        for (const std::string& expected : stepsBack) {
            QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(edit.text(), expected);
        }
        QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        // Two redos bring back c and the Return.
        QCOMPARE(edit.text(), std::string("abc\r\n\r\n\r\n"));
        QVERIFY(edit.commandEnabled(ColorTextEdit::Command::Redo));
        // Typing after an undo empties the redo stack.
        type(edit, QStringLiteral("x"));
        QVERIFY(!edit.commandEnabled(ColorTextEdit::Command::Redo));
        // The history has no depth limit short of clearUndo.
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
        // a, b, c, the Return and x make five steps, so six presses reach the empty editor with
        // one to spare.
        QCOMPARE(edit.text(), std::string("\r\n\r\n"));
        QVERIFY(!edit.commandEnabled(ColorTextEdit::Command::Undo));
    }

    void tabTypesSpacesToTheNextStop()
    {
        ColorTextEdit edit;
        edit.show();
        edit.setText("");
        const struct {
            QString before;
            int spaces;
        } rows[] = {{QString(), 4}, {QStringLiteral("abc"), 1}, {QStringLiteral("abcde"), 3}, {QStringLiteral("ｱｲ\u3042"), 4}};
        for (const auto& row : rows) {
            edit.setText(ui::toCp932(row.before));
            QTextCursor cursor = edit.textCursor();
            cursor.movePosition(QTextCursor::EndOfBlock);
            edit.setTextCursor(cursor);
            QTest::keyClick(&edit, Qt::Key_Tab);
            QCOMPARE(edit.toPlainText().split(QLatin1Char('\n')).front(), row.before + QString(row.spaces, QLatin1Char(' ')));
        }
    }

    void pasteSplitsTheLineAndUndoesAtOnce()
    {
        ColorTextEdit edit;
        edit.show();
        edit.setText("ABCD");
        edit.clearUndo();
        QTextCursor cursor = edit.textCursor();
        // Position 2 is between B and C.
        cursor.setPosition(2);
        edit.setTextCursor(cursor);
        QApplication::clipboard()->setText(QStringLiteral("x\r\ny"));
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit.line(0), std::string("ABx"));
        QCOMPARE(edit.line(1), std::string("yCD"));
        QCOMPARE(edit.caret(), QPoint(1, 1));
        QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit.line(0), std::string("ABCD"));
        // One undo removes the whole paste; two lines remain because of the trailing empty line.
        QCOMPARE(edit.lineCount(), 2);

        // Copy and cut do nothing without a selection; the clipboard keeps its text.
        QApplication::clipboard()->setText(QStringLiteral("kept"));
        QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
        QCOMPARE(edit.line(0), std::string("ABCD"));
        // A pasted TAB counts its stop from the caret.
        QApplication::clipboard()->setText(QStringLiteral("\tz"));
        QTest::keyClick(&edit, Qt::Key_End);
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        // End leaves the caret at column 4, so the pasted TAB fills four spaces to stop 8.
        QCOMPARE(edit.line(0), std::string("ABCD    z"));
    }

    void doubleClickSelectsUpToTheDelimiters()
    {
        ColorTextEdit edit;
        edit.resize(400, 200);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.setText("print(value)");
        // Clicking midway between the cursor rectangles of column and column + 1 hits the middle
        // of that character rather than a boundary.
        const auto centreOf = [&](int column) {
            QTextCursor cursor = edit.textCursor();
            cursor.setPosition(column);
            const QRect left = edit.cursorRect(cursor);
            cursor.setPosition(column + 1);
            return QPoint((left.left() + edit.cursorRect(cursor).left()) / 2, left.center().y());
        };
        // Column 8 lies inside value, which runs from 6 to 10 between the parentheses.
        QTest::mouseDClick(edit.viewport(), Qt::LeftButton, {}, centreOf(8));
        QCOMPARE(edit.textCursor().selectedText(), QStringLiteral("value"));
        QCOMPARE(edit.caret(), QPoint(6, 0)); // caret at the start, anchor at the end
        QTest::mouseDClick(edit.viewport(), Qt::LeftButton, {}, centreOf(5));
        // A click on a delimiter selects just that character.
        QCOMPARE(edit.textCursor().selectedText(), QStringLiteral("("));
    }

    void theWheelMovesFiveLinesANotch()
    {
        ColorTextEdit edit;
        edit.resize(300, 150);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        std::string many;
        // A hundred lines give the scroll bar room both ways from 20.
        for (int i = 0; i < 100; ++i)
            many += "line\n";
        edit.setText(many);
        QScrollBar* bar = edit.verticalScrollBar();
        bar->setValue(20);
        const auto wheel = [&](int delta, Qt::KeyboardModifiers mods) {
            const QPoint at = edit.viewport()->rect().center();
            QWheelEvent event(at, edit.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase, false);
            QApplication::sendEvent(edit.viewport(), &event);
        };
        // 120 is one notch; -120 scrolls down five lines to 25, and two notches up bring it to 15.
        wheel(-120, {});
        QCOMPARE(bar->value(), 25);
        wheel(120, {});
        wheel(120, {});
        QCOMPARE(bar->value(), 15);
        // A single 40 is less than a notch and leaves the bar where it was.
        wheel(40, {});
        QCOMPARE(bar->value(), 15);
        // The wheel with Ctrl or Shift does not move the view vertically.
        wheel(120, Qt::ControlModifier);
        wheel(120, Qt::ShiftModifier);
        QCOMPARE(bar->value(), 15);
    }

    void theContextMenuFollowsTheState()
    {
        ColorTextEdit edit;
        edit.show();
        edit.setText("abc");
        edit.clearUndo();
        QApplication::clipboard()->clear();
        const auto states = [&] {
            // The caller owns the returned menu; unique_ptr deletes it after each read.
            std::unique_ptr<QMenu> menu(edit.createContextMenu(nullptr));
            QStringList out;
            for (QAction* action : menu->actions())
                out << (action->isSeparator() ? QStringLiteral("|") : action->text() + (action->isEnabled() ? "+" : "-"));
            return out.join(QLatin1Char(' '));
        };
        // With no history, selection or clipboard text, only Select All is enabled.
        QCOMPARE(states(), QStringLiteral("Undo\tCtrl+Z- Redo\tCtrl+Shift+Z- | Cut\tCtrl+X- &Copy\tCtrl+C- Paste\tCtrl+V- | Select &All\tCtrl+A+"));
        QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
        // The copy ends in "\n" because select-all also takes the break before the empty last
        // line.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("abc\n"));
        QTest::keyClick(&edit, Qt::Key_End);
        type(edit, QStringLiteral("x"));
        // Typing enables Undo and the copied text enables Paste; End dropped the selection, so Cut
        // and Copy are off again.
        QCOMPARE(states(), QStringLiteral("Undo\tCtrl+Z+ Redo\tCtrl+Shift+Z- | Cut\tCtrl+X- &Copy\tCtrl+C- Paste\tCtrl+V+ | Select &All\tCtrl+A+"));
    }
};

// QTEST_MAIN creates the QApplication that the widgets and clipboard need.
QTEST_MAIN(ColorTextEditTest)
#include "ColorTextEdit_test.moc"
