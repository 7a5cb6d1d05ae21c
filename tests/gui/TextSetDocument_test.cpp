// The window reads and writes the text form of a set (".wkt") as it does the binary one: opening
// one fills the views, "save as" writes the form the chosen name asks for, and a text set that does
// not read says where.
#include "app/CMainFrame.h"
#include "app/CommandTable.h"
#include "app/SetDocument.h"
#include "app/StartupRequest.h"
#include "commset/CommSetFile.h"
#include "commset/TextSetFile.h"
#include "commset/CommSetFields.h"
#include "hexedit/ui/SendDataEditorWindow.h"
#include "log/ui/CLogview.h"
#include "platform/FileIo.h"
#include "platform/PreferenceStore.h"
#include "script/ui/ScriptWindow.h"
#include "support/TempDir.h"
#include "ui/MessageBox.h"
#include "gui/GuiTestSupport.h"

#include <QFileDialog>
#include <QMenu>
#include <QtTest/QtTest>

using namespace wirelisk;
using namespace wirelisk::app;

class TextSetDocumentTest : public QObject {
    Q_OBJECT

    platform::PreferenceStore store_; // in memory
    commset::Preferences preferences_;
    std::vector<QString> messages_;

    std::unique_ptr<CMainFrame> makeFrame()
    {
        auto frame = std::make_unique<CMainFrame>(preferences_, store_);
        frame->show();
        [&] { QVERIFY(QTest::qWaitForWindowExposed(frame.get())); }();
        return frame;
    }

    static commset::CommSet textSet()
    {
        commset::CommSet set;
        set.setName = "Text";
        set.sendData = {0x01, 0x02, 0x03};
        set.ports[1].tcpServerLocalPort = 5123;
        set.ports[0].scriptText = toBytes("x = 1\n");
        return set;
    }

    // textSet() in a text set file in `dir`.
    static std::string writeSet(test::TempDir& dir)
    {
        const std::string path = dir.file("set.wkt");
        [&] { QCOMPARE(QString::fromStdString(commset::saveAnySet(textSet(), path)), QString()); }();
        return path;
    }

    // Saves the frame's set through the "save as" dialog, typing `name` after choosing `filter`.
    static void saveAs(CMainFrame& frame, const QString& filter, const std::string& name)
    {
        bool shown = false;
        test::whenModal<QFileDialog>([&](QFileDialog& dialog) {
            shown = true;
            QVERIFY(dialog.nameFilters().contains(filter));
            dialog.selectNameFilter(filter);
            emit dialog.filterSelected(filter); // as a choice in the dialog's list
            dialog.selectFile(QString::fromStdString(name));
            static_cast<QDialog&>(dialog).accept(); // QFileDialog hides it
        });
        QVERIFY(frame.runCommand(cmd::kSaveAs));
        QVERIFY(shown);
    }

private slots:
    void init()
    {
        store_.clear();
        preferences_ = commset::defaultPreferences("1.0.0.0");
        messages_.clear();
        ui::setMessageHook([this](const QString& text, ui::MessageKind) {
            messages_.push_back(text);
            return true;
        });
    }

    void cleanup()
    {
        ui::setMessageHook({});
        QVERIFY2(test::noPollerLeft(), "a window the test waited for did not open");
    }

    void theDialogsOfferTheBinaryFormFirstThenTheText()
    {
        QCOMPARE(SetDocument::fileFilter(),
            QStringLiteral("Wirelisk Document(*.wkx);;Wirelisk Text Set(*.wkt);;All Files(*)"));
    }

    void aTextSetOpensAndSavesAsBinary()
    {
        test::TempDir dir;
        const std::string text = dir.file("set.wkt");
        QCOMPARE(QString::fromStdString(commset::saveAnySet(textSet(), text)), QString());
        // Named on the command line, a text set opens as a set does.
        QCOMPARE(int(startupRequest({text}, "/").kind), int(StartupRequest::Kind::LoadSet));

        auto frame = makeFrame();
        frame->loadSet(text, false);
        QVERIFY(messages_.empty());
        QCOMPARE(frame->windowTitle(), QStringLiteral("Text - Wirelisk"));
        QCOMPARE(frame->sendEditor().editor().model().data(), (Bytes {0x01, 0x02, 0x03}));
        QVERIFY(frame->scriptWindow(0).scriptBytes().rfind("x = 1", 0) == 0); // the editor's line ends
        QCOMPARE(frame->commSet().ports[1].tcpServerLocalPort, 5123);

        // Typed without an extension, the name takes the chosen filter's: the binary form.
        saveAs(*frame, QStringLiteral("Wirelisk Document(*.wkx)"), dir.file("copy"));
        QVERIFY(messages_.empty());
        QCOMPARE(frame->commSet().documentPath, dir.file("copy.wkx"));
        commset::CommSet binary;
        QCOMPARE(commset::loadCommSet(binary, dir.file("copy.wkx")), commset::CommSetLoaded);
        QCOMPARE(binary.setName, std::string("Text"));
        QCOMPARE(binary.sendData, (Bytes {0x01, 0x02, 0x03}));
        QCOMPARE(binary.ports[1].tcpServerLocalPort, 5123);
        QVERIFY(toText(binary.ports[0].scriptText).rfind("x = 1", 0) == 0);

        // And back to the text form: the same set.
        saveAs(*frame, QStringLiteral("Wirelisk Text Set(*.wkt)"), dir.file("again"));
        QCOMPARE(frame->commSet().documentPath, dir.file("again.wkt"));
        Bytes written;
        QVERIFY(platform::readWholeFile(dir.file("again.wkt"), written));
        QCOMPARE(toText(written), commset::buildTextSet(binary));
    }

    void aTextSetThatDoesNotReadSaysWhere()
    {
        test::TempDir dir;
        const std::string path = dir.file("bad.wkt");
        QVERIFY(platform::writeFileAtomically(path, asBytes(std::string("[port1]\nusePort = \"maybe\"\n"))));
        auto frame = makeFrame();
        frame->loadSet(path, false);
        QCOMPARE(messages_.size(), std::size_t {1});
        QVERIFY2(messages_.front().contains(QString::fromStdString(path + ":2: port1.usePort")),
            qPrintable(messages_.front()));
    }

    // The log view's selection becomes responder rules in a copy of the window's set, saved as
    // a text set; a selection with no answered request says so and asks for no file.
    void theLogSelectionBecomesResponderRules()
    {
        test::TempDir dir;
        auto frame = makeFrame();
        frame->loadSet(writeSet(dir), false);
        QCOMPARE(frame->commSet().ports[0].commType, commset::TcpClient); // its requests are what it sent
        auto data = [](log::LogKind kind, const char* text) {
            log::LogRecord r;
            r.kind = kind;
            r.data = toBytes(text);
            return r;
        };
        log::LogStore& store = frame->logStore();
        store.addRecord(data(log::Send, "PING"));
        store.addRecord(data(log::Recv, "ONE"));
        store.addRecord(data(log::Send, "PING"));
        store.addRecord(data(log::Recv, "TWO"));
        log::CLogview& view = frame->logView();
        QTRY_COMPARE(view.model()->rowCount(), 4);

        QMenu& menu = view.contextMenu();
        QCOMPARE(menu.actions().size(), 2);
        QAction* rules = menu.actions().at(1);
        QCOMPARE(rules->text(), QStringLiteral("選択範囲から応答ルールを作成..."));

        // Only the first request: no answer in the selection.
        view.selectRow(0);
        rules->trigger();
        QCOMPARE(messages_, std::vector<QString> {QStringLiteral("選択範囲に応答のある要求がありません。")});
        messages_.clear();

        view.selectAll();
        QCOMPARE(view.selectedRecords().size(), std::size_t {4});
        bool shown = false;
        test::whenModal<QFileDialog>([&](QFileDialog& dialog) {
            shown = true;
            QVERIFY(dialog.nameFilters().contains(QStringLiteral("Wirelisk Text Set(*.wkt)")));
            dialog.selectFile(QString::fromStdString(dir.file("mock")));
            static_cast<QDialog&>(dialog).accept();
        });
        rules->trigger();
        QVERIFY(shown);
        QVERIFY(messages_.empty());

        commset::CommSet saved;
        std::string error;
        QVERIFY2(commset::loadTextSet(saved, dir.file("mock.wkt"), error), error.c_str());
        QCOMPARE(saved.ports[1].tcpServerLocalPort, 5123); // the window's set, with the rules
        QCOMPARE(saved.ports[0].rules.size(), std::size_t {2});
        QCOMPARE(saved.ports[0].rules[0].bytes.value_or(""), commset::hexText(toBytes("PING")));
        QCOMPARE(saved.ports[0].rules[0].replyBytes.value_or(""), commset::hexText(toBytes("ONE")));
        QVERIFY(saved.ports[0].rules[0].once);
        QCOMPARE(saved.ports[0].rules[1].replyBytes.value_or(""), commset::hexText(toBytes("TWO")));
        QVERIFY(!saved.ports[0].rules[1].once);
        QVERIFY(frame->commSet().ports[0].rules.empty()); // the window's own set is as it was
    }
};

QTEST_MAIN(TextSetDocumentTest)
#include "TextSetDocument_test.moc"
