// The version information dialog: title and version line, the socket block with its own field
// names, the Lua module list (also as the frame's about command shows the loaded modules), and the
// help button opening the support page.
#include "app/CMainFrame.h"
#include "app/ProgramVersion.h"
#include "app/VersionDialog.h"
#include "gui/GuiTestSupport.h"
#include "platform/Cp932.h"
#include "platform/PreferenceStore.h"
#include "platform/Version.h"
#include "script/LuaModules.h"

#include <QDesktopServices>
#include <QLabel>
#include <QTextEdit>
#include <QPushButton>
#include <QtTest/QtTest>

using namespace wirelisk;
using namespace wirelisk::app;

// Stands in for the browser: QDesktopServices hands it every https address.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

class VersionDialogTest : public QObject {
    Q_OBJECT

private slots:
    void showsVersionSocketsAndModules()
    {
        platform::SocketStartupInfo sockets = platform::socketStartupInfo();
        sockets.maxSockets = 1024;
        const std::vector<std::string> modules = {platform::utf8ToCp932("[Lua] [/opt/wirelisk/lua/bit.so] [Module:ビット演算]\r\n"),
                                                  "[Lua] [/opt/wirelisk/lua/crc.so] [Module:crc16]"};
        VersionDialog dialog(sockets, modules, QUrl(QStringLiteral("https://wirelisk.example/support")));
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Wirelisk Version Infomation"));
        QCOMPARE(dialog.versionLabel()->text(), QStringLiteral("Wirelisk Version ") + QString::fromLatin1(platform::kProgramVersion));
        QCOMPARE(dialog.socketText()->toPlainText(),
                 QStringLiteral("[Socket Infomation]\nwVersion : 514\nwHighVersion : 514\nszDescription : Linux sockets (BSD API)\n"
                                "szSystemStatus : Running\niMaxSockets ; 1024\niMaxUdpDg : 65507"));
        QVERIFY(dialog.socketText()->isReadOnly());
        QCOMPARE(dialog.moduleText()->toPlainText(),
                 QStringLiteral("[Lua] [/opt/wirelisk/lua/bit.so] [Module:ビット演算]\n[Lua] [/opt/wirelisk/lua/crc.so] [Module:crc16]"));
        QVERIFY(dialog.moduleText()->isReadOnly());
        QCOMPARE(dialog.helpButton()->text(), QStringLiteral("ヘルプ..."));
        test::shoot(dialog, QStringLiteral("version_dialog"));

        VersionDialog empty(sockets, {}, QUrl());
        QCOMPARE(empty.moduleText()->toPlainText(), QString());
    }

    // The dialog names the same libraries as "wirelisk --version", below its own version line.
    void showsTheLibrariesInUse()
    {
        const std::vector<std::string> lines = programVersionLines();
        QCOMPARE(lines.size(), std::size_t(4));
        QCOMPARE(QString::fromStdString(lines[0]), QStringLiteral("Wirelisk ") + QString::fromLatin1(platform::kProgramVersion));
        const struct {
            std::size_t line;
            const char* start;
        } starts[] = {{1, "Qt 6."}, {2, "Lua 5.1"}, {3, "libpcap version "}};
        for (const auto& start : starts)
            QVERIFY2(lines[start.line].rfind(start.start, 0) == 0, lines[start.line].c_str());

        VersionDialog dialog(platform::socketStartupInfo(), {}, QUrl());
        QCOMPARE(dialog.librariesLabel()->text(), QString::fromStdString(lines[1] + "\n" + lines[2] + "\n" + lines[3]));
    }

    // The about command lists the modules the frame was given, loaded from disk: here the example
    // module built with the program.
    void aboutListsTheLoadedModules()
    {
        script::LuaModules modules;
        modules.loadFrom({WIRELISK_LUA_EXAMPLE_DIR});
        QCOMPARE(modules.modules().size(), std::size_t(1));
        platform::PreferenceStore store; // in memory: nothing of the user's is touched
        commset::Preferences preferences;
        CMainFrame frame(preferences, store);
        frame.show();

        const QString expected = QStringLiteral("[Lua] [") + QString::fromUtf8(WIRELISK_LUA_EXAMPLE_DIR)
            + QStringLiteral("/wirelisk_checksum.so] [Module:Crc16Modbus,Sum8,Xor8]");
        QString shown = QStringLiteral("(not opened)");
        test::whenModal<VersionDialog>([&shown](VersionDialog& dialog) { shown = dialog.moduleText()->toPlainText(); });
        frame.setLuaModules(&modules);
        QVERIFY(frame.runCommand(cmd::kAbout));
        QCOMPARE(shown, expected);

        // Without modules the list is empty.
        shown = QStringLiteral("(not opened)");
        test::whenModal<VersionDialog>([&shown](VersionDialog& dialog) { shown = dialog.moduleText()->toPlainText(); });
        frame.setLuaModules(nullptr);
        QVERIFY(frame.runCommand(cmd::kAbout));
        QCOMPARE(shown, QString());
        QVERIFY(test::noPollerLeft());
    }

    void helpOpensTheSupportPage()
    {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        VersionDialog dialog(platform::socketStartupInfo(), {}, QUrl(QStringLiteral("https://wirelisk.example/support")));
        dialog.show();
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.helpButton()->click();
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.opened, QList<QUrl>({QUrl(QStringLiteral("https://wirelisk.example/support"))}));
        // Help is not an answer: the dialog stays open and is neither accepted nor rejected.
        QVERIFY(dialog.isVisible());
        QCOMPARE(finished.count(), 0);
    }
};

QTEST_MAIN(VersionDialogTest)
#include "VersionDialog_test.moc"
