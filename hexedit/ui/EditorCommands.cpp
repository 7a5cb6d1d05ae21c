/*
 * Maps each EditorCommand to its translatable menu text and holds three fixed command orders: the
 * send data editor's context menu, the viewers' context menu and the send data editor window's
 * tool bar. Each list is a function-local static built on the first call and returned by
 * reference, so callers may keep the reference. Texts pass through QCoreApplication::translate
 * with the context "EditorCommands", so a loaded translator can replace them. In each text the
 * character after & is the accelerator and the part after a tab is the shown shortcut.
 */
#include "hexedit/ui/EditorCommands.h"

#include <QCoreApplication>

namespace wirelisk::hexedit {

QString editorCommandText(EditorCommand command)
{
    switch (command) {
    case EditorCommand::Undo:
        // The accelerator stays in brackets such as "(&U)" and the shortcut after a tab; the tool
        // bar's plainText strips both, turning this into "元に戻す".
        return QCoreApplication::translate("EditorCommands", "元に戻す(&U)\tCtrl+Z");
    case EditorCommand::Redo:
        return QCoreApplication::translate("EditorCommands", "やりなおし(&Y)\tCtrl+Y");
    case EditorCommand::SelectAll:
        return QCoreApplication::translate("EditorCommands", "全て選択(&A)\tCtrl+A");
    case EditorCommand::Copy:
        return QCoreApplication::translate("EditorCommands", "ｺﾋﾟｰ(&C)\tCtrl+C");
    case EditorCommand::Cut:
        return QCoreApplication::translate("EditorCommands", "切り取り(&T)\tCtrl+X");
    case EditorCommand::Paste:
        return QCoreApplication::translate("EditorCommands", "貼り付け(&P)\tCtrl+V");
    case EditorCommand::DataAnalysis:
        return QCoreApplication::translate("EditorCommands", "ﾃﾞｰﾀ解析(&L)...");
    case EditorCommand::Marker:
        return QCoreApplication::translate("EditorCommands", "マーカー(&M)...");
    case EditorCommand::MarkerInfo:
        return QCoreApplication::translate("EditorCommands", "マーカー情報(&I)...");
    case EditorCommand::DataClear:
        return QCoreApplication::translate("EditorCommands", "ﾃﾞｰﾀｸﾘｱ(&N)...");
    case EditorCommand::ReadFile:
        return QCoreApplication::translate("EditorCommands", "ﾌｧｲﾙを読み込む(&R)...");
    case EditorCommand::SaveFile:
        return QCoreApplication::translate("EditorCommands", "ﾌｧｲﾙに保存");
    case EditorCommand::SaveAs:
        return QCoreApplication::translate("EditorCommands", "名前を付けて保存(&S)...");
    case EditorCommand::TextInput:
        return QCoreApplication::translate("EditorCommands", "ﾃｷｽﾄ入力(&E)...");
    case EditorCommand::Properties:
        return QCoreApplication::translate("EditorCommands", "ﾌﾟﾛﾊﾟﾃｨ...");
    case EditorCommand::SaveDump:
        return QCoreApplication::translate("EditorCommands", "ﾌｧｲﾙに保存(&S)...");
    case EditorCommand::SendToEditor:
        return QCoreApplication::translate("EditorCommands", "送信ﾃﾞｰﾀｴﾃﾞｨﾀに送る(&T)");
    }
    // Every enumerator returns above, so this is reached only for a value outside them, such as
    // one cast from an integer, and gives an empty string.
    return {};
}

const std::vector<EditorCommand>& sendEditorMenu()
{
    // SaveDump and SendToEditor are absent; the send editor offers ReadFile, SaveFile and SaveAs
    // instead.
    static const std::vector<EditorCommand> menu = {EditorCommand::Undo, EditorCommand::Redo, EditorCommand::SelectAll,
        EditorCommand::Copy, EditorCommand::Cut, EditorCommand::Paste, EditorCommand::DataAnalysis, EditorCommand::Marker,
        EditorCommand::MarkerInfo, EditorCommand::DataClear, EditorCommand::ReadFile, EditorCommand::SaveFile,
        EditorCommand::SaveAs, EditorCommand::TextInput, EditorCommand::Properties};
    return menu;
}

const std::vector<EditorCommand>& viewerMenu()
{
    // Leaves out every command that changes the buffer (Undo, Redo, Cut, Paste, DataClear,
    // ReadFile, TextInput) and adds SaveDump and SendToEditor, which CHexEditViewer::runCommand
    // handles itself.
    static const std::vector<EditorCommand> menu = {EditorCommand::SelectAll, EditorCommand::Copy, EditorCommand::DataAnalysis,
        EditorCommand::Marker, EditorCommand::MarkerInfo, EditorCommand::SaveDump, EditorCommand::SendToEditor,
        EditorCommand::Properties};
    return menu;
}

const std::vector<EditorCommand>& sendEditorToolBar()
{
    // The same fifteen commands as sendEditorMenu, reordered with the file and dialog commands
    // first; SendDataEditorWindow makes one action per entry in this order.
    static const std::vector<EditorCommand> bar = {EditorCommand::DataClear, EditorCommand::ReadFile, EditorCommand::SaveFile,
        EditorCommand::SaveAs, EditorCommand::TextInput, EditorCommand::DataAnalysis, EditorCommand::Marker,
        EditorCommand::MarkerInfo, EditorCommand::Undo, EditorCommand::Redo, EditorCommand::SelectAll, EditorCommand::Copy,
        EditorCommand::Cut, EditorCommand::Paste, EditorCommand::Properties};
    return bar;
}

} // namespace wirelisk::hexedit
