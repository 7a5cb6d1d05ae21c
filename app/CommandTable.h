#pragma once
// The main frame's commands in one table: identity (the command number the settings and the
// theme preference store), menu text with its accelerator, shortcut, status-bar help and tool
// tip, and the rule that decides whether the command is available and checked. The frame builds
// its menus, tool bar, tray menu and shortcuts from this table and asks commandState() before
// showing or running anything, so a disabled command does nothing from any of them.
// Plain data and pure functions; any thread may call them.
#include <string_view>
#include <vector>

namespace wirelisk::app {

namespace cmd {
inline constexpr int kNew = 32800;
inline constexpr int kOpen = 32801;
inline constexpr int kSave = 32802;
inline constexpr int kSaveAs = 32803;
inline constexpr int kReadLog = 32813;
inline constexpr int kSaveLog = 32814;
inline constexpr int kExportLog = 32894;
inline constexpr int kExit = 57665;
inline constexpr int kCommSettings = 32811;
inline constexpr int kOtherSettings = 32816;
inline constexpr int kTopmost = 32825;
inline constexpr int kAutoScroll = 32817;
inline constexpr int kClearLog = 32810;
inline constexpr int kAssociation = 32812;
inline constexpr int kStartPort1 = 32804;
inline constexpr int kStartPort2 = 32805;
inline constexpr int kSendPort1 = 32808;
inline constexpr int kSendPort2 = 32809;
inline constexpr int kStopPort1 = 32806;
inline constexpr int kStopPort2 = 32807;
inline constexpr int kCapture = 32882;
inline constexpr int kCommandTool = 32826;
inline constexpr int kSocketErrors = 32815;
inline constexpr int kComTool = 32831;
inline constexpr int kScenario = 32900;
inline constexpr int kToolBar = 59392;
inline constexpr int kStatusBar = 59393;
inline constexpr int kPaneSendEditor = 32772;
inline constexpr int kPaneLogData = 32774;
inline constexpr int kPaneConnections = 32776;
inline constexpr int kPaneExplorer = 32777;
inline constexpr int kPaneCom1 = 32860;
inline constexpr int kPaneCom2 = 32861;
inline constexpr int kPaneScript1 = 32898;
inline constexpr int kPaneScript2 = 32899;
inline constexpr int kThemeVs2005 = 32827;
inline constexpr int kThemeOffice2003 = 32828;
inline constexpr int kThemeOfficeXp = 32829;
inline constexpr int kThemeOffice2000 = 32830;
inline constexpr int kAbout = 57664;
inline constexpr int kSupportPage = 32832;
inline constexpr int kShowWindow = 32856;
} // namespace cmd

// How a command shows its state in menus and on the tool bar.
enum class CheckKind { None, Check, Radio };

struct CommandInfo {
    int id;
    // The texts are UTF-8 literals (NUL-terminated, so they can be handed to the translator as they
    // are); the Japanese ones are the source texts of context "CommandTable".
    std::string_view menuText; // with "&" mnemonic and "\t" + key text where the menu shows one
    std::string_view shortcut; // QKeySequence portable text, empty when none
    std::string_view help;     // "status-bar text\ntool tip"
    CheckKind check;
};

const std::vector<CommandInfo>& commandTable();
const CommandInfo* findCommand(int id);
std::string_view statusHelp(const CommandInfo& info); // the part before "\n"
std::string_view toolTip(const CommandInfo& info);    // the part after "\n", or all of it without one

// The tool bar, in order; 0 marks a separator.
const std::vector<int>& toolBarLayout();
// The tray icon's menu, in order; 0 marks a separator.
const std::vector<int>& trayMenuLayout();

// Everything the enable and check rules look at.
struct FrameFlags {
    bool idle[2] = {false, false};
    bool running[2] = {false, false};
    bool connected[2] = {false, false};
    bool documentKnown = false;
    bool logHasRecords = false;
    bool topmost = false;
    bool autoScroll = false;
    bool toolBarVisible = true;
    bool statusBarVisible = true;
    bool captureOpen = false;
    int uiTheme = cmd::kThemeVs2005;
    // Visibility of the eight panes, in the order of paneCommands().
    bool paneVisible[8] = {};
};

// The eight pane commands in the order of FrameFlags::paneVisible.
const std::vector<int>& paneCommands();

struct CommandState {
    bool enabled = true;
    bool checked = false;
};
CommandState commandState(int id, const FrameFlags& flags);

// The theme a stored uiTheme value selects: any value other than the three Office themes is
// Visual Studio 2005.
int themeFromPreference(int uiTheme);

} // namespace wirelisk::app
