/*
 * Assembles the main window around a log store shown by the central log view. Dock panes hold the
 * editors, hex views, connection table, explorer and scripts, and a port controller runs the
 * engines and reports back through this frame as its observer. Commands are QActions built from
 * the command table: runCommand() dispatches them, and commandState() decides their enabled and
 * checked states from frameFlags(). SetDocument and LogCommands share context_, whose callbacks
 * call back into the frame. Single-shot timers batch the command-state, connection-table and title
 * updates, and closing_ turns away commands and title updates once shutdown has begun.
 */
#include "app/CMainFrame.h"

#include "app/AppIcons.h"
#include "app/CommSettingsDialog.h"
#include "app/EditorDialogs.h"
#include "app/EditorSendData.h"
#include "app/FileAssociationDialog.h"
#include "app/GuiReportSink.h"
#include "app/LogCommands.h"
#include "app/OtherSettingsDialog.h"
#include "app/PortStatusBar.h"
#include "app/SetDocument.h"
#include "app/TrayIcon.h"
#include "app/UiThemes.h"
#include "app/VersionDialog.h"
#include "capture/PacketFilter.h"
#include "capture/ui/PacketMonitorFrame.h"
#include "engine/ui/ComControlPane.h"
#include "engine/ui/ConnectionTableView.h"
#include "explorer/ui/SendDataExplorer.h"
#include "hexedit/ui/CHexEditViewer.h"
#include "hexedit/ui/SendDataEditorWindow.h"
#include "log/LogFile.h"
#include "log/ui/CLogview.h"
#include "log/ui/LogDataPane.h"
#include "platform/Cp932.h"
#include "platform/PreferenceStore.h"
#include "platform/SerialPortMap.h"
#include "platform/SocketStartupInfo.h"
#include "script/ScriptHost.h"
#include "script/ui/ColorTextEdit.h"
#include "script/ui/LuaHighlighter.h"
#include "script/ui/ScriptWindow.h"
#include "scenario/Scenario.h"
#include "scenario/ui/GuiPortHost.h"
#include "scenario/ui/ScenarioWindow.h"
#include "tools/ui/ComToolDialog.h"
#include "tools/ui/CommandToolDialog.h"
#include "tools/ui/SocketErrorDialog.h"
#include "ui/MessageBox.h"
#include "ui/UiText.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDockWidget>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>
#include <QUrl>

#include <chrono>
#include <filesystem>

namespace wirelisk::app {

namespace {

// The project's page, opened by the support command and the version dialog's help button.
const char* const kSupportPageUrl = "https://github.com/trelvik/wirelisk";

// The program name of the window title.
constexpr const char* kProgramName = "Wirelisk";

// The default layout: the window, the left and right pane columns and the room left to the log.
constexpr int kDefaultWindowWidth = 1100;
constexpr int kDefaultWindowHeight = 720;
constexpr int kDefaultLeftPaneWidth = 300;
constexpr int kDefaultRightPaneWidth = 250;
// The log's share of the default window width; defaultWindowSize() adds it to the two pane
// columns.
constexpr int kDefaultLogWidth = 560;
// A docked pane's own frame and splitter share around its content.
constexpr int kPaneFrameAllowance = 8;

// Value names, in the preference store's layout section, for the bytes of saveState() and
// saveGeometry().
constexpr const char* kLayoutStateValue = "MainWindowState";
constexpr const char* kLayoutGeometryValue = "MainWindowGeometry";

// Title of each pane by its command id; ids that are not panes get an empty string.
QString paneTitle(int commandId)
{
    switch (commandId) {
    case cmd::kPaneSendEditor:
        return QCoreApplication::translate("CMainFrame", "送信ﾃﾞｰﾀｴﾃﾞｨﾀ");
    case cmd::kPaneLogData:
        return QCoreApplication::translate("CMainFrame", "詳細ﾛｸﾞﾃﾞｰﾀ");
    case cmd::kPaneConnections:
        return QCoreApplication::translate("CMainFrame", "接続状況");
    case cmd::kPaneExplorer:
        return QCoreApplication::translate("CMainFrame", "送信ﾃﾞｰﾀｴｸｽﾌﾟﾛｰﾗ");
    case cmd::kPaneCom1:
        return QCoreApplication::translate("CMainFrame", "COM制御1");
    case cmd::kPaneCom2:
        return QCoreApplication::translate("CMainFrame", "COM制御2");
    case cmd::kPaneScript1:
        return QCoreApplication::translate("CMainFrame", "ｽｸﾘﾌﾟﾄ1");
    case cmd::kPaneScript2:
        return QCoreApplication::translate("CMainFrame", "ｽｸﾘﾌﾟﾄ2");
    default:
        return {};
    }
}

// Uses the view's explicit length, so the text needs no terminator.
QString qs(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace

// The steps depend on each other's order. logView_ reads store_ and set_. createPanes() must come
// before sendData_, which wraps the send editor, and before the controller, which takes sendData_
// and sink_. context_ points into the panes before document_ and logCommands_ take it. The actions
// exist before the menus, tool bar and tray use them. The layout is restored only once every dock
// and the tool bar carry their object names.
CMainFrame::CMainFrame(commset::Preferences& preferences, platform::PreferenceStore& store, QWidget* parent)
    : QMainWindow(parent), preferences_(preferences), preferenceStore_(store)
{
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowIcon(programIcon());
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks | QMainWindow::AllowTabbedDocks);
    applyUiTheme(preferences_.uiTheme);
    applyMenuEffect(preferences_.menuEffect);

    store_.setMaxLogCount(preferences_.maxLogCount);
    store_.setDisplaySettings(&set_.logDisplay);
    // The writer is captured by value in a mutable lambda, so one AutoSaveWriter lives across
    // calls. Its target is reset from the preferences on every record, so a changed folder or
    // prefix applies to the next record. With auto-save off, the hook returns nullopt.
    store_.setAutoSaveHook([this, writer = log::AutoSaveWriter()](const log::LogRecord& record) mutable -> std::optional<log::LogRecord> {
        if (!preferences_.autoSaveOn)
            return std::nullopt;
        writer.setTarget(preferences_.autoSaveDir, preferences_.autoSavePrefix);
        return writer.save(record);
    });

    logView_ = new log::CLogview(store_, set_, this);
    logView_->setLogFontSize(preferences_.logFontSize);
    logView_->setAutoScroll(preferences_.autoScroll != 0);
    setCentralWidget(logView_);

    createPanes();
    sink_ = new GuiReportSink(this);
    sendData_ = new EditorSendData(sendEditorWindow_->editor(), this);
    controller_ = std::make_unique<engine::PortController>(set_, *sendData_, *sink_);
    // The sink learns the controller only after the controller exists, since the controller is
    // built with the sink.
    sink_->setController(controller_.get());
    controller_->setObserver(this);
    for (engine::ComControlPane* comPane : comPanes_)
        comPane->setController(controller_.get());
    scenario::GuiPortHost::Ports scenarioPorts;
    scenarioPorts.controller = controller_.get();
    scenarioPorts.set = &set_;
    // Scenario runs start ports through startPort(), so they pass the same document check and
    // script hand-over as the menu commands.
    scenarioPorts.start = [this](int port) { startPort(port); };
    scenarioPorts.stop = [this](int port) { controller_->stopPort(port); };
    scenarioHost_ = std::make_unique<scenario::GuiPortHost>(std::move(scenarioPorts));

    context_.window = this;
    context_.set = &set_;
    context_.store = &store_;
    context_.sendEditor = &sendEditorWindow_->editor();
    context_.logDump = &logDataPane_->dump();
    context_.documentKnown = &documentKnown_;
    context_.settingsPage = &settingsPage_;
    context_.refreshTitleAndFlags = [this] { refreshTitleAndFlags(); };
    context_.requestLogRebuild = [this] { requestLogRebuild(); };
    context_.startPort = [this](int port) { startPort(port); };
    trust_.load(preferenceStore_);
    // Converts MiB to bytes, shifting as size_t so a large budget does not overflow int: 64 gives
    // 67,108,864.
    script::ScriptInstance::setProcessMemoryBudget(std::size_t {trust_.memoryMiB} << 20);
    context_.trust = &trust_;
    // Trust changes are written to the store and saved to disk at once, not at exit.
    context_.saveTrust = [this] {
        trust_.store(preferenceStore_);
        preferenceStore_.save();
    };
    document_ = std::make_unique<SetDocument>(context_);
    document_->setScriptWindows(scriptWindows_);
    logCommands_ = std::make_unique<LogCommands>(context_);

    createActions();
    createMenus();
    createToolBar();
    statusBar_ = new PortStatusBar(this);
    setStatusBar(statusBar_);

    auto* trayMenu = new QMenu(this);
    // A zero in the layout stands for a separator.
    for (int id : trayMenuLayout()) {
        if (id == 0)
            trayMenu->addSeparator();
        else
            trayMenu->addAction(action(id));
    }
    tray_ = new TrayIcon(trayMenu, this);
    connect(tray_, &TrayIcon::windowRequested, this, &CMainFrame::showWindowFromTray);

    // A saved layout brings back the window's size and place before the panes' sizes, which are
    // kept in pixels and only fit the window they were saved with.
    if (!restoreLayout())
        sizeDefaultPanes();
    connectHandlers();

    // A zero-interval single-shot timer gathers every request made in one turn of the event loop
    // into one updateCommandStates().
    commandUpdate_.setSingleShot(true);
    commandUpdate_.setInterval(0);
    connect(&commandUpdate_, &QTimer::timeout, this, &CMainFrame::updateCommandStates);
    connectionUpdate_.setSingleShot(true);
    // The connection table is redrawn at most once per 50 ms burst of changes.
    connectionUpdate_.setInterval(50);
    connect(&connectionUpdate_, &QTimer::timeout, this, [this] { connectionTable_->refresh(*controller_); });
    // Typing in the editors would otherwise compare the whole set at every key.
    titleUpdate_.setSingleShot(true);
    titleUpdate_.setInterval(100);
    connect(&titleUpdate_, &QTimer::timeout, this, &CMainFrame::refreshTitle);

    // The freshly built set counts as saved, so the first title has no leading '*'.
    document_->markUnmodified();
    refreshTitleAndFlags();
}

// The teardown order matters: the scenario stops first, then the engines, before any pane or view
// goes.
CMainFrame::~CMainFrame()
{
    // A scenario still running ends before the ports it drives.
    delete scenarioWindow_;
    shutDownEngines();
    // From here on, runCommand() refuses commands and scheduleTitleUpdate() does nothing.
    closing_ = true;
    // The panes and the log view refer to members that go before QWidget's destructor would
    // delete them, and their last signals must not reach this half-destroyed frame.
    for (QObject* child : children())
        disconnect(child, nullptr, this, nullptr);
    // Stopped timers cannot fire into members that are about to be destroyed.
    commandUpdate_.stop();
    connectionUpdate_.stop();
    titleUpdate_.stop();
    // Docks and the log view are deleted here, while the members they use still exist.
    qDeleteAll(findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly));
    delete logView_;
    // Clears the store's observer before store_ itself is destroyed with the other members.
    store_.setObserver(nullptr);
}

// Null modules clear the engines' module pointer and leave the highlighter as it was.
void CMainFrame::setLuaModules(const script::LuaModules* modules)
{
    luaModules_ = modules;
    // Every script the engines start gets the modules' functions.
    controller_->environment().luaModules = modules ? &modules->modules() : nullptr;
    if (!modules)
        return;
    // After the modules are added to the shared highlighter, each script editor is handed that
    // highlighter again.
    script::LuaHighlighter::shared()->addModules(*modules);
    for (script::ScriptWindow* window : scriptWindows_)
        window->editor().setHighlighter(script::LuaHighlighter::shared());
}

void CMainFrame::startPort(int port)
{
    if (!document_->mayStart(port))
        return;
    // COM names are mapped when a port starts, so a device plugged in or chosen since counts.
    platform::SerialPortMap serialPorts;
    serialPorts.load(preferenceStore_);
    controller_->setSerialPortMap(std::move(serialPorts));
    // The engine takes the port's script from the set; the window holds the latest text. The
    // other port may be running and reading its own part of the set, so only this one is touched.
    controller_->environment().replaceScriptText(set_, port, toBytes(scriptWindows_[static_cast<std::size_t>(port)]->scriptBytes()));
    controller_->startPort(port);
}

// Requires logView_, because the log data pane is attached to it. Each hex view takes its own
// entry of preferences_.hexPanes.
void CMainFrame::createPanes()
{
    sendEditorWindow_ = new hexedit::SendDataEditorWindow(this);
    sendEditorWindow_->editor().applySettings(preferences_.hexPanes[commset::kPaneSendEditor]);
    connectEditorDialogs(sendEditorWindow_->editor());
    logDataPane_ = new log::LogDataPane(this);
    logDataPane_->applySettings(preferences_.hexPanes[commset::kPaneLogData]);
    logView_->setLogDataPane(logDataPane_);
    connectionTable_ = new engine::ConnectionTableView(this);
    for (int port = 0; port < 2; ++port) {
        auto* comPane = new engine::ComControlPane(port, this);
        comPane->view().applySettings(preferences_.hexPanes[port == 0 ? commset::kPaneCom1 : commset::kPaneCom2]);
        connectEditorDialogs(comPane->view());
        comPanes_[static_cast<std::size_t>(port)] = comPane;
    }
    for (int port = 0; port < 2; ++port)
        scriptWindows_[static_cast<std::size_t>(port)] = new script::ScriptWindow(paneTitle(port == 0 ? cmd::kPaneScript1 : cmd::kPaneScript2), this);
    explorer_ = new explorer::SendDataExplorer(this);
    // The tree is built shortly after the window shows, opened at the current directory.
    explorer_->refresh();

    // at() below throws std::out_of_range for any id that paneCommands() lists and this map lacks.
    const std::map<int, QWidget*> contents {
        {cmd::kPaneSendEditor, sendEditorWindow_},
        {cmd::kPaneLogData, logDataPane_},
        {cmd::kPaneConnections, connectionTable_},
        {cmd::kPaneExplorer, explorer_},
        {cmd::kPaneCom1, comPanes_[0]},
        {cmd::kPaneCom2, comPanes_[1]},
        {cmd::kPaneScript1, scriptWindows_[0]},
        {cmd::kPaneScript2, scriptWindows_[1]},
    };
    for (int id : paneCommands()) {
        auto* dock = new QDockWidget(paneTitle(id), this);
        // saveState() and restoreState() find docks by this object name, so a renamed dock no
        // longer matches layouts saved earlier.
        dock->setObjectName(QStringLiteral("pane%1").arg(id));
        dock->setWidget(contents.at(id));
        panes_[id] = dock;
    }
    placeDefaultPanes();
}

// Left column: the send editor tabbed with the two script panes, editor in front. Right column:
// the connection table tabbed with the two COM panes, which start hidden, then the explorer and
// the log data pane below.
void CMainFrame::placeDefaultPanes()
{
    QDockWidget* editor = panes_[cmd::kPaneSendEditor];
    addDockWidget(Qt::LeftDockWidgetArea, editor);
    addDockWidget(Qt::LeftDockWidgetArea, panes_[cmd::kPaneScript1]);
    addDockWidget(Qt::LeftDockWidgetArea, panes_[cmd::kPaneScript2]);
    tabifyDockWidget(editor, panes_[cmd::kPaneScript1]);
    tabifyDockWidget(editor, panes_[cmd::kPaneScript2]);
    editor->raise();

    QDockWidget* connections = panes_[cmd::kPaneConnections];
    addDockWidget(Qt::RightDockWidgetArea, connections);
    addDockWidget(Qt::RightDockWidgetArea, panes_[cmd::kPaneCom1]);
    addDockWidget(Qt::RightDockWidgetArea, panes_[cmd::kPaneCom2]);
    tabifyDockWidget(connections, panes_[cmd::kPaneCom1]);
    tabifyDockWidget(connections, panes_[cmd::kPaneCom2]);
    panes_[cmd::kPaneCom1]->hide();
    panes_[cmd::kPaneCom2]->hide();
    addDockWidget(Qt::RightDockWidgetArea, panes_[cmd::kPaneExplorer]);
    addDockWidget(Qt::RightDockWidgetArea, panes_[cmd::kPaneLogData]);
    connections->raise();
}

// The log-data id stands for the whole right column. Example: with fullRowWidth() 300 it gets
// max(250, 308) = 308; with 200 it stays 250.
int CMainFrame::defaultPaneWidth(int paneId) const
{
    // At least the width the default layout names, and wide enough for a whole row of the pane's
    // hex view: sixteen bytes with their text column.
    const int base = paneId == cmd::kPaneSendEditor ? kDefaultLeftPaneWidth : kDefaultRightPaneWidth;
    const hexedit::CHexEdit& hex = paneId == cmd::kPaneSendEditor
        ? static_cast<const hexedit::CHexEdit&>(sendEditorWindow_->editor())
        : static_cast<const hexedit::CHexEdit&>(logDataPane_->dump());
    return std::max(base, hex.fullRowWidth() + kPaneFrameAllowance);
}

QSize CMainFrame::defaultWindowSize() const
{
    // Example: a send editor of 320 and log data of 308 plus 560 make 1188, more than 1100, so the
    // window asks for 1188 by 720.
    const int width = defaultPaneWidth(cmd::kPaneSendEditor) + defaultPaneWidth(cmd::kPaneLogData) + kDefaultLogWidth;
    const QSize wanted(std::max(kDefaultWindowWidth, width), kDefaultWindowHeight);
    // A small screen gets the whole screen rather than a window reaching past its edges.
    const QScreen* where = screen();
    return where ? wanted.boundedTo(where->availableGeometry().size()) : wanted;
}

void CMainFrame::sizeDefaultPanes()
{
    QDockWidget* editor = panes_[cmd::kPaneSendEditor];
    QDockWidget* connections = panes_[cmd::kPaneConnections];
    // Sets the left and right column widths, then divides the right column's height 180, 260 and
    // 260 between connections, explorer and log data.
    resizeDocks({editor}, {defaultPaneWidth(cmd::kPaneSendEditor)}, Qt::Horizontal);
    resizeDocks({connections}, {defaultPaneWidth(cmd::kPaneLogData)}, Qt::Horizontal);
    resizeDocks({connections, panes_[cmd::kPaneExplorer], panes_[cmd::kPaneLogData]}, {180, 260, 260}, Qt::Vertical);
}

// Geometry is restored first so the pixel sizes in the dock state fit the window. Missing or
// unreadable geometry gives the default size instead. The result says only whether the dock state
// came back; on false, the constructor sizes the panes itself.
bool CMainFrame::restoreLayout()
{
    const std::string section(commset::kLayoutSection);
    Bytes state;
    Bytes geometry;
    const bool haveGeometry = preferenceStore_.getBinary(section, kLayoutGeometryValue, geometry)
        && restoreGeometry(QByteArray(reinterpret_cast<const char*>(geometry.data()), static_cast<qsizetype>(geometry.size())));
    if (!haveGeometry)
        resize(defaultWindowSize());
    const bool haveState = preferenceStore_.getBinary(section, kLayoutStateValue, state)
        && restoreState(QByteArray(reinterpret_cast<const char*>(state.data()), static_cast<qsizetype>(state.size())));
    return haveState;
}

// Writes into the preference store only; closeEvent() calls it just before savePreferences().
void CMainFrame::saveLayout()
{
    const std::string section(commset::kLayoutSection);
    const QByteArray state = saveState();
    const QByteArray geometry = saveGeometry();
    preferenceStore_.setBinary(section, kLayoutStateValue, Bytes(state.begin(), state.end()));
    preferenceStore_.setBinary(section, kLayoutGeometryValue, Bytes(geometry.begin(), geometry.end()));
}

void CMainFrame::createActions()
{
    for (const CommandInfo& info : commandTable()) {
        // The menu shows the key text after the tab; Qt draws the shortcut there itself.
        const QString text = QCoreApplication::translate("CommandTable", info.menuText.data()).section(QLatin1Char('\t'), 0, 0);
        auto* act = new QAction(text, this);
        // Translated whole, then split as statusHelp() and toolTip() split the source text.
        const QString help = QCoreApplication::translate("CommandTable", info.help.data());
        // The status tip is the help before the first newline and the tool tip is the part after
        // it. Without a newline, left(-1) and the whole-text branch give both tips the full help.
        const qsizetype tipStart = help.indexOf(QLatin1Char('\n'));
        act->setStatusTip(help.left(tipStart));
        act->setToolTip(tipStart < 0 ? help : help.mid(tipStart + 1));
        act->setData(info.id);
        if (!info.shortcut.empty()) {
            act->setShortcut(QKeySequence(qs(info.shortcut)));
            // The application-wide context lets a shortcut work while any window of the program is
            // active, including floating docks.
            act->setShortcutContext(Qt::ApplicationShortcut);
        }
        if (info.check != CheckKind::None)
            act->setCheckable(true);
        // A tool-bar size preference of 0 means 24-pixel icons and anything else means 16;
        // createToolBar() follows the same rule.
        const int size = preferences_.toolbarSize == 0 ? 24 : 16;
        const QIcon icon = commandIcon(info.id, size);
        if (!icon.isNull())
            act->setIcon(icon);
        const int id = info.id;
        // Qt flips a checkable action before it reports the trigger; the command decides the
        // state itself, so the flip is undone by the next state update.
        connect(act, &QAction::triggered, this, [this, id] { runCommand(id); });
        actions_[id] = act;
        addAction(act);
    }
}

void CMainFrame::createMenus()
{
    // An id of 0 in a list adds a separator.
    auto add = [this](QMenu* menu, std::initializer_list<int> ids) {
        for (int id : ids) {
            if (id == 0)
                menu->addSeparator();
            else
                menu->addAction(action(id));
        }
    };
    QMenu* file = menuBar()->addMenu(QCoreApplication::translate("CMainFrame", "ﾌｧｲﾙ(&F)"));
    add(file, {cmd::kNew, cmd::kOpen, cmd::kSave, cmd::kSaveAs, 0, cmd::kReadLog, cmd::kSaveLog, cmd::kExportLog, 0,
                  cmd::kAssociation, 0, cmd::kExit});
    QMenu* view = menuBar()->addMenu(QCoreApplication::translate("CMainFrame", "表示(&V)"));
    add(view, {cmd::kToolBar, cmd::kStatusBar, 0});
    for (int id : paneCommands())
        view->addAction(action(id));
    view->addSeparator();
    add(view, {cmd::kTopmost, cmd::kAutoScroll, cmd::kClearLog, 0});
    QMenu* themes = view->addMenu(QCoreApplication::translate("CMainFrame", "ﾃｰﾏ(&M)"));
    auto* themeGroup = new QActionGroup(this);
    for (const auto& theme : commset::kUiThemes) {
        QAction* act = action(theme.commandId);
        themeGroup->addAction(act);
        themes->addAction(act);
    }
    // Exclusive: checking one theme unchecks the others.
    themeGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    QMenu* comm = menuBar()->addMenu(QCoreApplication::translate("CMainFrame", "通信(&C)"));
    add(comm, {cmd::kStartPort1, cmd::kSendPort1, cmd::kStopPort1, 0, cmd::kStartPort2, cmd::kSendPort2,
                  cmd::kStopPort2, 0, cmd::kCommSettings});
    QMenu* tools = menuBar()->addMenu(QCoreApplication::translate("CMainFrame", "ﾂｰﾙ(&T)"));
    add(tools, {cmd::kCapture, cmd::kCommandTool, cmd::kSocketErrors, cmd::kComTool, 0, cmd::kScenario, 0, cmd::kOtherSettings});
    QMenu* help = menuBar()->addMenu(QCoreApplication::translate("CMainFrame", "ﾍﾙﾌﾟ(&H)"));
    add(help, {cmd::kSupportPage, 0, cmd::kAbout});
    // "ｳｨﾝﾄﾞｳ表示" belongs to the tray menu only.
}

void CMainFrame::createToolBar()
{
    toolBar_ = addToolBar(QCoreApplication::translate("CMainFrame", "ﾂｰﾙ ﾊﾞｰ"));
    toolBar_->setObjectName(QStringLiteral("toolBar"));
    const int size = preferences_.toolbarSize == 0 ? 24 : 16;
    toolBar_->setIconSize(QSize(size, size));
    for (int id : toolBarLayout()) {
        if (id == 0)
            toolBar_->addSeparator();
        else
            toolBar_->addAction(action(id));
    }
}

void CMainFrame::sendDataReplaceRequested(const Bytes& bytes)
{
    // A script's SetEditorData: one edit the user can undo.
    sendEditorWindow_->editor().model().replaceData(bytes);
}

void CMainFrame::connectHandlers()
{
    // Properties from the log view open the other-settings dialog at page 1; a COM pane's
    // Properties command opens it at page 2.
    connect(logView_, &log::CLogview::propertiesRequested, this, [this] { openOtherSettings(1); });
    connect(logView_, &log::CLogview::rulesFromSelectionRequested, this, [this] {
        logCommands_->rulesFromSelection(logView_->selectedRecords());
    });
    // Dropping a log file onto the view is refused while any port runs.
    logView_->setDropAllowed([this] { return !controller_->anyRunning(); });
    connect(logView_, &log::CLogview::logFileDropped, this, [this](const QString& path) {
        logCommands_->read(path.toStdString());
    });
    connect(&logDataPane_->dump(), &hexedit::CHexEditViewer::sendToSendEditor, this, [this](const Bytes& bytes) {
        sendEditorWindow_->editor().model().replaceData(bytes);
    });
    for (engine::ComControlPane* comPane : comPanes_) {
        connect(&comPane->view(), &hexedit::CHexEditViewer::sendToSendEditor, this, [this](const Bytes& bytes) {
            sendEditorWindow_->editor().model().replaceData(bytes);
        });
        connect(&comPane->view(), &hexedit::CHexEdit::commandRequested, this, [this](hexedit::EditorCommand command) {
            if (command == hexedit::EditorCommand::Properties)
                openOtherSettings(2);
        });
    }
    connect(explorer_, &explorer::SendDataExplorer::fileChosen, this, [this](const QString& path) {
        sendEditorWindow_->loadFileByPath(path);
    });
    connect(explorer_, &explorer::SendDataExplorer::captionChanged, this, [this](const QString& caption) {
        panes_[cmd::kPaneExplorer]->setWindowTitle(caption);
    });
    connect(sendEditorWindow_, &hexedit::SendDataEditorWindow::titleChanged, this, [this](const QString& title) {
        panes_[cmd::kPaneSendEditor]->setWindowTitle(title);
    });
    for (int port = 0; port < 2; ++port) {
        const int paneId = port == 0 ? cmd::kPaneScript1 : cmd::kPaneScript2;
        connect(scriptWindows_[static_cast<std::size_t>(port)], &script::ScriptWindow::captionChanged, this,
            [this, paneId](const QString& caption) { panes_[paneId]->setWindowTitle(caption); });
        // While the port runs, a connection that starts later (a server's next client, a retry)
        // takes the script as the window shows it then; edits reach the engines shortly after.
        auto* handOver = new QTimer(this);
        handOver->setSingleShot(true);
        handOver->setInterval(300);
        connect(handOver, &QTimer::timeout, this, [this, port] {
            if (controller_->running(port))
                controller_->environment().replaceScriptText(set_, port,
                    toBytes(scriptWindows_[static_cast<std::size_t>(port)]->scriptBytes()));
        });
        // Each keystroke restarts the 300 ms timer, so the script is handed over once typing
        // pauses, and only to a port that is running then.
        connect(&scriptWindows_[static_cast<std::size_t>(port)]->editor(), &QPlainTextEdit::textChanged, handOver,
            qOverload<>(&QTimer::start));
    }
    // Dock visibility changes refresh the panes' check marks in the View menu.
    for (const auto& [id, dock] : panes_)
        connect(dock, &QDockWidget::visibilityChanged, this, [this] { scheduleCommandUpdate(); });
    // What belongs to the set besides the settings: the send data, the markers of both hex views
    // (changed by their dialogs, which the editors' commands open and which have closed when
    // these later connections run) and the script texts.
    connect(&sendEditorWindow_->editor(), &hexedit::CHexEdit::modelChanged, this, [this](unsigned changes) {
        // Only data changes and replacements in the send editor can change the set; other model
        // changes leave the title alone.
        if (changes & (hexedit::ChangedData | hexedit::ReplacedData))
            scheduleTitleUpdate();
    });
    for (hexedit::CHexEdit* editor : {static_cast<hexedit::CHexEdit*>(&sendEditorWindow_->editor()),
             static_cast<hexedit::CHexEdit*>(&logDataPane_->dump())})
        connect(editor, &hexedit::CHexEdit::commandRequested, this, [this] { scheduleTitleUpdate(); });
    for (script::ScriptWindow* window : scriptWindows_)
        connect(&window->editor(), &QPlainTextEdit::textChanged, this, [this] { scheduleTitleUpdate(); });
    connect(toolBar_, &QToolBar::visibilityChanged, this, [this] { scheduleCommandUpdate(); });
}

// Returns null for an id that has no action.
QAction* CMainFrame::action(int commandId) const
{
    const auto it = actions_.find(commandId);
    return it == actions_.end() ? nullptr : it->second;
}

// Returns null for an id that is not a pane.
QDockWidget* CMainFrame::pane(int commandId) const
{
    const auto it = panes_.find(commandId);
    return it == panes_.end() ? nullptr : it->second;
}

// paneVisible is indexed in paneCommands() order; a missing dock or a hidden one counts as not
// visible.
FrameFlags CMainFrame::frameFlags() const
{
    FrameFlags f;
    for (int port = 0; port < 2; ++port) {
        f.idle[port] = controller_->idle(port);
        f.running[port] = controller_->running(port);
        f.connected[port] = controller_->connected(port);
    }
    f.documentKnown = documentKnown_;
    f.logHasRecords = !store_.empty();
    f.topmost = topmost_;
    f.autoScroll = preferences_.autoScroll != 0;
    f.toolBarVisible = toolBar_ && !toolBar_->isHidden();
    f.statusBarVisible = statusBar_ && !statusBar_->isHidden();
    f.uiTheme = preferences_.uiTheme;
    f.captureOpen = !captureWindow_.isNull();
    const auto& panes = paneCommands();
    for (std::size_t i = 0; i < panes.size(); ++i) {
        const QDockWidget* dock = pane(panes[i]);
        f.paneVisible[i] = dock && !dock->isHidden();
    }
    return f;
}

void CMainFrame::updateCommandStates()
{
    const FrameFlags flags = frameFlags();
    // Every action is recomputed. Only checkable ones take the checked state, which also undoes
    // the flip Qt made on trigger.
    for (const auto& [id, act] : actions_) {
        const CommandState state = commandState(id, flags);
        act->setEnabled(state.enabled);
        if (act->isCheckable())
            act->setChecked(state.checked);
    }
}

void CMainFrame::scheduleCommandUpdate()
{
    if (!commandUpdate_.isActive())
        commandUpdate_.start();
}

// Checks the command against the current flags again, since a shortcut or a menu can fire after
// the state has changed. A refusal refreshes the states, so the action shows as disabled, and
// returns false; while closing, every command is refused.
bool CMainFrame::runCommand(int id)
{
    if (closing_ || !commandState(id, frameFlags()).enabled) {
        updateCommandStates();
        return false;
    }
    switch (id) {
    case cmd::kNew:
        // A new set empties the log too.
        if (logCommands_->mayDiscardRecords())
            document_->newSet();
        break;
    case cmd::kOpen:
        document_->open();
        break;
    case cmd::kSave:
        document_->save();
        break;
    case cmd::kSaveAs:
        document_->saveAs();
        break;
    case cmd::kReadLog:
        logCommands_->readAsked();
        break;
    case cmd::kSaveLog:
        logCommands_->save();
        break;
    case cmd::kExportLog:
        logCommands_->exportAsked();
        break;
    case cmd::kClearLog:
        logCommands_->clearAsked();
        break;
    case cmd::kExit:
        close();
        break;
    case cmd::kCommSettings:
        openCommSettings();
        break;
    case cmd::kOtherSettings:
        openOtherSettings(-1);
        break;
    case cmd::kTopmost:
        toggleTopmost();
        break;
    case cmd::kAutoScroll:
        // Flips between 0 and 1; any nonzero stored value counts as on.
        preferences_.autoScroll = preferences_.autoScroll ? 0 : 1;
        logView_->setAutoScroll(preferences_.autoScroll != 0);
        break;
    case cmd::kAssociation: {
        FileAssociationDialog dialog(this);
        dialog.exec();
        break;
    }
    case cmd::kComTool: {
        // Mapped afresh each time, so that a device plugged in since the start is listed.
        platform::SerialPortMap ports;
        ports.load(preferenceStore_);
        tools::ComToolDialog dialog(std::move(ports), &preferenceStore_, this);
        dialog.exec();
        break;
    }
    case cmd::kSocketErrors: {
        tools::SocketErrorDialog dialog(this);
        dialog.exec();
        break;
    }
    case cmd::kCommandTool: {
        // "mode com1" asks the device COM1 stands for now, as the COM tool does.
        tools::CommandToolSystem system;
        system.ports.load(preferenceStore_);
        tools::CommandToolDialog dialog(std::move(system), this);
        dialog.exec();
        break;
    }
    case cmd::kCapture:
        toggleCaptureWindow();
        break;
    case cmd::kScenario:
        showScenarioWindow().openAsked();
        break;
    case cmd::kStartPort1:
    case cmd::kStartPort2:
        startPort(id == cmd::kStartPort1 ? 0 : 1);
        break;
    case cmd::kSendPort1:
    case cmd::kSendPort2:
        controller_->sendPort(id == cmd::kSendPort1 ? 0 : 1);
        break;
    case cmd::kStopPort1:
    case cmd::kStopPort2:
        controller_->stopPort(id == cmd::kStopPort1 ? 0 : 1);
        break;
    case cmd::kToolBar:
        // isHidden() is true for a bar hidden explicitly, so showing it when hidden and hiding it
        // otherwise toggles it.
        toolBar_->setVisible(toolBar_->isHidden());
        break;
    case cmd::kStatusBar:
        statusBar_->setVisible(statusBar_->isHidden());
        break;
    case cmd::kThemeVs2005:
    case cmd::kThemeOffice2003:
    case cmd::kThemeOfficeXp:
    case cmd::kThemeOffice2000:
        setTheme(id);
        break;
    case cmd::kAbout:
        showAbout();
        break;
    case cmd::kSupportPage:
        openSupportPage();
        break;
    case cmd::kShowWindow:
        showWindowFromTray();
        break;
    default:
        // Any other id that names a pane toggles that dock; an id that matches nothing changes
        // nothing beyond the updates below.
        if (QDockWidget* dock = pane(id))
            dock->setVisible(dock->isHidden());
        break;
    }
    // Every command that ran ends with a state refresh and a title check, since many of them
    // change the flags or the set.
    updateCommandStates();
    scheduleTitleUpdate();
    return true;
}

QString CMainFrame::titleText() const
{
    // A leading "*" while the set holds changes that were not saved.
    return (document_->modified() ? QStringLiteral("*") : QString()) + ui::fromCp932(set_.setName)
        + QStringLiteral(" - ") + QString::fromLatin1(kProgramName);
}

void CMainFrame::refreshTitle()
{
    titleUpdate_.stop();
    const QString title = titleText();
    // An unchanged title also skips the tray update.
    if (title == windowTitle())
        return;
    setWindowTitle(title);
    tray_->update(preferences_.trayMode, title);
}

void CMainFrame::scheduleTitleUpdate()
{
    // Requests made while the timer runs are dropped, so during typing the title is recomputed at
    // most once per 100 ms.
    if (!closing_ && !titleUpdate_.isActive())
        titleUpdate_.start();
}

std::string CMainFrame::setFolder() const
{
    // Empty until the document has a known path; otherwise the absolute folder of
    // set_.documentPath.
    return documentKnown_ ? std::filesystem::absolute(set_.documentPath).parent_path().string() : std::string();
}

bool CMainFrame::fullLibrary() const
{
    return documentKnown_ && trust_.fullLibrary(set_.documentPath);
}

void CMainFrame::refreshTitleAndFlags()
{
    // Updates at once, cancelling any delayed title update still pending.
    titleUpdate_.stop();
    setWindowTitle(titleText());
    tray_->update(preferences_.trayMode, windowTitle());
    // Called after every load, save and new set: the folder relative extension paths come from.
    controller_->setSetFolder(setFolder());
    controller_->setScriptAccess(fullLibrary(), trust_.scriptFileFolder);
    controller_->refreshIdleFlags();
    updateCommandStates();
}

void CMainFrame::requestLogRebuild()
{
    // Requests made before the queued rebuild runs fold into one. The flag is cleared inside the
    // callback, so a request made during the rebuild queues another.
    if (rebuildPending_)
        return;
    rebuildPending_ = true;
    QTimer::singleShot(0, this, [this] {
        rebuildPending_ = false;
        store_.setMaxLogCount(preferences_.maxLogCount);
        store_.rebuild();
        logView_->refreshAll();
        updateCommandStates();
    });
}

void CMainFrame::loadSet(const std::string& path, bool startAll)
{
    document_->loadSet(path, startAll);
    updateCommandStates();
}

void CMainFrame::open(const StartupRequest& request)
{
    switch (request.kind) {
    case StartupRequest::Kind::LoadSet:
        loadSet(request.path, request.startAll);
        break;
    case StartupRequest::Kind::ReadLog:
        // The log's path is recorded in the set before the file is read.
        set_.logFilePath = request.path;
        logCommands_->read(request.path);
        break;
    case StartupRequest::Kind::Nothing:
        break;
    }
}

void CMainFrame::logRecordArrived(log::LogRecord&& record)
{
    // Only the first record changes logHasRecords, so only then are command states updated.
    const bool wasEmpty = store_.empty();
    logCommands_->recordArrived();
    store_.addRecord(std::move(record));
    if (wasEmpty)
        scheduleCommandUpdate();
    if (!store_.empty())
        scenarioHost_->recordLogged(store_.records().back());
}

void CMainFrame::portStatusChanged(int port)
{
    showPortStatus(port);
    scheduleCommandUpdate();
    scenarioHost_->portChanged(port);
}

void CMainFrame::connectionsChanged()
{
    if (!connectionUpdate_.isActive())
        connectionUpdate_.start();
    scenarioHost_->connectionsChanged();
}

void CMainFrame::comControlChanged(int port)
{
    // Ports outside 0 and 1 are ignored.
    if (port >= 0 && port < 2)
        comPanes_[static_cast<std::size_t>(port)]->refresh();
}

void CMainFrame::showPortStatus(int port)
{
    statusBar_->setPortStatus(port, ui::fromCp932(controller_->statusText(port)),
        controller_->statusIcon(port));
}

void CMainFrame::toggleTopmost()
{
    topmost_ = !topmost_;
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, topmost_);
    // Changing a window flag hides the window; show it again where it was, without activating it.
    if (visible) {
        setAttribute(Qt::WA_ShowWithoutActivating, true);
        show();
        setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
}

void CMainFrame::setTheme(int themeCommand)
{
    // Choosing the theme already in use does nothing.
    if (themeFromPreference(preferences_.uiTheme) == themeCommand)
        return;
    applyUiTheme(themeCommand);
    preferences_.uiTheme = themeCommand;
}

void CMainFrame::showWindowFromTray()
{
    showNormal();
    raise();
    activateWindow();
}

void CMainFrame::openCommSettings()
{
    SetCodeContext code;
    code.setFolder = setFolder();
    code.mayLoadLibraries = document_->codeAllowed();
    code.fullLibraryAvailable = documentKnown_;
    code.fullLibrary = fullLibrary();
    CommSettingsDialog dialog(set_, controller_->anyRunning(), settingsPage_, this, code);
    // A change to full-library access is saved and applied as soon as the dialog signals it, even
    // if the dialog is then cancelled.
    connect(&dialog, &CommSettingsDialog::fullLibraryChanged, this, [this](bool on) {
        trust_.setFullLibrary(set_.documentPath, on);
        context_.saveTrust();
        refreshTitleAndFlags();
    });
    {
        platform::SerialPortMap serialPorts;
        serialPorts.load(preferenceStore_);
        dialog.showSerialDevices(serialPorts);
    }
    connect(&dialog, &CommSettingsDialog::logRebuildRequested, this, &CMainFrame::requestLogRebuild);
    // Only an accepted dialog keeps the page it ended on for the next opening and refreshes the
    // controller's view of the set.
    if (dialog.exec() == QDialog::Accepted) {
        settingsPage_ = dialog.selectedPage();
        refreshTitleAndFlags();
    }
}

void CMainFrame::openOtherSettings(int page)
{
    // page is -1 from the menu command, 1 from the log view and 2 from a COM pane.
    OtherSettingsDialog dialog(preferences_, page, this);
    connect(&dialog, &OtherSettingsDialog::logRebuildRequested, this, &CMainFrame::requestLogRebuild);
    connect(&dialog, &OtherSettingsDialog::logFontChanged, this, [this](int size) { logView_->setLogFontSize(size); });
    connect(&dialog, &OtherSettingsDialog::hexPaneSettingsChanged, this, &CMainFrame::applyHexPaneSettings);
    connect(&dialog, &OtherSettingsDialog::preferencesApplied, this, [this] {
        applyMenuEffect(preferences_.menuEffect);
        refreshTitleAndFlags();
        // Each applied change also writes the preferences to the store.
        savePreferences(preferenceStore_, preferences_);
    });
    dialog.exec();
}

// A pane index that names no hex view is ignored.
void CMainFrame::applyHexPaneSettings(int pane)
{
    const auto& settings = preferences_.hexPanes[static_cast<std::size_t>(pane)];
    if (pane == static_cast<int>(commset::kPaneSendEditor))
        sendEditorWindow_->editor().applySettings(settings);
    else if (pane == static_cast<int>(commset::kPaneLogData))
        logDataPane_->applySettings(settings);
    else if (pane == static_cast<int>(commset::kPaneCom1) || pane == static_cast<int>(commset::kPaneCom2))
        comPanes_[pane == static_cast<int>(commset::kPaneCom1) ? 0 : 1]->view().applySettings(settings);
}

void CMainFrame::showAbout()
{
    VersionDialog dialog(platform::socketStartupInfo(), luaModules_ ? luaModules_->versionLines() : std::vector<std::string> {},
                         QUrl(QString::fromLatin1(kSupportPageUrl)), this);
    dialog.exec();
}

void CMainFrame::openSupportPage()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kSupportPageUrl)));
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // In tray mode 2, with the tray icon shown, a minimised window is hidden; the hide is queued
    // so the state change completes first.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)
        && preferences_.trayMode == 2 && tray_->shown())
        QTimer::singleShot(0, this, &QWidget::hide);
}

void CMainFrame::focusInEvent(QFocusEvent* event)
{
    QMainWindow::focusInEvent(event);
    // Focus that arrives at the frame itself is passed on to the log view.
    logView_->setFocus();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Cancelling the save question keeps everything running as it was.
    if (!closing_ && !document_->offerToSave()) {
        event->ignore();
        return;
    }
    if (captureWindow_)
        captureWindow_->close();
    if (scenarioWindow_)
        scenarioWindow_->abandonRun();
    // After this, a second close event skips the save question, and runCommand() refuses
    // everything.
    closing_ = true;
    tray_->remove();
    // Layout and preferences are saved while every window still exists and before the engines are
    // stopped.
    saveLayout();
    savePreferences(preferenceStore_, preferences_);
    shutDownEngines();
    event->accept();
}

void CMainFrame::toggleCaptureWindow()
{
    if (captureWindow_) {
        captureWindow_->close();
        return;
    }
    // Packet bytes reach the send data editor as a script's replacements do: undoably.
    QPointer<CMainFrame> frame(this);
    auto* window = new capture::PacketMonitorFrame(preferenceStore_, capture::defaultFilterFolder(),
        [frame](const Bytes& bytes) {
            if (frame)
                frame->sendDataReplaceRequested(bytes);
        });
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The window deletes itself on close; closed clears the pointer so the next toggle builds a
    // new window.
    connect(window, &capture::PacketMonitorFrame::closed, this, [this] {
        captureWindow_ = nullptr;
        scheduleCommandUpdate();
    });
    // A frame that goes without closing takes its capture window along.
    connect(this, &QObject::destroyed, window, &QObject::deleteLater);
    captureWindow_ = window;
    window->show();
}

scenario::ScenarioWindow& CMainFrame::showScenarioWindow()
{
    // Built on first use and kept as a child of the frame; later calls only show, raise and
    // activate it.
    if (!scenarioWindow_) {
        scenarioWindow_ = new scenario::ScenarioWindow(
            *scenarioHost_, [this](const scenario::Scenario& s) { return prepareScenarioRun(s); }, this);
        connect(scenarioWindow_, &scenario::ScenarioWindow::runFinished, this, [this] { updateCommandStates(); });
    }
    scenarioWindow_->show();
    scenarioWindow_->raise();
    scenarioWindow_->activateWindow();
    return *scenarioWindow_;
}

// Each question can end with false, and nothing is stopped, trusted or replaced until all of them
// are answered yes. Ports are stopped only after every question, and the set is adopted only after
// the stops.
bool CMainFrame::prepareScenarioRun(const scenario::Scenario& s)
{
    // The run takes the ports: ones that run now are stopped (the runner waits until they have).
    if (controller_->anyRunning()
        && !ui::showMessage(this,
            QCoreApplication::translate("CMainFrame", "実行中のﾎﾟｰﾄを終了して、ﾃｽﾄｼﾅﾘｵを実行します。\nよろしいですか？"),
            ui::MessageKind::Question))
        return false;
    // The scenario's set replaces the window's, as opening a set would: its changes are offered
    // to be saved first, and the log (which then holds the run) is emptied after the same question
    // as reading a log.
    if (!document_->offerToSave() || !logCommands_->mayDiscardRecords())
        return false;
    const std::string folder = commset::setFolderOf(s.setPath);
    // Code carried by the scenario's set needs its folder trusted; a yes is remembered and saved
    // at once.
    if (const std::vector<std::string> code = commset::carriedCode(s.set); !code.empty() && !trust_.folderTrusted(folder)) {
        if (!ui::askToTrust(this, SetDocument::trustQuestion(code, folder)))
            return false;
        trust_.trustFolder(folder);
        context_.saveTrust();
    }
    for (int port = 0; port < 2; ++port)
        controller_->stopPort(port);
    // The set as the scenario read it: the file it names, or the one it embeds (without a file).
    document_->adoptSet(s.set, s.setPath != s.source ? s.setPath : std::string());
    logCommands_->clear();
    // An embedded set's relative paths are the scenario's folder's, as for the headless runner.
    controller_->setSetFolder(s.setFolder);
    return true;
}

// Called from both closeEvent() and the destructor; it returns early only when no controller
// exists.
void CMainFrame::shutDownEngines()
{
    if (!controller_)
        return;
    // Reports are dropped from here on, so no engine waits on this thread while it stops them.
    sink_->close();
    // The send-data source is closed alongside the sink before the ports are told to stop.
    sendData_->close();
    for (int port = 0; port < 2; ++port)
        controller_->stopPort(port);
    // A report already on its way waits for this thread; letting the event loop turn releases it
    // (the sink drops it), so every engine can see its stop signal and end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Polls in 5 ms waits for at most three seconds; after that the loop ends whether or not every
    // engine thread has finished.
    while (controller_->liveEngineThreads() > 0 && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        controller_->waitForEngineThreads(std::chrono::milliseconds(5));
    }
}

} // namespace wirelisk::app
