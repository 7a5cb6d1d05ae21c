/*
 * Holds every main frame command in a single static table: id, menu text, shortcut, help text and
 * check kind. It also provides the fixed lists that lay out the tool bar, the tray menu and the
 * panes. findCommand and the two help splitters read single entries. commandState turns a
 * FrameFlags snapshot into enabled and checked flags: explicit per-command rules come first, then
 * the pane list, and finally table membership. All data is built once at static initialisation and
 * only read afterwards.
 */
#include "app/CommandTable.h"

#include <QtGlobal>

#include <algorithm>

namespace wirelisk::app {

namespace {

// QT_TRANSLATE_NOOP only marks each literal for extraction under context "CommandTable" and yields
// it unchanged, so the table stores source texts. The four theme menu texts are not wrapped and
// are used as written. Each help text is split at its first "\n" by statusHelp and toolTip. The
// menu text carries its key after "\t" for display, while the separate shortcut field carries the
// key sequence text.
const std::vector<CommandInfo> kCommands {
    {cmd::kNew, QT_TRANSLATE_NOOP("CommandTable", "新規作成(&N)...\tCtrl+N"), "Ctrl+N", QT_TRANSLATE_NOOP("CommandTable", "新しい通信セットを作成します。\n新規作成"), CheckKind::None},
    {cmd::kOpen, QT_TRANSLATE_NOOP("CommandTable", "開く(&O)...\tCtrl+O"), "Ctrl+O", QT_TRANSLATE_NOOP("CommandTable", "通信セットのファイルを開きます。\n開く"), CheckKind::None},
    {cmd::kSave, QT_TRANSLATE_NOOP("CommandTable", "保存(&S)\tCtrl+S"), "Ctrl+S", QT_TRANSLATE_NOOP("CommandTable", "通信セットを上書き保存します。\n保存"), CheckKind::None},
    {cmd::kSaveAs, QT_TRANSLATE_NOOP("CommandTable", "名前を付けて保存(&A)..."), "", QT_TRANSLATE_NOOP("CommandTable", "通信セットに名前を付けて保存します。\n名前を付けて保存"), CheckKind::None},
    {cmd::kReadLog, QT_TRANSLATE_NOOP("CommandTable", "ﾛｸﾞﾌｧｲﾙの読込(&L)..."), "", QT_TRANSLATE_NOOP("CommandTable", "保存したﾛｸﾞﾌｧｲﾙを読み込みます。\nﾛｸﾞﾌｧｲﾙの読込"), CheckKind::None},
    {cmd::kSaveLog, QT_TRANSLATE_NOOP("CommandTable", "ﾛｸﾞﾌｧｲﾙの保存(&W)..."), "", QT_TRANSLATE_NOOP("CommandTable", "通信ﾛｸﾞをﾌｧｲﾙに保存します。\nﾛｸﾞﾌｧｲﾙの保存"), CheckKind::None},
    {cmd::kExportLog, QT_TRANSLATE_NOOP("CommandTable", "ﾛｸﾞをﾃｷｽﾄで出力(&C)..."), "", QT_TRANSLATE_NOOP("CommandTable", "通信ﾛｸﾞをCSVまたはﾃｷｽﾄで出力します。\nﾛｸﾞをﾃｷｽﾄで出力"), CheckKind::None},
    {cmd::kAssociation, QT_TRANSLATE_NOOP("CommandTable", "関連付け...(&O)"), "", QT_TRANSLATE_NOOP("CommandTable", "ﾌｧｲﾙの関連付けを設定します。\n関連付け"), CheckKind::None},
    {cmd::kExit, QT_TRANSLATE_NOOP("CommandTable", "ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)"), "", QT_TRANSLATE_NOOP("CommandTable", "ｱﾌﾟﾘｹｰｼｮﾝを終了します。\n終了"), CheckKind::None},
    {cmd::kCommSettings, QT_TRANSLATE_NOOP("CommandTable", "通信設定(&S)...\tF12"), "F12", QT_TRANSLATE_NOOP("CommandTable", "通信の設定を行います。\n通信設定"), CheckKind::None},
    {cmd::kOtherSettings, QT_TRANSLATE_NOOP("CommandTable", "その他の設定(&D)...\tF11"), "F11", QT_TRANSLATE_NOOP("CommandTable", "ｼｽﾃﾑ、ﾛｸﾞ、ｴﾃﾞｨﾀの設定を行います。\nその他の設定"), CheckKind::None},
    {cmd::kTopmost, QT_TRANSLATE_NOOP("CommandTable", "最前面に表示(&T)\tCtrl+T"), "Ctrl+T", QT_TRANSLATE_NOOP("CommandTable", "ｳｨﾝﾄﾞｳを常に最前面に表示します。\n最前面に表示"), CheckKind::Check},
    {cmd::kAutoScroll, QT_TRANSLATE_NOOP("CommandTable", "自動ｽｸﾛｰﾙ(&A)"), "", QT_TRANSLATE_NOOP("CommandTable", "新しいﾛｸﾞを自動でｽｸﾛｰﾙ表示します。\n自動ｽｸﾛｰﾙ"), CheckKind::Check},
    {cmd::kClearLog, QT_TRANSLATE_NOOP("CommandTable", "ﾛｸﾞ削除(&E)\tF8"), "F8", QT_TRANSLATE_NOOP("CommandTable", "表示中のﾛｸﾞを削除します。\nﾛｸﾞ削除"), CheckKind::None},
    {cmd::kStartPort1, QT_TRANSLATE_NOOP("CommandTable", "Port1 処理開始(&G)\tCtrl+1"), "Ctrl+1", QT_TRANSLATE_NOOP("CommandTable", "通信処理を開始します。(ﾎﾟｰﾄ1)\nﾎﾟｰﾄ1 通信開始"), CheckKind::None},
    {cmd::kSendPort1, QT_TRANSLATE_NOOP("CommandTable", "Port1 ﾃﾞｰﾀ送信(&1)\tCtrl+2"), "Ctrl+2", QT_TRANSLATE_NOOP("CommandTable", "送信ﾃﾞｰﾀｴﾃﾞｨﾀの内容を送信します。(ﾎﾟｰﾄ1)\nﾎﾟｰﾄ1 ﾃﾞｰﾀ送信"), CheckKind::None},
    {cmd::kStopPort1, QT_TRANSLATE_NOOP("CommandTable", "Port1 処理終了(&H)\tCtrl+3"), "Ctrl+3", QT_TRANSLATE_NOOP("CommandTable", "通信処理を終了します。(ﾎﾟｰﾄ1)\nﾎﾟｰﾄ1 通信終了"), CheckKind::None},
    {cmd::kStartPort2, QT_TRANSLATE_NOOP("CommandTable", "Port2 処理開始(&J)\tCtrl+4"), "Ctrl+4", QT_TRANSLATE_NOOP("CommandTable", "通信処理を開始します。(ﾎﾟｰﾄ2)\nﾎﾟｰﾄ2 通信開始"), CheckKind::None},
    {cmd::kSendPort2, QT_TRANSLATE_NOOP("CommandTable", "Port2 ﾃﾞｰﾀ送信(&2)\tCtrl+5"), "Ctrl+5", QT_TRANSLATE_NOOP("CommandTable", "送信ﾃﾞｰﾀｴﾃﾞｨﾀの内容を送信します。(ﾎﾟｰﾄ2)\nﾎﾟｰﾄ2 ﾃﾞｰﾀ送信"), CheckKind::None},
    {cmd::kStopPort2, QT_TRANSLATE_NOOP("CommandTable", "Port2 処理終了(&K)\tCtrl+6"), "Ctrl+6", QT_TRANSLATE_NOOP("CommandTable", "通信処理を終了します。(ﾎﾟｰﾄ2)\nﾎﾟｰﾄ2 通信終了"), CheckKind::None},
    {cmd::kCapture, QT_TRANSLATE_NOOP("CommandTable", "ﾊﾟｹｯﾄｷｬﾌﾟﾁｬ(&P)...\tCtrl+P"), "Ctrl+P", QT_TRANSLATE_NOOP("CommandTable", "ﾊﾟｹｯﾄｷｬﾌﾟﾁｬを開きます。\nﾊﾟｹｯﾄｷｬﾌﾟﾁｬ"), CheckKind::Check},
    {cmd::kCommandTool, QT_TRANSLATE_NOOP("CommandTable", "ｺﾏﾝﾄﾞ発行ﾂｰﾙ(&N)..."), "", QT_TRANSLATE_NOOP("CommandTable", "ﾈｯﾄﾜｰｸｺﾏﾝﾄﾞを実行します。\nｺﾏﾝﾄﾞ発行ﾂｰﾙ"), CheckKind::None},
    {cmd::kSocketErrors, QT_TRANSLATE_NOOP("CommandTable", "ｿｹｯﾄｴﾗｰ一覧(&E)..."), "", QT_TRANSLATE_NOOP("CommandTable", "ｿｹｯﾄｴﾗｰの一覧を表示します。\nｿｹｯﾄｴﾗｰ一覧"), CheckKind::None},
    {cmd::kComTool, QT_TRANSLATE_NOOP("CommandTable", "COMﾂｰﾙ(&C)..."), "", QT_TRANSLATE_NOOP("CommandTable", "COMﾎﾟｰﾄの情報を表示します。\nCOMﾂｰﾙ"), CheckKind::None},
    {cmd::kScenario, QT_TRANSLATE_NOOP("CommandTable", "ﾃｽﾄｼﾅﾘｵの実行(&R)..."), "", QT_TRANSLATE_NOOP("CommandTable", "ﾃｽﾄｼﾅﾘｵを開いて、ﾎﾟｰﾄで実行します。\nﾃｽﾄｼﾅﾘｵの実行"), CheckKind::None},
    {cmd::kToolBar, QT_TRANSLATE_NOOP("CommandTable", "ﾂｰﾙ ﾊﾞｰ(&T)"), "", QT_TRANSLATE_NOOP("CommandTable", "ﾂｰﾙ ﾊﾞｰの表示/非表示を切り替えます。\nﾂｰﾙ ﾊﾞｰ"), CheckKind::Check},
    {cmd::kStatusBar, QT_TRANSLATE_NOOP("CommandTable", "ｽﾃｰﾀｽ ﾊﾞｰ(&S)"), "", QT_TRANSLATE_NOOP("CommandTable", "ｽﾃｰﾀｽ ﾊﾞｰの表示/非表示を切り替えます。\nｽﾃｰﾀｽ ﾊﾞｰ"), CheckKind::Check},
    {cmd::kPaneSendEditor, QT_TRANSLATE_NOOP("CommandTable", "送信ﾃﾞｰﾀｴﾃﾞｨﾀ"), "", QT_TRANSLATE_NOOP("CommandTable", "送信ﾃﾞｰﾀｴﾃﾞｨﾀの表示/非表示を切り替えます。\n送信ﾃﾞｰﾀｴﾃﾞｨﾀ"), CheckKind::Check},
    {cmd::kPaneLogData, QT_TRANSLATE_NOOP("CommandTable", "詳細ﾛｸﾞﾃﾞｰﾀ"), "", QT_TRANSLATE_NOOP("CommandTable", "詳細ﾛｸﾞﾃﾞｰﾀの表示/非表示を切り替えます。\n詳細ﾛｸﾞﾃﾞｰﾀ"), CheckKind::Check},
    {cmd::kPaneConnections, QT_TRANSLATE_NOOP("CommandTable", "接続状況"), "", QT_TRANSLATE_NOOP("CommandTable", "接続状況の表示/非表示を切り替えます。\n接続状況"), CheckKind::Check},
    {cmd::kPaneExplorer, QT_TRANSLATE_NOOP("CommandTable", "送信ﾃﾞｰﾀｴｸｽﾌﾟﾛｰﾗ"), "", QT_TRANSLATE_NOOP("CommandTable", "送信ﾃﾞｰﾀｴｸｽﾌﾟﾛｰﾗの表示/非表示を切り替えます。\n送信ﾃﾞｰﾀｴｸｽﾌﾟﾛｰﾗ"), CheckKind::Check},
    {cmd::kPaneCom1, QT_TRANSLATE_NOOP("CommandTable", "COMポート(1)制御"), "", QT_TRANSLATE_NOOP("CommandTable", "COMポート(1)制御の表示/非表示を切り替えます。\nCOM制御1"), CheckKind::Check},
    {cmd::kPaneCom2, QT_TRANSLATE_NOOP("CommandTable", "COMポート(2)制御"), "", QT_TRANSLATE_NOOP("CommandTable", "COMポート(2)制御の表示/非表示を切り替えます。\nCOM制御2"), CheckKind::Check},
    {cmd::kPaneScript1, QT_TRANSLATE_NOOP("CommandTable", "ｽｸﾘﾌﾟﾄ(1)"), "", QT_TRANSLATE_NOOP("CommandTable", "ｽｸﾘﾌﾟﾄ(1)の表示/非表示を切り替えます。\nｽｸﾘﾌﾟﾄ1"), CheckKind::Check},
    {cmd::kPaneScript2, QT_TRANSLATE_NOOP("CommandTable", "ｽｸﾘﾌﾟﾄ(2)"), "", QT_TRANSLATE_NOOP("CommandTable", "ｽｸﾘﾌﾟﾄ(2)の表示/非表示を切り替えます。\nｽｸﾘﾌﾟﾄ2"), CheckKind::Check},
    {cmd::kThemeVs2005, "Visual Studio 200&5", "", QT_TRANSLATE_NOOP("CommandTable", "画面のﾃｰﾏを切り替えます。\nVisual Studio 2005"), CheckKind::Radio},
    {cmd::kThemeOffice2003, "MS Office 200&3", "", QT_TRANSLATE_NOOP("CommandTable", "画面のﾃｰﾏを切り替えます。\nMS Office 2003"), CheckKind::Radio},
    {cmd::kThemeOfficeXp, "MS Office &XP", "", QT_TRANSLATE_NOOP("CommandTable", "画面のﾃｰﾏを切り替えます。\nMS Office XP"), CheckKind::Radio},
    {cmd::kThemeOffice2000, "MS Office &2000", "", QT_TRANSLATE_NOOP("CommandTable", "画面のﾃｰﾏを切り替えます。\nMS Office 2000"), CheckKind::Radio},
    {cmd::kAbout, QT_TRANSLATE_NOOP("CommandTable", "Wirelisk の情報(&A)..."), "", QT_TRANSLATE_NOOP("CommandTable", "ﾌﾟﾛｸﾞﾗﾑの情報、ﾊﾞｰｼﾞｮﾝを表示します。\nﾊﾞｰｼﾞｮﾝ情報"), CheckKind::None},
    {cmd::kSupportPage, QT_TRANSLATE_NOOP("CommandTable", "ｻﾎﾟｰﾄﾍﾟｰｼﾞ(&S)..."), "", QT_TRANSLATE_NOOP("CommandTable", "ｻﾎﾟｰﾄﾍﾟｰｼﾞを開きます。\nｻﾎﾟｰﾄﾍﾟｰｼﾞ"), CheckKind::None},
    {cmd::kShowWindow, QT_TRANSLATE_NOOP("CommandTable", "ｳｨﾝﾄﾞｳ表示(&D)"), "", QT_TRANSLATE_NOOP("CommandTable", "ｳｨﾝﾄﾞｳを表示します。\nｳｨﾝﾄﾞｳ表示"), CheckKind::None},
};

// A 0 entry is a separator, never a command id. The other entries are looked up in kCommands by
// id.
const std::vector<int> kToolBar {cmd::kNew, cmd::kOpen, cmd::kSave, cmd::kSaveAs, 0, cmd::kCommSettings, 0,
    cmd::kOtherSettings, cmd::kTopmost, cmd::kAutoScroll, cmd::kClearLog, 0, cmd::kStartPort1, cmd::kSendPort1,
    cmd::kStopPort1, cmd::kStartPort2, cmd::kSendPort2, cmd::kStopPort2, 0, cmd::kCapture, cmd::kCommandTool,
    cmd::kAbout};

// Uses the same separator convention as kToolBar.
const std::vector<int> kTrayMenu {cmd::kCommSettings, 0, cmd::kStartPort1, cmd::kSendPort1, cmd::kStopPort1,
    cmd::kStartPort2, cmd::kSendPort2, cmd::kStopPort2, 0, cmd::kShowWindow, 0, cmd::kExit};

// The order here is the index into FrameFlags::paneVisible, so reordering it changes which flag
// each pane command reads.
const std::vector<int> kPanes {cmd::kPaneSendEditor, cmd::kPaneLogData, cmd::kPaneConnections, cmd::kPaneExplorer,
    cmd::kPaneCom1, cmd::kPaneCom2, cmd::kPaneScript1, cmd::kPaneScript2};

} // namespace

const std::vector<CommandInfo>& commandTable()
{
    return kCommands;
}

const CommandInfo* findCommand(int id)
{
    // Linear search returning the first entry with this id. The pointer refers to the static
    // vector, which is never modified, so it stays valid. Unknown ids give nullptr.
    const auto it = std::find_if(kCommands.begin(), kCommands.end(), [id](const CommandInfo& c) { return c.id == id; });
    return it == kCommands.end() ? nullptr : &*it;
}

std::string_view statusHelp(const CommandInfo& info)
{
    // find returns npos when there is no newline, and substr(0, npos) keeps the whole text. For
    // example, "A\nB" gives "A", and "A" gives "A".
    return info.help.substr(0, info.help.find('\n'));
}

std::string_view toolTip(const CommandInfo& info)
{
    const auto cut = info.help.find('\n');
    // Without a newline the whole text serves as the tool tip. With one, only the part after the
    // first newline is used, so "A\nB" gives "B".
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
    // Any stored value other than the three Office theme ids maps to kThemeVs2005. For example, 0,
    // 12345 and kThemeVs2005 itself all return kThemeVs2005.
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
    // Index 0 is port 1 and index 1 is port 2, matching the Port1/Port2 command pairs below.
    const bool anyRunning = f.running[0] || f.running[1];
    switch (id) {
    case cmd::kNew:
    case cmd::kOpen:
    case cmd::kReadLog:
        // New, open and read log are disabled while either port is running.
        return {!anyRunning, false};
    case cmd::kSave:
        // Save depends only on documentKnown, whatever the ports are doing.
        return {f.documentKnown, false};
    case cmd::kSaveLog:
    case cmd::kExportLog:
        // Saving or exporting the log needs records and both ports stopped. Clearing the log needs
        // only records.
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
        // The four theme commands behave as one radio group. Exactly one is checked, because
        // themeFromPreference maps every uiTheme to one of them. For example, uiTheme 0 checks
        // kThemeVs2005.
        return {true, themeFromPreference(f.uiTheme) == id};
    default:
        break;
    }
    // Pane commands are not in the switch. Their position in kPanes selects the flag, so
    // kPaneCom1, the fifth entry, reads paneVisible[4].
    const auto pane = std::find(kPanes.begin(), kPanes.end(), id);
    if (pane != kPanes.end())
        return {true, f.paneVisible[pane - kPanes.begin()]};
    // Any other command in the table, such as save as or exit, is always enabled and never
    // checked. An id not in the table gives {false, false}.
    return {findCommand(id) != nullptr, false};
}

} // namespace wirelisk::app
