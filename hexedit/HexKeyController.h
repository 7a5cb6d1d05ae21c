#pragma once
// HexKeyController: what the hex view's keys do to the model, without a widget. The view turns
// its key events into a HexKey with the Shift and Ctrl state and passes the layout it drew with;
// the controller moves the caret, extends the selection or calls the editing operation.
// User-interface thread.
#include "hexedit/HexEditModel.h"
#include "hexedit/HexLayout.h"

namespace wirelisk::hexedit {

enum class HexKey { Left, Right, Up, Down, PageUp, PageDown, Home, End, Insert, Delete, Backspace, A, C, V, X, Y, Z };

struct KeyResult {
    bool handled = false;
    bool resetHorizontalOffset = false; // Home in the hex column scrolls back to the left edge
    bool modeToggled = false;           // the caret shape changes
};

KeyResult handleHexKey(HexKey key, bool shift, bool ctrl, HexEditModel& model, const HexLayout& layout);

} // namespace wirelisk::hexedit
