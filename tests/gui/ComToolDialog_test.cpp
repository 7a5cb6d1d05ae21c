// "COMツール": the sixteen COM names with the device beside the chosen one, the guide text it
// opens with, "実行" on a name without a device and on a pseudo-terminal, and the frame's
// command that opens it.
#include "tools/ui/ComToolDialog.h"

#include "app/CMainFrame.h"
#include "commset/Preferences.h"
#include "platform/PreferenceStore.h"

#include "gui/GuiTestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest/QtTest>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

using namespace wirelisk;
using namespace wirelisk::tools;
using wirelisk::test::buttonNamed;
using wirelisk::test::noPollerLeft;
using wirelisk::test::shoot;
using wirelisk::test::whenModal;

namespace {

const QString kGuide = QStringLiteral("COMポートのデフォルト設定を取得して表示します。");
const QString kSep = QStringLiteral("#######################################\n");

QString openErrorReport(int comNumber, int error)
{
    return kSep + QStringLiteral("# Default Status [COM%1]\n").arg(comNumber) + kSep + QStringLiteral("\n")
        + QStringLiteral("Open Error [%1]\n").arg(error);
}

} // namespace

class ComToolDialogTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY2(noPollerLeft(), "a window the test waited for did not open"); }

    void listsSixteenNamesAndStartsWithTheGuide()
    {
        platform::SerialPortMap ports(std::vector<std::string> {"/dev/ttyUSB0"});
        ComToolDialog dialog(ports);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("COMツール"));
        QComboBox* list = dialog.portList();
        QCOMPARE(list->count(), 16);
        for (int i = 0; i < 16; ++i)
            QCOMPARE(list->itemText(i), QStringLiteral("COM%1").arg(i + 1));
        QCOMPARE(list->currentIndex(), 0);
        QCOMPARE(dialog.deviceLabel()->text(), QStringLiteral("→ /dev/ttyUSB0"));
        list->setCurrentIndex(1);
        QCOMPARE(dialog.deviceLabel()->text(), QStringLiteral("→ (なし)"));

        QPlainTextEdit* text = dialog.reportText();
        QCOMPARE(text->toPlainText(), kGuide);
        QVERIFY(text->isReadOnly());
        QCOMPARE(text->font().pixelSize(), 12);
        QCOMPARE(list->font().pixelSize(), 12);
        // IPAGothic: its half-width letters share one width, as the report's columns need (the
        // font calls itself proportional for its full-width forms).
        QCOMPARE(text->font().family(), QStringLiteral("IPAGothic"));
        const QFontMetrics metrics(text->font());
        QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('W')));
        QPushButton* run = buttonNamed(dialog, QStringLiteral("実行"));
        QVERIFY(run != nullptr);
        QVERIFY(run->isDefault());

        // The text follows the window's size.
        const QSize before = text->size();
        dialog.resize(dialog.width() + 100, dialog.height() + 80);
        QCoreApplication::processEvents();
        QCOMPARE(text->size(), before + QSize(100, 80));
        shoot(dialog, QStringLiteral("com_tool"));
    }

    void runOnAComNameWithoutADeviceShowsTheOpenError()
    {
        ComToolDialog dialog(platform::SerialPortMap(std::vector<std::string> {}));
        dialog.show();
        dialog.portList()->setCurrentIndex(15);
        buttonNamed(dialog, QStringLiteral("実行"))->click();
        QCOMPARE(dialog.reportText()->toPlainText(), openErrorReport(16, 2));
    }

    void runOnAPseudoTerminalShowsItsState()
    {
        const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(master >= 0);
        QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
        const std::string slave = ptsname(master);
        platform::SerialPortMap ports(std::vector<std::string> {});
        ports.setPath(2, slave);
        ComToolDialog dialog(ports);
        dialog.show();
        dialog.portList()->setCurrentIndex(2);
        QCOMPARE(dialog.deviceLabel()->text(), QStringLiteral("→ ") + QString::fromStdString(slave));
        dialog.runButton()->click();
        const QString text = dialog.reportText()->toPlainText();
        ::close(master);
        QVERIFY(text.startsWith(kSep + QStringLiteral("# Default Status [COM3]\n")));
        QVERIFY(text.contains(QStringLiteral("[○]SP_BAUD\n")));
        QVERIFY(text.contains(QStringLiteral("--- DCB ---\n[0000001C]:DCBlength               <DCBサイズ>\n")));
        QVERIFY(text.endsWith(QStringLiteral("GetCommModemStatus = [00000000]\n\n")));
        shoot(dialog, QStringLiteral("com_tool_report"));
    }

    void theFrameCommandOpensTheToolWithThePreferredDevices()
    {
        platform::PreferenceStore store; // in memory
        QVERIFY(store.setString("SerialPorts", "COM16", "/dev/wirelisk-no-such-tty"));
        commset::Preferences preferences;
        app::CMainFrame frame(preferences, store);
        QVERIFY(frame.action(app::cmd::kComTool)->isEnabled());
        QString device;
        QString report;
        whenModal<ComToolDialog>([&](ComToolDialog& dialog) {
            dialog.portList()->setCurrentIndex(15);
            device = dialog.deviceLabel()->text();
            dialog.runButton()->click();
            report = dialog.reportText()->toPlainText();
        });
        QVERIFY(frame.runCommand(app::cmd::kComTool));
        QCOMPARE(device, QStringLiteral("→ /dev/wirelisk-no-such-tty"));
        QCOMPARE(report, openErrorReport(16, 2));
    }
};

QTEST_MAIN(ComToolDialogTest)
#include "ComToolDialog_test.moc"
