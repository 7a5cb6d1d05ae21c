// "コマンド発行ツール" with fixture programs in place of the system's: the program shown beside each
// name, the help run on selection (none for "nslookup") read from its top, the command line as it
// runs, output shown below and cleared for each run, the elapsed-time status, abort, the refused
// close, a program that is not installed shown as a failed start, message 13031 (also for a host
// that would be taken for an option), and the frame's command that opens it.
#include "tools/ui/CommandToolDialog.h"

#include "app/CMainFrame.h"
#include "commset/Preferences.h"
#include "platform/PreferenceStore.h"
#include "ui/MessageBox.h"

#include "gui/GuiTestSupport.h"

#include <QAction>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTreeWidget>
#include <QtTest/QtTest>

#include <set>
#include <string>

using namespace wirelisk;
using namespace wirelisk::tools;
using wirelisk::test::noPollerLeft;
using wirelisk::test::shoot;
using wirelisk::test::whenModal;

namespace {

// The fixture programs beside this source file.
std::string fixtureDir()
{
    // QFINDTESTDATA locates the script relative to the test's source or build directory. Only its
    // folder is kept, with a trailing slash, so the other fixture names can be appended directly.
    const QString args = QFINDTESTDATA("../fixtures/tools/args.sh");
    return QFileInfo(args).absolutePath().toStdString() + "/";
}
// Upper bound in milliseconds for every wait on a running program. The frame test also divides it
// by its 10 ms step, allowing at most 2000 polls.
constexpr int kLimitMs = 20000;

// Every program is the fixture that prints its arguments, except the ones named here: those in
// `waiting` wait (for a file named by their first argument, which nobody makes), those in
// `missing` are not installed, those in `longer` print 300 lines before their arguments.
CommandToolSystem fixtureSystem(std::set<std::string> waiting = {}, std::set<std::string> missing = {},
    std::set<std::string> longer = {})
{
    CommandToolSystem system;
    // The sets and the folder are captured by value, so the resolver stays usable after
    // fixtureSystem returns. `missing` is checked first, then `longer`, then `waiting`. For
    // example, a name in both `missing` and `longer` resolves to the empty path, which the dialog
    // treats as not installed.
    system.resolve = [waiting, missing, longer, dir = fixtureDir()](std::string_view program) -> std::string {
        const std::string name(program);
        if (missing.count(name))
            return {};
        if (longer.count(name))
            return dir + "long.sh";
        return dir + (waiting.count(name) ? "handshake.sh" : "args.sh");
    };
    // The one mapped serial port is what the "mode" row shows, as "stty -a -F /dev/ttyUSB0".
    system.ports = platform::SerialPortMap(std::vector<std::string> {"/dev/ttyUSB0"});
    return system;
}

bool matches(const QString& text, const QString& pattern)
{
    // Anchoring with ^ and $ makes the whole field match, not a part of it. For example, the
    // pattern "コマンド終了" + kElapsed does not accept "HELPコマンド終了 経過時間 0.012 sec", so help runs and
    // normal runs are told apart.
    return QRegularExpression(QStringLiteral("^") + pattern + QStringLiteral("$")).match(text).hasMatch();
}

// Regular-expression tail for the elapsed-time status: a space, the label, whole seconds and
// exactly three decimals, as in " 経過時間 1.234 sec".
const QString kElapsed = QStringLiteral(" 経過時間 \\d+\\.\\d{3} sec");

// One message box as the hook received it.
struct Shown {
    QString text;
    ui::MessageKind kind;
};

// Takes the message boxes while it lives.
struct MessageRecorder {
    QList<Shown> shown;
    MessageRecorder()
    {
        // While the hook is set, every box is appended to `shown` and not displayed. Returning
        // true gives the code that asked an agreeing answer.
        ui::setMessageHook([this](const QString& text, ui::MessageKind kind) {
            shown.append({text, kind});
            return true;
        });
    }
    // Clearing the hook when the recorder goes out of scope limits it to its own block. The loop
    // in aHostBeginningWithADashIsRefused relies on this, since each pass starts counting from
    // zero.
    ~MessageRecorder() { ui::setMessageHook({}); }
};

} // namespace

class CommandToolDialogTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        ui::setMessageHook({});
        // noPollerLeft fails the test when a whenModal callback was registered but its window
        // never opened.
        QVERIFY2(noPollerLeft(), "a window the test waited for did not open");
    }

    void opensOnIpconfigAndRunsItsHelp()
    {
        // In the default system every program is args.sh. The expected outputs show it printing
        // each argument on its own line in brackets, e.g. "[address]\n".
        CommandToolDialog dialog(fixtureSystem());
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("コマンド発行ツール"));
        QTreeWidget* tree = dialog.commandTree();
        const QStringList names = {QStringLiteral("ipconfig"), QStringLiteral("arp"), QStringLiteral("route"),
            QStringLiteral("netstat"), QStringLiteral("ping"), QStringLiteral("tracert"), QStringLiteral("nslookup"),
            QStringLiteral("mode")};
        QCOMPARE(tree->topLevelItemCount(), 8);
        for (int i = 0; i < 8; ++i)
            QCOMPARE(tree->topLevelItem(i)->text(0), names[i]);
        // Beside each name, what runs for it.
        const QStringList programs = {QStringLiteral("ip address"), QStringLiteral("ip neigh"), QStringLiteral("ip route"),
            QStringLiteral("ss -tuan"), QStringLiteral("ping -c 4"), QStringLiteral("tracepath"), QStringLiteral("nslookup"),
            QStringLiteral("stty -a -F /dev/ttyUSB0")};
        for (int i = 0; i < 8; ++i)
            QCOMPARE(tree->topLevelItem(i)->text(1), programs[i]);
        QCOMPARE(dialog.selectedIndex(), 0);
        QCOMPARE(dialog.hostEdit()->text(), QStringLiteral("localhost"));
        // ipconfig takes no host, so the host field is disabled while it is selected.
        QVERIFY(!dialog.hostEdit()->isEnabled());
        QCOMPARE(dialog.parameterEdit()->text(), QStringLiteral("address"));
        QCOMPARE(dialog.commandLineField()->text(), QStringLiteral("ip address"));
        QVERIFY(dialog.commandLineField()->isReadOnly());
        QVERIFY(dialog.statusField()->isReadOnly());
        QVERIFY(dialog.runButton()->isDefault());
        QCOMPARE(dialog.helpOutput()->font().pixelSize(), 12);
        // The output's columns line up: its half-width characters share one width.
        const QFontMetrics output(dialog.output()->font());
        // Equal advances for four narrow and four wide letters show that the output font is
        // fixed-pitch.
        QCOMPARE(output.horizontalAdvance(QStringLiteral("iiii")), output.horizontalAdvance(QStringLiteral("WWWW")));
        // The help field and the status field share a light yellow background, RGB FF FF E0.
        QCOMPARE(dialog.helpOutput()->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xE0));
        QCOMPARE(dialog.statusField()->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xE0));

        // The help run started with the dialog.
        QVERIFY(dialog.helpRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.running(), kLimitMs);
        // The help run receives the row's parameter and then "help": "ip address help" prints
        // "[address]" and "[help]".
        QCOMPARE(dialog.helpOutput()->toPlainText(), QStringLiteral("[address]\n[help]\n"));
        QVERIFY2(matches(dialog.statusField()->text(), QStringLiteral("HELPコマンド終了") + kElapsed),
            qPrintable(dialog.statusField()->text()));
        // Help output goes only to the upper field; the lower field stays empty until "実行" is
        // pressed.
        QCOMPARE(dialog.output()->toPlainText(), QString());
        QCOMPARE(dialog.runButton()->text(), QStringLiteral("実行"));

        // "実行" runs the shown line into the lower field.
        dialog.runButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.running(), kLimitMs);
        // The run leaves the help text as it was and writes only to the lower field.
        QCOMPARE(dialog.output()->toPlainText(), QStringLiteral("[address]\n"));
        QCOMPARE(dialog.helpOutput()->toPlainText(), QStringLiteral("[address]\n[help]\n"));
        QVERIFY2(matches(dialog.statusField()->text(), QStringLiteral("コマンド終了") + kElapsed),
            qPrintable(dialog.statusField()->text()));
        shoot(dialog, QStringLiteral("command_tool"));
    }

    void theParameterSplitsLikeTheShellAndIsKeptPerCommand()
    {
        CommandToolDialog dialog(fixtureSystem());
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.running(), kLimitMs);
        dialog.selectCommand(1);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.running(), kLimitMs);
        QCOMPARE(dialog.parameterEdit()->text(), QStringLiteral("neigh"));
        QCOMPARE(dialog.commandLineField()->text(), QStringLiteral("ip neigh"));
        // Double quotes group words, and single quotes keep "$(id)" from being substituted. The
        // shown line re-quotes every word that needs it, including the bare "*", so no globbing
        // can happen.
        dialog.parameterEdit()->setText(QStringLiteral("neigh \"two words\" '$(id)' *"));
        QCOMPARE(dialog.commandLineField()->text(), QStringLiteral("ip neigh 'two words' '$(id)' '*'"));
        dialog.runButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.running(), kLimitMs);
        // Each of the four words reaches the program as exactly one literal argument, with nothing
        // expanded.
        QCOMPARE(dialog.output()->toPlainText(), QStringLiteral("[neigh]\n[two words]\n[$(id)]\n[*]\n"));

        // A second run replaces the first one's output.
        dialog.parameterEdit()->setText(QStringLiteral("show"));
        dialog.runButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.running(), kLimitMs);
        QCOMPARE(dialog.output()->toPlainText(), QStringLiteral("[show]\n"));

        dialog.selectCommand(2);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.running(), kLimitMs);
        QCOMPARE(dialog.parameterEdit()->text(), QStringLiteral("route"));
        QCOMPARE(dialog.output()->toPlainText(), QString()); // cleared by the selection
        // Coming back to row 1 restores "show", so each row keeps its own edited parameter instead
        // of resetting to "neigh".
        dialog.selectCommand(1);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.running(), kLimitMs);
        QCOMPARE(dialog.parameterEdit()->text(), QStringLiteral("show"));
    }

    void theHostNameIsOneLiteralArgument()
    {
        CommandToolDialog dialog(fixtureSystem());
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.running(), kLimitMs);
        // Row 4 is ping, whose line ends with the host.
        dialog.selectCommand(4);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.running(), kLimitMs);
        QVERIFY(dialog.hostEdit()->isEnabled());
        QCOMPARE(dialog.parameterEdit()->text(), QStringLiteral("-c 4"));
        QCOMPARE(dialog.commandLineField()->text(), QStringLiteral("ping -c 4 localhost"));
        dialog.hostEdit()->setText(QStringLiteral("a;b $(reboot)"));
        // The host is quoted as one word, so ";" and "$(...)" cannot split it or run anything.
        QCOMPARE(dialog.commandLineField()->text(), QStringLiteral("ping -c 4 'a;b $(reboot)'"));
        dialog.runButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.running(), kLimitMs);
        QCOMPARE(dialog.output()->toPlainText(), QStringLiteral("[-c]\n[4]\n[a;b $(reboot)]\n"));
    }

    void nslookupRunsNoHelpAndAsksForAHost()
    {
        CommandToolDialog dialog(fixtureSystem());
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.running(), kLimitMs);
        // The recorder is created after the opening help run has ended, so only boxes from this
        // test's clicks are counted.
        MessageRecorder messages;
        const QList<Shown>& shown = messages.shown;
        dialog.selectCommand(6);
        QCOMPARE(dialog.selectedIndex(), 6);
        // nslookup starts no help run: the dialog is idle immediately after selection, with no
        // waiting.
        QVERIFY(!dialog.running());
        QCOMPARE(dialog.helpOutput()->toPlainText(), QString());
        QCOMPARE(dialog.statusField()->text(), QString());
        QVERIFY(dialog.hostEdit()->isEnabled());
        QCOMPARE(dialog.commandLineField()->text(), QStringLiteral("nslookup localhost"));

        dialog.hostEdit()->clear();
        dialog.runButton()->click();
        QVERIFY(!dialog.running());
        // An empty host is refused with an information box before any process starts, so the
        // output stays empty.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.front().text, QStringLiteral("ホスト名称、またはIPアドレスを入力してください。"));
        QCOMPARE(shown.front().kind, ui::MessageKind::Information);
        QCOMPARE(dialog.output()->toPlainText(), QString());

        dialog.hostEdit()->setText(QStringLiteral("localhost"));
        dialog.runButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.running(), kLimitMs);
        // The count is still one, so a successful run shows no box.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(dialog.output()->toPlainText(), QStringLiteral("[localhost]\n"));
    }

    void aHostBeginningWithADashIsRefused()
    {
        CommandToolDialog dialog(fixtureSystem());
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.running(), kLimitMs);
        const QString refused = QStringLiteral("ホスト名称、またはIPアドレスを入力してください。");
        // Rows 4, 5 and 6 (ping, tracert, nslookup) are the ones that take a host.
        for (const int index : {4, 5, 6}) {
            dialog.selectCommand(index);
            QTRY_VERIFY_WITH_TIMEOUT(!dialog.running(), kLimitMs);
            MessageRecorder messages;
            dialog.hostEdit()->setText(QStringLiteral("-h"));
            // A host starting with "-" is kept off the command line, so it could never be read as
            // an option.
            QVERIFY(!dialog.commandLineField()->text().contains(QStringLiteral("-h")));
            dialog.runButton()->click();
            QVERIFY(!dialog.running());
            QCOMPARE(messages.shown.size(), 1);
            QCOMPARE(messages.shown.front().text, refused);
            // The refusal text is also left in the status field.
            QCOMPARE(dialog.statusField()->text(), refused);
            QCOMPARE(dialog.output()->toPlainText(), QString());
        }
    }

    void closingIsRefusedWhileACommandRunsAndAbortEndsIt()
    {
        // ping resolves to handshake.sh, which prints "first" and then waits for a file that is
        // never made. Both its help run and its normal run therefore last until aborted.
        CommandToolDialog dialog(fixtureSystem({"ping"}));
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.running(), kLimitMs);
        dialog.selectCommand(4); // its help waits until aborted
        QVERIFY(dialog.helpRunning());
        QCOMPARE(dialog.runButton()->text(), QStringLiteral("中断"));
        // During a run the list, host and parameter are disabled, so the command line cannot
        // change under the running process.
        QVERIFY(!dialog.commandTree()->isEnabled());
        QVERIFY(!dialog.hostEdit()->isEnabled());
        QVERIFY(!dialog.parameterEdit()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(dialog.helpOutput()->toPlainText() == QStringLiteral("first\n"), kLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            matches(dialog.statusField()->text(), QStringLiteral("コマンド実行中") + kElapsed), kLimitMs);

        dialog.reject();
        // reject() is ignored while a command runs; close() reports the refusal by returning
        // false.
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.close());
        QVERIFY(dialog.isVisible());

        dialog.runButton()->click(); // "中断"
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.running(), kLimitMs);
        // An aborted help run ends with "HELPコマンド終了(中断)"; the parentheses are escaped for the
        // regular expression.
        QVERIFY2(matches(dialog.statusField()->text(), QStringLiteral("HELPコマンド終了\\(中断\\)") + kElapsed),
            qPrintable(dialog.statusField()->text()));
        QCOMPARE(dialog.runButton()->text(), QStringLiteral("実行"));
        QVERIFY(dialog.commandTree()->isEnabled());
        QVERIFY(dialog.hostEdit()->isEnabled());

        // A normal run aborted the same way.
        dialog.runButton()->click();
        // Once idle, the same button starts a normal run, not a help run.
        QVERIFY(dialog.running() && !dialog.helpRunning());
        QTRY_VERIFY_WITH_TIMEOUT(dialog.output()->toPlainText() == QStringLiteral("first\n"), kLimitMs);
        dialog.runButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.running(), kLimitMs);
        QVERIFY2(matches(dialog.statusField()->text(), QStringLiteral("コマンド終了\\(中断\\)") + kElapsed),
            qPrintable(dialog.statusField()->text()));

        dialog.reject();
        // With nothing running, reject() closes the dialog.
        QVERIFY(!dialog.isVisible());
    }

    void aProgramThatIsNotInstalledSaysSo()
    {
        // Both names are unresolvable, and the failure text lists them in this order.
        CommandToolDialog dialog(fixtureSystem({}, {"tracepath", "traceroute"}));
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.running(), kLimitMs);
        MessageRecorder messages;
        const QList<Shown>& shown = messages.shown;
        const QString notFound = QStringLiteral("コマンドが見つかりません: tracepath, traceroute\n");
        dialog.selectCommand(5);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.running(), kLimitMs);
        QCOMPARE(dialog.helpOutput()->toPlainText(), notFound);
        QVERIFY(shown.isEmpty()); // the help run only notes it
        const QString startFailed = QStringLiteral("コマンド起動に失敗しました。");
        QCOMPARE(dialog.statusField()->text(), startFailed);
        // The program column of row 5 is marked as not found.
        QCOMPARE(dialog.commandTree()->topLevelItem(5)->text(1), QStringLiteral("tracepath (見つかりません)"));

        dialog.runButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.running(), kLimitMs);
        // The normal run repeats the not-found text in its output. Unlike the help run, it also
        // shows the start failure as a box.
        QCOMPARE(dialog.output()->toPlainText(), notFound);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.front().text, startFailed);
        QCOMPARE(dialog.statusField()->text(), startFailed);
        QCOMPARE(dialog.runButton()->text(), QStringLiteral("実行"));
    }

    void modeAsksTheDeviceOfCom1()
    {
        CommandToolDialog dialog(fixtureSystem());
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.running(), kLimitMs);
        dialog.selectCommand(7);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.running(), kLimitMs);
        QCOMPARE(dialog.commandLineField()->text(), QStringLiteral("stty -a -F /dev/ttyUSB0"));
    }

    void aLongUsageIsShownFromItsTopAndALongRunFromItsEnd()
    {
        // ss resolves to long.sh, which prints 300 numbered lines before its arguments.
        CommandToolDialog dialog(fixtureSystem({}, {}, {"ss"}));
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.running(), kLimitMs);
        dialog.selectCommand(3);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.running(), kLimitMs);
        QPlainTextEdit* help = dialog.helpOutput();
        QVERIFY(help->toPlainText().startsWith(QStringLiteral("line 1\nline 2\n")));
        // The help argument for ss is "--help".
        QVERIFY(help->toPlainText().endsWith(QStringLiteral("[--help]\n")));
        QVERIFY(help->verticalScrollBar()->maximum() > 0);
        // A long help text stays at its top, with both the scroll bar and the cursor at 0.
        QCOMPARE(help->verticalScrollBar()->value(), 0);
        QCOMPARE(help->textCursor().position(), 0);

        dialog.runButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.running(), kLimitMs);
        QScrollBar* bar = dialog.output()->verticalScrollBar();
        QVERIFY(dialog.output()->toPlainText().endsWith(QStringLiteral("[-tuan]\n")));
        QVERIFY(bar->maximum() > 0);
        // A long run ends scrolled to its last line: the bar's value equals its maximum.
        QCOMPARE(bar->value(), bar->maximum());
    }

    void theFrameCommandOpensTheTool()
    {
        platform::PreferenceStore store; // in memory
        commset::Preferences preferences;
        app::CMainFrame frame(preferences, store);
        // The frame uses a real in-memory preference store and real system programs, not fixtures.
        QVERIFY(frame.action(app::cmd::kCommandTool)->isEnabled());
        int commands = 0;
        bool idle = false;
        // The callback runs while the dialog is modal. It writes its findings into locals captured
        // by reference, and the assertions check them after runCommand returns.
        whenModal<CommandToolDialog>([&](CommandToolDialog& dialog) {
            commands = dialog.commandTree()->topLevelItemCount();
            // The opening help run is the system's own; wait for it, whatever it finds.
            for (int i = 0; i < kLimitMs / 10 && dialog.running(); ++i)
                QTest::qWait(10);
            idle = !dialog.running();
        });
        QVERIFY(frame.runCommand(app::cmd::kCommandTool));
        QCOMPARE(commands, 8);
        // idle is false if the real help run outlasted the limit or the callback never ran.
        QVERIFY(idle);
    }
};

QTEST_MAIN(CommandToolDialogTest)
#include "CommandToolDialog_test.moc"
