#include "hexedit/ui/EditorCommands.h"

namespace wirelisk::hexedit {

QString editorCommandText(EditorCommand command)
{
    switch (command) {
    case EditorCommand::Undo:
        return QStringLiteral("元に戻す(&U)\tCtrl+Z");
    case EditorCommand::Redo:
        return QStringLiteral("やりなおし(&Y)\tCtrl+Y");
    case EditorCommand::SelectAll:
        return QStringLiteral("全て選択(&A)\tCtrl+A");
    case EditorCommand::Copy:
        return QStringLiteral("ｺﾋﾟｰ(&C)\tCtrl+C");
    case EditorCommand::Cut:
        return QStringLiteral("切り取り(&T)\tCtrl+X");
    case EditorCommand::Paste:
        return QStringLiteral("貼り付け(&P)\tCtrl+V");
    case EditorCommand::DataAnalysis:
        return QStringLiteral("ﾃﾞｰﾀ解析(&L)...");
    case EditorCommand::Marker:
        return QStringLiteral("マーカー(&M)...");
    case EditorCommand::MarkerInfo:
        return QStringLiteral("マーカー情報(&I)...");
    case EditorCommand::DataClear:
        return QStringLiteral("ﾃﾞｰﾀｸﾘｱ(&N)...");
    case EditorCommand::ReadFile:
        return QStringLiteral("ﾌｧｲﾙを読み込む(&R)...");
    case EditorCommand::SaveFile:
        return QStringLiteral("ﾌｧｲﾙに保存");
    case EditorCommand::SaveAs:
        return QStringLiteral("名前を付けて保存(&S)...");
    case EditorCommand::TextInput:
        return QStringLiteral("ﾃｷｽﾄ入力(&E)...");
    case EditorCommand::Properties:
        return QStringLiteral("ﾌﾟﾛﾊﾟﾃｨ...");
    case EditorCommand::SaveDump:
        return QStringLiteral("ﾌｧｲﾙに保存(&S)...");
    case EditorCommand::SendToEditor:
        return QStringLiteral("送信ﾃﾞｰﾀｴﾃﾞｨﾀに送る(&T)");
    }
    return {};
}

const std::vector<EditorCommand>& sendEditorMenu()
{
    static const std::vector<EditorCommand> menu = {EditorCommand::Undo, EditorCommand::Redo, EditorCommand::SelectAll,
        EditorCommand::Copy, EditorCommand::Cut, EditorCommand::Paste, EditorCommand::DataAnalysis, EditorCommand::Marker,
        EditorCommand::MarkerInfo, EditorCommand::DataClear, EditorCommand::ReadFile, EditorCommand::SaveFile,
        EditorCommand::SaveAs, EditorCommand::TextInput, EditorCommand::Properties};
    return menu;
}

const std::vector<EditorCommand>& viewerMenu()
{
    static const std::vector<EditorCommand> menu = {EditorCommand::SelectAll, EditorCommand::Copy, EditorCommand::DataAnalysis,
        EditorCommand::Marker, EditorCommand::MarkerInfo, EditorCommand::SaveDump, EditorCommand::SendToEditor,
        EditorCommand::Properties};
    return menu;
}

const std::vector<EditorCommand>& sendEditorToolBar()
{
    static const std::vector<EditorCommand> bar = {EditorCommand::DataClear, EditorCommand::ReadFile, EditorCommand::SaveFile,
        EditorCommand::SaveAs, EditorCommand::TextInput, EditorCommand::DataAnalysis, EditorCommand::Marker,
        EditorCommand::MarkerInfo, EditorCommand::Undo, EditorCommand::Redo, EditorCommand::SelectAll, EditorCommand::Copy,
        EditorCommand::Cut, EditorCommand::Paste, EditorCommand::Properties};
    return bar;
}

} // namespace wirelisk::hexedit
