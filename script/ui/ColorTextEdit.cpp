/*
 * Wraps QPlainTextEdit so that text enters and leaves as CP932 bytes while Qt holds it as QString,
 * and columns everywhere are counted in CP932 bytes (cp932Width), not QChars. The Adapter, a
 * QSyntaxHighlighter on the document, runs on each block Qt recolours: lineBytes turns the line
 * into bytes plus a QChar-to-byte offset table, the LineHighlighter colours the bytes, and the
 * colours are mapped back onto QChars. Tabs are expanded to spaces on load (setText), on typing
 * (insertTab) and on paste (insertFromMimeData), all through the same stop rule. Menu items and
 * keyboard shortcuts both go through runCommand, which checks commandEnabled first, and edits are
 * wrapped in edit blocks so that each one is a separate undo step.
 */
#include "script/ui/ColorTextEdit.h"

#include "ui/Colors.h"
#include "ui/FixedFont.h"
#include "ui/UiText.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QWheelEvent>

namespace wirelisk::script {
namespace {

// Bytes a character takes in CP932: ASCII and half-width katakana one, everything else two.
int cp932Width(char32_t c)
{
    // Only the half-width katakana range U+FF61..U+FF9F counts as one byte outside ASCII. A
    // character with no CP932 form still counts as two. For example, 'A' gives 1 and U+3042 gives
    // 2.
    return (c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F)) ? 1 : 2;
}

int cp932Width(const QString& text)
{
    int width = 0;
    // toUcs4 joins a surrogate pair into one code point, so the pair counts as 2, not 4. For
    // example, "aあ" gives 3.
    for (const char32_t c : text.toUcs4())
        width += cp932Width(c);
    return width;
}

// A line as the highlighter sees it, and where each QChar of it starts among those bytes.
struct LineBytes {
    std::string bytes;
    // This keeps offsets.size() equal to text.size(), so highlightBlock can index it directly by
    // QChar position.
    std::vector<int> offsets; // one per QChar, the low surrogate sharing its pair's offset
};

LineBytes lineBytes(const QString& text)
{
    LineBytes line;
    line.offsets.reserve(static_cast<std::size_t>(text.size()));
    int offset = 0;
    bool ascii = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        line.offsets.push_back(offset);
        // The low surrogate gets the same offset as its high half, and i skips past it. An
        // unpaired surrogate is taken as one character at or above 0x80, so it counts as width 2.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            line.offsets.push_back(offset);
            ++i;
        }
        ascii = ascii && c < 0x80;
        offset += cp932Width(c);
    }
    // An all-ASCII line has the same bytes in UTF-8 and in CP932, so the conversion call is
    // skipped.
    if (ascii) {
        line.bytes = text.toStdString();
        return line;
    }
    line.bytes = ui::toCp932(text);
    // When the converted length equals the summed widths, every offset lines up with the bytes, so
    // the conversion is used as it is.
    if (static_cast<int>(line.bytes.size()) == offset)
        return line;
    // A character without a CP932 form: stand-ins of the same widths keep the columns right.
    line.bytes.clear();
    // This rebuilds the line so that each character yields exactly cp932Width(c) bytes, which
    // makes bytes.size() equal offset again and keeps the colours on the right columns.
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x80)
            line.bytes += static_cast<char>(c);
        else if (cp932Width(c) == 1)
            line.bytes += static_cast<char>(0xA1 + (c - 0xFF61));
        else
            line.bytes += "\x81\x40";
    }
    return line;
}

// TABs become spaces up to the next stop; `column` is where the text starts on its line.
QString expandTabs(const QString& text, int column, int tabWidth)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\t')) {
            // Example: with tabWidth 4 and column 6, the tab becomes 2 spaces and the column moves
            // to 8.
            const int spaces = tabWidth - column % tabWidth;
            out += QString(spaces, QLatin1Char(' '));
            column += spaces;
        } else if (ch == QLatin1Char('\n')) {
            out += ch;
            column = 0;
        } else {
            out += ch;
            // A surrogate pair adds 2 here, because the high half is at or above 0x80 and the low
            // half adds 0. This matches what cp932Width gives for the joined code point.
            column += ch.isLowSurrogate() ? 0 : cp932Width(ch.unicode());
        }
    }
    return out;
}

// What the program can keep: text up to a zero, without CR, only characters CP932 has.
QString keepable(QString text)
{
    // Truncation comes first, so nothing after a zero is converted. CRs go because lines are split
    // on LF alone. The CP932 round trip then leaves only what that code page carries.
    const qsizetype zero = text.indexOf(QChar(0));
    if (zero >= 0)
        text.truncate(zero);
    text.remove(QLatin1Char('\r'));
    return ui::fromCp932(ui::toCp932(text));
}

bool isWordChar(QChar ch)
{
    return ch.isLetterOrNumber();
}

// Characters that end a word for a double click.
bool isDelimiter(QChar ch)
{
    // A tab is not a delimiter here; text that enters through setText, typing or paste has its
    // tabs expanded to spaces.
    return QStringView(u" \"'(){}").contains(ch);
}

} // namespace

// Hands each block Qt asks about to the line highlighter and paints its byte colours.
class ColorTextEdit::Adapter : public QSyntaxHighlighter {
public:
    Adapter(ColorTextEdit& edit) : QSyntaxHighlighter(edit.document()), edit_(edit) {}

protected:
    void highlightBlock(const QString& text) override
    {
        // An empty block has nothing to format, so the highlighter is not called for it.
        if (text.isEmpty())
            return;
        const LineBytes line = lineBytes(text);
        // Colours are indexed by byte offset. colourAt maps a QChar index to its offset, and any
        // offset past the end of the returned vector gets colour 0.
        const std::vector<std::uint32_t> colours = edit_.highlighter().colourLine(line.bytes);
        const auto colourAt = [&](qsizetype i) {
            const auto offset = static_cast<std::size_t>(line.offsets[static_cast<std::size_t>(i)]);
            return offset < colours.size() ? colours[offset] : 0u;
        };
        // Runs of QChars with equal colour are set with one setFormat. Example: "aあb" has offsets
        // 0, 1, 3; if bytes 1 and 2 share a colour, "あ" is one run of length 1.
        qsizetype start = 0;
        while (start < text.size()) {
            const std::uint32_t colour = colourAt(start);
            qsizetype end = start + 1;
            while (end < text.size() && colourAt(end) == colour)
                ++end;
            setFormat(static_cast<int>(start), static_cast<int>(end - start), ui::toQColor(colour));
            start = end;
        }
    }

private:
    ColorTextEdit& edit_;
};

ColorTextEdit::ColorTextEdit(int tabWidth, QWidget* parent)
    : QPlainTextEdit(parent), tabWidth_(tabWidth > 0 ? tabWidth : 4), highlighter_(std::make_shared<PlainHighlighter>())
{
    setFont(ui::fixedPitchFont(12));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    setCursorWidth(2);
    setTabChangesFocus(false);
    setTabStopDistance(fontMetrics().horizontalAdvance(QLatin1Char(' ')) * tabWidth_);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, Qt::black);
    setPalette(colours);
    // COLORREF 0 gives a black selection background with white text.
    setSelectionBackColour(0);
    // The adapter is parented to the document, so Qt deletes it along with the document; this is
    // why the destructor is the default.
    adapter_ = new Adapter(*this);
    // Dropped files belong to the owner, not to the text.
    setAcceptDrops(false);
}

ColorTextEdit::~ColorTextEdit() = default;

void ColorTextEdit::setHighlighter(std::shared_ptr<const LineHighlighter> highlighter)
{
    // rehighlight recolours every block with the new highlighter at once.
    highlighter_ = highlighter ? std::move(highlighter) : std::make_shared<PlainHighlighter>();
    adapter_->rehighlight();
}

void ColorTextEdit::setSelectionBackColour(std::uint32_t colorref)
{
    QPalette colours = palette();
    // Both groups are set so that the selection keeps its colour when the editor loses focus.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Highlight, ui::toQColor(colorref));
        colours.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    setPalette(colours);
}

void ColorTextEdit::reset()
{
    // setPlainText also empties both histories.
    setPlainText(QString());
}

void ColorTextEdit::setText(std::string_view cp932)
{
    // Clearing first leaves the insertion below as the only entry in the undo history.
    reset();
    const std::size_t zero = cp932.find('\0');
    if (zero != std::string_view::npos)
        cp932 = cp932.substr(0, zero);
    QString text = ui::fromCp932(cp932);
    text.remove(QLatin1Char('\r'));
    // The column starts at 0 and is reset at each LF, so every line gets its own tab stops.
    text = expandTabs(text, 0, tabWidth_);
    // The last line is always an empty one.
    if (text.isEmpty() || !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.insertText(text);
    cursor.endEditBlock();
    cursor.movePosition(QTextCursor::Start);
    setTextCursor(cursor);
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

std::string ColorTextEdit::text() const
{
    // With one block there is no line end at all. Otherwise every block gets CR LF, the last one
    // too. Example: blocks "a", "b", "" give "a\r\nb\r\n\r\n".
    const bool lineEnds = blockCount() >= 2;
    std::string out;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        out += ui::toCp932(block.text());
        if (lineEnds)
            out += "\r\n";
    }
    return out;
}

void ColorTextEdit::clearUndo()
{
    document()->clearUndoRedoStacks();
}

std::string ColorTextEdit::line(int index) const
{
    // An index outside 0..lineCount()-1 gives an empty string.
    const QTextBlock block = document()->findBlockByNumber(index);
    return block.isValid() ? ui::toCp932(block.text()) : std::string();
}

QPoint ColorTextEdit::caret() const
{
    const QTextCursor cursor = textCursor();
    // x is the byte width of the text before the caret. Example: with the caret after "あa", it is
    // 3.
    return {cp932Width(cursor.block().text().left(cursor.positionInBlock())), cursor.blockNumber()};
}

bool ColorTextEdit::commandEnabled(Command command) const
{
    switch (command) {
    case Command::Undo:
        return document()->isUndoAvailable();
    case Command::Redo:
        return document()->isRedoAvailable();
    case Command::Cut:
    case Command::Copy:
        return textCursor().hasSelection();
    // The clipboard can have no mime data, so null is checked before hasText.
    case Command::Paste: {
        const QMimeData* clip = QApplication::clipboard()->mimeData();
        return clip && clip->hasText();
    }
    case Command::SelectAll:
        return true;
    }
    // This is reached only for a value outside the enum.
    return false;
}

void ColorTextEdit::runCommand(Command command)
{
    // This lets menu items and shortcuts share one guard. Example: Ctrl+Z with an empty history
    // does nothing.
    if (!commandEnabled(command))
        return;
    switch (command) {
    case Command::Undo:
        undo();
        break;
    case Command::Redo:
        redo();
        break;
    case Command::Cut:
        cut();
        break;
    case Command::Copy:
        copy();
        break;
    case Command::Paste:
        paste();
        break;
    case Command::SelectAll:
        selectAll();
        break;
    }
    ensureCursorVisible();
}

QMenu* ColorTextEdit::createContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("Ctx"));
    const auto add = [this, menu](const char* text, Command command) {
        QAction* action = menu->addAction(QString::fromUtf8(text));
        action->setEnabled(commandEnabled(command));
        // command is captured by value, so each action runs its own command, checked again by
        // runCommand when it is triggered.
        connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
    };
    add("Undo\tCtrl+Z", Command::Undo);
    add("Redo\tCtrl+Shift+Z", Command::Redo);
    menu->addSeparator();
    add("Cut\tCtrl+X", Command::Cut);
    add("&Copy\tCtrl+C", Command::Copy);
    add("Paste\tCtrl+V", Command::Paste);
    menu->addSeparator();
    add("Select &All\tCtrl+A", Command::SelectAll);
    return menu;
}

void ColorTextEdit::contextMenuEvent(QContextMenuEvent* event)
{
    setFocus(Qt::PopupFocusReason);
    QMenu* menu = createContextMenu(this);
    // popup does not block; the attribute lets Qt free the menu once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

bool ColorTextEdit::shortcut(QKeyEvent* event)
{
    // Only these four modifiers are compared, so flags such as the keypad one are ignored.
    // Ctrl+Alt+Z is not a shortcut.
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    Command command;
    if (mods == Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_A:
            command = Command::SelectAll;
            break;
        case Qt::Key_C:
            command = Command::Copy;
            break;
        case Qt::Key_V:
            command = Command::Paste;
            break;
        case Qt::Key_X:
            command = Command::Cut;
            break;
        case Qt::Key_Z:
            command = Command::Undo;
            break;
        default:
            return false;
        }
    } else if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && event->key() == Qt::Key_Z) {
        command = Command::Redo;
    } else {
        return false;
    }
    // The key counts as handled even when the command is disabled, so QPlainTextEdit's own
    // handling of it never runs.
    runCommand(command);
    return true;
}

void ColorTextEdit::keyPressEvent(QKeyEvent* event)
{
    if (shortcut(event)) {
        event->accept();
        return;
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Ctrl+Tab goes to the base class. Backtab inserts spaces just as Tab does.
        if (!ctrl) {
            insertTab();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Shift+Enter would make a soft line break inside the line; every Enter splits it.
        insertLineBreak();
        event->accept();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (ctrl) {
            // Shift+Ctrl moves the caret and keeps the anchor, so the selection grows word by
            // word.
            moveWord(event->key() == Qt::Key_Left, shift);
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    const QString typed = event->text();
    // A printable character whose conversion gives no bytes is swallowed. Control keys and Ctrl
    // combinations pass through.
    if (!typed.isEmpty() && typed.at(0).isPrint() && !ctrl && ui::toCp932(typed).empty()) {
        // A character the script's code page lacks would be lost on the way to the engine.
        event->accept();
        return;
    }
    // Each key is its own step in the history: Qt would merge a run of typing into one.
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    QPlainTextEdit::keyPressEvent(event);
    cursor.endEditBlock();
}

void ColorTextEdit::insertTab()
{
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    // The selection is removed before the column is measured. Example: after "あa" the column is 3,
    // so with width 4 one space is inserted.
    const int column = cp932Width(cursor.block().text().left(cursor.positionInBlock()));
    cursor.insertText(QString(tabWidth_ - column % tabWidth_, QLatin1Char(' ')));
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void ColorTextEdit::insertLineBreak()
{
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    // insertBlock replaces the selection and always starts a new block, so Enter never yields a
    // soft break.
    cursor.insertBlock();
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void ColorTextEdit::moveWord(bool left, bool keepAnchor)
{
    QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    const QString text = block.text();
    const int length = static_cast<int>(text.size());
    int column = cursor.positionInBlock();
    int position = cursor.position();
    // Moving skips spaces, then passes either a run of word characters or one other character.
    // Example: in "foo  bar" from column 8, left goes to 5, then to 0.
    const auto space = [&](int i) { return text.at(i) == QLatin1Char(' '); };
    if (left) {
        if (column == 0) {
            // block.length() counts the block separator, so subtracting 1 lands at the end of the
            // previous line's text.
            if (block.previous().isValid())
                position = block.previous().position() + block.previous().length() - 1;
        } else {
            int i = column;
            while (i > 0 && space(i - 1))
                --i;
            // If spaces were skipped, the caret stops right after the punctuation. If it was
            // already there, it steps over that one character.
            if (i > 0 && !isWordChar(text.at(i - 1))) {
                if (i == column)
                    --i;
            } else {
                while (i > 0 && isWordChar(text.at(i - 1)))
                    --i;
            }
            position = block.position() + i;
        }
    } else {
        // At the end of a line the caret goes to the start of the next line, if there is one.
        if (column >= length) {
            if (block.next().isValid())
                position = block.next().position();
        } else {
            int i = column;
            while (i < length && space(i))
                ++i;
            if (i < length && !isWordChar(text.at(i))) {
                if (i == column)
                    ++i;
            } else {
                while (i < length && isWordChar(text.at(i)))
                    ++i;
            }
            position = block.position() + i;
        }
    }
    cursor.setPosition(position, keepAnchor ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void ColorTextEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QPlainTextEdit::mouseDoubleClickEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    QTextCursor cursor = cursorForPosition(point);
    const QTextBlock block = cursor.block();
    const QString text = block.text();
    const int length = static_cast<int>(text.size());
    // The character under the pointer, not the nearest gap between two.
    int cell = cursor.positionInBlock();
    // cursorForPosition returns the nearest gap. If that gap lies to the right of the pointer, the
    // pointer is over the previous character.
    if (cell > 0 && cursorRect(cursor).left() > point.x())
        --cell;
    int start = std::min(cell, length);
    int end = start;
    // A delimiter under the pointer is selected alone. Otherwise the selection grows both ways up
    // to the nearest delimiters. Example: a double click on h in print("hi") selects hi, and on
    // print selects print; '.' is not a delimiter, so string.find is selected whole.
    if (cell < length && isDelimiter(text.at(cell))) {
        end = cell + 1;
    } else {
        while (start > 0 && !isDelimiter(text.at(start - 1)))
            --start;
        while (end < length && !isDelimiter(text.at(end)))
            ++end;
    }
    // The anchor goes at the end and the caret at the start of the word.
    cursor.setPosition(block.position() + end);
    cursor.setPosition(block.position() + start, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    event->accept();
}

void ColorTextEdit::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        QPlainTextEdit::wheelEvent(event);
        return;
    }
    event->accept();
    // Shift or Ctrl with the wheel is consumed and does nothing, so there is no horizontal scroll
    // and no zoom.
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
        return;
    // Five lines a notch; less than half a notch is not a turn.
    if (std::abs(delta) < 60)
        return;
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + (delta > 0 ? -5 : 5));
}

bool ColorTextEdit::canInsertFromMimeData(const QMimeData* source) const
{
    // Paste also goes through this check, so mime data without text cannot be pasted.
    return source->hasText();
}

void ColorTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source->hasText())
        return;
    // The wait cursor covers the conversion and insertion of what may be a long text, and is
    // restored after the edit block closes.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    // The column is taken after the selection is removed, so the pasted tabs line up from where
    // the text actually starts.
    const int column = cp932Width(cursor.block().text().left(cursor.positionInBlock()));
    cursor.insertText(expandTabs(keepable(source->text()), column, tabWidth_));
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
    QApplication::restoreOverrideCursor();
}

} // namespace wirelisk::script
