// The window reads and writes the text form of a set (".wkt") as it does the binary one: opening
// one fills the views, "save as" writes the form the chosen name asks for, and a text set that does
// not read says where.
#include "app/CMainFrame.h"
#include "app/CommandTable.h"
#include "app/SetDocument.h"
#include "app/StartupRequest.h"
#include "commset/CommSetFile.h"
#include "commset/TextSetFile.h"
#include "hexedit/ui/SendDataEditorWindow.h"
#include "platform/FileIo.h"
#include "platform/PreferenceStore.h"
#include "script/ui/ScriptWindow.h"
#include "support/TempDir.h"
#include "ui/MessageBox.h"
#include "gui/GuiTestSupport.h"

#include <QFileDialog>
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
};

QTEST_MAIN(TextSetDocumentTest)
#include "TextSetDocument_test.moc"
