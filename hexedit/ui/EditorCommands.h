#pragma once
// The commands of the hex editors, from one table: identity, menu text (with its accelerator and
// the shortcut shown after a tab), and whether the editor allows it now. The editors build their
// context menus and the send data editor window its tool bar from it; a disabled command does
// nothing wherever it is triggered from. User-interface thread only.
#include <QString>
#include <vector>

namespace wirelisk::hexedit {

class CHexEdit;

enum class EditorCommand {
    Undo,
    Redo,
    SelectAll,
    Copy,
    Cut,
    Paste,
    DataAnalysis,
    Marker,
    MarkerInfo,
    DataClear,
    ReadFile,
    SaveFile,
    SaveAs,
    TextInput,
    Properties,
    SaveDump,
    SendToEditor,
};

QString editorCommandText(EditorCommand command);

// The commands of the send data editor's menu and of the viewers' menu, in menu order; a
// separator where the value is std::nullopt is not needed, so the menus are flat lists.
const std::vector<EditorCommand>& sendEditorMenu();
const std::vector<EditorCommand>& viewerMenu();
// The send data editor window's tool bar, left to right.
const std::vector<EditorCommand>& sendEditorToolBar();

} // namespace wirelisk::hexedit
