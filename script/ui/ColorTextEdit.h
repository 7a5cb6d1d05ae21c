#pragma once
// ColorTextEdit: the script windows' editor. Multi-line text in a fixed-pitch font, every
// character coloured by a pluggable LineHighlighter that sees one line of CP932 bytes at a time,
// and only the lines an edit touched are coloured again. Text crosses its edge as CP932 bytes.
// TAB is typed and pasted as spaces up to the next tab stop (columns count CP932 bytes), every
// typed character, Enter, Backspace, Delete, cut and paste is one undo step, and the undo and
// redo history has no limit until reset() or clearUndo(). User-interface thread only.
#include "script/ui/LineHighlighter.h"

#include <QPlainTextEdit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class QMenu;

namespace wirelisk::script {

class ColorTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    enum class Command { Undo, Redo, Cut, Copy, Paste, SelectAll };

    explicit ColorTextEdit(int tabWidth = 4, QWidget* parent = nullptr);
    ~ColorTextEdit() override;

    // Every line is coloured again at once. Null gives back the all-black one.
    void setHighlighter(std::shared_ptr<const LineHighlighter> highlighter);
    const LineHighlighter& highlighter() const { return *highlighter_; }
    // COLORREF (0x00BBGGRR); selected text is drawn white on it.
    void setSelectionBackColour(std::uint32_t colorref);

    // One empty line, caret at the start, no history.
    void reset();
    // The lines are the LF-separated pieces of `cp932` up to its first zero byte (CR dropped,
    // TAB expanded), always followed by one empty line. The insertion is one undo step; owners
    // that want none call clearUndo().
    void setText(std::string_view cp932);
    // The lines as CP932; with two or more lines each one, the last included, ends with CR LF,
    // a single line has no line end.
    std::string text() const;
    void clearUndo();

    int tabWidth() const { return tabWidth_; }
    int lineCount() const { return blockCount(); }
    std::string line(int index) const;
    // The caret as (byte column, line).
    QPoint caret() const;

    bool commandEnabled(Command command) const;
    // Does nothing when the command is disabled.
    void runCommand(Command command);
    // The context menu as it would open now (the caller owns it).
    QMenu* createContextMenu(QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    class Adapter;

    void insertTab();
    void insertLineBreak();
    void moveWord(bool left, bool keepAnchor);
    bool shortcut(QKeyEvent* event);

    int tabWidth_;
    std::shared_ptr<const LineHighlighter> highlighter_;
    Adapter* adapter_ = nullptr;
};

} // namespace wirelisk::script
