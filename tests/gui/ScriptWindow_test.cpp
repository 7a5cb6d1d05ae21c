// The script panes: the default script and data clear, reading and writing .lua files with the
// bound path in the pane's caption, dropped files, and the script travelling with the
// communication set through the main window (load, save, new, start).
#include "app/CMainFrame.h"
#include "app/CommandTable.h"
#include "commset/CommSetFile.h"
#include "platform/FileIo.h"
#include "platform/PreferenceStore.h"
#include "script/DefaultScript.h"
#include "script/ui/ColorTextEdit.h"
#include "script/ui/ScriptWindow.h"
#include "support/TempDir.h"
#include "ui/MessageBox.h"
#include "ui/UiText.h"
#include "GuiTestSupport.h"

#include <QAction>
#include <QDockWidget>
#include <QFileDialog>
#include <QToolBar>
#include <QtTest/QtTest>

using namespace wirelisk;
using namespace wirelisk::script;

namespace {

// The default script as the window gives it back: CR LF after every line, and after the empty
// line the editor always ends with.
std::string defaultAsShown()
{
    // Inserts a CR before every LF and then adds one more CR LF for the trailing empty line. For
    // example, "a\nb\n" becomes "a\r\nb\r\n\r\n". An existing CR before an LF would end up
    // doubled.
    std::string out;
    for (char c : defaultScript()) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out + "\r\n";
}

std::string fileText(const std::string& path)
{
    Bytes bytes;
    // A failed read yields the visible text "<unreadable>", so the comparison fails with something
    // readable instead of empty text.
    return platform::readWholeFile(path, bytes) ? toText(bytes) : std::string("<unreadable>");
}

void writeFile(const std::string& path, const std::string& text)
{
    // QVERIFY inside this void helper records the failure but returns only from the helper; the
    // calling test keeps running.
    QVERIFY(platform::writeFileAtomically(path, asBytes(text)));
}

} // namespace

class ScriptWindowTest : public QObject {
    Q_OBJECT

    std::vector<QString> messages_;
    // The value the message hook returns, so a test can accept or decline the question a window
    // asks. init() resets it to true.
    bool answer_ = true;

private slots:
    void init()
    {
        messages_.clear();
        answer_ = true;
        ui::setMessageHook([this](const QString& text, ui::MessageKind) {
            messages_.push_back(text);
            return answer_;
        });
    }
    void cleanup()
    {
        ui::setMessageHook({});
        // The check runs after every test, so a test that leaves a poller behind fails there.
        QVERIFY(test::noPollerLeft());
    }

    void startsWithTheDefaultScriptAndItsToolBar()
    {
        // The default script's size is pinned, so any change to it is noticed here as well as in
        // the shown text.
        QCOMPARE(defaultScript().size(), std::size_t(906));
        ScriptWindow window(QStringLiteral("ｽｸﾘﾌﾟﾄ1"));
        QCOMPARE(window.scriptBytes(), defaultAsShown());
        QCOMPARE(window.caption(), QStringLiteral("ｽｸﾘﾌﾟﾄ1"));
        QVERIFY(!window.editor().commandEnabled(ColorTextEdit::Command::Undo));
        QStringList tips;
        // Each tool button is recorded as its tip plus + or − for enabled. Save is disabled
        // because a new window has no bound file.
        for (QAction* action : window.toolBar().actions())
            tips << action->toolTip() + (action->isEnabled() ? "+" : "-");
        QCOMPARE(tips.join(QLatin1Char(' ')), QStringLiteral("ﾃﾞｰﾀｸﾘｱ+ ﾌｧｲﾙを選択して開く+ 上書き保存- 名前を付けて保存+"));
        QCOMPARE(window.action(ScriptWindow::Command::SaveAs)->statusTip(), QStringLiteral("現在のﾃﾞｰﾀをﾌｧｲﾙ名を選択して保存します。"));
    }

    void dataClearAsksThenRestoresTheDefault()
    {
        test::TempDir dir;
        writeFile(dir.file("a.lua"), "x = 1\n");
        ScriptWindow window(QStringLiteral("ｽｸﾘﾌﾟﾄ2"));
        QSignalSpy captions(&window, &ScriptWindow::captionChanged);
        QVERIFY(window.readFile(QString::fromStdString(dir.file("a.lua"))));
        window.editor().setFocus();
        // The cursor starts at the beginning, so the typed "y" lands before "x = 1".
        QTest::keyClicks(&window.editor(), QStringLiteral("y"));

        // Declining the question leaves everything as it was: the typed text, the undo history and
        // the bound path.
        answer_ = false;
        window.action(ScriptWindow::Command::DataClear)->trigger();
        QCOMPARE(messages_.size(), std::size_t(1));
        QCOMPARE(messages_.back(), QStringLiteral("スクリプトを初期化します。\nよろしいですか？"));
        QCOMPARE(window.scriptBytes(), std::string("yx = 1\r\n\r\n"));
        QVERIFY(window.editor().commandEnabled(ColorTextEdit::Command::Undo));
        QCOMPARE(window.scriptPath(), QString::fromStdString(dir.file("a.lua")));

        // Accepting restores the default script. It also drops the bound path (the caption loses
        // its suffix), disables Save and clears undo.
        answer_ = true;
        window.action(ScriptWindow::Command::DataClear)->trigger();
        QCOMPARE(window.scriptBytes(), defaultAsShown());
        QCOMPARE(window.caption(), QStringLiteral("ｽｸﾘﾌﾟﾄ2"));
        QCOMPARE(captions.back().front().toString(), QStringLiteral("ｽｸﾘﾌﾟﾄ2"));
        QVERIFY(!window.action(ScriptWindow::Command::Save)->isEnabled());
        QVERIFY(!window.editor().commandEnabled(ColorTextEdit::Command::Undo));
    }

    void readingAndWritingBindTheFileAndShowItInTheCaption()
    {
        test::TempDir dir;
        const std::string in = dir.file("in.lua");
        writeFile(in, "function OnConnected()\r\n\treturn 0\r\nend\r\n");
        ScriptWindow window(QStringLiteral("ｽｸﾘﾌﾟﾄ1"));
        // Through the tool bar's dialog.
        test::whenModal<QFileDialog>([&](QFileDialog& dialog) {
            dialog.selectFile(QString::fromStdString(in));
            static_cast<QDialog&>(dialog).accept();
        });
        window.action(ScriptWindow::Command::ReadFile)->trigger();
        QCOMPARE(window.caption(), QStringLiteral("ｽｸﾘﾌﾟﾄ1 - ") + QString::fromStdString(in));
        // On reading, the file's tab became four spaces and an empty last line was added.
        QCOMPARE(window.scriptBytes(), std::string("function OnConnected()\r\n    return 0\r\nend\r\n\r\n"));
        QVERIFY(window.action(ScriptWindow::Command::Save)->isEnabled());
        QVERIFY(!window.editor().commandEnabled(ColorTextEdit::Command::Undo));

        const std::string out = dir.file("out.lua");
        // saveAs binds the new path, and the caption follows it.
        QVERIFY(window.saveAs(QString::fromStdString(out)));
        QCOMPARE(window.caption(), QStringLiteral("ｽｸﾘﾌﾟﾄ1 - ") + QString::fromStdString(out));
        QCOMPARE(fileText(out), window.scriptBytes());
        // Save writes the current text to the bound file again.
        window.editor().setText("print(1)");
        window.action(ScriptWindow::Command::Save)->trigger();
        // The saved file gets CR LF plus the trailing empty line, just as scriptBytes() gives
        // them.
        QCOMPARE(fileText(out), std::string("print(1)\r\n\r\n"));
        QVERIFY(messages_.empty());
    }

    void aFailedReadKeepsTheTextButBindsThePath()
    {
        test::TempDir dir;
        ScriptWindow window(QStringLiteral("ｽｸﾘﾌﾟﾄ1"));
        window.editor().setText("old");
        const std::string missing = dir.file("missing.lua");
        // The read fails, but the path is still bound. That is why the caption shows it and why
        // save() below can create the file.
        QVERIFY(!window.readFile(QString::fromStdString(missing)));
        QCOMPARE(messages_, std::vector<QString> {QStringLiteral("ファイルの読み込みに失敗しました。")});
        QCOMPARE(window.caption(), QStringLiteral("ｽｸﾘﾌﾟﾄ1 - ") + QString::fromStdString(missing));
        QCOMPARE(window.scriptBytes(), std::string("old\r\n\r\n"));
        QVERIFY(window.save());
        QCOMPARE(fileText(missing), std::string("old\r\n\r\n"));
    }

    void nothingToSaveWritesNothing()
    {
        test::TempDir dir;
        ScriptWindow window(QStringLiteral("ｽｸﾘﾌﾟﾄ1"));
        // reset() empties the editor, so there is nothing to save.
        window.editor().reset();
        // An empty script makes saveAs return false after a message, and no file is created.
        QVERIFY(!window.saveAs(QString::fromStdString(dir.file("empty.lua"))));
        QCOMPARE(messages_, std::vector<QString> {QStringLiteral("データがありません")});
        QVERIFY(!QFile::exists(QString::fromStdString(dir.file("empty.lua"))));
    }

    void onlyTheFirstDroppedFileIsOffered()
    {
        test::TempDir dir;
        for (const char* name : {"one.lua", "two.lua", "three.txt"})
            writeFile(dir.file(name), std::string("-- ") + name);
        const QList<QUrl> urls {QUrl::fromLocalFile(QString::fromStdString(dir.file("one.lua"))),
            QUrl::fromLocalFile(QString::fromStdString(dir.file("two.lua"))),
            QUrl::fromLocalFile(QString::fromStdString(dir.file("three.txt")))};
        ScriptWindow window(QStringLiteral("ｽｸﾘﾌﾟﾄ1"));
        answer_ = false;
        // Only the first URL is offered. Declining it leaves the default script in place.
        QVERIFY(window.takeDroppedFiles(urls));
        QCOMPARE(messages_.size(), std::size_t(1));
        QCOMPARE(messages_.back(), QString::fromStdString(dir.file("one.lua")) + QStringLiteral("\nをｽｸﾘﾌﾟﾄﾌｧｲﾙとして読み込みます。\nよろしいですか？"));
        QCOMPARE(window.scriptBytes(), defaultAsShown());
        answer_ = true;
        // A .txt file is accepted too; the dropped file's extension is not checked here.
        QVERIFY(window.takeDroppedFiles({urls[2]}));
        QCOMPARE(window.scriptBytes(), std::string("-- three.txt\r\n\r\n"));
        QCOMPARE(window.scriptPath(), QString::fromStdString(dir.file("three.txt")));
    }

    void theScriptTravelsWithTheSet()
    {
        test::TempDir dir;
        const std::string path = dir.file("set.wkx");
        commset::CommSet set;
        set.setName = "Scripts";
        // Only port 0 gets a script, so loading sends the default script to window 1.
        set.ports[0].scriptText = toBytes("function OnConnected()\r\n  SendData({65})\r\nend\r\n");
        QVERIFY(commset::saveCommSet(set, path));

        platform::PreferenceStore store;
        commset::Preferences preferences = commset::defaultPreferences("1.0.0.0");
        app::CMainFrame frame(preferences, store);
        frame.show();
        QDockWidget* pane1 = frame.pane(app::cmd::kPaneScript1);
        QCOMPARE(pane1->widget(), &frame.scriptWindow(0));
        QCOMPARE(frame.pane(app::cmd::kPaneScript2)->widget(), &frame.scriptWindow(1));
        // This text in window 1 must be replaced by the load below.
        frame.scriptWindow(1).editor().setText("changed");

        frame.loadSet(path, false);
        QCOMPARE(frame.scriptWindow(0).scriptBytes(), std::string("function OnConnected()\r\n  SendData({65})\r\nend\r\n\r\n"));
        // A set without a script gets the default one.
        QCOMPARE(frame.scriptWindow(1).scriptBytes(), defaultAsShown());
        // Loading a set clears the undo history.
        QVERIFY(!frame.scriptWindow(0).editor().commandEnabled(ColorTextEdit::Command::Undo));

        // The caption follows the bound file into the pane's title.
        writeFile(dir.file("s.lua"), "x = 2\n");
        QVERIFY(frame.scriptWindow(0).readFile(QString::fromStdString(dir.file("s.lua"))));
        QCOMPARE(pane1->windowTitle(), QStringLiteral("ｽｸﾘﾌﾟﾄ1 - ") + QString::fromStdString(dir.file("s.lua")));
        frame.scriptWindow(1).editor().setText("y = 3");
        // Save writes the set to its file, taking each port's script from its window.
        QVERIFY(frame.runCommand(app::cmd::kSave));

        commset::CommSet saved;
        QCOMPARE(commset::loadCommSet(saved, path), commset::CommSetLoaded);
        QCOMPARE(toText(saved.ports[0].scriptText), std::string("x = 2\r\n\r\n"));
        // Each saved script ends with the window's trailing empty line.
        QCOMPARE(toText(saved.ports[1].scriptText), std::string("y = 3\r\n\r\n"));

        // Loading again unbinds the file.
        frame.loadSet(path, false);
        QCOMPARE(pane1->windowTitle(), QStringLiteral("ｽｸﾘﾌﾟﾄ1"));
        // The window adds another empty line on each load: "x = 2\r\n\r\n" comes back as "x =
        // 2\r\n\r\n\r\n".
        QCOMPARE(frame.scriptWindow(0).scriptBytes(), std::string("x = 2\r\n\r\n\r\n"));

        // A new set gives both windows the default script.
        QVERIFY(frame.runCommand(app::cmd::kNew));
        QCOMPARE(frame.scriptWindow(0).scriptBytes(), defaultAsShown());
        QCOMPARE(frame.scriptWindow(1).scriptBytes(), defaultAsShown());
    }

    void editsReachTheEnginesWhileThePortRuns()
    {
        platform::PreferenceStore store;
        commset::Preferences preferences = commset::defaultPreferences("1.0.0.0");
        app::CMainFrame frame(preferences, store);
        // Port1 a UDP port on 127.0.0.1 under script control: it runs without a peer.
        commset::PortSettings& p = frame.commSet().ports[0];
        p.usePort = 1;
        p.commType = commset::Udp;
        p.udpBindMode = commset::BindAddress;
        p.udpBindAddr = commset::kLoopback;
        // Port 0 lets the system choose a free port.
        p.udpBindPort = 0;
        p.scriptOn = 1;
        frame.commSet().ports[1].usePort = 0;
        frame.controller().refreshIdleFlags();
        QVERIFY(frame.runCommand(app::cmd::kStartPort1));
        frame.scriptWindow(0).editor().setText("function OnConnected() end\n");
        const Bytes edited = toBytes(frame.scriptWindow(0).scriptBytes());
        // The engine picks up edits asynchronously, so the check is polled for up to 5 s.
        QTRY_VERIFY_WITH_TIMEOUT(frame.controller().environment().scriptText(0) == edited, 5000);
        frame.runCommand(app::cmd::kStopPort1);
        // The test waits until no engine thread is left before the frame goes out of scope.
        QTRY_VERIFY_WITH_TIMEOUT(frame.controller().liveEngineThreads() == 0, 5000);
    }

    void thePaneCommandsShowAndHideTheScriptPanes()
    {
        platform::PreferenceStore store;
        commset::Preferences preferences = commset::defaultPreferences("1.0.0.0");
        app::CMainFrame frame(preferences, store);
        frame.show();
        for (int id : {app::cmd::kPaneScript1, app::cmd::kPaneScript2}) {
            QDockWidget* pane = frame.pane(id);
            QVERIFY(!pane->isHidden());
            // Each run of the pane command toggles the pane between hidden and shown, and the
            // action's checked state follows it.
            QVERIFY(frame.runCommand(id));
            QVERIFY(pane->isHidden());
            QVERIFY(!frame.action(id)->isChecked());
            QVERIFY(frame.runCommand(id));
            QVERIFY(!pane->isHidden());
            QVERIFY(frame.action(id)->isChecked());
        }
    }
};

// QTEST_MAIN supplies main() and the QApplication the widgets need.
QTEST_MAIN(ScriptWindowTest)
#include "ScriptWindow_test.moc"
