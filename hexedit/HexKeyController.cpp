/*
 * Turns one navigation or editing key, with its Shift and Ctrl state, into calls on the model, and
 * uses the layout only for the number of visible rows a page covers. Ctrl keys jump to either end
 * while keeping the selection, or run the select-all, clipboard and history commands. Plain keys
 * move the caret by a byte, a 16-byte line or a page, with Shift extending the selection, or
 * switch the insert mode, paste, cut and delete. The KeyResult tells the view whether the key was
 * consumed, whether to scroll back to the left edge and whether the caret shape changes.
 */
#include "hexedit/HexKeyController.h"

#include <algorithm>

namespace wirelisk::hexedit {

KeyResult handleHexKey(HexKey key, bool shift, bool ctrl, HexEditModel& model, const HexLayout& layout)
{
    KeyResult result;
    // Ctrl with Shift is not a command of the editor.
    if (shift && ctrl)
        return result;
    using Position = HexEditModel::Position;
    const Position caret = model.caret();
    const Position length = model.length();
    const Position lineStart = caret / 16 * 16;
    // A page is one line per visible row, and at least one line: 10 rows page by 160 bytes, and 0
    // rows still page by 16.
    const Position page = 16 * std::max(1, layout.visibleRows());
    const SelectionMove move = shift ? SelectionMove::Extend : SelectionMove::Clear;
    // Clamping instead of refusing lets Up on the first line land on 0 and PageDown near the end
    // land on the end. The key counts as handled even when the caret does not move.
    auto moveTo = [&](Position to, SelectionMove how) {
        model.moveCaret(std::clamp<Position>(to, 0, length), how);
        result.handled = true;
    };

    if (ctrl) {
        switch (key) {
        case HexKey::Home:
            moveTo(0, SelectionMove::Keep);
            break;
        case HexKey::End:
            moveTo(length, SelectionMove::Keep);
            break;
        case HexKey::Insert:
            // Ctrl+Insert copies only on an editable model, but it is consumed either way.
            if (model.editable())
                model.copy();
            result.handled = true;
            break;
        case HexKey::A:
            model.selectAll();
            result.handled = true;
            break;
        case HexKey::C:
            model.copy();
            result.handled = true;
            break;
        case HexKey::V:
            model.paste();
            result.handled = true;
            break;
        case HexKey::X:
            model.cut();
            result.handled = true;
            break;
        case HexKey::Y:
            model.redo();
            result.handled = true;
            break;
        case HexKey::Z:
            model.undo();
            result.handled = true;
            break;
        default:
            break;
        }
        // Any other Ctrl key goes back unhandled, so the view can pass it on.
        return result;
    }

    switch (key) {
    case HexKey::Left:
        moveTo(caret - 1, move);
        break;
    case HexKey::Right:
        moveTo(caret + 1, move);
        break;
    case HexKey::Up:
        moveTo(caret - 16, move);
        break;
    case HexKey::Down:
        moveTo(caret + 16, move);
        break;
    case HexKey::PageUp:
        moveTo(caret - page, move);
        break;
    case HexKey::PageDown:
        moveTo(caret + page, move);
        break;
    case HexKey::Home:
        moveTo(lineStart, move);
        // Only the hex column asks the view to scroll back to the left edge.
        result.resetHorizontalOffset = model.caretColumn() == CaretColumn::Hex;
        break;
    case HexKey::End:
        // Shift+End goes one past the line's last byte, so Extend selects through it: caret 16
        // with length 100 moves to 32 and selects [16, 31]. Plain End goes onto the last byte:
        // lineStart 32 with length 40 gives 39, and an empty last line (length 32) stays at 32.
        if (shift)
            moveTo(std::min(lineStart + 16, length), move);
        else
            moveTo(std::max(lineStart, std::min(lineStart + 15, length - 1)), move);
        break;
    case HexKey::Insert:
        if (shift) {
            model.paste();
        } else if (model.toggleInsertMode()) {
            result.modeToggled = true;
        }
        result.handled = true;
        break;
    case HexKey::Delete:
        if (shift)
            model.cut();
        else
            model.deleteForward();
        result.handled = true;
        break;
    case HexKey::Backspace:
        // Shift+Backspace does nothing but is still consumed.
        if (!shift)
            model.deleteBackward();
        result.handled = true;
        break;
    default:
        break;
    }
    return result;
}

} // namespace wirelisk::hexedit
