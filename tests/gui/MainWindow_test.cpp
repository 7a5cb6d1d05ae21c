// The main window comes back as it was left: its size, place and pane widths, and the log's
// auto-scroll switch. Without a saved layout the panes are wide enough for a whole hex row. Qt's
// own buttons speak the program's language.
#include "app/CMainFrame.h"
#include "app/QtTranslations.h"
#include "hexedit/ui/CHexEditSend.h"
#include "hexedit/ui/CHexEditViewer.h"
#include "hexedit/ui/SendDataEditorWindow.h"
#include "log/ui/CLogview.h"
#include "log/ui/LogDataPane.h"
#include "platform/PreferenceStore.h"
#include "ui/MessageBox.h"
#include "gui/GuiTestSupport.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest/QtTest>

#include <cstdlib>
#include <fstream>

using namespace wirelisk;
using namespace wirelisk::app;

namespace {

// What a hex view needs to show a whole row, asked of the geometry it computed for its viewport.
bool showsAWholeRow(const hexedit::CHexEdit& view)
{
    const hexedit::HexLayout& layout = view.layout();
    return !layout.horizontalBar() && layout.visibleColumns() >= layout.totalWidth();
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

    platform::PreferenceStore store_; // in memory
    commset::Preferences preferences_;

    std::unique_ptr<CMainFrame> makeFrame()
    {
        // As at a start: the preferences as the store holds them.
        preferences_ = commset::loadPreferences(store_, "1.0.0.0");
        auto frame = std::make_unique<CMainFrame>(preferences_, store_);
        frame->show();
        [&] { QVERIFY(QTest::qWaitForWindowExposed(frame.get())); }();
        return frame;
    }

private slots:
    void init()
    {
        store_.clear();
        // Nothing here changes a set, so no question may come up; one that did would be a fault.
        ui::setMessageHook([](const QString& text, ui::MessageKind) {
            qWarning("unexpected message: %s", qPrintable(text));
            return false;
        });
    }

    void cleanup() { ui::setMessageHook({}); }

    void sizePlaceAndPaneWidthsComeBack()
    {
        QSize size;
        QPoint place;
        int editorWidth = 0;
        int rightWidth = 0;
        int logWidth = 0;
        {
            auto frame = makeFrame();
            frame->resize(760, 540);
            frame->move(30, 40);
            frame->resizeDocks({frame->pane(cmd::kPaneSendEditor)}, {230}, Qt::Horizontal);
            frame->resizeDocks({frame->pane(cmd::kPaneConnections)}, {170}, Qt::Horizontal);
            QTRY_COMPARE(frame->pane(cmd::kPaneSendEditor)->width(), 230);
            QTRY_COMPARE(frame->pane(cmd::kPaneConnections)->width(), 170);
            size = frame->size();
            place = frame->pos();
            logWidth = frame->logView().width();
            editorWidth = frame->pane(cmd::kPaneSendEditor)->width();
            rightWidth = frame->pane(cmd::kPaneConnections)->width();
            QCOMPARE(size, QSize(760, 540));
            QVERIFY(frame->close());
        }
        auto again = makeFrame();
        QTRY_COMPARE(again->size(), size);
        QCOMPARE(again->pos(), place);
        QTRY_COMPARE(again->pane(cmd::kPaneSendEditor)->width(), editorWidth);
        QCOMPARE(again->pane(cmd::kPaneConnections)->width(), rightWidth);
        QCOMPARE(again->logView().width(), logWidth);
    }

    void theDefaultPanesShowAWholeHexRow()
    {
        auto frame = makeFrame();
        QTRY_VERIFY(showsAWholeRow(frame->sendEditor().editor()));
        // The detail pane's hex view shows with a data record.
        log::LogRecord record;
        record.kind = log::Recv;
        record.data = Bytes(40, 0x41);
        frame->logDataPane().showRecord(record);
        QTRY_VERIFY(frame->logDataPane().dump().isVisible());
        QTRY_VERIFY(showsAWholeRow(frame->logDataPane().dump()));
        // And the log keeps room for its first columns and a good part of its contents.
        QVERIFY(frame->logView().width() >= 500);
        test::shoot(*frame, QStringLiteral("main-window-default"));
    }

    void autoScrollIsKeptAcrossRuns()
    {
        {
            auto frame = makeFrame();
            QVERIFY(!frame->logView().autoScroll());
            QVERIFY(frame->runCommand(cmd::kAutoScroll));
            QVERIFY(frame->logView().autoScroll());
            QVERIFY(frame->close());
        }
        {
            auto frame = makeFrame();
            QVERIFY(frame->logView().autoScroll());
            QVERIFY(frame->action(cmd::kAutoScroll)->isChecked());
            QVERIFY(frame->runCommand(cmd::kAutoScroll));
            QVERIFY(frame->close());
        }
        auto frame = makeFrame();
        QVERIFY(!frame->logView().autoScroll());
        QVERIFY(!frame->action(cmd::kAutoScroll)->isChecked());
    }

    // Last: the translation stays installed for the rest of the program.
    void qtsOwnButtonsSpeakJapanese()
    {
        const QString catalog = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ja.qm");
        if (!QFile::exists(catalog))
            QSKIP("Qt's Japanese translations are not installed (Debian: qt6-translations-l10n)");
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
        QVERIFY(installQtTranslations(*QCoreApplication::instance()));
        QVERIFY(QCoreApplication::translate("QPlatformTheme", "Cancel") != QStringLiteral("Cancel"));
        QMessageBox box(QMessageBox::Question, QStringLiteral("Wirelisk"), QStringLiteral("?"), QMessageBox::Yes | QMessageBox::Cancel);
        QVERIFY(box.button(QMessageBox::Cancel)->text() != QStringLiteral("Cancel"));
        QVERIFY(box.button(QMessageBox::Yes)->text() != QStringLiteral("&Yes"));
    }
};

// The default window is wider than the offscreen platform's usual 800x600 screen, and the window
// keeps within its screen: the offscreen screen is made a desktop's size.
int main(int argc, char* argv[])
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    QString config;
    if (platform.isEmpty() || platform == "offscreen") {
        config = QDir::temp().filePath(QStringLiteral("wirelisk-mainwindow-screen-%1.json").arg(QCoreApplication::applicationPid()));
        std::ofstream(config.toStdString()) << R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920, "height": 1200, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toUtf8());
    }
    QApplication application(argc, argv);
    MainWindowTest test;
    const int result = QTest::qExec(&test, argc, argv);
    if (!config.isEmpty())
        QFile::remove(config);
    return result;
}

#include "MainWindow_test.moc"
