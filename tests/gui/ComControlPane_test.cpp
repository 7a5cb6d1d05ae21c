// The "COM制御" pane over a real port controller: engine reports are handed to the controller on
// the test thread as the report channel would, the controller tells the pane through its
// observer, and the pane's buttons act on the controller's queue of requests.
#include "app/CMainFrame.h"
#include "app/CommandTable.h"
#include "app/GuiReportSink.h"
#include "commset/CommSet.h"
#include "engine/ComControl.h"
#include "engine/PortController.h"
#include "engine/SendDataSource.h"
#include "engine/ui/ComControlPane.h"
#include "gui/GuiTestSupport.h"
#include "hexedit/ui/CHexEditViewer.h"
#include "platform/PreferenceStore.h"

#include <QAction>
#include <QDockWidget>
#include <QToolBar>
#include <QToolButton>
#include <QtTest/QtTest>

#include <deque>

using namespace wirelisk;
using namespace wirelisk::engine;

namespace {

// Observer standing in for the frame: it counts every COM-control notice, whatever the port, and
// refreshes the pane only when the notice names the pane's own port. A report for another port
// therefore leaves the pane as it was, which openingEnablesTheLineButtons relies on.
class PaneFeeder : public PortControllerObserver {
public:
    explicit PaneFeeder(ComControlPane& pane) : pane_(pane) {}
    // Records, status and connection notices play no part in these tests and are dropped.
    void logRecordArrived(log::LogRecord&&) override {}
    void portStatusChanged(int) override {}
    void connectionsChanged() override {}
    void comControlChanged(int port) override
    {
        ++changes;
        if (port == pane_.port())
            pane_.refresh();
    }
    // Counts all comControlChanged calls, including those for other ports.
    int changes = 0;

private:
    // Held by reference, so the pane must outlive the feeder; Bench declares the pane first for
    // this.
    ComControlPane& pane_;
};

// Hands the controller one engine report on the test thread, as the report channel would. The line
// status defaults to 0 and the pending bytes to none, so most calls give only a port and an
// operation.
void report(PortController& controller, int port, ComPaneOperation operation, std::uint32_t lineStatus = 0, Bytes pending = {})
{
    // The braced order is port, operation, line status, pending bytes; the pending bytes are moved
    // in, not copied.
    Report message = ComControlReport {port, operation, lineStatus, std::move(pending)};
    controller.onEngineReport(message);
}

// The engine's side of one line request: it takes the oldest request from the port's inbox and
// reports that, then how it went; 0 when none waited.
std::int32_t carryOut(PortController& controller, int port, std::int32_t error)
{
    // Stays 0 when nothing was taken, and that 0 is also the return value.
    std::int32_t request = 0;
    // An empty inbox ends the call before anything is reported, so the controller hears nothing
    // for that port.
    if (!controller.environment().control(port).comRequests.take(request))
        return 0;
    // RequestTaken carries no request number; the number and the outcome follow in the second
    // report.
    Report take = ComControlReport {port, ComPaneOperation::RequestTaken, 0, {}};
    controller.onEngineReport(take);
    // Built field by field because done and error are set here and the braced form in report()
    // does not reach them. An error of 0 means the request succeeded, and any other value means it
    // was refused.
    ComControlReport done;
    done.port = port;
    done.operation = ComPaneOperation::RequestDone;
    done.done = request;
    done.error = error;
    Report message = std::move(done);
    controller.onEngineReport(message);
    // The returned request lets a test check that requests are carried out oldest first.
    return request;
}

// What the controller has queued for the engine, in order.
std::deque<std::int32_t> requests(const PortController& controller, int port)
{
    // Returns a copy of the queue, so a later report does not change a deque a test already holds.
    return controller.comControl(port).requests;
}

// The colour painted at the middle of a lamp's disc.
QColor paintedColor(ComLamp& lamp)
{
    // Grabs the lamp as it is painted now, so the check covers the painting itself and not only
    // the colour the lamp reports.
    const QImage image = lamp.grab().toImage();
    // The disc's diameter is one font line height less 2. Sampling at x = 1 + disc / 2 and half
    // the widget's height hits its middle. For example, a line height of 16 gives a disc of 14,
    // and the sample is taken at x = 8.
    const int disc = lamp.fontMetrics().height() - 2;
    return image.pixelColor(1 + disc / 2, lamp.height() / 2);
}

// A real click on the tool bar's button of a command.
void click(ComControlPane& pane, int commandId)
{
    // The tool bar's own button for the action. If it is missing, QVERIFY records the failure and
    // leaves this helper before it clicks anything.
    QWidget* button = pane.toolBar().widgetForAction(pane.action(commandId));
    QVERIFY(button);
    // A mouse click goes through the button, so the action toggles the way a user would toggle it
    // and not through trigger().
    QTest::mouseClick(button, Qt::LeftButton);
}

// A controller with nothing running; the pane of Port2 is fed by it.
struct Bench {
    commset::CommSet set;
    SharedSendData sendData;
    app::GuiReportSink sink;
    PortController controller {set, sendData, sink};
    // Pane index 1, so only reports for port 1 reach it through the feeder.
    ComControlPane pane {1};
    PaneFeeder feeder {pane};

    Bench()
    {
        // Wires the loop: the sink knows the controller, the controller tells the feeder, and the
        // pane acts on the controller.
        sink.setController(&controller);
        controller.setObserver(&feeder);
        pane.setController(&controller);
        pane.resize(460, 240);
        // Shown so that its tool bar buttons are real widgets that can be clicked and grabbed.
        pane.show();
    }
    // The feeder is destroyed before the controller, since members are destroyed in reverse order.
    // Clearing the observer first keeps the controller from holding a dangling pointer while it
    // dies.
    ~Bench() { controller.setObserver(nullptr); }
};

// The three checkable line buttons that Opening enables and Closed disables and releases.
const int kLineButtons[] = {ComControlPane::kRts, ComControlPane::kDtr, ComControlPane::kBreak};

} // namespace

class ComControlPaneTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function; the shared support must report that no poller is still
    // waiting.
    void cleanup() { QVERIFY(test::noPollerLeft()); }

    void toolBarOrderAndTexts()
    {
        // A pane with no controller is enough for checking texts and order.
        ComControlPane pane(0);
        QStringList shown;
        for (QAction* action : pane.toolBar().actions())
            shown << (action->isSeparator() ? QStringLiteral("|") : action->text());
        QCOMPARE(shown.join(QLatin1Char(' ')), QString::fromUtf8("RTS DTR BRK | ﾃﾞｰﾀｸﾘｱ ﾃﾞｰﾀ吐出 | 名前を付けて保存 ﾃﾞｰﾀ解析 全て選択 ｺﾋﾟｰ ﾌﾟﾛﾊﾟﾃｨ"));
        QCOMPARE(pane.action(ComControlPane::kFlush)->toolTip(), QString::fromUtf8("ﾊﾞｯﾌｧ内のﾃﾞｰﾀを受信ﾃﾞｰﾀとして吐き出します。"));
        QStringList lamps;
        for (ComLamp* lamp : pane.lamps())
            lamps << lamp->label();
        QCOMPARE(lamps.join(QLatin1Char(' ')), QStringLiteral("CTS DSR RLSD FRM OVR PRT BRK"));

        // Each lamp and line button names its line in its tool tip.
        const std::pair<const char*, const char*> named[] = {{"CTS", "Clear To Send"}, {"DSR", "Data Set Ready"},
            {"RLSD", "Receive Line Signal Detect"}, {"FRM", "CE_FRAME"}, {"OVR", "CE_OVERRUN"}, {"PRT", "CE_RXPARITY"},
            {"BRK", "CE_BREAK"}};
        // Each tip must begin with the label and a space and must also contain the line's words.
        for (const auto& [label, words] : named) {
            const QString tip = pane.lamp(QString::fromLatin1(label))->toolTip();
            QVERIFY2(tip.startsWith(QString::fromLatin1(label) + QLatin1Char(' ')) && tip.contains(QString::fromLatin1(words)),
                qPrintable(tip));
        }
        QVERIFY(pane.lamp(QStringLiteral("RLSD"))->toolTip().contains(QStringLiteral("CD")));
        QVERIFY(pane.action(ComControlPane::kRts)->toolTip().contains(QStringLiteral("Request To Send")));
        QVERIFY(pane.action(ComControlPane::kDtr)->toolTip().contains(QStringLiteral("Data Terminal Ready")));
        QVERIFY(pane.action(ComControlPane::kBreak)->toolTip().contains(QStringLiteral("BREAK")));
    }

    void aRefusedRequestLeavesItsButtonAsTheLineIs()
    {
        Bench bench;
        QVERIFY(QTest::qWaitForWindowExposed(&bench.pane));
        QAction* rts = bench.pane.action(ComControlPane::kRts);
        QAction* dtr = bench.pane.action(ComControlPane::kDtr);
        // Any non-zero error counts as a refusal; the value itself is not examined here.
        const std::int32_t refused = 1; // any system error

        // Opening enables the line buttons; before it, clicks do nothing.
        report(bench.controller, 1, ComPaneOperation::Opening);
        click(bench.pane, ComControlPane::kRts);
        click(bench.pane, ComControlPane::kDtr);
        QVERIFY(rts->isChecked() && dtr->isChecked()); // pressed while the engine has not answered
        // The oldest request, RTS on, is answered first. It is refused, so the button falls back
        // to the line's real state, which is off.
        QCOMPARE(carryOut(bench.controller, 1, refused), kComRtsOn);
        QVERIFY(!rts->isChecked());
        // DTR on succeeds, so the checked state from the click stays.
        QCOMPARE(carryOut(bench.controller, 1, 0), kComDtrOn);
        QVERIFY(dtr->isChecked());

        // Off refused: the line is still on, and so is the button.
        click(bench.pane, ComControlPane::kDtr);
        // The click unchecks at once, before any answer comes.
        QVERIFY(!dtr->isChecked());
        QCOMPARE(carryOut(bench.controller, 1, refused), kComDtrOff);
        // The refused off leaves the line on, so the button is checked again.
        QVERIFY(dtr->isChecked());

        // Two presses, the first refused: the button waits for the second, which decides.
        click(bench.pane, ComControlPane::kRts);
        click(bench.pane, ComControlPane::kRts);
        // The first press asked for on and is refused, but the button does not jump back, because
        // the second press, asking for off, is still waiting.
        QCOMPARE(carryOut(bench.controller, 1, refused), kComRtsOn);
        QVERIFY(!rts->isChecked());
        // Whatever the refused off says, the line never went on, so the button ends unchecked.
        QCOMPARE(carryOut(bench.controller, 1, refused), kComRtsOff);
        QVERIFY(!rts->isChecked());
        // Two carried-out requests leave nothing queued, which shows that the taken and done
        // reports are what drain the controller's queue.
        QVERIFY(requests(bench.controller, 1).empty());
    }

    void openingEnablesTheLineButtons()
    {
        Bench bench;
        QVERIFY(QTest::qWaitForWindowExposed(&bench.pane));
        // Before any Opening report the line buttons are disabled.
        for (int id : kLineButtons)
            QVERIFY(!bench.pane.action(id)->isEnabled());
        report(bench.controller, 1, ComPaneOperation::Opening);
        for (int id : kLineButtons) {
            QVERIFY(bench.pane.action(id)->isEnabled());
            QVERIFY(bench.pane.action(id)->isCheckable());
            // Enabled and checkable, but unchecked: an opened port starts with every line request
            // off.
            QVERIFY(!bench.pane.action(id)->isChecked());
        }
        // The other port's report leaves this pane alone.
        report(bench.controller, 0, ComPaneOperation::Closed);
        QVERIFY(bench.pane.action(ComControlPane::kRts)->isEnabled());
    }

    void lineStatusLightsExactlyItsLamps()
    {
        Bench bench;
        QVERIFY(QTest::qWaitForWindowExposed(&bench.pane));
        report(bench.controller, 1, ComPaneOperation::Opening);
        // Four status bits: two line lamps (CTS, RLSD) and two error lamps (OVR, BRK).
        report(bench.controller, 1, ComPaneOperation::LineStatus, kLineCts | kLineRlsd | kLineOverrun | kLineBreak);

        // COLORREF 0x00BBGGRR: the red byte is the low one.
        const QColor lineLit(0xFF, 0xFF, 0xCC), lineUnlit(0xBB, 0xBB, 0x00);
        // Error lamps have their own lit and unlit colours, apart from the line lamps.
        const QColor errorLit(0xFF, 0x44, 0x44), errorUnlit(0x99, 0x00, 0x00);
        const std::pair<const char*, QColor> expected[] = {{"CTS", lineLit}, {"DSR", lineUnlit}, {"RLSD", lineLit},
            {"FRM", errorUnlit}, {"OVR", errorLit}, {"PRT", errorUnlit}, {"BRK", errorLit}};
        for (const auto& [label, colour] : expected) {
            ComLamp* lamp = bench.pane.lamp(QString::fromLatin1(label));
            QVERIFY2(lamp, label);
            QVERIFY2(lamp->color() == colour, label);
            // A lamp counts as lit exactly when its colour is one of the two lit colours.
            QVERIFY2(lamp->lit() == (colour == lineLit || colour == errorLit), label);
            QVERIFY2(paintedColor(*lamp) == colour, label);
        }

        // A new status replaces the old one: CTS, RLSD, OVR and BRK go out, and only the newly
        // named bits light.
        report(bench.controller, 1, ComPaneOperation::LineStatus, kLineDsr | kLineFrame | kLineParity);
        for (ComLamp* lamp : bench.pane.lamps()) {
            const bool lit = lamp->label() == QLatin1String("DSR") || lamp->label() == QLatin1String("FRM")
                || lamp->label() == QLatin1String("PRT");
            QCOMPARE(lamp->lit(), lit);
        }
    }

    void rtsPressedTwiceQueuesOnThenOff()
    {
        Bench bench;
        QVERIFY(QTest::qWaitForWindowExposed(&bench.pane));
        QAction* rts = bench.pane.action(ComControlPane::kRts);

        // Closed: a click does nothing.
        click(bench.pane, ComControlPane::kRts);
        QVERIFY(requests(bench.controller, 1).empty());
        QVERIFY(!rts->isChecked());

        report(bench.controller, 1, ComPaneOperation::Opening);
        click(bench.pane, ComControlPane::kRts);
        QCOMPARE(requests(bench.controller, 1), (std::deque<std::int32_t> {kComRtsOn}));
        QVERIFY(rts->isChecked());
        // The tool button's own checked state follows the action's.
        QVERIFY(qobject_cast<QToolButton*>(bench.pane.toolBar().widgetForAction(rts))->isChecked());
        click(bench.pane, ComControlPane::kRts);
        // Nothing has taken the first request, so the off is queued behind it and not in its
        // place.
        QCOMPARE(requests(bench.controller, 1), (std::deque<std::int32_t> {kComRtsOn, kComRtsOff}));
        QVERIFY(!rts->isChecked());

        click(bench.pane, ComControlPane::kDtr);
        click(bench.pane, ComControlPane::kBreak);
        // Each button queues its own on request, in click order, in the same per-port queue.
        QCOMPARE(requests(bench.controller, 1), (std::deque<std::int32_t> {kComRtsOn, kComRtsOff, kComDtrOn, kComBreakOn}));
        QVERIFY(bench.pane.action(ComControlPane::kDtr)->isChecked());
        QVERIFY(bench.pane.action(ComControlPane::kBreak)->isChecked());
        // Port 0's queue stays empty; requests go only to the pane's port.
        QVERIFY(requests(bench.controller, 0).empty());
    }

    void clearAndFlushNeedPendingBytes()
    {
        Bench bench;
        QVERIFY(QTest::qWaitForWindowExposed(&bench.pane));
        QAction* clear = bench.pane.action(ComControlPane::kClear);
        QAction* flush = bench.pane.action(ComControlPane::kFlush);
        report(bench.controller, 1, ComPaneOperation::Opening);
        QVERIFY(!clear->isEnabled());
        QVERIFY(!flush->isEnabled());
        // With no pending bytes, clear, flush and select-all all stay disabled, even on an open
        // port.
        QVERIFY(!bench.pane.action(ComControlPane::kSelectAll)->isEnabled());

        const Bytes bytes {0x41, 0x42, 0x43, 0x0D};
        // Pending bytes are shown in the pane's hex view, and that enables clear and flush.
        report(bench.controller, 1, ComPaneOperation::Pending, 0, bytes);
        QCOMPARE(bench.pane.view().model().data(), bytes);
        QVERIFY(clear->isEnabled());
        QVERIFY(flush->isEnabled());

        // The view's own commands act on the view.
        QVERIFY(!bench.pane.action(ComControlPane::kCopy)->isEnabled());
        click(bench.pane, ComControlPane::kSelectAll);
        QVERIFY(bench.pane.view().model().hasSelection());
        QVERIFY(bench.pane.action(ComControlPane::kCopy)->isEnabled());

        // Flush queues its request and empties the view at once, without waiting for the engine.
        click(bench.pane, ComControlPane::kFlush);
        QCOMPARE(requests(bench.controller, 1), (std::deque<std::int32_t> {kComFlush}));
        QVERIFY(bench.pane.view().model().length() == 0);
        QVERIFY(!clear->isEnabled());
        QVERIFY(!flush->isEnabled());

        report(bench.controller, 1, ComPaneOperation::Pending, 0, Bytes {0x01});
        click(bench.pane, ComControlPane::kClear);
        // The discard request queues behind the flush, which is still waiting.
        QCOMPARE(requests(bench.controller, 1), (std::deque<std::int32_t> {kComFlush, kComDiscard}));
        QVERIFY(bench.pane.view().model().length() == 0);
        QVERIFY(!flush->isEnabled());
    }

    void closedDisablesAndReleasesEverything()
    {
        Bench bench;
        QVERIFY(QTest::qWaitForWindowExposed(&bench.pane));
        report(bench.controller, 1, ComPaneOperation::Opening);
        // Queues on requests for all three lines so that there is something for Closed to release.
        for (int id : kLineButtons)
            click(bench.pane, id);
        report(bench.controller, 1, ComPaneOperation::LineStatus, 0xFF000000u);
        report(bench.controller, 1, ComPaneOperation::Pending, 0, Bytes {0x10, 0x20});
        for (int id : kLineButtons)
            QVERIFY(bench.pane.action(id)->isChecked());

        // Closed resets the pane and drops the port's queued requests in one report.
        report(bench.controller, 1, ComPaneOperation::Closed);
        for (int id : kLineButtons) {
            QVERIFY(!bench.pane.action(id)->isEnabled());
            QVERIFY(!bench.pane.action(id)->isChecked());
        }
        for (ComLamp* lamp : bench.pane.lamps())
            QVERIFY(!lamp->lit());
        QVERIFY(bench.pane.view().model().length() == 0);
        QVERIFY(!bench.pane.action(ComControlPane::kClear)->isEnabled());
        QVERIFY(!bench.pane.action(ComControlPane::kFlush)->isEnabled());
        // The three queued on requests are gone with the close.
        QVERIFY(bench.controller.comControl(1).requests.empty());
    }

    void theFrameFeedsItsComPanes()
    {
        // The store keeps everything in memory, so the test touches no preferences file.
        platform::PreferenceStore store; // in memory
        commset::Preferences preferences = commset::defaultPreferences("1.0.0.0");
        // The font size given for the Com1 hex pane must reach the view inside comControlPane(0).
        preferences.hexPanes[commset::kPaneCom1].fontSize = 14;
        app::CMainFrame frame(preferences, store);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));

        ComControlPane& pane = frame.comControlPane(0);
        QCOMPARE(frame.pane(app::cmd::kPaneCom1)->widget(), &pane);
        QCOMPARE(frame.pane(app::cmd::kPaneCom2)->widget(), &frame.comControlPane(1));
        QCOMPARE(pane.view().settings().fontSize, 14);
        // The dock starts hidden, yet its pane still takes reports.
        QVERIFY(frame.pane(app::cmd::kPaneCom1)->isHidden());

        PortController& controller = frame.controller();
        // Goes through the frame's own controller, which means the frame wired its observer to
        // these panes.
        report(controller, 0, ComPaneOperation::Opening);
        report(controller, 0, ComPaneOperation::LineStatus, kLineCts | kLineDsr | kLineParity);
        const std::string text = "AT+CSQ\r\n+CSQ: 21,0\r\n";
        report(controller, 0, ComPaneOperation::Pending, 0, toBytes(text));
        QVERIFY(pane.action(ComControlPane::kRts)->isEnabled());
        QVERIFY(pane.lamp(QStringLiteral("CTS"))->lit());
        QVERIFY(pane.lamp(QStringLiteral("PRT"))->lit());
        QVERIFY(!pane.lamp(QStringLiteral("RLSD"))->lit());
        // One view byte for each character of the ASCII text.
        QVERIFY(pane.view().model().length() == text.size());
        // The port 1 pane hears nothing of port 0's Opening.
        QVERIFY(!frame.comControlPane(1).action(ComControlPane::kRts)->isEnabled());

        // The dock is hidden, so there is no visible button to click; trigger() toggles the
        // checkable action directly.
        pane.action(ComControlPane::kRts)->trigger();
        QVERIFY(pane.action(ComControlPane::kRts)->isChecked());
        QCOMPARE(requests(controller, 0), (std::deque<std::int32_t> {kComRtsOn}));

        // The pane command shows the dock, and raise() brings it to the front when it shares a
        // tab.
        QVERIFY(frame.runCommand(app::cmd::kPaneCom1));
        frame.pane(app::cmd::kPaneCom1)->raise();
        QTRY_VERIFY(pane.isVisible());
        test::shoot(frame, QStringLiteral("com_control_pane"));

        report(controller, 0, ComPaneOperation::Closed);
        // Closed reaches a pane that is in a dock just as it reaches a bare one.
        QVERIFY(!pane.action(ComControlPane::kRts)->isEnabled());
        QVERIFY(!pane.action(ComControlPane::kRts)->isChecked());
        frame.close();
    }
};

QTEST_MAIN(ComControlPaneTest)
#include "ComControlPane_test.moc"
