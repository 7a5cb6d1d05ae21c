// "COMツール": the sixteen COM names with the device beside the chosen one, the guide text it
// opens with, "実行" on a name without a device and on a pseudo-terminal, mapping a name to a
// pseudo-terminal and back (saved to the preferences file at once), and the frame's command that
// opens it.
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
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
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

// The text the report box holds before any run.
const QString kGuide = QStringLiteral("COMポートのデフォルト設定を取得して表示します。");
const QString kSep = QStringLiteral("#######################################\n");

// The whole report for a COM name that cannot be opened: a framed header with the COM number, a
// blank line, and the open error code. openErrorReport(16, 2) gives the header "[COM16]" and the
// line "Open Error [2]".
QString openErrorReport(int comNumber, int error)
{
    return kSep + QStringLiteral("# Default Status [COM%1]\n").arg(comNumber) + kSep + QStringLiteral("\n")
        + QStringLiteral("Open Error [%1]\n").arg(error);
}

} // namespace

class ComToolDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function; the support must report that no poller is still waiting for
    // a window.
    void cleanup() { QVERIFY2(noPollerLeft(), "a window the test waited for did not open"); }

    void listsSixteenNamesAndStartsWithTheGuide()
    {
        // One discovered device, which becomes COM1's default.
        platform::SerialPortMap ports(std::vector<std::string> {"/dev/ttyUSB0"});
        ComToolDialog dialog(ports);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("COMツール"));
        QComboBox* list = dialog.portList();
        QCOMPARE(list->count(), 16);
        for (int i = 0; i < 16; ++i)
            QCOMPARE(list->itemText(i), QStringLiteral("COM%1").arg(i + 1));
        QCOMPARE(list->currentIndex(), 0);
        QCOMPARE(dialog.deviceLabel()->text(), QStringLiteral("COM1 → /dev/ttyUSB0"));
        QCOMPARE(dialog.deviceChoice()->count(), 1);
        QCOMPARE(dialog.deviceChoice()->itemText(0), QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(dialog.deviceChoice()->currentText(), QStringLiteral("/dev/ttyUSB0"));
        // Nothing is mapped yet, so there is no default to return to.
        QVERIFY(!dialog.defaultButton()->isEnabled());
        list->setCurrentIndex(1);
        QCOMPARE(dialog.deviceLabel()->text(), QStringLiteral("COM2 → (なし)"));
        // COM2 has no device, so the device choice opens blank.
        QCOMPARE(dialog.deviceChoice()->currentText(), QString());

        QPlainTextEdit* text = dialog.reportText();
        QCOMPARE(text->toPlainText(), kGuide);
        QVERIFY(text->isReadOnly());
        QCOMPARE(text->font().pixelSize(), 12);
        // The list and the report share the 12-pixel size.
        QCOMPARE(list->font().pixelSize(), 12);
        // IPAGothic: its half-width letters share one width, as the report's columns need (the
        // font calls itself proportional for its full-width forms).
        QCOMPARE(text->font().family(), QStringLiteral("IPAGothic"));
        const QFontMetrics metrics(text->font());
        // Equal advances for a narrow and a wide letter show that the half-width forms are
        // monospaced.
        QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('W')));
        QPushButton* run = buttonNamed(dialog, QStringLiteral("実行"));
        QVERIFY(run != nullptr);
        // The run button is the default button, so Enter runs the report.
        QVERIFY(run->isDefault());

        // The text follows the window's size.
        const QSize before = text->size();
        // Grows the window by 100×80; the text box must grow by exactly that much.
        dialog.resize(dialog.width() + 100, dialog.height() + 80);
        // Lets the layout apply the new size before it is measured.
        QCoreApplication::processEvents();
        QCOMPARE(text->size(), before + QSize(100, 80));
        shoot(dialog, QStringLiteral("com_tool"));
    }

    void runOnAComNameWithoutADeviceShowsTheOpenError()
    {
        // No devices at all, so every COM name is empty.
        ComToolDialog dialog(platform::SerialPortMap(std::vector<std::string> {}));
        dialog.show();
        dialog.portList()->setCurrentIndex(15);
        buttonNamed(dialog, QStringLiteral("実行"))->click();
        // COM16 has no device, so the report is only the open error.
        QCOMPARE(dialog.reportText()->toPlainText(), openErrorReport(16, 2));
    }

    void runOnAPseudoTerminalShowsItsState()
    {
        // A master is opened so that a real terminal device exists; O_NOCTTY keeps it from
        // becoming the test's controlling terminal.
        const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(master >= 0);
        // The slave side cannot be opened until grantpt and unlockpt succeed.
        QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
        const std::string slave = ptsname(master);
        platform::SerialPortMap ports(std::vector<std::string> {});
        // Maps COM3 (index 2) to the slave; a mapping set like this is shown with "(設定)".
        ports.setPath(2, slave);
        ComToolDialog dialog(ports);
        dialog.show();
        dialog.portList()->setCurrentIndex(2);
        QCOMPARE(dialog.deviceLabel()->text(), QStringLiteral("COM3 → ") + QString::fromStdString(slave) + QStringLiteral(" (設定)"));
        dialog.runButton()->click();
        const QString text = dialog.reportText()->toPlainText();
        ::close(master);
        QVERIFY(text.startsWith(kSep + QStringLiteral("# Default Status [COM3]\n")));
        QVERIFY(text.contains(QStringLiteral("[○]SP_BAUD\n")));
        QVERIFY(text.contains(QStringLiteral("--- DCB ---\n[0000001C]:DCBlength               <DCBサイズ>\n")));
        // The report ends with the modem status line and a blank line.
        QVERIFY(text.endsWith(QStringLiteral("GetCommModemStatus = [00000000]\n\n")));
        shoot(dialog, QStringLiteral("com_tool_report"));
    }

    void aComNameIsMappedToAPseudoTerminalAndBackInThePreferencesFile()
    {
        const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(master >= 0);
        QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
        const std::string slave = ptsname(master);
        // The ini file lives in a temporary directory that is removed when the test ends.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::string file = dir.filePath(QStringLiteral("Wirelisk.ini")).toStdString();
        platform::PreferenceStore store(file);
        // Reads the file through a fresh store, so it shows what reached the disk and not what the
        // dialog's store holds. A missing key gives an empty QString.
        const auto saved = [&](const char* name) {
            platform::PreferenceStore reread(file);
            std::string value;
            reread.load();
            return reread.getString("SerialPorts", name, value) ? QString::fromStdString(value) : QString();
        };

        // A link to the pseudo-terminal, as socat's link= makes one, is typed in.
        const QString link = dir.filePath(QStringLiteral("ttyA"));
        // The typed path is a symbolic link to the slave, standing in for a link such as socat
        // makes.
        QVERIFY(QFile::link(QString::fromStdString(slave), link));

        // The pseudo-terminal stands for a second device found on the machine.
        ComToolDialog dialog(platform::SerialPortMap(std::vector<std::string> {"/dev/ttyUSB0", slave}), &store);
        dialog.show();
        dialog.portList()->setCurrentIndex(4);
        QCOMPARE(dialog.deviceLabel()->text(), QStringLiteral("COM5 → (なし)"));
        dialog.deviceChoice()->setEditText(link);
        // The mapping is made by the assign button, from the text typed in the editable choice.
        QTest::mouseClick(dialog.assignButton(), Qt::LeftButton);
        // The label shows the link as typed, not the slave it points to.
        QCOMPARE(dialog.deviceLabel()->text(), QStringLiteral("COM5 → ") + link + QStringLiteral(" (設定)"));
        QCOMPARE(QString::fromStdString(dialog.map().devicePath(4)), link);
        // Written to the file at once, with no OK or close needed.
        QCOMPARE(saved("COM5"), link);
        // A mapping exists, so there is now a default to go back to.
        QVERIFY(dialog.defaultButton()->isEnabled());

        // The report is the pseudo-terminal's now.
        dialog.runButton()->click();
        // The DCB section appears only when the device opened.
        QVERIFY(dialog.reportText()->toPlainText().contains(QStringLiteral("--- DCB ---\n")));

        // Another name takes a discovered device from the list, which is a choice too when it is not
        // the name's own default; the name's own default is none.
        dialog.portList()->setCurrentIndex(0);
        // Item 1 is the slave, which is not COM1's own default, so picking it counts as a mapping.
        dialog.deviceChoice()->setCurrentIndex(1);
        QTest::mouseClick(dialog.assignButton(), Qt::LeftButton);
        QCOMPARE(dialog.deviceLabel()->text(), QStringLiteral("COM1 → ") + QString::fromStdString(slave) + QStringLiteral(" (設定)"));
        QCOMPARE(saved("COM1"), QString::fromStdString(slave));
        // Item 0 is ttyUSB0, COM1's discovered default. Picking it removes the key instead of
        // storing it, and the "(設定)" mark goes.
        dialog.deviceChoice()->setCurrentIndex(0);
        QTest::mouseClick(dialog.assignButton(), Qt::LeftButton);
        QCOMPARE(dialog.deviceLabel()->text(), QStringLiteral("COM1 → /dev/ttyUSB0"));
        QCOMPARE(saved("COM1"), QString());

        // Back to the default: the preference goes.
        dialog.portList()->setCurrentIndex(4);
        // The default button removes COM5's key and leaves COM5 without a device again.
        QTest::mouseClick(dialog.defaultButton(), Qt::LeftButton);
        QCOMPARE(dialog.deviceLabel()->text(), QStringLiteral("COM5 → (なし)"));
        QCOMPARE(saved("COM5"), QString());
        QVERIFY(!dialog.defaultButton()->isEnabled());
        ::close(master);
        shoot(dialog, QStringLiteral("com_tool_mapping"));
    }

    void theFrameCommandOpensTheToolWithThePreferredDevices()
    {
        platform::PreferenceStore store; // in memory
        // A mapping to a path that does not exist is stored before the frame is built, so the tool
        // must pick it up from the frame's store.
        QVERIFY(store.setString("SerialPorts", "COM16", "/dev/wirelisk-no-such-tty"));
        commset::Preferences preferences;
        app::CMainFrame frame(preferences, store);
        QVERIFY(frame.action(app::cmd::kComTool)->isEnabled());
        QString device;
        QString report;
        // The handler has to be registered before runCommand, which blocks in the dialog's exec()
        // until the handler closes it.
        whenModal<ComToolDialog>([&](ComToolDialog& dialog) {
            dialog.portList()->setCurrentIndex(15);
            device = dialog.deviceLabel()->text();
            dialog.runButton()->click();
            report = dialog.reportText()->toPlainText();
        });
        QVERIFY(frame.runCommand(app::cmd::kComTool));
        // A mapping to a missing path is marked both as set and as not found.
        QCOMPARE(device, QStringLiteral("COM16 → /dev/wirelisk-no-such-tty (設定) (見つかりません)"));
        // A missing mapped path fails to open with the same report as a name without a device.
        QCOMPARE(report, openErrorReport(16, 2));

        // A mapping made in the tool is the frame's.
        whenModal<ComToolDialog>([&](ComToolDialog& dialog) {
            dialog.portList()->setCurrentIndex(7);
            dialog.deviceChoice()->setEditText(QStringLiteral("/tmp/wirelisk-ttyA"));
            dialog.assignButton()->click();
        });
        QVERIFY(frame.runCommand(app::cmd::kComTool));
        std::string value;
        // The key is in the store the frame was given, so the tool wrote through the frame's
        // store.
        QVERIFY(store.getString("SerialPorts", "COM8", value));
        QCOMPARE(QString::fromStdString(value), QStringLiteral("/tmp/wirelisk-ttyA"));
    }
};

QTEST_MAIN(ComToolDialogTest)
#include "ComToolDialog_test.moc"
