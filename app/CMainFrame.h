#pragma once
// CMainFrame: the program's one main window. It owns the current communication set, the log
// store, the port controller with its report channel, and the panes; builds the menus, tool bar,
// tray menu and shortcuts from the command table; decides every command's state in one place
// (commandState over frameFlags); and receives the engines' reports on the controller's behalf.
// The file commands live in SetDocument and LogCommands, the look in UiThemes.
// User-interface thread only. Engines report through GuiReportSink.
#include "app/CommandTable.h"
#include "app/FrameContext.h"
#include "app/StartupRequest.h"
#include "commset/CodeTrust.h"
#include "commset/CommSet.h"
#include "commset/Preferences.h"
#include "engine/PortController.h"
#include "log/LogStore.h"
#include "scenario/ui/ScenarioWindow.h"
#include "script/LuaModules.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <array>
#include <map>
#include <memory>

class QAction;
class QDockWidget;
class QMenu;
class QToolBar;

namespace wirelisk::platform {
class PreferenceStore;
}
namespace wirelisk::hexedit {
class SendDataEditorWindow;
class CHexEditDump;
} // namespace wirelisk::hexedit
namespace wirelisk::log {
class CLogview;
class LogDataPane;
} // namespace wirelisk::log
namespace wirelisk::engine {
class ComControlPane;
class ConnectionTableView;
} // namespace wirelisk::engine
namespace wirelisk::explorer {
class SendDataExplorer;
}
namespace wirelisk::script {
class ScriptWindow;
}
namespace wirelisk::capture {
class PacketMonitorFrame;
}
namespace wirelisk::scenario {
class GuiPortHost;
struct Scenario;
} // namespace wirelisk::scenario

namespace wirelisk::app {

class EditorSendData;
class GuiReportSink;
class LogCommands;
class PortStatusBar;
class SetDocument;
class TrayIcon;

class CMainFrame : public QMainWindow, private engine::PortControllerObserver {
    Q_OBJECT
public:
    // `preferences` and `store` belong to the caller and outlive the frame; the frame saves the
    // preferences and its pane layout into `store` when it closes.
    CMainFrame(commset::Preferences& preferences, platform::PreferenceStore& store, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // What the command line or the start-up file asks for.
    void open(const StartupRequest& request);

    // The Lua extension modules loaded at start-up, for the version window and the scripts; they
    // belong to the caller and outlive the frame. None until set.
    // Their functions are coloured in the script windows from now on.
    void setLuaModules(const script::LuaModules* modules);
    const script::LuaModules* luaModules() const { return luaModules_; }

    QAction* action(int commandId) const;
    // Runs a command when its state allows it; false when it is disabled.
    bool runCommand(int commandId);
    FrameFlags frameFlags() const;
    // Brings every action's enabled and checked state up to date.
    void updateCommandStates();

    void refreshTitleAndFlags();
    // Rebuilds the log view under the current settings on the next turn of the event loop.
    void requestLogRebuild();
    void loadSet(const std::string& path, bool startAll);

    commset::CommSet& commSet() { return set_; }
    commset::Preferences& preferences() { return preferences_; }
    log::LogStore& logStore() { return store_; }
    engine::PortController& controller() { return *controller_; }
    log::CLogview& logView() { return *logView_; }
    log::LogDataPane& logDataPane() { return *logDataPane_; }
    engine::ConnectionTableView& connectionTable() { return *connectionTable_; }
    engine::ComControlPane& comControlPane(int port) { return *comPanes_[static_cast<std::size_t>(port)]; }
    hexedit::SendDataEditorWindow& sendEditor() { return *sendEditorWindow_; }
    script::ScriptWindow& scriptWindow(int port) { return *scriptWindows_[static_cast<std::size_t>(port)]; }
    PortStatusBar& portStatusBar() { return *statusBar_; }
    QDockWidget* pane(int commandId) const;
    QToolBar* toolBar() const { return toolBar_; }
    bool documentKnown() const { return documentKnown_; }
    commset::CodeTrust& codeTrust() { return trust_; }
    SetDocument& document() { return *document_; }
    int settingsPage() const { return settingsPage_; }
    // The test scenario window, made and shown on first use; nullptr before.
    scenario::ScenarioWindow& showScenarioWindow();
    scenario::ScenarioWindow* scenarioWindow() const { return scenarioWindow_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void logRecordArrived(log::LogRecord&& record) override;
    void portStatusChanged(int port) override;
    void connectionsChanged() override;
    void comControlChanged(int port) override;
    void sendDataReplaceRequested(const Bytes& bytes) override;

    void createActions();
    void createMenus();
    void createToolBar();
    void createPanes();
    void startPort(int port);
    void placeDefaultPanes();
    void sizeDefaultPanes();
    int defaultPaneWidth(int paneId) const;
    QSize defaultWindowSize() const;
    // False when no saved pane layout was restored (the window's geometry may have been).
    bool restoreLayout();
    void saveLayout();
    void connectHandlers();
    void scheduleCommandUpdate();
    QString titleText() const;
    void refreshTitle();
    void scheduleTitleUpdate();
    void showPortStatus(int port);
    void toggleTopmost();
    void setTheme(int themeCommand);
    void showWindowFromTray();
    void openCommSettings();
    // The folder of the set's file (empty while it has none), where relative paths are taken from.
    std::string setFolder() const;
    // Whether the user gave the set's scripts the full library.
    bool fullLibrary() const;
    void openOtherSettings(int page);
    void applyHexPaneSettings(int pane);
    void showAbout();
    void openSupportPage();
    void shutDownEngines();
    void toggleCaptureWindow();
    // Before a scenario runs on the ports: asks about running ports, unsaved changes of the set
    // and unsaved records, and about the scenario's code; then makes its set the window's.
    bool prepareScenarioRun(const scenario::Scenario& scenario);

    commset::Preferences& preferences_;
    platform::PreferenceStore& preferenceStore_;
    // What the user lets sets' code do; kept in preferenceStore_.
    commset::CodeTrust trust_;
    commset::CommSet set_;
    log::LogStore store_;
    bool documentKnown_ = false;
    bool topmost_ = false;
    bool closing_ = false;
    int settingsPage_ = 0;
    const script::LuaModules* luaModules_ = nullptr;

    FrameContext context_;
    std::unique_ptr<SetDocument> document_;
    std::unique_ptr<LogCommands> logCommands_;

    GuiReportSink* sink_ = nullptr;
    EditorSendData* sendData_ = nullptr;
    std::unique_ptr<engine::PortController> controller_;
    // Declared after the controller, so it goes first.
    std::unique_ptr<scenario::GuiPortHost> scenarioHost_;
    QPointer<scenario::ScenarioWindow> scenarioWindow_;

    log::CLogview* logView_ = nullptr;
    log::LogDataPane* logDataPane_ = nullptr;
    engine::ConnectionTableView* connectionTable_ = nullptr;
    std::array<engine::ComControlPane*, 2> comPanes_ {};
    std::array<script::ScriptWindow*, 2> scriptWindows_ {};
    hexedit::SendDataEditorWindow* sendEditorWindow_ = nullptr;
    explorer::SendDataExplorer* explorer_ = nullptr;
    PortStatusBar* statusBar_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    TrayIcon* tray_ = nullptr;
    QPointer<capture::PacketMonitorFrame> captureWindow_;

    std::map<int, QAction*> actions_;
    std::map<int, QDockWidget*> panes_;
    QTimer commandUpdate_;
    QTimer connectionUpdate_;
    QTimer titleUpdate_;
    bool rebuildPending_ = false;
};

} // namespace wirelisk::app
