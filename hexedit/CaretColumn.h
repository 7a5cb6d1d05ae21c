#pragma once
// Which column of a hex editor takes keyboard input: the hexadecimal digits or the characters.
// Shared by the editor model and the view geometry. Plain value.

namespace wirelisk::hexedit {

enum class CaretColumn { Hex, Text };

} // namespace wirelisk::hexedit
