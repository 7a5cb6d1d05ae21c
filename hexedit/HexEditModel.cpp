/*
 * Holds a hex editor's editing state: a HexBuffer, a caret with the nibble being typed, an
 * inclusive selection of byte indexes, the modes, and undo and redo histories. Each public
 * operation opens a Batch, and the listener hears the collected change flags once, when the
 * outermost Batch ends. Edits go through the recording primitives, which push an EditRecord onto
 * the undo history, empty the redo history and change the buffer. Typing first calls prepareToType
 * to make room. undo and redo replay records through reverseNewest, which moves them between the
 * two histories. Positions are signed: toSize turns negatives into 0 before a buffer call, and the
 * buffer cuts ranges at the end.
 */
#include "hexedit/HexEditModel.h"

#include "platform/TextParse.h"

#include <algorithm>
#include <utility>

namespace wirelisk::hexedit {

namespace {

std::size_t toSize(HexEditModel::Position value)
{
    // Negative positions, such as -1 for no selection, become 0 rather than a huge unsigned value.
    return static_cast<std::size_t>(std::max<HexEditModel::Position>(value, 0));
}

} // namespace

// Collects the changes of one public call (which may run others, as cut runs copy) and tells
// the listener once, when the outermost call ends.
class HexEditModel::Batch {
public:
    // Batches nest by counting, so a public call made from inside another only adds to the outer
    // Batch.
    explicit Batch(HexEditModel& model) : model_(model) { ++model_.batchDepth_; }
    ~Batch()
    {
        if (--model_.batchDepth_ != 0 || model_.pending_ == 0)
            return;
        // pending_ is reset before the listener runs, so changes the listener itself causes start
        // a fresh set of flags.
        const unsigned changes = std::exchange(model_.pending_, 0u);
        if (model_.listener_)
            model_.listener_(changes);
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

private:
    HexEditModel& model_;
};

std::uint8_t HexEditModel::byteAt(Position i) const
{
    // Out-of-range indexes read as 0 instead of reaching HexBuffer::at, which requires i < size().
    return i >= 0 && i < length() ? buffer_.at(static_cast<std::size_t>(i)) : std::uint8_t {0};
}

Bytes HexEditModel::bytes(Position pos, Position n) const
{
    return buffer_.bytes(toSize(pos), toSize(n));
}

HexEditModel::Position HexEditModel::clampPosition(Position pos) const
{
    return std::clamp<Position>(pos, 0, length());
}

void HexEditModel::setCaret(Position caret, int nibble)
{
    const Position clamped = clampPosition(caret);
    // At the end of the data there is no byte to half-type, so the nibble is forced to 0 there.
    const int digit = clamped == length() ? 0 : (nibble != 0 ? 1 : 0);
    if (clamped != caret_ || digit != nibble_)
        changed(ChangedCaret);
    caret_ = clamped;
    nibble_ = digit;
}

// ---- Data -------------------------------------------------------------------------------------

void HexEditModel::replaceData(ByteSpan bytes)
{
    Batch batch(*this);
    // The replacement is recorded as a deletion of the whole old buffer followed by an insertion.
    // Undo therefore takes two steps: the first removes the new data, the second restores the old.
    if (!buffer_.empty())
        recordUserEdit({0, EditKind::Delete, length(), buffer_.all()});
    if (!bytes.empty())
        recordUserEdit({0, EditKind::Insert, static_cast<Position>(bytes.size()), {}});
    buffer_.assign(bytes);
    setSelectionRange(-1, -1);
    setCaret(0, 0);
    changed(ChangedData | ReplacedData | ChangedCaret);
}

void HexEditModel::loadData(ByteSpan bytes)
{
    Batch batch(*this);
    // clear frees the chunks, while assign would keep them for reuse.
    if (bytes.empty())
        buffer_.clear();
    else
        buffer_.assign(bytes);
    // Unlike replaceData, loading starts a fresh document, so no history survives.
    clearHistory();
    setSelectionRange(-1, -1);
    setCaret(0, 0);
    changed(ChangedData | ReplacedData | ChangedCaret);
}

// ---- State ------------------------------------------------------------------------------------

void HexEditModel::setEditable(bool editable)
{
    Batch batch(*this);
    if (editable_ != editable)
        changed(ChangedMode);
    editable_ = editable;
}

void HexEditModel::setTextCode(TextCode code)
{
    Batch batch(*this);
    if (textCode_ != code)
        changed(ChangedMode);
    textCode_ = code;
}

void HexEditModel::setCaretColumn(CaretColumn column)
{
    Batch batch(*this);
    if (caretColumn_ != column)
        changed(ChangedCaret);
    caretColumn_ = column;
}

bool HexEditModel::toggleInsertMode()
{
    if (!editable_)
        return false;
    setInsertMode(!insertMode_);
    return true;
}

void HexEditModel::setInsertMode(bool insert)
{
    Batch batch(*this);
    if (insertMode_ != insert)
        changed(ChangedMode);
    insertMode_ = insert;
}

// ---- Caret and selection ----------------------------------------------------------------------

void HexEditModel::moveCaret(Position to, SelectionMove how)
{
    Batch batch(*this);
    // The target is clamped first, so the selection is computed against a position inside the
    // data.
    const Position target = clampPosition(to);
    if (how == SelectionMove::Clear)
        setSelectionRange(-1, -1);
    else if (how == SelectionMove::Extend)
        extendSelection(caret_, target);
    setCaret(target, 0);
}

void HexEditModel::extendSelection(Position b, Position c)
{
    const Position start = selectionStart_;
    const Position end = selectionEnd_;
    // Positions are caret boundaries and the selection holds the bytes between the anchor and the
    // new caret c. If the caret sits just past the selection, the anchor is start. For example,
    // caret 7 with selection [5,6] moved to 3 gives [3,4].
    if (hasSelection() && end + 1 == b) {
        if (c < start)
            setSelectionRange(c, start - 1);
        else
            setSelectionRange(start, c - 1);
    } else if (hasSelection() && start == b) {
        if (c - 1 > end)
            setSelectionRange(end + 1, c - 1);
        else
            setSelectionRange(c, end);
    } else if (c < b) {
        setSelectionRange(c, b - 1);
    } else if (c > b) {
        setSelectionRange(b, c - 1);
    } else {
        setSelectionRange(-1, -1);
    }
}

void HexEditModel::placeCaret(Position to, CaretColumn column, int nibble)
{
    Batch batch(*this);
    setCaretColumn(column);
    setCaret(to, nibble);
}

void HexEditModel::setSelection(Position start, Position end)
{
    Batch batch(*this);
    // end is clamped to the last byte, so a selection running past the data is kept instead of
    // being discarded by setSelectionRange.
    setSelectionRange(start, std::min(end, length() - 1));
}

void HexEditModel::clearSelection()
{
    Batch batch(*this);
    setSelectionRange(-1, -1);
}

// Every selection change goes through here, so the invariant (inside the data, or none) holds
// and an empty range (start = end + 1) becomes no selection.
void HexEditModel::setSelectionRange(Position start, Position end)
{
    // An empty range such as [5,4] also fails here and becomes no selection.
    if (start < 0 || end < start || end >= length()) {
        start = -1;
        end = -1;
    }
    if (start != selectionStart_ || end != selectionEnd_)
        changed(ChangedSelection);
    selectionStart_ = start;
    selectionEnd_ = end;
}

bool HexEditModel::selectAll()
{
    // An empty buffer has no byte to select, so false tells the caller nothing happened.
    if (buffer_.empty())
        return false;
    Batch batch(*this);
    setSelectionRange(0, length() - 1);
    setCaret(0, 0);
    return true;
}

// ---- Recording primitives ---------------------------------------------------------------------

void HexEditModel::recordUserEdit(EditRecord record)
{
    undo_.push(std::move(record));
    // A new edit makes the undone edits unreachable, so the redo history is emptied.
    redo_.clear();
    changed(ChangedHistory);
}

void HexEditModel::deleteBytes(Position pos, Position n)
{
    // The bytes are read before erasing, so undo can reinsert them.
    recordUserEdit({pos, EditKind::Delete, n, buffer_.bytes(toSize(pos), toSize(n))});
    buffer_.erase(toSize(pos), toSize(n));
    setSelectionRange(-1, -1);
    setCaret(pos, 0);
    changed(ChangedData);
}

void HexEditModel::insertBytes(Position pos, ByteSpan bytes)
{
    // An Insert record carries no bytes. Undo reads the bytes back from the buffer at that
    // position.
    buffer_.insert(toSize(pos), bytes);
    recordUserEdit({pos, EditKind::Insert, static_cast<Position>(bytes.size()), {}});
    changed(ChangedData);
}

void HexEditModel::overwriteBytes(Position pos, ByteSpan bytes)
{
    // The old bytes are captured before the write, so the record can swap them back.
    recordUserEdit({pos, EditKind::Overwrite, static_cast<Position>(bytes.size()), buffer_.bytes(toSize(pos), bytes.size())});
    buffer_.overwrite(toSize(pos), bytes);
    changed(ChangedData);
}

void HexEditModel::zeroBytes(Position pos, Position n)
{
    recordUserEdit({pos, EditKind::Overwrite, n, buffer_.bytes(toSize(pos), toSize(n))});
    buffer_.fill(toSize(pos), toSize(n), 0);
    changed(ChangedData);
}

// ---- Typing -----------------------------------------------------------------------------------

// Makes room for one typed byte. The zero byte inserted here is not recorded on its own: the
// caller records the typed byte as an insertion at the caret.
HexEditModel::Prepared HexEditModel::prepareToType()
{
    if (!hasSelection()) {
        if (caret_ == length()) {
            // In overwrite mode the caret at the end has nothing to overwrite, and typing is
            // refused.
            if (!insertMode_)
                return Prepared::Refuse;
            buffer_.insertZeros(toSize(caret_), 1);
            return Prepared::Insert;
        }
        // In insert mode only the first digit of a byte makes room. The second digit completes the
        // byte typed just before it.
        if (insertMode_ && nibble_ == 0) {
            buffer_.insertZeros(toSize(caret_), 1);
            return Prepared::Insert;
        }
        return Prepared::Overwrite;
    }
    const Position start = selectionStart_;
    const Position n = selectionLength();
    if (insertMode_) {
        // deleteBytes leaves the caret at start, so the zero byte goes where the selection was.
        deleteBytes(start, n);
        buffer_.insertZeros(toSize(caret_), 1);
        return Prepared::Insert;
    }
    // Overwrite mode keeps the length, so the selection is zeroed and the digit goes into its
    // first byte.
    zeroBytes(start, n);
    setSelectionRange(-1, -1);
    setCaret(start, 0);
    return Prepared::Overwrite;
}

bool HexEditModel::typeHexDigit(char32_t digit)
{
    const int value = platform::hexDigitValue(digit);
    if (!editable_ || caretColumn_ != CaretColumn::Hex || value < 0)
        return false;
    Batch batch(*this);
    const Prepared prepared = prepareToType();
    if (prepared == Prepared::Refuse)
        return false;
    const auto pos = static_cast<std::size_t>(caret_);
    const std::uint8_t old = buffer_.at(pos);
    // The record is pushed before the byte is written, so an Overwrite record holds the byte as it
    // was.
    if (prepared == Prepared::Insert)
        recordUserEdit({caret_, EditKind::Insert, 1, {}});
    else
        recordUserEdit({caret_, EditKind::Overwrite, 1, {old}});
    const auto nibbleValue = static_cast<unsigned>(value);
    // For example, old 0xA5 with digit C at nibble 0 gives 0xC5, and then digit 3 at nibble 1
    // gives 0xC3.
    const auto updated = static_cast<std::uint8_t>(nibble_ == 0 ? (nibbleValue << 4) | (old & 0x0Fu) : (old & 0xF0u) | nibbleValue);
    const std::uint8_t one[] = {updated};
    buffer_.overwrite(pos, one);
    changed(ChangedData);
    if (nibble_ == 0) {
        nibble_ = 1;
        changed(ChangedCaret);
    } else {
        setCaret(caret_ + 1, 0);
    }
    return true;
}

bool HexEditModel::typeCharacter(std::uint8_t byte)
{
    // Bytes below 0x20 (control codes) are rejected, as is any typing outside the text column.
    if (!editable_ || caretColumn_ != CaretColumn::Text || byte < 0x20)
        return false;
    Batch batch(*this);
    const Prepared prepared = prepareToType();
    if (prepared == Prepared::Refuse)
        return false;
    const auto pos = static_cast<std::size_t>(caret_);
    if (prepared == Prepared::Insert)
        recordUserEdit({caret_, EditKind::Insert, 1, {}});
    else
        recordUserEdit({caret_, EditKind::Overwrite, 1, {buffer_.at(pos)}});
    const std::uint8_t one[] = {byte};
    buffer_.overwrite(pos, one);
    changed(ChangedData);
    setCaret(caret_ + 1, 0);
    return true;
}

bool HexEditModel::typeImeCharacter(std::uint16_t code)
{
    if (!editable_)
        return false;
    // A set imeEncoder_ takes precedence, and defaultImeBytes is used otherwise. An empty result
    // means the character cannot be encoded.
    const Bytes bytes = imeEncoder_ ? imeEncoder_(code, textCode_) : defaultImeBytes(code, textCode_);
    if (bytes.empty())
        return false;
    Batch batch(*this);
    if (!storeByPasteRule(bytes))
        return false;
    // The caret moves past the stored bytes. setCaret clamps it to the end when overwrite mode
    // wrote fewer.
    setCaret(caret_ + static_cast<Position>(bytes.size()), 0);
    return true;
}

// ---- Clipboard --------------------------------------------------------------------------------

bool HexEditModel::storeByPasteRule(ByteSpan bytes)
{
    if (insertMode_) {
        if (hasSelection())
            deleteBytes(selectionStart_, selectionLength());
        insertBytes(caret_, bytes);
        // In insert mode the caret stays at the start of the inserted bytes. The call only resets
        // the nibble.
        setCaret(caret_, 0);
        return true;
    }
    std::size_t n = bytes.size();
    if (hasSelection()) {
        // Overwrite writes no more than the selection covers. For example, pasting 10 bytes over a
        // 4-byte selection writes 4.
        n = std::min(n, toSize(selectionLength()));
        setCaret(selectionStart_, 0);
        setSelectionRange(-1, -1);
    }
    // Overwrite never lengthens the buffer; at the end nothing is written or recorded.
    n = std::min(n, toSize(length() - caret_));
    setCaret(caret_, 0);
    if (n == 0)
        return false;
    overwriteBytes(caret_, bytes.first(n));
    return true;
}

bool HexEditModel::copy()
{
    if (!hasSelection() || clipboard_ == nullptr)
        return false;
    putBytes(*clipboard_, buffer_.bytes(toSize(selectionStart_), toSize(selectionLength())));
    return true;
}

bool HexEditModel::cut()
{
    if (!editable_ || !hasSelection() || clipboard_ == nullptr)
        return false;
    Batch batch(*this);
    // The Batch opened here also covers copy, so the listener hears one notification for the whole
    // cut.
    copy();
    const Position start = selectionStart_;
    const Position n = selectionLength();
    // Overwrite mode keeps the length, so a cut there zeroes the bytes instead of removing them.
    if (insertMode_) {
        deleteBytes(start, n);
    } else {
        zeroBytes(start, n);
        setSelectionRange(-1, -1);
        setCaret(start, 0);
    }
    return true;
}

bool HexEditModel::paste()
{
    if (!editable_ || clipboard_ == nullptr)
        return false;
    const Bytes bytes = takeBytes(*clipboard_);
    if (bytes.empty())
        return false;
    Batch batch(*this);
    return storeByPasteRule(bytes);
}

// ---- Deleting ---------------------------------------------------------------------------------

bool HexEditModel::deleteForward()
{
    if (!editable_)
        return false;
    Batch batch(*this);
    if (hasSelection()) {
        const Position start = selectionStart_;
        const Position n = selectionLength();
        if (insertMode_) {
            deleteBytes(start, n);
        } else {
            zeroBytes(start, n);
            setSelectionRange(-1, -1);
            setCaret(start, 0);
        }
        return true;
    }
    // Without a selection, overwrite mode has nothing to delete, and the end of the data has no
    // byte ahead.
    if (!insertMode_ || caret_ >= length())
        return false;
    deleteBytes(caret_, 1);
    return true;
}

bool HexEditModel::deleteBackward()
{
    // Backspace exists only in insert mode; in overwrite mode it does nothing and returns false.
    if (!editable_ || !insertMode_)
        return false;
    Batch batch(*this);
    if (hasSelection()) {
        deleteBytes(selectionStart_, selectionLength());
        return true;
    }
    if (caret_ == 0)
        return false;
    deleteBytes(caret_ - 1, 1);
    return true;
}

// ---- History ----------------------------------------------------------------------------------

bool HexEditModel::undo()
{
    if (!canUndo())
        return false;
    Batch batch(*this);
    reverseNewest(undo_, redo_);
    return true;
}

bool HexEditModel::redo()
{
    if (!canRedo())
        return false;
    Batch batch(*this);
    reverseNewest(redo_, undo_);
    return true;
}

// Applies the opposite of the newest record of `from` and pushes the record of what it did
// onto `to`; the redo history is not emptied here, since this is not a user edit.
void HexEditModel::reverseNewest(EditHistory& from, EditHistory& to)
{
    EditRecord record = from.takeNewest();
    // The record position is clamped to the current length before use, and the caret returns there
    // afterwards.
    const Position pos = clampPosition(record.position);
    const std::size_t at = toSize(pos);
    switch (record.kind) {
    case EditKind::Insert: {
        // The removed bytes are read back before erasing and stored in the Delete record pushed
        // for the opposite step.
        Bytes removed = buffer_.bytes(at, toSize(record.length));
        const auto n = static_cast<Position>(removed.size());
        buffer_.erase(at, removed.size());
        to.push({pos, EditKind::Delete, n, std::move(removed)});
        break;
    }
    case EditKind::Overwrite: {
        // The bytes now present are captured, so the next step in the opposite direction can swap
        // them back.
        Bytes current = buffer_.bytes(at, record.bytes.size());
        buffer_.overwrite(at, record.bytes);
        to.push({pos, EditKind::Overwrite, static_cast<Position>(current.size()), std::move(current)});
        break;
    }
    case EditKind::Delete:
        buffer_.insert(at, record.bytes);
        to.push({pos, EditKind::Insert, static_cast<Position>(record.bytes.size()), {}});
        break;
    }
    setSelectionRange(-1, -1);
    setCaret(pos, 0);
    changed(ChangedData | ChangedHistory);
}

void HexEditModel::clearHistory()
{
    Batch batch(*this);
    // ChangedHistory is raised only when something is actually discarded.
    if (!undo_.empty() || !redo_.empty())
        changed(ChangedHistory);
    undo_.clear();
    redo_.clear();
}

// ---- Hooks ------------------------------------------------------------------------------------

void HexEditModel::setMarkers(bintools::MarkerList* markers)
{
    Batch batch(*this);
    markers_ = markers;
    changed(ChangedData);
}

void HexEditModel::setAnalysisHighlight(Position start, Position length)
{
    Batch batch(*this);
    // A negative start or length turns both into -1, meaning no highlight. A change is raised as
    // ChangedData.
    if (start < 0 || length < 0) {
        start = -1;
        length = -1;
    }
    if (start != analysisStart_ || length != analysisLength_)
        changed(ChangedData);
    analysisStart_ = start;
    analysisLength_ = length;
}

} // namespace wirelisk::hexedit
