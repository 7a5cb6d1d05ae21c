// Renders the main window with live traffic to PNG files for a person to look at: every theme,
// a message record and a received block in the data pane, the COM control pane with lamps lit and
// bytes pending. wirelisk_frame_screens [--lang en] OUT_DIR
// Two ports talk over 127.0.0.1: Port1 an echo server, Port2 a client sending every 200 ms.
#include "app/CMainFrame.h"
#include "app/CommandTable.h"
#include "app/QtTranslations.h"
#include "app/StartupRequest.h"
#include "engine/ComControl.h"
#include "engine/EngineHarness.h"
#include "engine/ui/ComControlPane.h"
#include "hexedit/ui/SendDataEditorWindow.h"
#include "log/ui/CLogview.h"
#include "log/ui/LogDataPane.h"
#include "platform/Cp932.h"
#include "platform/PreferenceStore.h"
#include "script/ui/ScriptWindow.h"
#include "ui/UiText.h"

#include <QApplication>
#include <QDockWidget>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

using namespace wirelisk;

namespace {

// Runs a nested event loop for `ms` milliseconds, so timers, sockets and repaints keep working
// while the program waits; a plain sleep would stall them all.
void pause(int ms)
{
    QEventLoop wait;
    QTimer::singleShot(ms, &wait, &QEventLoop::quit);
    wait.exec();
}

// Selects the first visible row whose record has the given kind; rows are positions in shown(),
// which holds record numbers, and nothing is selected when no record matches or a lookup returns
// null.
void selectFirst(app::CMainFrame& frame, int kind)
{
    const auto& shown = frame.logStore().shown();
    for (std::size_t row = 0; row < shown.size(); ++row) {
        const log::LogRecord* record = frame.logStore().recordByNumber(shown[row]);
        if (record && record->kind == kind) {
            frame.logView().selectRow(static_cast<int>(row));
            return;
        }
    }
}

// An echo script for Port1's script pane: keywords, the API, comments and strings.
constexpr const char* kEchoScript =
    "-- エコー: 受信したデータをそのまま送り返す\n"
    "local count = 0\n"
    "\n"
    "function OnConnected()\n"
    "    Logput(1, 'echo start')\n"
    "    SetTimer(1, 1000)\n"
    "    return 0\n"
    "end\n"
    "\n"
    "function OnReceive(recv)\n"
    "    count = count + 1\n"
    "    SendData(recv)  -- 受信ﾃﾞｰﾀを返送\n"
    "    return 0\n"
    "end\n"
    "\n"
    "function OnTimer(id)\n"
    "    if count > 0 then\n"
    "        Logput(1, \"received \" .. count)\n"
    "    end\n"
    "    return 0\n"
    "end\n"
    "\n"
    "function OnSendPush()\n"
    "    SendData(GetEditorData())\n"
    "    return 0\n"
    "end\n"
    "\n"
    "function OnDisConnected()\n"
    "    KillTimer(1)\n"
    "    return 0\n"
    "end\n";

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // Only the command-line option feeds language resolution; the other three sources are passed
    // as empty strings.
    const commset::Language language = commset::resolveLanguage({app::takeLanguageOption(arguments), "", "", ""});
    ui::setUiLanguage(language);
    app::installQtTranslations(application, language);
    // The output folder is the first argument left in the list, or "screens" under the current
    // folder when none is given.
    const QString out = !arguments.empty() ? QString::fromStdString(arguments.front()) : QStringLiteral("screens");
    QDir().mkpath(out);
    platform::PreferenceStore store;
    commset::Preferences preferences = commset::defaultPreferences("1.0.0.0");
    app::CMainFrame frame(preferences, store);
    frame.resize(1280, 800);
    frame.show();

    // The server's listening port and the client's remote port share this value so the two ports
    // meet.
    const int tcpPort = test::freeTcpPort();
    auto& set = frame.commSet();
    // Set fields hold CP932 bytes, so UTF-8 literals are converted first.
    set.setName = platform::utf8ToCp932("ﾃﾞﾓ 通信セット");
    set.ports[0].usePort = 1;
    set.ports[0].commType = commset::TcpServer;
    set.ports[0].tcpServerLocalPort = tcpPort;
    set.ports[0].replyOn = 1;
    // Port1 echoes whatever it receives back to Port2.
    set.ports[0].replyKind = commset::ReplyEcho;
    set.ports[1].usePort = 1;
    set.ports[1].commType = commset::TcpClient;
    set.ports[1].tcpClientRemotePort = tcpPort;
    // Port2 sends every 200 ms and, if it connects before Port1 is listening, retries every 100
    // ms.
    set.ports[1].autoSendOn = 1;
    set.ports[1].autoSendPeriodMs = 200;
    set.ports[1].tcpClientReconnectOn = 1;
    set.ports[1].tcpClientReconnectIntervalMs = 100;
    const std::string hello = platform::utf8ToCp932("Hello Wirelisk こんにちは\r\n");
    frame.sendEditor().editor().model().loadData(Bytes(hello.begin(), hello.end()));
    frame.refreshTitleAndFlags();
    frame.runCommand(app::cmd::kAutoScroll);
    // Port1 is started before Port2, and the reconnect setting covers any gap before the server
    // listens.
    frame.runCommand(app::cmd::kStartPort1);
    frame.runCommand(app::cmd::kStartPort2);
    // 2.5 s at a 200 ms period gives about a dozen sends and echoes, filling the log before the
    // shots.
    pause(2500);

    selectFirst(frame, log::Message);
    // The short pause lets the selection repaint the data pane before it is grabbed.
    pause(100);
    frame.grab().save(out + QStringLiteral("/frame_message.png"));
    frame.logDataPane().grab().save(out + QStringLiteral("/data_pane_message.png"));
    selectFirst(frame, log::Recv);
    pause(100);
    frame.logDataPane().grab().save(out + QStringLiteral("/data_pane_recv.png"));

    // The COM control pane of Port1 as its serial engine would feed it (reports straight to the
    // controller, as the report channel delivers them).
    const auto comReport = [&frame](engine::ComPaneOperation operation, std::uint32_t lineStatus, Bytes pending) {
        // Index 0 addresses Port1's pane; the report goes straight to onEngineReport.
        engine::Report report = engine::ComControlReport {0, operation, lineStatus, std::move(pending)};
        frame.controller().onEngineReport(report);
    };
    comReport(engine::ComPaneOperation::Opening, 0, {});
    // Lights the CTS, DSR and overrun lamps in one line-status word.
    comReport(engine::ComPaneOperation::LineStatus, engine::kLineCts | engine::kLineDsr | engine::kLineOverrun, {});
    comReport(engine::ComPaneOperation::Pending, 0, toBytes("AT+CSQ\r\n+CSQ: 21,0\r\nOK"));
    // Triggering the RTS action lights that lamp as well.
    frame.comControlPane(0).action(engine::ComControlPane::kRts)->trigger();
    frame.runCommand(app::cmd::kPaneCom1);
    QDockWidget* comPane = frame.pane(app::cmd::kPaneCom1);
    comPane->raise();
    // The pane is widened to 420 and made 260 high so its lamps and pending bytes show in the
    // shot.
    frame.resizeDocks({comPane}, {420}, Qt::Horizontal);
    frame.resizeDocks({comPane}, {260}, Qt::Vertical);
    pause(200);
    frame.grab().save(out + QStringLiteral("/frame_com_control.png"));
    frame.comControlPane(0).grab().save(out + QStringLiteral("/com_control_pane.png"));
    // A Closed report is sent once the COM shots are saved.
    comReport(engine::ComPaneOperation::Closed, 0, {});

    // Port1's script pane raised, holding a coloured echo script.
    frame.scriptWindow(0).loadScriptBytes(platform::utf8ToCp932(kEchoScript));
    QDockWidget* scriptPane = frame.pane(app::cmd::kPaneScript1);
    scriptPane->raise();
    frame.resizeDocks({scriptPane}, {440}, Qt::Horizontal);
    pause(200);
    frame.grab().save(out + QStringLiteral("/frame_script.png"));
    // Each theme's command id becomes the file name suffix, e.g. frame_theme_<id>.png.
    for (int theme : {app::cmd::kThemeVs2005, app::cmd::kThemeOffice2003, app::cmd::kThemeOfficeXp, app::cmd::kThemeOffice2000}) {
        frame.runCommand(theme);
        pause(300);
        frame.grab().save(QStringLiteral("%1/frame_theme_%2.png").arg(out).arg(theme));
    }
    // Both ports are stopped and given 300 ms to shut down before the frame is destroyed.
    frame.runCommand(app::cmd::kStopPort1);
    frame.runCommand(app::cmd::kStopPort2);
    pause(300);
    return 0;
}
