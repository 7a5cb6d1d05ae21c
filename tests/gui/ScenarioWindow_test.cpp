// A test scenario opened in the main window and run on its own ports against a device on
// 127.0.0.1: each step's state, the summary, the records in the window's log, and a stop that
// ends a run waiting on a long expectation.
#include "app/CMainFrame.h"
#include "app/SetDocument.h"
#include "commset/CommSetFile.h"
#include "engine/LoopbackPeer.h"
#include "log/LogRecord.h"
#include "platform/FileIo.h"
#include "platform/PreferenceStore.h"
#include "scenario/ui/ScenarioWindow.h"
#include "support/TempDir.h"
#include "gui/GuiTestSupport.h"
#include "ui/MessageBox.h"

#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest/QtTest>

#include <thread>

using namespace wirelisk;
using namespace wirelisk::app;
using namespace std::chrono_literals;
using scenario::StepState;

namespace {

// Answers every "PING\r\n" with "PONG\r\n" until its client closes or 30 s pass.
class PongDevice {
public:
    // The listener is bound here, in the constructor, so port() is known before the scenario text
    // is written and before start() runs.
    PongDevice() : listener_(test::peerListen()) {}
    ~PongDevice()
    {
        // The thread ends on its own in one of three ways: no client within 10 s, the client
        // closes (recv returns 0 or less), or the 30 s deadline passes. The destructor therefore
        // waits at most that long.
        if (thread_.joinable())
            thread_.join();
    }
    std::uint16_t port() const { return listener_.localPort(); }
    void start()
    {
        // The lambda captures this, so the PongDevice must outlive the thread; the joining
        // destructor guarantees that.
        thread_ = std::thread([this] {
            const test::PeerSocket client = test::peerAccept(listener_, 10s);
            if (!client.valid())
                return;
            std::string pending;
            const auto end = std::chrono::steady_clock::now() + 30s;
            while (std::chrono::steady_clock::now() < end) {
                // The 100 ms poll lets the loop come back to the deadline check even while the
                // client is silent.
                if (!client.readable(100ms))
                    continue;
                char buffer[256];
                const ssize_t got = ::recv(client.fd(), buffer, sizeof buffer, 0);
                if (got <= 0)
                    return;
                pending.append(buffer, static_cast<std::size_t>(got));
                // The loop answers every complete PING held in pending. Two PINGs in one read get
                // two PONGs. A PING split across reads waits in pending until its tail arrives.
                for (std::size_t eol; (eol = pending.find("PING\r\n")) != std::string::npos;) {
                    // Erasing through eol + 6 drops the 6-byte "PING\r\n" and anything before it.
                    // For example, "xxPING\r\nPI" has eol 2; erasing 8 bytes leaves "PI" for the
                    // next read.
                    pending.erase(0, eol + 6);
                    client.sendAll(asBytes(std::string("PONG\r\n")));
                }
            }
        });
    }

private:
    test::PeerSocket listener_;
    std::thread thread_;
};

// The scenario has two cases on port 1 only. The first waits for the port to open, sends PING and
// expects PONG. The second sends PING but expects NOPE within 300, which the device never sends,
// so that step fails and the wait after it is skipped.
std::string pingScenario(std::uint16_t port)
{
    return "name = \"pong device\"\n"
           "[set]\nsetName = \"Pong test\"\n[set.port1]\nusePort = true\ncommType = \"TcpClient\"\n"
           "tcpClientRemoteAddr = \"127.0.0.1\"\ntcpClientRemotePort = "
        + std::to_string(port)
        + "\n[set.port2]\nusePort = false\n"
          "[[case]]\nname = \"PING gets PONG\"\n"
          "[[case.step]]\nwait = \"open\"\nport = 1\nwithin = 10000\n"
          "[[case.step]]\nsend = 1\ntext = \"PING\\r\\n\"\n"
          "[[case.step]]\nexpect = 1\ntext = \"PONG\\r\\n\"\nwithin = 10000\n"
          "[[case]]\nname = \"PING never gets NOPE\"\n"
          "[[case.step]]\nsend = 1\ntext = \"PING\\r\\n\"\n"
          "[[case.step]]\nexpect = 1\ntext = \"NOPE\\r\\n\"\nwithin = 300\n"
          "[[case.step]]\nwait = 0\n";
}

} // namespace

class ScenarioWindowTest : public QObject {
    Q_OBJECT

    platform::PreferenceStore store_; // in memory: nothing of the user's is touched
    // Reset to defaults in init(), so a change made by one test does not reach the next.
    commset::Preferences preferences_;
    // Every text the message hook receives, in order, so tests can check what the user would have
    // been told.
    std::vector<QString> messages_;

    // Each test gets its own shown frame; the unique_ptr destroys it when the test returns.
    std::unique_ptr<CMainFrame> makeFrame()
    {
        auto frame = std::make_unique<CMainFrame>(preferences_, store_);
        frame->show();
        return frame;
    }

private slots:
    // The hook answers true to every message, so no modal box ever blocks the test.
    void init()
    {
        store_.clear();
        messages_.clear();
        preferences_ = commset::defaultPreferences("1.0.0.0");
        ui::setMessageHook([this](const QString& text, ui::MessageKind) {
            messages_.push_back(text);
            return true;
        });
    }
    // Removing the hook after each test restores normal message boxes.
    void cleanup() { ui::setMessageHook({}); }

    void theMenuCommandIsInTheToolsMenu()
    {
        auto frame = makeFrame();
        QAction* act = frame->action(cmd::kScenario);
        QVERIFY(act);
        QVERIFY(act->isEnabled());
        // The menu text is compared exactly, including its accelerator.
        QCOMPARE(act->text(), QStringLiteral("ﾃｽﾄｼﾅﾘｵの実行(&R)..."));
    }

    void runsOnTheWindowsPortsAndLightsEachStep()
    {
        PongDevice device;
        test::TempDir dir;
        const std::string path = dir.file("pong.wkt");
        // The scenario embeds the device's port, so the device must exist before the file is
        // written. The device is started only afterwards.
        QVERIFY(platform::writeFileAtomically(path, asBytes(pingScenario(device.port()))));
        device.start();

        auto frame = makeFrame();
        scenario::ScenarioWindow& window = frame->showScenarioWindow();
        QVERIFY(window.openFile(QString::fromStdString(path)));
        // Two cases; the first has three steps: wait, send, expect.
        QCOMPARE(window.tree().topLevelItemCount(), 2);
        QCOMPARE(window.tree().topLevelItem(0)->childCount(), 3);
        // Column 2 holds a step's state text. Before any run it is the waiting state.
        QCOMPARE(window.tree().topLevelItem(0)->child(0)->text(2), QStringLiteral("待機"));

        // The spy is attached before run(), so a runFinished emitted early is not lost.
        QSignalSpy finished(&window, &scenario::ScenarioWindow::runFinished);
        QVERIFY(window.run());
        QVERIFY(window.running());
        // The embedded set is now the window's, without a file of its own.
        QCOMPARE(frame->commSet().ports[0].tcpClientRemotePort, int(device.port()));
        QVERIFY(!frame->documentKnown());
        // 30000 ms covers both cases: the 10000 limits of case 1 and the 300 limit of case 2.
        QVERIFY(finished.wait(30000));
        QVERIFY(!window.running());

        const scenario::RunProgress& progress = window.progress();
        // The expected states by case and step. Case 2's expect fails because PONG arrives instead
        // of NOPE, and its final wait is then skipped rather than run.
        const std::vector<std::vector<StepState>> expected {
            {StepState::Passed, StepState::Passed, StepState::Passed},
            {StepState::Passed, StepState::Failed, StepState::Skipped}};
        for (std::size_t c = 0; c < expected.size(); ++c)
            for (std::size_t s = 0; s < expected[c].size(); ++s) {
                // Each step is checked twice: in the progress model and as text in the tree.
                QCOMPARE(int(progress.stepState(c, s)), int(expected[c][s]));
                QCOMPARE(window.tree().topLevelItem(int(c))->child(int(s))->text(2), scenario::ScenarioWindow::stateText(expected[c][s]));
            }
        QCOMPARE(window.tree().topLevelItem(0)->text(2), QStringLiteral("合格"));
        QCOMPARE(window.tree().topLevelItem(1)->text(2), QStringLiteral("不合格"));
        // The counts follow from the matrix above: 3 + 1 passed, 1 failed, 1 skipped, 0 not run.
        // On failure the full summary is printed.
        QVERIFY2(window.summaryText().contains(QStringLiteral("合格 4  不合格 1  ｽｷｯﾌﾟ 1  未実行 0")), qPrintable(window.summaryText()));
        QVERIFY(window.summaryText().contains(QStringLiteral("ｹｰｽ: 合格 1 / 不合格 1 / 全 2")));
        // The failure says what was expected and what arrived.
        window.tree().setCurrentItem(window.tree().topLevelItem(1)->child(1));
        QVERIFY2(window.detailText().contains(QStringLiteral("PONG\\r\\n")), qPrintable(window.detailText()));
        QVERIFY(window.detailText().contains(QStringLiteral("NOPE")));

        // The run's records are the window's log, to be saved as any log.
        int pongs = 0;
        // Both cases send one PING and the device answers each, so exactly two received PONG
        // records land in the frame's log store.
        for (const log::LogRecord& record : frame->logStore().records())
            pongs += record.kind == log::Recv && toText(record.data) == "PONG\r\n" ? 1 : 0;
        QCOMPARE(pongs, 2);
        QVERIFY(frame->action(cmd::kSaveLog)->isEnabled());
        // The ports are stopped at the end, as the headless runner does.
        QTRY_VERIFY_WITH_TIMEOUT(!frame->controller().anyRunning(), 5000);
        test::shoot(window, QStringLiteral("scenario_window"));
    }

    // Port 1 is not used here, so the expectation can never be met. With a 600000 limit, only the
    // stop ends this run within the test's timeouts.
    void stopEndsARunWaitingOnALongExpectation()
    {
        test::TempDir dir;
        const std::string path = dir.file("long.wkt");
        QVERIFY(platform::writeFileAtomically(path,
            asBytes(std::string("[set]\n[set.port1]\nusePort = false\n[set.port2]\nusePort = false\n"
                                "[[case]]\nname = \"waits\"\n[[case.step]]\nexpect = 1\ntext = \"never\"\nwithin = 600000\n"
                                "[[case.step]]\nwait = 0\n"))));
        auto frame = makeFrame();
        scenario::ScenarioWindow& window = frame->showScenarioWindow();
        QVERIFY(window.openFile(QString::fromStdString(path)));
        QSignalSpy finished(&window, &scenario::ScenarioWindow::runFinished);
        QVERIFY(window.run());
        // Stopping is tried only once the first step is actually running, so it interrupts a live
        // wait.
        QTRY_VERIFY_WITH_TIMEOUT(window.progress().stepState(0, 0) == StepState::Running, 10000);
        QCOMPARE(window.tree().topLevelItem(0)->child(0)->text(2), QStringLiteral("実行中"));
        window.stopRun();
        QVERIFY(finished.wait(10000));
        // The interrupted step is reported as skipped, not failed, and so is the step that never
        // started.
        QCOMPARE(int(window.progress().stepState(0, 0)), int(StepState::Skipped));
        QCOMPARE(int(window.progress().stepState(0, 1)), int(StepState::Skipped));
        // The progress records that the run was stopped, and the summary marks it.
        QVERIFY(window.progress().stopped());
        QVERIFY(window.summaryText().contains(QStringLiteral("(停止)")));
    }

    // The single step waits 600000, so the run is still going when the frame closes.
    void closingTheMainWindowEndsARun()
    {
        test::TempDir dir;
        const std::string path = dir.file("long.wkt");
        QVERIFY(platform::writeFileAtomically(path,
            asBytes(std::string("[set]\n[set.port1]\nusePort = false\n[set.port2]\nusePort = false\n"
                                "[[case]]\n[[case.step]]\nwait = 600000\n"))));
        auto frame = makeFrame();
        scenario::ScenarioWindow& window = frame->showScenarioWindow();
        QVERIFY(window.openFile(QString::fromStdString(path)));
        QVERIFY(window.run());
        QTRY_VERIFY_WITH_TIMEOUT(window.progress().stepState(0, 0) == StepState::Running, 10000);
        // The run's thread is ended and joined before the ports go.
        QVERIFY(frame->close());
        QVERIFY(!window.running());
        // Destroying the frame after the run has ended is part of what this test exercises.
        frame.reset();
    }

    // "4G" is not valid hex, so the file does not load and openFile returns false.
    void aScenarioThatDoesNotReadNamesItsLine()
    {
        test::TempDir dir;
        const std::string path = dir.file("bad.wkt");
        QVERIFY(platform::writeFileAtomically(path, asBytes(std::string("[[case]]\n[[case.step]]\nsend = 1\nhex = \"4G\"\n"))));
        auto frame = makeFrame();
        scenario::ScenarioWindow& window = frame->showScenarioWindow();
        QVERIFY(!window.openFile(QString::fromStdString(path)));
        // Exactly one message is shown, and it includes the file name followed by a colon.
        QCOMPARE(messages_.size(), std::size_t {1});
        QVERIFY2(messages_[0].contains(QStringLiteral("bad.wkt:")), qPrintable(messages_[0]));
    }

    void unsavedChangesAreAskedAboutAndANamedSetIsOpenedAsItsFile()
    {
        test::TempDir dir;
        commset::CommSet named;
        named.setName = "Named";
        // Both ports are off, so the run needs no network and its single zero wait passes.
        named.ports[0].usePort = 0;
        named.ports[1].usePort = 0;
        QVERIFY(commset::saveCommSet(named, dir.file("named.wkx")));
        const std::string path = dir.file("named_set.wkt");
        // The scenario names its set by a bare file name. The test places that file in the same
        // folder, and later expects the frame's document path to point at it.
        QVERIFY(platform::writeFileAtomically(path, asBytes(std::string("set = \"named.wkx\"\n[[case]]\n[[case.step]]\nwait = 0\n"))));
        auto frame = makeFrame();
        // Changing the set's name gives the frame unsaved changes, so run() has to ask about them.
        frame->commSet().setName = "Changed";
        scenario::ScenarioWindow& window = frame->showScenarioWindow();
        QVERIFY(window.openFile(QString::fromStdString(path)));
        // Declining the save question leaves the user's set as it was.
        ui::setSaveHook([](const QString&) { return ui::SaveChoice::Cancel; });
        QVERIFY(!window.run());
        QCOMPARE(frame->commSet().setName, std::string("Changed"));
        QVERIFY(!window.running());
        // Not saving it lets the scenario's set in, as the file it names.
        ui::setSaveHook([](const QString&) { return ui::SaveChoice::Discard; });
        QSignalSpy finished(&window, &scenario::ScenarioWindow::runFinished);
        QVERIFY(window.run());
        // The hook is cleared once run() has returned, so no later save question gets this answer.
        ui::setSaveHook({});
        QVERIFY(finished.wait(10000));
        QCOMPARE(frame->commSet().setName, std::string("Named"));
        // The set is loaded as its own file: the document is known, its path is named.wkx, and it
        // is not marked modified.
        QVERIFY(frame->documentKnown());
        QCOMPARE(frame->commSet().documentPath, dir.file("named.wkx"));
        QVERIFY(!frame->document().modified());
        QCOMPARE(int(window.progress().stepState(0, 0)), int(StepState::Passed));
    }
};

// QTEST_MAIN supplies main() with the QApplication that the windows here require.
QTEST_MAIN(ScenarioWindowTest)
#include "ScenarioWindow_test.moc"
