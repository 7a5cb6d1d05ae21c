#pragma once
// Wires an editor's dialog commands (data analysis, marker, marker information, text input) to
// their windows. Properties is left to the window that knows the settings dialog.
// User-interface thread only.
namespace wirelisk::hexedit {

class CHexEdit;

void connectEditorDialogs(CHexEdit& editor);

} // namespace wirelisk::hexedit
