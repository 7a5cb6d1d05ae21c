#include "app/CommandTable.h"

#include <algorithm>

namespace wirelisk::app {

namespace {

const std::vector<CommandInfo> kCommands {
    {cmd::kNew, "新規作成(&N)...\tCtrl+N", "Ctrl+N", "新しい通信セットを作成します。\n新規作成", CheckKind::None},
    {cmd::kOpen, "開く(&O)...\tCtrl+O", "Ctrl+O", "通信セットのファイルを開きます。\n開く", CheckKind::None},
    {cmd::kSave, "保存(&S)\tCtrl+S", "Ctrl+S", "通信セットを上書き保存します。\n保存", CheckKind::None},
    {cmd::kSaveAs, "名前を付けて保存(&A)...", "", "通信セットに名前を付けて保存します。\n名前を付けて保存", CheckKind::None},
    {cmd::kReadLog, "ﾛｸﾞﾌｧｲﾙの読込(&L)...", "", "保存したﾛｸﾞﾌｧｲﾙを読み込みます。\nﾛｸﾞﾌｧｲﾙの読込", CheckKind::None},
    {cmd::kSaveLog, "ﾛｸﾞﾌｧｲﾙの保存(&W)...", "", "通信ﾛｸﾞをﾌｧｲﾙに保存します。\nﾛｸﾞﾌｧｲﾙの保存", CheckKind::None},
    {cmd::kExportLog, "ﾛｸﾞをﾃｷｽﾄで出力(&C)...", "", "通信ﾛｸﾞをCSVまたはﾃｷｽﾄで出力します。\nﾛｸﾞをﾃｷｽﾄで出力", CheckKind::None},
    {cmd::kAssociation, "関連付け...(&O)", "", "ﾌｧｲﾙの関連付けを設定します。\n関連付け", CheckKind::None},
    {cmd::kExit, "ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)", "", "ｱﾌﾟﾘｹｰｼｮﾝを終了します。\n終了", CheckKind::None},
    {cmd::kCommSettings, "通信設定(&S)...\tF12", "F12", "通信の設定を行います。\n通信設定", CheckKind::None},
    {cmd::kOtherSettings, "その他の設定(&D)...\tF11", "F11", "ｼｽﾃﾑ、ﾛｸﾞ、ｴﾃﾞｨﾀの設定を行います。\nその他の設定", CheckKind::None},
    {cmd::kTopmost, "最前面に表示(&T)\tCtrl+T", "Ctrl+T", "ｳｨﾝﾄﾞｳを常に最前面に表示します。\n最前面に表示", CheckKind::Check},
    {cmd::kAutoScroll, "自動ｽｸﾛｰﾙ(&A)", "", "新しいﾛｸﾞを自動でｽｸﾛｰﾙ表示します。\n自動ｽｸﾛｰﾙ", CheckKind::Check},
    {cmd::kClearLog, "ﾛｸﾞ削除(&E)\tF8", "F8", "表示中のﾛｸﾞを削除します。\nﾛｸﾞ削除", CheckKind::None},
    {cmd::kStartPort1, "Port1 処理開始(&G)\tCtrl+1", "Ctrl+1", "通信処理を開始します。(ﾎﾟｰﾄ1)\nﾎﾟｰﾄ1 通信開始", CheckKind::None},
    {cmd::kSendPort1, "Port1 ﾃﾞｰﾀ送信(&1)\tCtrl+2", "Ctrl+2", "送信ﾃﾞｰﾀｴﾃﾞｨﾀの内容を送信します。(ﾎﾟｰﾄ1)\nﾎﾟｰﾄ1 ﾃﾞｰﾀ送信", CheckKind::None},
    {cmd::kStopPort1, "Port1 処理終了(&H)\tCtrl+3", "Ctrl+3", "通信処理を終了します。(ﾎﾟｰﾄ1)\nﾎﾟｰﾄ1 通信終了", CheckKind::None},
    {cmd::kStartPort2, "Port2 処理開始(&J)\tCtrl+4", "Ctrl+4", "通信処理を開始します。(ﾎﾟｰﾄ2)\nﾎﾟｰﾄ2 通信開始", CheckKind::None},
    {cmd::kSendPort2, "Port2 ﾃﾞｰﾀ送信(&2)\tCtrl+5", "Ctrl+5", "送信ﾃﾞｰﾀｴﾃﾞｨﾀの内容を送信します。(ﾎﾟｰﾄ2)\nﾎﾟｰﾄ2 ﾃﾞｰﾀ送信", CheckKind::None},
    {cmd::kStopPort2, "Port2 処理終了(&K)\tCtrl+6", "Ctrl+6", "通信処理を終了します。(ﾎﾟｰﾄ2)\nﾎﾟｰﾄ2 通信終了", CheckKind::None},
    {cmd::kCapture, "ﾊﾟｹｯﾄｷｬﾌﾟﾁｬ(&P)...\tCtrl+P", "Ctrl+P", "ﾊﾟｹｯﾄｷｬﾌﾟﾁｬを開きます。\nﾊﾟｹｯﾄｷｬﾌﾟﾁｬ", CheckKind::Check},
    {cmd::kCommandTool, "ｺﾏﾝﾄﾞ発行ﾂｰﾙ(&N)...", "", "ﾈｯﾄﾜｰｸｺﾏﾝﾄﾞを実行します。\nｺﾏﾝﾄﾞ発行ﾂｰﾙ", CheckKind::None},
    {cmd::kSocketErrors, "ｿｹｯﾄｴﾗｰ一覧(&E)...", "", "ｿｹｯﾄｴﾗｰの一覧を表示します。\nｿｹｯﾄｴﾗｰ一覧", CheckKind::None},
    {cmd::kComTool, "COMﾂｰﾙ(&C)...", "", "COMﾎﾟｰﾄの情報を表示します。\nCOMﾂｰﾙ", CheckKind::None},
    {cmd::kScenario, "ﾃｽﾄｼﾅﾘｵの実行(&R)...", "", "ﾃｽﾄｼﾅﾘｵを開いて、ﾎﾟｰﾄで実行します。\nﾃｽﾄｼﾅﾘｵの実行", CheckKind::None},
    {cmd::kToolBar, "ﾂｰﾙ ﾊﾞｰ(&T)", "", "ﾂｰﾙ ﾊﾞｰの表示/非表示を切り替えます。\nﾂｰﾙ ﾊﾞｰ", CheckKind::Check},
    {cmd::kStatusBar, "ｽﾃｰﾀｽ ﾊﾞｰ(&S)", "", "ｽﾃｰﾀｽ ﾊﾞｰの表示/非表示を切り替えます。\nｽﾃｰﾀｽ ﾊﾞｰ", CheckKind::Check},
    {cmd::kPaneSendEditor, "送信ﾃﾞｰﾀｴﾃﾞｨﾀ", "", "送信ﾃﾞｰﾀｴﾃﾞｨﾀの表示/非表示を切り替えます。\n送信ﾃﾞｰﾀｴﾃﾞｨﾀ", CheckKind::Check},
    {cmd::kPaneLogData, "詳細ﾛｸﾞﾃﾞｰﾀ", "", "詳細ﾛｸﾞﾃﾞｰﾀの表示/非表示を切り替えます。\n詳細ﾛｸﾞﾃﾞｰﾀ", CheckKind::Check},
    {cmd::kPaneConnections, "接続状況", "", "接続状況の表示/非表示を切り替えます。\n接続状況", CheckKind::Check},
    {cmd::kPaneExplorer, "送信ﾃﾞｰﾀｴｸｽﾌﾟﾛｰﾗ", "", "送信ﾃﾞｰﾀｴｸｽﾌﾟﾛｰﾗの表示/非表示を切り替えます。\n送信ﾃﾞｰﾀｴｸｽﾌﾟﾛｰﾗ", CheckKind::Check},
    {cmd::kPaneCom1, "COMポート(1)制御", "", "COMポート(1)制御の表示/非表示を切り替えます。\nCOM制御1", CheckKind::Check},
    {cmd::kPaneCom2, "COMポート(2)制御", "", "COMポート(2)制御の表示/非表示を切り替えます。\nCOM制御2", CheckKind::Check},
    {cmd::kPaneScript1, "ｽｸﾘﾌﾟﾄ(1)", "", "ｽｸﾘﾌﾟﾄ(1)の表示/非表示を切り替えます。\nｽｸﾘﾌﾟﾄ1", CheckKind::Check},
    {cmd::kPaneScript2, "ｽｸﾘﾌﾟﾄ(2)", "", "ｽｸﾘﾌﾟﾄ(2)の表示/非表示を切り替えます。\nｽｸﾘﾌﾟﾄ2", CheckKind::Check},
    {cmd::kThemeVs2005, "Visual Studio 200&5", "", "画面のﾃｰﾏを切り替えます。\nVisual Studio 2005", CheckKind::Radio},
    {cmd::kThemeOffice2003, "MS Office 200&3", "", "画面のﾃｰﾏを切り替えます。\nMS Office 2003", CheckKind::Radio},
    {cmd::kThemeOfficeXp, "MS Office &XP", "", "画面のﾃｰﾏを切り替えます。\nMS Office XP", CheckKind::Radio},
    {cmd::kThemeOffice2000, "MS Office &2000", "", "画面のﾃｰﾏを切り替えます。\nMS Office 2000", CheckKind::Radio},
    {cmd::kAbout, "Wirelisk の情報(&A)...", "", "ﾌﾟﾛｸﾞﾗﾑの情報、ﾊﾞｰｼﾞｮﾝを表示します。\nﾊﾞｰｼﾞｮﾝ情報", CheckKind::None},
    {cmd::kSupportPage, "ｻﾎﾟｰﾄﾍﾟｰｼﾞ(&S)...", "", "ｻﾎﾟｰﾄﾍﾟｰｼﾞを開きます。\nｻﾎﾟｰﾄﾍﾟｰｼﾞ", CheckKind::None},
    {cmd::kShowWindow, "ｳｨﾝﾄﾞｳ表示(&D)", "", "ｳｨﾝﾄﾞｳを表示します。\nｳｨﾝﾄﾞｳ表示", CheckKind::None},
};

const std::vector<int> kToolBar {cmd::kNew, cmd::kOpen, cmd::kSave, cmd::kSaveAs, 0, cmd::kCommSettings, 0,
    cmd::kOtherSettings, cmd::kTopmost, cmd::kAutoScroll, cmd::kClearLog, 0, cmd::kStartPort1, cmd::kSendPort1,
    cmd::kStopPort1, cmd::kStartPort2, cmd::kSendPort2, cmd::kStopPort2, 0, cmd::kCapture, cmd::kCommandTool,
    cmd::kAbout};

const std::vector<int> kTrayMenu {cmd::kCommSettings, 0, cmd::kStartPort1, cmd::kSendPort1, cmd::kStopPort1,
    cmd::kStartPort2, cmd::kSendPort2, cmd::kStopPort2, 0, cmd::kShowWindow, 0, cmd::kExit};

const std::vector<int> kPanes {cmd::kPaneSendEditor, cmd::kPaneLogData, cmd::kPaneConnections, cmd::kPaneExplorer,
    cmd::kPaneCom1, cmd::kPaneCom2, cmd::kPaneScript1, cmd::kPaneScript2};

} // namespace

const std::vector<CommandInfo>& commandTable()
{
    return kCommands;
}

const CommandInfo* findCommand(int id)
{
    const auto it = std::find_if(kCommands.begin(), kCommands.end(), [id](const CommandInfo& c) { return c.id == id; });
    return it == kCommands.end() ? nullptr : &*it;
}

std::string_view statusHelp(const CommandInfo& info)
{
    return info.help.substr(0, info.help.find('\n'));
}

std::string_view toolTip(const CommandInfo& info)
{
    const auto cut = info.help.find('\n');
    return cut == std::string_view::npos ? info.help : info.help.substr(cut + 1);
}

const std::vector<int>& toolBarLayout()
{
    return kToolBar;
}

const std::vector<int>& trayMenuLayout()
{
    return kTrayMenu;
}

const std::vector<int>& paneCommands()
{
    return kPanes;
}

int themeFromPreference(int uiTheme)
{
    switch (uiTheme) {
    case cmd::kThemeOffice2003:
    case cmd::kThemeOfficeXp:
    case cmd::kThemeOffice2000:
        return uiTheme;
    default:
        return cmd::kThemeVs2005;
    }
}

CommandState commandState(int id, const FrameFlags& f)
{
    const bool anyRunning = f.running[0] || f.running[1];
    switch (id) {
    case cmd::kNew:
    case cmd::kOpen:
    case cmd::kReadLog:
        return {!anyRunning, false};
    case cmd::kSave:
        return {f.documentKnown, false};
    case cmd::kSaveLog:
    case cmd::kExportLog:
        return {f.logHasRecords && !anyRunning, false};
    case cmd::kClearLog:
        return {f.logHasRecords, false};
    case cmd::kTopmost:
        return {true, f.topmost};
    case cmd::kAutoScroll:
        return {true, f.autoScroll};
    case cmd::kStartPort1:
        return {f.idle[0], false};
    case cmd::kStartPort2:
        return {f.idle[1], false};
    case cmd::kSendPort1:
        return {f.connected[0], false};
    case cmd::kSendPort2:
        return {f.connected[1], false};
    case cmd::kStopPort1:
        return {f.running[0], false};
    case cmd::kStopPort2:
        return {f.running[1], false};
    case cmd::kCapture:
        return {true, f.captureOpen};
    case cmd::kCommandTool:
    case cmd::kSocketErrors:
    case cmd::kComTool:
    case cmd::kScenario:
        return {true, false};
    case cmd::kToolBar:
        return {true, f.toolBarVisible};
    case cmd::kStatusBar:
        return {true, f.statusBarVisible};
    case cmd::kThemeVs2005:
    case cmd::kThemeOffice2003:
    case cmd::kThemeOfficeXp:
    case cmd::kThemeOffice2000:
        return {true, themeFromPreference(f.uiTheme) == id};
    default:
        break;
    }
    const auto pane = std::find(kPanes.begin(), kPanes.end(), id);
    if (pane != kPanes.end())
        return {true, f.paneVisible[pane - kPanes.begin()]};
    return {findCommand(id) != nullptr, false};
}

} // namespace wirelisk::app
