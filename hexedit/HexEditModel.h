#pragma once
// HexEditModel: the state and editing rules of one hex editor, free of any window system. It
// holds the bytes, the caret (a byte index 0..length, with the nibble and the column that take
// keyboard input), the insert/overwrite mode, the selection, the undo and redo histories and
// the editable flag, and carries every editing operation: typing, paste, copy, cut, delete,
// undo, redo, replacing the whole buffer. The view turns keys, mouse and menus into these calls
// and paints from the accessors.
//
// Ownership: the model owns its bytes and histories. The clipboard and the marker list are the
// owner's and must outlive the model or be unset first. The change listener runs once at the end
// of each call that changed something; it may read the model and must not throw.
//
// Thread: the user-interface thread. The model has no lock; engine threads that read or replace
// the send data must go through that thread (or a lock the owner keeps around every call).
//
// Conventions: positions are byte indexes; the selection is the inclusive range [start, end]
// with start -1 when there is none, and always lies inside the data. User operations return
// whether they changed anything; on a read-only model the modifying ones do nothing.
#include "hexedit/CaretColumn.h"
#include "hexedit/Clipboard.h"
#include "hexedit/EditHistory.h"
#include "hexedit/HexBuffer.h"
#include "hexedit/ImeBytes.h"
#include "platform/Bytes.h"

#include <cstdint>
#include <functional>
#include <utility>

namespace wirelisk::bintools {
class MarkerList;
}

namespace wirelisk::hexedit {

// How moving the caret treats the selection: cleared (a plain navigation key), extended by the
// keyboard rules (Shift + navigation), or left alone (Ctrl+Home, Ctrl+End, mouse code that sets
// the selection itself).
enum class SelectionMove { Clear, Extend, Keep };

// What one call changed; a listener receives the union of these bits once per call.
enum ModelChange : unsigned {
    ChangedData = 1u << 0,
    ChangedCaret = 1u << 1,     // caret, nibble or caret column
    ChangedSelection = 1u << 2,
    ChangedMode = 1u << 3,      // insert mode, editable flag or text code
    ChangedHistory = 1u << 4,
    ReplacedData = 1u << 5,     // a whole new buffer: the view scrolls back to the top
};

class HexEditModel {
public:
    using Position = std::int64_t;
    using ChangeListener = std::function<void(unsigned changes)>;

    HexEditModel() = default;
    explicit HexEditModel(Clipboard* clipboard) : clipboard_(clipboard) {}
    HexEditModel(const HexEditModel&) = delete;
    HexEditModel& operator=(const HexEditModel&) = delete;

    // --- Data ---------------------------------------------------------------------------
    const HexBuffer& buffer() const { return buffer_; }
    Position length() const { return static_cast<Position>(buffer_.size()); }
    // The byte at i; 0 outside the data.
    std::uint8_t byteAt(Position i) const;
    // A copy of the whole buffer, as the send path and the script API take it.
    Bytes data() const { return buffer_.all(); }
    // A copy of [pos, pos + n), cut at the end (for painting and the analysis window).
    Bytes bytes(Position pos, Position n) const;

    // The undoable replacement: records the old bytes (delete) and the new ones (insert), then
    // installs them with the caret at 0 and no selection. It is the owner's call, so it works
    // on a read-only model too.
    void replaceData(ByteSpan bytes);
    // Installs bytes without recording and empties both histories: for read-only viewers,
    // which have nothing to undo, and for the data-clear command (clearData()).
    void loadData(ByteSpan bytes);
    void clearData() { loadData({}); }

    // --- State --------------------------------------------------------------------------
    Position caret() const { return caret_; }
    int nibble() const { return nibble_; }
    CaretColumn caretColumn() const { return caretColumn_; }
    bool insertMode() const { return insertMode_; }
    bool editable() const { return editable_; }
    TextCode textCode() const { return textCode_; }

    bool hasSelection() const { return selectionStart_ >= 0; }
    Position selectionStart() const { return selectionStart_; }
    Position selectionEnd() const { return selectionEnd_; }
    Position selectionLength() const { return hasSelection() ? selectionEnd_ - selectionStart_ + 1 : 0; }
    bool isSelected(Position i) const { return hasSelection() && i >= selectionStart_ && i <= selectionEnd_; }

    void setEditable(bool editable);
    void setTextCode(TextCode code);
    void setCaretColumn(CaretColumn column);
    // The Insert key: flips the mode on an editable model only.
    bool toggleInsertMode();
    // The owner's setting, whatever the editable flag.
    void setInsertMode(bool insert);

    // --- Caret and selection ------------------------------------------------------------
    // Moves the caret (clamped to 0..length, nibble 0) and treats the selection as `how` says.
    // With Extend, b being the caret before and c after the move:
    //   no selection:                   c < b selects [c, b-1], c > b selects [b, c-1];
    //   caret after the selection:      c < start gives [c, start-1], otherwise end = c-1;
    //   caret at the selection's start: c-1 > end gives [end+1, c-1], otherwise start = c;
    // a result whose start exceeds its end by one is empty and leaves no selection. A selection
    // that the caret touches on neither side (left so by the owner) is treated as none.
    void moveCaret(Position to, SelectionMove how = SelectionMove::Clear);
    // A mouse hit: caret, column and nibble at once; the selection is left alone. At the end of
    // the data the nibble is 0.
    void placeCaret(Position to, CaretColumn column, int nibble);
    // Sets [start, end]; an end past the data is cut to the last byte; a range that is empty
    // or starts outside the data clears the selection.
    void setSelection(Position start, Position end);
    void clearSelection();
    // Selection [0, length-1] with the caret at 0; nothing on an empty buffer.
    bool selectAll();

    // --- Editing (user operations) -------------------------------------------------------
    // Hex column input: '0'-'9', 'a'-'f', 'A'-'F'; the first digit sets the high nibble and
    // stays on the byte, the second sets the low nibble and moves on.
    bool typeHexDigit(char32_t digit);
    // Text column input: the byte itself; bytes below 0x20 are ignored.
    bool typeCharacter(std::uint8_t byte);
    // Input-method character (see ImeBytes.h): stored by the paste rule, caret after it.
    bool typeImeCharacter(std::uint16_t code);

    // Selection to the clipboard in both formats; works on a read-only model.
    bool copy();
    // Copy, then delete (insert mode) or zero (overwrite mode) the selection. Needs a clipboard.
    bool cut();
    // Insert mode: replaces the selection, if any, with the bytes. Overwrite mode: writes over
    // the selection (cut to its length) or from the caret, never past the end. The caret is left
    // where the pasted bytes begin.
    bool paste();
    bool deleteForward();
    bool deleteBackward();
    bool undo();
    bool redo();

    bool canUndo() const { return editable_ && !undo_.empty(); }
    bool canRedo() const { return editable_ && !redo_.empty(); }
    bool canPaste() const { return editable_ && clipboard_ != nullptr && hexedit::canPaste(*clipboard_); }

    // Empties both histories. Emptying only the undo history would leave redo records that no
    // longer fit the buffer.
    void clearHistory();
    const EditHistory& undoHistory() const { return undo_; }
    const EditHistory& redoHistory() const { return redo_; }

    // --- Hooks ---------------------------------------------------------------------------
    void setClipboard(Clipboard* clipboard) { clipboard_ = clipboard; }
    Clipboard* clipboard() const { return clipboard_; }
    // Installs the character-code conversion for input-method characters; an empty function
    // restores defaultImeBytes().
    void setImeEncoder(ImeEncoder encoder) { imeEncoder_ = std::move(encoder); }
    void setChangeListener(ChangeListener listener) { listener_ = std::move(listener); }

    // The editor's markers are kept by their owner; the model only carries the pointer so the
    // view finds them next to the data. Markers do not follow edits.
    void setMarkers(bintools::MarkerList* markers);
    bintools::MarkerList* markers() const { return markers_; }

    // The range shown highlighted while the data analysis window is open; start -1 for none.
    void setAnalysisHighlight(Position start, Position length);
    void clearAnalysisHighlight() { setAnalysisHighlight(-1, -1); }
    Position analysisStart() const { return analysisStart_; }
    Position analysisLength() const { return analysisLength_; }
    bool isHighlighted(Position i) const
    {
        return analysisStart_ >= 0 && i >= analysisStart_ && i < analysisStart_ + analysisLength_;
    }

private:
    enum class Prepared { Insert, Overwrite, Refuse };
    class Batch;

    Prepared prepareToType();
    bool storeByPasteRule(ByteSpan bytes);
    void recordUserEdit(EditRecord record);
    void deleteBytes(Position pos, Position n);
    void insertBytes(Position pos, ByteSpan bytes);
    void overwriteBytes(Position pos, ByteSpan bytes);
    void zeroBytes(Position pos, Position n);
    void reverseNewest(EditHistory& from, EditHistory& to);
    void extendSelection(Position before, Position after);
    void setSelectionRange(Position start, Position end);
    void setCaret(Position caret, int nibble);
    Position clampPosition(Position pos) const;
    void changed(unsigned changes) { pending_ |= changes; }

    HexBuffer buffer_;
    Position caret_ = 0;
    int nibble_ = 0;
    CaretColumn caretColumn_ = CaretColumn::Hex;
    bool insertMode_ = true;
    Position selectionStart_ = -1;
    Position selectionEnd_ = -1;
    bool editable_ = true;
    TextCode textCode_ = TextCode::Ascii;
    EditHistory undo_;
    EditHistory redo_;
    Position analysisStart_ = -1;
    Position analysisLength_ = -1;

    Clipboard* clipboard_ = nullptr;
    bintools::MarkerList* markers_ = nullptr;
    ImeEncoder imeEncoder_;
    ChangeListener listener_;
    unsigned pending_ = 0;
    int batchDepth_ = 0;
};

} // namespace wirelisk::hexedit
