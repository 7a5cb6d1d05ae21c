/*
 * A Qt scroll area that shows the model it owns and feeds that model keyboard, input-method,
 * mouse, wheel and menu input. The model's change listener calls onModelChanged, which recomputes
 * the layout when data or mode changed, or otherwise only scrolls the caret into view, then
 * repaints and re-emits the change. Scroll state is topLine_ (a byte offset, a multiple of 16) and
 * horizontalOffset_ (in cells). updatingScrollBars_ stops the scroll bars' own notifications and
 * the resizes they cause from feeding back while the widget sets them. Painting decodes only the
 * visible part of the text column and places everything at the layout's cell positions.
 */
#include "hexedit/ui/CHexEdit.h"

#include "bintools/CharCodes.h"
#include "bintools/Markers.h"
#include "bintools/TextColumnLayout.h"
#include "ui/Colors.h"
#include "hexedit/HexKeyController.h"
#include "hexedit/ui/QtClipboard.h"
#include "platform/Cp932.h"
#include "ui/FixedFont.h"
#include "ui/UiText.h"

#include <QFocusEvent>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>

namespace wirelisk::hexedit {

using ui::toQColor;
using Position = HexEditModel::Position;

namespace {

const QColor kGrey(136, 136, 136);
const QColor kHighlight(255, 136, 136);

// Two upper-case digits from the two nibbles, for example 0x3C gives "3C".
QString hexByte(std::uint8_t b)
{
    static const char digits[] = "0123456789ABCDEF";
    const QChar text[2] = {QChar(digits[b >> 4]), QChar(digits[b & 15])};
    return QString(text, 2);
}

// Keys not mapped here return nullopt, so the key handler goes on to treat them as typed text.
std::optional<HexKey> hexKeyOf(int key)
{
    switch (key) {
    case Qt::Key_Left:
        return HexKey::Left;
    case Qt::Key_Right:
        return HexKey::Right;
    case Qt::Key_Up:
        return HexKey::Up;
    case Qt::Key_Down:
        return HexKey::Down;
    case Qt::Key_PageUp:
        return HexKey::PageUp;
    case Qt::Key_PageDown:
        return HexKey::PageDown;
    case Qt::Key_Home:
        return HexKey::Home;
    case Qt::Key_End:
        return HexKey::End;
    case Qt::Key_Insert:
        return HexKey::Insert;
    case Qt::Key_Delete:
        return HexKey::Delete;
    case Qt::Key_Backspace:
        return HexKey::Backspace;
    case Qt::Key_A:
        return HexKey::A;
    case Qt::Key_C:
        return HexKey::C;
    case Qt::Key_V:
        return HexKey::V;
    case Qt::Key_X:
        return HexKey::X;
    case Qt::Key_Y:
        return HexKey::Y;
    case Qt::Key_Z:
        return HexKey::Z;
    default:
        return std::nullopt;
    }
}

// A character typed without an input method: one byte when it is ASCII, otherwise its Windows-31J
// code, as an input method would deliver it.
std::optional<std::uint16_t> imeCodeOf(const QString& character)
{
    const std::string cp932 = platform::utf8ToCp932(character.toStdString());
    // A two-byte result puts its first byte in the high half of the code. Any other length,
    // including an empty conversion, gives nothing.
    if (cp932.size() == 1)
        return static_cast<std::uint8_t>(cp932[0]);
    if (cp932.size() == 2)
        return static_cast<std::uint16_t>((static_cast<std::uint8_t>(cp932[0]) << 8) | static_cast<std::uint8_t>(cp932[1]));
    return std::nullopt;
}

} // namespace

// Per-paint state shared by the rows: the pane colours, the decoded text cells starting at byte
// firstCell, and whether the widget has focus, which decides whether the shadow caret is drawn.
struct RowContext {
    QColor text;
    QColor back;
    std::vector<bintools::TextCell> cells; // from the first visible byte
    std::uint64_t firstCell = 0;
    bool focusCaret = false;
};

CHexEdit::CHexEdit(QWidget* parent)
    : QAbstractScrollArea(parent)
    , clipboard_(std::make_unique<QtClipboard>())
{
    // The clipboard is owned by the widget and outlives the model's use of it.
    model_.setClipboard(clipboard_.get());
    // Input-method characters become the bytes of the view's text code.
    model_.setImeEncoder(bintools::imeBytes);
    model_.setChangeListener([this](unsigned changes) { onModelChanged(changes); });
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::IBeamCursor);
    dragTimer_.setInterval(200);
    connect(&dragTimer_, &QTimer::timeout, this, &CHexEdit::onDragTimer);
    // Settings come last, so their layout pass runs with the clipboard, encoder and listener
    // already installed.
    applySettings(commset::defaultHexPaneSettings(commset::kPaneSendEditor));
}

CHexEdit::~CHexEdit()
{
    // Clearing the listener keeps any later change notification from reaching onModelChanged while
    // the widget is being destroyed.
    model_.setChangeListener({});
}

void CHexEdit::applySettings(const commset::HexPaneSettings& settings)
{
    settings_ = settings;
    // Applying settings again is the only thing that lifts the forced 8-digit addresses. The text
    // code is clamped to 0..4.
    forcedEightDigits_ = false;
    model_.setTextCode(static_cast<TextCode>(std::clamp(settings.textCode, 0, 4)));
    const QFont font = ui::fixedPitchFont(commset::logFontHeight(settings.fontSize));
    setFont(font);
    viewport()->setFont(font);
    recomputeLayout();
}

// The outer width that shows every column without horizontal scrolling. It reads the current
// layout, so compute must already have run.
int CHexEdit::fullRowWidth() const
{
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int frame = width() - contentsRect().width();
    return layout_.fullClientWidth() + scrollBar + frame;
}

void CHexEdit::recomputeLayout()
{
    const QFontMetrics metrics(font());
    cellWidth_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('0')));
    cellHeight_ = std::max(1, metrics.height());
    const auto length = static_cast<std::uint64_t>(model_.length());
    // Past 64 KiB the addresses keep 8 digits until the settings are applied again.
    if (length > 0x10000)
        forcedEightDigits_ = true;

    HexLayoutInput in;
    in.cellWidth = cellWidth_;
    in.cellHeight = cellHeight_;
    const QRect contents = contentsRect();
    in.clientWidth = contents.width();
    in.clientHeight = contents.height();
    in.length = length;
    in.showAddress = settings_.showAddress != 0;
    in.addressDigitsSetting = forcedEightDigits_ ? 1 : settings_.addressDigits;
    in.groupMode = settings_.groupMode;
    in.showText = settings_.showAscii != 0;
    in.showHeader = settings_.showHeader != 0;
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    in.scrollBarWidth = extent;
    in.scrollBarHeight = extent;
    layout_.compute(in);

    // Changing a scroll-bar policy can resize the viewport, and the flag keeps resizeEvent from
    // running the layout again inside this call.
    updatingScrollBars_ = true;
    setHorizontalScrollBarPolicy(layout_.horizontalBar() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(layout_.verticalBar() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    updatingScrollBars_ = false;
    if (!layout_.verticalBar())
        topLine_ = 0;
    if (!layout_.horizontalBar())
        horizontalOffset_ = 0;
    // After the data shrinks, the top line is clamped back to a reachable line.
    topLine_ = std::min(topLine_ / 16 * 16, layout_.maxTopLine());
    scrollCaretIntoView();
    viewport()->update();
}

void CHexEdit::scrollCaretIntoView()
{
    const auto caret = static_cast<std::uint64_t>(model_.caret());
    if (layout_.verticalBar())
        topLine_ = layout_.topLineForCaret(caret, topLine_);
    const int column = layout_.caretColumn(caret, model_.nibble(), model_.caretColumn());
    const int maxOffset = std::max(0, layout_.totalWidth() - layout_.visibleColumns());
    // Without a horizontal bar the offset is 0. Otherwise the offset moves as little as needed to
    // show the caret's cell, kept within 0..totalWidth - visibleColumns.
    horizontalOffset_ = layout_.horizontalBar() ? std::clamp(layout_.offsetForColumn(column, horizontalOffset_), 0, maxOffset) : 0;
    updateScrollBars();
}

void CHexEdit::updateScrollBars()
{
    updatingScrollBars_ = true;
    // The vertical bar counts lines, capped at INT32_MAX for its int range, and its value is
    // topLine_ / 16.
    const auto lines = static_cast<int>(std::min<std::uint64_t>(layout_.lineCount(), INT32_MAX));
    verticalScrollBar()->setRange(0, std::max(0, lines - layout_.visibleRows()));
    verticalScrollBar()->setPageStep(std::max(1, layout_.visibleRows()));
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setValue(static_cast<int>(topLine_ / 16));
    horizontalScrollBar()->setRange(0, std::max(0, layout_.totalWidth() - layout_.visibleColumns()));
    horizontalScrollBar()->setPageStep(std::max(1, layout_.visibleColumns()));
    horizontalScrollBar()->setValue(horizontalOffset_);
    updatingScrollBars_ = false;
}

void CHexEdit::scrollContentsBy(int, int)
{
    if (updatingScrollBars_)
        return;
    topLine_ = std::min(static_cast<std::uint64_t>(verticalScrollBar()->value()) * 16, layout_.maxTopLine());
    horizontalOffset_ = horizontalScrollBar()->value();
    viewport()->update();
}

void CHexEdit::onModelChanged(unsigned changes)
{
    if (changes & ReplacedData) {
        // The scroll position resets before the layout pass, so the caret is scrolled into view
        // from the top-left.
        topLine_ = 0;
        horizontalOffset_ = 0;
    }
    // Data or mode changes can change the address width, the line count or the bars, so they need
    // a full layout pass. A caret-only change just scrolls.
    if (changes & (ChangedData | ReplacedData | ChangedMode))
        recomputeLayout();
    else if (changes & ChangedCaret)
        scrollCaretIntoView();
    viewport()->update();
    emit modelChanged(changes);
}

void CHexEdit::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A resize caused by a policy change inside recomputeLayout is skipped.
    if (!updatingScrollBars_)
        recomputeLayout();
}

void CHexEdit::paintHeader(QPainter& painter)
{
    const int h = cellHeight_;
    painter.fillRect(QRect(0, 0, viewport()->width(), h), Qt::white);
    painter.setPen(kGrey);
    const int ascent = QFontMetrics(font()).ascent();
    const int hoff = horizontalOffset_;
    if (layout_.showAddress())
        painter.drawText(layout_.cellX(-1, hoff), ascent, QString::fromStdString(layout_.addressHeader()));
    painter.drawText(layout_.cellX(layout_.hexStart(), hoff), ascent, QString::fromStdString(layout_.groupHeader()));
    if (layout_.showText())
        painter.drawText(layout_.cellX(layout_.textStart(), hoff), ascent, QString::fromLatin1(HexLayout::kTextHeader));
}

void CHexEdit::paintRow(QPainter& painter, int row, std::uint64_t lineStart, const RowContext& context)
{
    const int y = layout_.rowY(row);
    const int hoff = horizontalOffset_;
    const int ascent = QFontMetrics(font()).ascent();
    const auto length = static_cast<std::uint64_t>(model_.length());
    if (layout_.showAddress()) {
        char text[24];
        if (lineStart > length)
            std::snprintf(text, sizeof text, " %*c ", layout_.addressDigits(), ' ');
        else
            std::snprintf(text, sizeof text, " %0*llX ", layout_.addressDigits(), static_cast<unsigned long long>(lineStart));
        const QString address = QString::fromLatin1(text);
        const QRect box(layout_.cellX(-1, hoff), y, cellWidth_ * static_cast<int>(address.size()), cellHeight_);
        painter.fillRect(box, kGrey);
        painter.setPen(Qt::white);
        painter.drawText(box.x(), y + ascent, address);
    }
    const bintools::MarkerList* markers = model_.markers();
    const auto caret = static_cast<std::uint64_t>(model_.caret());
    for (int i = 0; i < 16; ++i) {
        const std::uint64_t index = lineStart + static_cast<std::uint64_t>(i);
        if (index >= length)
            break;
        const auto position = static_cast<Position>(index);
        QColor text = context.text;
        QColor back = context.back;
        // The analysis highlight wins over everything. Otherwise a marker's colours apply, and
        // selection then swaps text and background, marker colours included.
        if (model_.isHighlighted(position)) {
            back = kHighlight;
        } else {
            if (const bintools::Marker* marker = markers ? markers->markerAt(position) : nullptr) {
                text = toQColor(marker->textColor);
                back = toQColor(marker->backColor);
            }
            if (model_.isSelected(position))
                std::swap(text, back);
        }
        const int hexX = layout_.cellX(layout_.hexColumn(i), hoff);
        painter.fillRect(QRect(hexX, y, 2 * cellWidth_, cellHeight_), back);
        painter.setPen(text);
        painter.drawText(hexX, y + ascent, hexByte(model_.byteAt(position)));
        // Only bytes inside the decoded window have a cell, found by their offset from firstCell.
        if (layout_.showText() && index - context.firstCell < context.cells.size()) {
            const bintools::TextCell& cell = context.cells[index - context.firstCell];
            const int textX = layout_.cellX(layout_.textColumn(i), hoff);
            const QRect box(textX, y, cellWidth_, cellHeight_);
            painter.fillRect(box, back);
            // A character is drawn from its first cell over its width; a cell that continues a
            // character begun on the line above draws it shifted back, clipped to the cell.
            const int firstCellX = textX - cellWidth_ * cell.offset;
            // Only the first cell draws a multi-cell character, except at byte 0 of a line. With
            // width 2 and offset 1 at i = 0, span is 1, and the glyph is drawn one cell to the
            // left, clipped to this cell.
            const int span = (cell.offset == 0 || i == 0) ? cell.width - cell.offset : 0;
            if (span > 0 && !cell.glyph.empty()) {
                painter.save();
                // Clipping to the cells left on the line keeps a wide character at byte 15 out of
                // the space past the text column.
                const int cellsLeft = std::min(span, 16 - i);
                painter.setClipRect(QRect(textX, y, cellWidth_ * cellsLeft, cellHeight_));
                painter.drawText(firstCellX, y + ascent, QString::fromStdString(cell.glyph));
                painter.restore();
            }
        }
        if (context.focusCaret && index == caret) {
            // The shadow caret marks the caret's byte in the other column.
            const QColor inverse = toQColor(0xFFFFFF - (ui::toColorref(context.back) & 0xFFFFFF));
            const int barHeight = std::max(1, cellHeight_ / 7);
            if (model_.caretColumn() == CaretColumn::Text)
                painter.fillRect(QRect(hexX, y + cellHeight_ - barHeight, 2 * cellWidth_, barHeight), inverse);
            else if (layout_.showText())
                painter.fillRect(QRect(layout_.cellX(layout_.textColumn(i), hoff), y + cellHeight_ - barHeight, cellWidth_, barHeight), inverse);
        }
    }
}

void CHexEdit::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setFont(font());
    RowContext context;
    context.text = toQColor(static_cast<std::uint32_t>(settings_.paneTextColor));
    context.back = toQColor(static_cast<std::uint32_t>(settings_.paneBackColor));
    context.focusCaret = hasFocus();
    painter.fillRect(viewport()->rect(), context.back);

    const int hoff = horizontalOffset_;
    // One extra row so that a partly visible bottom row is painted.
    const int rows = viewport()->height() / cellHeight_ + 1;
    const auto length = static_cast<std::uint64_t>(model_.length());
    if (layout_.showText()) {
        // Only the visible bytes are decoded, plus what the code needs to find its footing.
        const std::size_t first = static_cast<std::size_t>(std::min(topLine_, length));
        const std::size_t count = static_cast<std::size_t>(16 * rows);
        const auto window = bintools::textColumnWindow(static_cast<std::size_t>(length), first, count);
        const Bytes windowBytes = model_.bytes(static_cast<Position>(window.begin), static_cast<Position>(window.end - window.begin));
        context.cells = bintools::layoutTextColumn(windowBytes, window, static_cast<std::size_t>(length), first, count,
            model_.textCode());
        context.firstCell = first;
        // Two 1-pixel rules, 2 pixels left of the text column and 2 pixels right of its 16 cells.
        const int x1 = layout_.cellX(layout_.textStart(), hoff) - 2;
        painter.fillRect(QRect(x1, 0, 1, viewport()->height()), kGrey);
        painter.fillRect(QRect(x1 + 16 * cellWidth_ + 4, 0, 1, viewport()->height()), kGrey);
    }
    for (int row = 0; row < rows; ++row) {
        const std::uint64_t lineStart = topLine_ + 16 * static_cast<std::uint64_t>(row);
        // Stops once a line holds no byte and not the end position. Row 0 is always painted.
        if (lineStart > length + 15 && row > 0)
            break;
        paintRow(painter, row, lineStart, context);
    }
    if (layout_.showHeader())
        paintHeader(painter);

    // The real caret is drawn only with focus and no selection, and only when its rectangle
    // reaches the viewport.
    if (hasFocus() && !model_.hasSelection()) {
        const QRect caret = caretRect();
        if (viewport()->rect().intersects(caret))
            painter.fillRect(caret, toQColor(0xFFFFFF - (static_cast<std::uint32_t>(settings_.paneBackColor) & 0xFFFFFF)));
    }
}

QRect CHexEdit::caretRect() const
{
    const auto caret = static_cast<std::uint64_t>(model_.caret());
    // The rectangle is empty above the view or more than visibleRows rows below it. A row equal to
    // visibleRows is the partly visible bottom row.
    if (caret < topLine_)
        return {};
    const auto row = static_cast<int>((caret - topLine_) / 16);
    if (row > layout_.visibleRows())
        return {};
    const int column = layout_.caretColumn(caret, model_.nibble(), model_.caretColumn());
    // One pixel left so that the thin insert line sits just before the digit.
    const int x = layout_.cellX(column, horizontalOffset_) - 1;
    const int y = layout_.rowY(row);
    // A block in overwrite mode, a thin line in insert mode.
    return QRect(x, y, model_.insertMode() ? 2 : cellWidth_, cellHeight_);
}

void CHexEdit::keyPressEvent(QKeyEvent* event)
{
    // Keys are ignored while a mouse drag is in progress.
    if (dragging_)
        return;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        // Tab and Backtab go to the base class for focus movement.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Letter keys act as commands only with Ctrl. Without it they fall through as typed text, so A
    // and C can be entered as hex digits.
    if (const auto key = hexKeyOf(event->key()); key && (ctrl || (*key != HexKey::A && *key != HexKey::C && *key != HexKey::V
                                                                      && *key != HexKey::X && *key != HexKey::Y && *key != HexKey::Z))) {
        const KeyResult result = handleHexKey(*key, shift, ctrl, model_, layout_);
        if (result.resetHorizontalOffset) {
            horizontalOffset_ = 0;
            scrollCaretIntoView();
        }
        viewport()->update();
        event->accept();
        return;
    }
    // Other Ctrl combinations are ignored, so shortcuts elsewhere can receive them.
    if (ctrl) {
        event->ignore();
        return;
    }
    const QString text = event->text();
    if (text.isEmpty()) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Each character is handled separately. The hex column passes it to typeHexDigit. The text
    // column stores 0x20..0x7F as the byte itself and sends 0x80 and above through the
    // input-method path. Characters below 0x20 are dropped there.
    for (const QChar ch : text) {
        if (model_.caretColumn() == CaretColumn::Hex) {
            model_.typeHexDigit(ch.unicode());
        } else if (ch.unicode() >= 0x20 && ch.unicode() < 0x80) {
            model_.typeCharacter(static_cast<std::uint8_t>(ch.unicode()));
        } else if (ch.unicode() >= 0x80) {
            if (const auto code = imeCodeOf(QString(ch)))
                model_.typeImeCharacter(*code);
        }
    }
    event->accept();
}

void CHexEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // Each committed character arrives as its Windows-31J code, the form the model takes.
    const QString commit = event->commitString();
    for (int i = 0; i < commit.size(); ++i) {
        // A surrogate pair is converted as one character and the loop skips its low half.
        const int length = commit.at(i).isHighSurrogate() && i + 1 < commit.size() ? 2 : 1;
        if (const auto code = imeCodeOf(commit.mid(i, length)))
            model_.typeImeCharacter(*code);
        i += length - 1;
    }
    event->accept();
}

QVariant CHexEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The input method places its window at the caret, or gets an empty rectangle when the caret
    // is out of view.
    if (query == Qt::ImCursorRectangle)
        return caretRect();
    if (query == Qt::ImFont)
        return font();
    return QAbstractScrollArea::inputMethodQuery(query);
}

void CHexEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    const HexLayout::Hit hit = layout_.hitTest(p.x(), p.y(), topLine_, horizontalOffset_);
    // A click on the header does nothing, and does not take focus either.
    if (hit.onHeader)
        return;
    setFocus(Qt::MouseFocusReason);
    // Shift+click extends the selection from the current caret by the keyboard rules and switches
    // the column, but does not take the hit's nibble. A plain click clears the selection first.
    if (event->modifiers() & Qt::ShiftModifier) {
        model_.moveCaret(static_cast<Position>(hit.byte), SelectionMove::Extend);
        model_.setCaretColumn(hit.column);
    } else {
        model_.clearSelection();
        model_.placeCaret(static_cast<Position>(hit.byte), hit.column, hit.nibble);
    }
    // The anchor is the byte under the caret. At the end of the data it is the last byte, so
    // length 10 with the caret at 10 gives anchor 9.
    dragAnchor_ = model_.caret() == model_.length() && model_.caret() > 0 ? model_.caret() - 1 : model_.caret();
    dragColumn_ = model_.caretColumn();
    dragging_ = true;
    lastDragPoint_ = p;
    viewport()->update();
}

void CHexEdit::dragTo(const QPoint& p)
{
    // y is held at or below the first data row so that a drag above the view never hits the
    // header, and the forced column keeps the column the drag began in.
    const HexLayout::Hit hit = layout_.hitTest(p.x(), std::max(p.y(), layout_.showHeader() ? cellHeight_ : 0), topLine_,
        horizontalOffset_, &dragColumn_);
    Position caret = static_cast<Position>(hit.byte);
    if (caret == dragAnchor_ && !model_.hasSelection())
        return;
    // Forward drags select anchor..hit, with an end-of-data hit cut to the last byte. Backward
    // drags select hit..anchor. With anchor 5, hit 9 gives [5, 9] and caret 9.
    if (dragAnchor_ < caret) {
        if (caret == model_.length())
            caret = model_.length() - 1;
        model_.setSelection(dragAnchor_, caret);
    } else {
        model_.setSelection(caret, dragAnchor_);
    }
    // Keep, so the moveCaret call does not undo the selection just set.
    model_.moveCaret(caret, SelectionMove::Keep);
    scrollCaretIntoView();
    viewport()->update();
}

void CHexEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_)
        return;
    lastDragPoint_ = event->position().toPoint();
    dragTo(lastDragPoint_);
    // Outside the window a timer keeps extending, so the view scrolls with the pointer held still.
    if (viewport()->rect().contains(lastDragPoint_))
        dragTimer_.stop();
    else if (!dragTimer_.isActive())
        dragTimer_.start();
}

void CHexEdit::onDragTimer()
{
    if (!dragging_) {
        dragTimer_.stop();
        return;
    }
    const int y = lastDragPoint_.y();
    // Each 200 ms tick with the pointer above or below the viewport scrolls one line, then extends
    // the selection to the new line under the pointer.
    if (y < 0 && topLine_ >= 16)
        topLine_ -= 16;
    else if (y >= viewport()->height())
        topLine_ = std::min(topLine_ + 16, layout_.maxTopLine());
    dragTo(lastDragPoint_);
}

void CHexEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !dragging_)
        return;
    dragging_ = false;
    dragTimer_.stop();
    // A caret left on the selection's last byte moves one past it, [5, 9] with caret 9 becoming
    // caret 10, so Shift+navigation treats it as the caret after the selection.
    if (model_.hasSelection() && model_.caret() == model_.selectionEnd())
        model_.moveCaret(model_.selectionEnd() + 1, SelectionMove::Keep);
    viewport()->update();
}

void CHexEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const HexLayout::Hit hit = layout_.hitTest(p.x(), p.y(), topLine_, horizontalOffset_);
    // Double-click selects the single byte hit, with the caret after it. The header and the end
    // position are ignored.
    if (hit.onHeader || static_cast<Position>(hit.byte) >= model_.length())
        return;
    const auto byte = static_cast<Position>(hit.byte);
    model_.setSelection(byte, byte);
    model_.moveCaret(byte + 1, SelectionMove::Keep);
    viewport()->update();
}

void CHexEdit::wheelEvent(QWheelEvent* event)
{
    if (!layout_.verticalBar())
        return;
    // 120 units per notch and three lines per notch. A delta of 240 scrolls 6 lines toward the
    // start. Deltas under 120 scroll nothing.
    const int notches = event->angleDelta().y() / 120;
    const int lines = -3 * notches;
    const auto current = static_cast<std::int64_t>(topLine_ / 16);
    const std::int64_t target = std::max<std::int64_t>(0, current + lines);
    topLine_ = std::min(static_cast<std::uint64_t>(target) * 16, layout_.maxTopLine());
    updateScrollBars();
    viewport()->update();
    event->accept();
}

void CHexEdit::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Regaining focus recomputes the layout, which also scrolls the caret into view and repaints
    // it.
    recomputeLayout();
}

void CHexEdit::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void CHexEdit::contextMenuEvent(QContextMenuEvent* event)
{
    setFocus(Qt::OtherFocusReason);
    // A menu opened from the keyboard appears 5 pixels inside the widget's top-left corner.
    const QPoint global = event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(5, 5)) : event->globalPos();
    showContextMenu(global);
}

bool CHexEdit::commandEnabled(EditorCommand command) const
{
    // Copy needs only a selection, so it stays enabled on a read-only model. Cut also needs the
    // model to be editable. Commands not listed here are always enabled.
    switch (command) {
    case EditorCommand::Undo:
        return model_.canUndo();
    case EditorCommand::Redo:
        return model_.canRedo();
    case EditorCommand::SelectAll:
        return model_.length() > 0;
    case EditorCommand::Copy:
        return model_.hasSelection();
    case EditorCommand::Cut:
        return model_.hasSelection() && model_.editable();
    case EditorCommand::Paste:
        return model_.canPaste();
    case EditorCommand::Marker:
        return model_.hasSelection() && model_.markers() != nullptr;
    default:
        return true;
    }
}

void CHexEdit::runCommand(EditorCommand command)
{
    // The check is repeated so a disabled command never runs through this path. Model commands run
    // here, and the rest go to the owner through commandRequested.
    if (!commandEnabled(command))
        return;
    switch (command) {
    case EditorCommand::Undo:
        model_.undo();
        break;
    case EditorCommand::Redo:
        model_.redo();
        break;
    case EditorCommand::SelectAll:
        model_.selectAll();
        break;
    case EditorCommand::Copy:
        model_.copy();
        break;
    case EditorCommand::Cut:
        model_.cut();
        break;
    case EditorCommand::Paste:
        model_.paste();
        break;
    default:
        emit commandRequested(command);
        break;
    }
    viewport()->update();
}

void CHexEdit::showContextMenu(const QPoint& globalPos)
{
    QMenu menu(this);
    for (EditorCommand command : menuCommands()) {
        QAction* action = menu.addAction(editorCommandText(command));
        action->setEnabled(commandEnabled(command));
        connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
    }
    menu.exec(globalPos);
}

bool CHexEdit::viewportEvent(QEvent* event)
{
    // Tooltips show the comment of the marker under the pointer, cut to 1023 bytes and converted
    // from Windows-31J. Anywhere else the tooltip is hidden, and the event is always consumed.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const HexLayout::Hit hit = layout_.hitTest(help->pos().x(), help->pos().y(), topLine_, horizontalOffset_);
        const bintools::MarkerList* markers = model_.markers();
        const bintools::Marker* marker = nullptr;
        if (!hit.onHeader && markers && static_cast<Position>(hit.byte) < model_.length())
            marker = markers->markerAt(static_cast<Position>(hit.byte));
        if (marker) {
            const std::string comment = marker->comment.substr(0, 1023);
            QToolTip::showText(help->globalPos(), ui::fromCp932(comment), viewport());
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

bool CHexEdit::focusNextPrevChild(bool next)
{
    return QAbstractScrollArea::focusNextPrevChild(next);
}

} // namespace wirelisk::hexedit
