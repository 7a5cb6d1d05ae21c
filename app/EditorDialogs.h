#pragma once
// Wires a hex editor's dialog commands (data analysis, marker, marker information, text input) to
// the binary tools' windows, which work on the editor's model. Properties is left to the window
// that knows the settings dialog. User-interface thread only.
namespace wirelisk::hexedit {
class CHexEdit;
}

namespace wirelisk::app {

void connectEditorDialogs(hexedit::CHexEdit& editor);

} // namespace wirelisk::app
