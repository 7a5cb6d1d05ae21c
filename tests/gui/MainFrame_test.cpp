// The main frame as a user meets it: commands enabled by the port states (from the menu, the tool
// bar or a shortcut alike), what the command line and an "auto.wkx" open, the title, the panes
// and their saved layout, and real ports on 127.0.0.1 talking through the frame.
#include "app/CMainFrame.h"
#include "engine/EngineHarness.h"
#include "app/StartupRequest.h"
#include "app/PortStatusBar.h"
#include "commset/CodeTrust.h"
#include "commset/CommSetFile.h"
#include "ui/MessageBox.h"
#include "hexedit/ui/SendDataEditorWindow.h"
#include "log/LogFile.h"
#include "platform/FileIo.h"
#include "platform/PreferenceStore.h"
#include "support/TempDir.h"

#include <QAction>
#include <QDockWidget>
#include <QMenuBar>
#include <QtTest/QtTest>
#include <functional>
#include <set>

using namespace wirelisk;
using namespace wirelisk::app;

namespace {

// Port1 a TCP server, Port2 a client of it, both on 127.0.0.1.
commset::CommSet talkingSet(int tcpPort)
{
    commset::CommSet set;
    set.setName = "Pair";
    // Port1 listens on tcpPort and Port2 connects to that same port.
    auto& server = set.ports[0];
    server.usePort = 1;
    server.commType = commset::TcpServer;
    server.tcpServerLocalPort = tcpPort;
    auto& client = set.ports[1];
    client.usePort = 1;
    client.commType = commset::TcpClient;
    client.tcpClientRemotePort = tcpPort;
    // The server may not listen yet when the client starts.
    client.tcpClientReconnectOn = 1;
    // The client retries every 100 ms until the server listens.
    client.tcpClientReconnectIntervalMs = 100;
    return set;
}

bool enabled(CMainFrame& frame, int id)
{
    // Checks the frame's action, the one shared by the menu, tool bar and shortcut.
    return frame.action(id)->isEnabled();
}

} // namespace

class MainFrameTest : public QObject {
    Q_OBJECT

    std::vector<QString> messages_;
    bool answer_ = true; // what the message hook answers
    platform::PreferenceStore store_; // in memory: nothing of the user's is touched
    commset::Preferences preferences_;

    std::unique_ptr<CMainFrame> makeFrame()
    {
        auto frame = std::make_unique<CMainFrame>(preferences_, store_);
        frame->show();
        frame->activateWindow();
        // Waits for the window to be active so that key clicks sent as shortcuts reach it.
        [&] { QVERIFY(QTest::qWaitForWindowActive(frame.get())); }();
        return frame;
    }

    static void stopAll(CMainFrame& frame)
    {
        // Stops both ports; stopping a port that is not running is harmless here.
        frame.runCommand(cmd::kStopPort1);
        frame.runCommand(cmd::kStopPort2);
        // Engine threads can take a moment to end, so this waits up to 5 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(frame.controller().liveEngineThreads() == 0, 5000);
        // An engine's last reports may still be on their way to the frame when its thread is gone.
        QTRY_VERIFY(frame.portStatusBar().portText(0) == QStringLiteral("None")
            && frame.portStatusBar().portText(1) == QStringLiteral("None"));
    }

private slots:
    void init()
    {
        // Every test starts with no messages, a yes answer and default preferences in an empty
        // store.
        messages_.clear();
        answer_ = true;
        store_.clear();
        preferences_ = commset::defaultPreferences("1.0.0.0");
        // Every message is recorded and answered with answer_, whatever its kind.
        ui::setMessageHook([this](const QString& text, ui::MessageKind) {
            messages_.push_back(text);
            return answer_;
        });
    }
    void cleanup() { ui::setMessageHook({}); }

    void startupRequestFollowsTheExactExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("quoted");
        QTest::addColumn<int>("kind");
        // Only exact lowercase .wkx and .wkl files count; capitals, other extensions and missing
        // files give Nothing.
        QTest::newRow("set") << "a.wkx" << false << int(StartupRequest::Kind::LoadSet);
        QTest::newRow("set in quotes") << "a.wkx" << true << int(StartupRequest::Kind::LoadSet);
        QTest::newRow("log") << "b.wkl" << false << int(StartupRequest::Kind::ReadLog);
        QTest::newRow("capitals") << "C.WKX" << false << int(StartupRequest::Kind::Nothing);
        QTest::newRow("other") << "d.txt" << false << int(StartupRequest::Kind::Nothing);
        QTest::newRow("missing") << "missing.wkx" << false << int(StartupRequest::Kind::Nothing);
    }
    void startupRequestFollowsTheExactExtension()
    {
        QFETCH(QString, name);
        QFETCH(bool, quoted);
        QFETCH(int, kind);
        test::TempDir dir;
        for (const char* file : {"a.wkx", "b.wkl", "C.WKX", "d.txt"})
            QVERIFY(platform::writeFileAtomically(dir.file(file), Bytes {1}));
        std::string argument = name.toStdString();
        if (quoted)
            argument = "\"" + dir.file(argument) + "\"";
        // Other names are resolved against the folder passed as the second argument.
        const StartupRequest request = startupRequest({argument}, dir.path());
        QCOMPARE(int(request.kind), kind);
        // A file named on the command line never starts the ports.
        QVERIFY(!request.startAll);
        if (kind != int(StartupRequest::Kind::Nothing))
            QCOMPARE(request.path, dir.file(name.toStdString()));
    }

    void loadingASetFromTheCommandLineSetsTheTitle()
    {
        test::TempDir dir;
        commset::CommSet set;
        set.setName = "Default";
        QVERIFY(commset::saveCommSet(set, dir.file("one.wkx")));
        auto frame = makeFrame();
        // An absolute path is given, so the folder argument "/" plays no part.
        frame->open(startupRequest({dir.file("one.wkx")}, "/"));
        QCOMPARE(frame->windowTitle(), QStringLiteral("Default - Wirelisk"));
        // A known document enables Save, and loading from the command line starts no port.
        QVERIFY(frame->documentKnown());
        QVERIFY(enabled(*frame, cmd::kSave));
        QVERIFY(!frame->controller().anyRunning());
    }

    void anAutoSetStartsItsUsedPortsOnly()
    {
        test::TempDir dir;
        commset::CommSet set;
        set.ports[0].usePort = 0;
        set.ports[1].usePort = 1;
        set.ports[1].commType = commset::TcpServer;
        set.ports[1].tcpServerLocalPort = test::freeTcpPort();
        QVERIFY(commset::saveCommSet(set, dir.file("auto.wkx")));
        // With no arguments, an auto.wkx in the folder is loaded with startAll set.
        const StartupRequest request = startupRequest({}, dir.path());
        QCOMPARE(int(request.kind), int(StartupRequest::Kind::LoadSet));
        QVERIFY(request.startAll);

        auto frame = makeFrame();
        frame->loadSet(dir.file("auto.wkx"), request.startAll);
        // Only Port2 is in use, so only it starts. While it runs, New, Open and ReadLog are
        // disabled.
        QVERIFY(frame->controller().running(1));
        QVERIFY(!frame->controller().running(0));
        QVERIFY(!enabled(*frame, cmd::kNew));
        QVERIFY(!enabled(*frame, cmd::kOpen));
        QVERIFY(!enabled(*frame, cmd::kReadLog));
        stopAll(*frame);
    }

    // A set that carries code is a program: from a folder not trusted yet, its ports with code
    // start only once the user trusts the folder, which is asked for and then kept.
    void aSetWithCodeStartsItOnlyOnceItsFolderIsTrusted()
    {
        test::TempDir dir;
        commset::CommSet set;
        // Port1 carries a Lua script and Port2 carries no code; both should start on load.
        set.autoStartOnLoad = 1;
        commset::PortSettings& udp = set.ports[0];
        udp.usePort = 1;
        udp.commType = commset::Udp;
        udp.udpBindMode = commset::BindAddress;
        // Port 0 lets the system choose a free UDP port.
        udp.udpBindPort = 0;
        udp.scriptOn = 1;
        udp.scriptText = toBytes("function OnConnected() Logput(1, 'script ran') end");
        set.ports[1].usePort = 1;
        set.ports[1].commType = commset::TcpServer;
        set.ports[1].tcpServerLocalPort = test::freeTcpPort();
        QVERIFY(commset::saveCommSet(set, dir.file("code.wkx")));
        // Finds a record whose text begins with "script ran", which only the script writes.
        const auto scriptRan = [](CMainFrame& frame) {
            for (const auto& record : frame.logStore().records())
                if (toText(record.data).rfind("script ran", 0) == 0)
                    return true;
            return false;
        };

        // The trust question is refused first.
        answer_ = false;
        {
            auto frame = makeFrame();
            frame->loadSet(dir.file("code.wkx"), false);
            // A single question lists the code per port and the folder's trust key.
            QCOMPARE(messages_.size(), std::size_t {1});
            QVERIFY(messages_[0].contains(QStringLiteral("    Port1: Lua script (1 line)\n")));
            QVERIFY(messages_[0].contains(QString::fromStdString(commset::trustKey(dir.path()))));
            QVERIFY(!frame->controller().running(0));
            QVERIFY(frame->controller().running(1)); // no code: it starts all the same

            // Starting the port asks again; trusting lets it run and is kept.
            answer_ = true;
            // Starting Port1 asks again; a yes starts it and the script runs.
            QVERIFY(frame->runCommand(cmd::kStartPort1));
            QCOMPARE(messages_.size(), std::size_t {2});
            QVERIFY(frame->controller().running(0));
            QTRY_VERIFY_WITH_TIMEOUT(scriptRan(*frame), 5000);
            stopAll(*frame);
        }
        commset::CodeTrust kept;
        // Trust is kept in the preference store that the next frame reads.
        kept.load(store_);
        QVERIFY(kept.folderTrusted(dir.path()));

        auto frame = makeFrame();
        frame->loadSet(dir.file("code.wkx"), false);
        // The folder is now trusted, so the second load asks nothing and starts both ports.
        QCOMPARE(messages_.size(), std::size_t {2});
        QVERIFY(frame->controller().running(0));
        QVERIFY(frame->controller().running(1));
        QTRY_VERIFY_WITH_TIMEOUT(scriptRan(*frame), 5000);
        stopAll(*frame);
    }

    void anUnreadableSetRestoresTheDefaults()
    {
        test::TempDir dir;
        QVERIFY(platform::writeFileAtomically(dir.file("bad.wkx"), Bytes {'x', 'y'}));
        auto frame = makeFrame();
        frame->commSet().setName = "Before";
        // A file that cannot be read gives one catalogue message and leaves no document. Save is
        // disabled and the set is back to defaults, its name included.
        frame->loadSet(dir.file("bad.wkx"), false);
        QCOMPARE(messages_.size(), std::size_t {1});
        QCOMPARE(messages_.front(), ui::catalogText(13021));
        QVERIFY(!frame->documentKnown());
        QVERIFY(!enabled(*frame, cmd::kSave));
        QCOMPARE(frame->commSet().setName, commset::CommSet().setName);
    }

    // Send stays disabled until the port is connected; a port not in use cannot start; a disabled
    // command does nothing from its shortcut either.
    void commandsFollowThePortStates()
    {
        auto frame = makeFrame();
        frame->commSet() = talkingSet(test::freeTcpPort());
        // Port2 is not in use, so its start command must be refused from every route.
        frame->commSet().ports[1].usePort = 0;
        frame->refreshTitleAndFlags();

        QVERIFY(enabled(*frame, cmd::kStartPort1));
        QVERIFY(!enabled(*frame, cmd::kStartPort2));
        QVERIFY(!enabled(*frame, cmd::kSendPort1));
        QVERIFY(!enabled(*frame, cmd::kStopPort1));
        // runCommand returns false for a disabled command.
        QVERIFY(!frame->runCommand(cmd::kStartPort2));
        // The test expects this shortcut to leave Port2 stopped while its start is disabled.
        QTest::keyClick(frame.get(), Qt::Key_4, Qt::ControlModifier);
        QVERIFY(!frame->controller().running(1));

        frame->commSet().ports[1].usePort = 1;
        frame->refreshTitleAndFlags();
        QVERIFY(enabled(*frame, cmd::kStartPort2));

        // The shortcut starts Port1; it is checked through the controller, and the check retries
        // for the thread.
        QTest::keyClick(frame.get(), Qt::Key_1, Qt::ControlModifier);
        QTRY_VERIFY(frame->controller().running(0));
        QVERIFY(!enabled(*frame, cmd::kStartPort1));
        QVERIFY(enabled(*frame, cmd::kStopPort1));
        // A listening server with no client still cannot send.
        QVERIFY(!enabled(*frame, cmd::kSendPort1));
        QVERIFY(!enabled(*frame, cmd::kNew));
        QVERIFY(!enabled(*frame, cmd::kOpen));

        QVERIFY(frame->runCommand(cmd::kStartPort2));
        // Once the client connects, both sides may send.
        QTRY_VERIFY_WITH_TIMEOUT(frame->controller().connected(1), 5000);
        QTRY_VERIFY(enabled(*frame, cmd::kSendPort2));
        QTRY_VERIFY(enabled(*frame, cmd::kSendPort1));
        QVERIFY(frame->portStatusBar().portText(1) != QStringLiteral("None"));

        stopAll(*frame);
        // Refreshed after the stop so that the flags reflect no port running.
        frame->refreshTitleAndFlags();
        QVERIFY(enabled(*frame, cmd::kNew));
        QVERIFY(enabled(*frame, cmd::kStartPort1));
        QVERIFY(!enabled(*frame, cmd::kSendPort2));
    }

    // Data typed into the send data editor goes out when Port2 sends; both sides log it, and the
    // log commands become available once no port runs.
    void aScriptsEditorReplacementCanBeUndone()
    {
        auto frame = makeFrame();
        auto& model = frame->sendEditor().editor().model();
        model.loadData(Bytes {'o', 'l', 'd'});
        // An editor replacement report from the engine is delivered through the controller, as a
        // script's request would be.
        engine::Report report = engine::EditorReplaceReport {Bytes {'n', 'e', 'w', '!'}};
        frame->controller().onEngineReport(report);
        QCOMPARE(model.data(), (Bytes {'n', 'e', 'w', '!'}));
        // The editor records a replacement as the old bytes' delete and the new ones' insert.
        QVERIFY(model.undo());
        QVERIFY(model.undo());
        QCOMPARE(model.data(), (Bytes {'o', 'l', 'd'}));
    }

    void sentDataIsLoggedOnBothSides()
    {
        auto frame = makeFrame();
        frame->commSet() = talkingSet(test::freeTcpPort());
        frame->refreshTitleAndFlags();
        // Clear Log is disabled while the log is empty.
        QVERIFY(!enabled(*frame, cmd::kClearLog));
        frame->sendEditor().editor().model().loadData(Bytes {'p', 'i', 'n', 'g'});
        frame->runCommand(cmd::kStartPort1);
        frame->runCommand(cmd::kStartPort2);
        QTRY_VERIFY_WITH_TIMEOUT(frame->controller().connected(1), 5000);
        QVERIFY(frame->runCommand(cmd::kSendPort2));
        // True when the log holds a record of this kind on this port carrying exactly "ping".
        auto has = [&](std::int32_t kind, int port) {
            for (const auto& record : frame->logStore().records())
                if (record.kind == kind && record.port == port && record.data == Bytes {'p', 'i', 'n', 'g'})
                    return true;
            return false;
        };
        // Port2 sends "ping"; the log must hold it as Send on Port2 and as Recv on Port1.
        QTRY_VERIFY_WITH_TIMEOUT(has(log::Send, 1) && has(log::Recv, 0), 5000);
        QVERIFY(enabled(*frame, cmd::kClearLog));
        // Save Log stays disabled while a port runs and becomes available after stopAll.
        QVERIFY(!enabled(*frame, cmd::kSaveLog));
        stopAll(*frame);
        QTRY_VERIFY(enabled(*frame, cmd::kSaveLog));

        QVERIFY(frame->runCommand(cmd::kClearLog));
        // Clearing shows a catalogue message and empties the log.
        QCOMPARE(messages_.back(), ui::catalogText(13015));
        QVERIFY(frame->logStore().empty());
    }

    // Closing while reports are on their way ends every engine before the frame goes, so none is
    // left blocked on a main thread that no longer listens.
    void closingWhileTrafficFlowsEndsEveryEngine()
    {
        auto frame = makeFrame();
        frame->commSet() = talkingSet(test::freeTcpPort());
        // The server echoes every packet while the client sends every millisecond, so reports flow
        // without a pause.
        frame->commSet().ports[0].replyOn = 1;
        frame->commSet().ports[0].replyKind = commset::ReplyEcho;
        frame->commSet().ports[1].autoSendOn = 1;
        frame->commSet().ports[1].autoSendPeriodMs = 1;
        frame->refreshTitleAndFlags();
        frame->sendEditor().editor().model().loadData(Bytes(64, 0x55));
        frame->runCommand(cmd::kStartPort1);
        frame->runCommand(cmd::kStartPort2);
        // More than 200 records show the traffic is under way before closing.
        QTRY_VERIFY_WITH_TIMEOUT(frame->logStore().count() > 200, 5000);
        QVERIFY(frame->close());
        // close() must return only after every engine thread has ended.
        QCOMPARE(frame->controller().liveEngineThreads(), 0);
    }

    void aLogOnTheCommandLineIsRead()
    {
        test::TempDir dir;
        log::LogStore source;
        log::LogRecord record;
        record.kind = log::Message;
        record.messageId = 10001;
        source.addRecord(record);
        source.addRecord(record);
        QCOMPARE(log::writeLogFile(source, dir.file("two.wkl")), log::LogFileStatus::Ok);
        auto frame = makeFrame();
        frame->open(startupRequest({dir.file("two.wkl")}, "/"));
        QCOMPARE(frame->logStore().count(), std::size_t {2});
        // Reading a log remembers its path in the set and enables Save Log.
        QCOMPARE(frame->commSet().logFilePath, dir.file("two.wkl"));
        QVERIFY(enabled(*frame, cmd::kSaveLog));
    }

    void panesCarryTheirTitlesAndTheLayoutIsKept()
    {
        {
            auto frame = makeFrame();
            const std::vector<std::pair<int, const char*>> titles {{cmd::kPaneSendEditor, "送信ﾃﾞｰﾀｴﾃﾞｨﾀ"},
                {cmd::kPaneLogData, "詳細ﾛｸﾞﾃﾞｰﾀ"}, {cmd::kPaneConnections, "接続状況"},
                {cmd::kPaneExplorer, "送信ﾃﾞｰﾀｴｸｽﾌﾟﾛｰﾗ"}, {cmd::kPaneCom1, "COM制御1"}, {cmd::kPaneCom2, "COM制御2"},
                {cmd::kPaneScript1, "ｽｸﾘﾌﾟﾄ1"}, {cmd::kPaneScript2, "ｽｸﾘﾌﾟﾄ2"}};
            // Each pane carries its fixed title; the explorer title also gets a folder suffix once
            // its tree is built.
            for (const auto& [id, title] : titles) {
                // The explorer adds the folder it opens on, once its tree is built a moment after start.
                if (id == cmd::kPaneExplorer)
                    QVERIFY(frame->pane(id)->windowTitle().startsWith(QString::fromUtf8(title)));
                else
                    QCOMPARE(frame->pane(id)->windowTitle(), QString::fromUtf8(title));
            }
            // COM control 1 starts hidden and its action unchecked, while the explorer starts
            // shown and checked.
            QVERIFY(frame->pane(cmd::kPaneCom1)->isHidden());
            QVERIFY(!frame->action(cmd::kPaneCom1)->isChecked());
            QVERIFY(frame->action(cmd::kPaneExplorer)->isChecked());
            // Running the pane command toggles the pane and its check mark.
            QVERIFY(frame->runCommand(cmd::kPaneExplorer));
            QVERIFY(frame->pane(cmd::kPaneExplorer)->isHidden());
            QVERIFY(!frame->action(cmd::kPaneExplorer)->isChecked());
            frame->close();
        }
        // Closing the frame writes the layout to the preference store, and a new frame restores
        // it: the explorer stays hidden.
        QVERIFY(store_.hasSection("ProfUIS227"));
        auto again = makeFrame();
        QVERIFY(again->pane(cmd::kPaneExplorer)->isHidden());
        QVERIFY(!again->action(cmd::kPaneExplorer)->isChecked());
    }

    void themesAreRadioCheckedAndStored()
    {
        auto frame = makeFrame();
        QVERIFY(frame->action(cmd::kThemeVs2005)->isChecked());
        // A theme command is stored in the preferences at once and checks only its own action.
        QVERIFY(frame->runCommand(cmd::kThemeOfficeXp));
        QCOMPARE(preferences_.uiTheme, cmd::kThemeOfficeXp);
        QVERIFY(frame->action(cmd::kThemeOfficeXp)->isChecked());
        QVERIFY(!frame->action(cmd::kThemeVs2005)->isChecked());

        // Four looks: the frame's own chrome takes a different colour under each.
        std::set<QRgb> chrome;
        for (int theme : {cmd::kThemeVs2005, cmd::kThemeOffice2003, cmd::kThemeOfficeXp, cmd::kThemeOffice2000}) {
            frame->runCommand(theme);
            // Events are processed so that the palette change reaches the menu bar before it is
            // read.
            QCoreApplication::processEvents();
            chrome.insert(frame->menuBar()->palette().color(QPalette::Window).rgb());
        }
        // Each of the four themes gives the menu bar a different window colour.
        QCOMPARE(chrome.size(), std::size_t {4});
    }

    void theMenusCarryEveryCommandButTheTrayOnlyOne()
    {
        auto frame = makeFrame();
        std::set<int> inMenus;
        // Walks submenus recursively, collecting the command id each action carries in its data;
        // actions with no data are skipped.
        std::function<void(QMenu*)> walk = [&](QMenu* menu) {
            for (QAction* act : menu->actions()) {
                if (act->menu())
                    walk(act->menu());
                else if (act->data().isValid())
                    inMenus.insert(act->data().toInt());
            }
        };
        for (QAction* top : frame->menuBar()->actions())
            walk(top->menu());
        for (const CommandInfo& info : commandTable())
            QCOMPARE(inMenus.count(info.id), std::size_t(info.id == cmd::kShowWindow ? 0 : 1));
        QCOMPARE(frame->action(cmd::kStartPort1)->statusTip(), QStringLiteral("通信処理を開始します。(ﾎﾟｰﾄ1)"));
        QCOMPARE(frame->action(cmd::kStartPort1)->toolTip(), QStringLiteral("ﾎﾟｰﾄ1 通信開始"));
        QCOMPARE(frame->portStatusBar().idleText(), QStringLiteral("ﾚﾃﾞｨ"));
        // With no port running, the status bar shows "None" for the port.
        QCOMPARE(frame->portStatusBar().portText(0), QStringLiteral("None"));
    }
};

QTEST_MAIN(MainFrameTest)
#include "MainFrame_test.moc"
