// The send data editor window and the two viewers as a user meets them: file commands, data
// clear, enabling of the tool bar, dropped files, sending a dump to the editor.
#include "ui/MessageBox.h"
#include "commset/MessageIds.h"
#include "hexedit/ui/CHexEditViewer.h"
#include "hexedit/ui/SendDataEditorWindow.h"
#include "platform/FileIo.h"
#include "support/TempDir.h"

#include <QAction>
#include <QMimeData>
#include <QToolBar>
#include <QUrl>
#include <QtTest/QtTest>
#include <fstream>

using namespace wirelisk;
using namespace wirelisk::hexedit;
namespace msg = wirelisk::commset::msg;

// Every test runs with a message hook in place of real message boxes, so each box's text is
// recorded in messages_ and its answer comes from answer_.
class SendDataEditorTest : public QObject {
    Q_OBJECT

    std::vector<QString> messages_;
    // The answer the hook gives to every box. It is reset to true before each test.
    bool answer_ = true;

private slots:
    // Clearing messages_ here lets each test check the exact count and order of the boxes it
    // caused.
    void init()
    {
        messages_.clear();
        answer_ = true;
        ui::setMessageHook([this](const QString& text, ui::MessageKind) {
            messages_.push_back(text);
            return answer_;
        });
    }
    // Replacing the hook with an empty one drops the lambda, which captures this test object.
    void cleanup() { ui::setMessageHook({}); }

    void readingAFileSetsTheTitleAndIsUndoable()
    {
        test::TempDir dir;
        std::ofstream(dir.file("a.bin"), std::ios::binary) << "ABC";
        // The temporary stream is destroyed at the end of the statement, so the file exists and is
        // empty before it is loaded.
        std::ofstream(dir.file("empty.bin"), std::ios::binary);
        SendDataEditorWindow window;
        // The spy keeps every emitted title in order, so last() is the title set by the most
        // recent load.
        QSignalSpy titles(&window, &SendDataEditorWindow::titleChanged);
        QVERIFY(!window.action(EditorCommand::SaveFile)->isEnabled()); // no file name yet
        QVERIFY(window.loadFileByPath(QString::fromStdString(dir.file("a.bin"))));
        QCOMPARE(window.editor().model().data(), toBytes("ABC"));
        QCOMPARE(titles.last().first().toString(), QStringLiteral("送信ﾃﾞｰﾀｴﾃﾞｨﾀ - ") + QString::fromStdString(dir.file("a.bin")));
        // The enabled state of SaveFile is read only after refresh(). Before the load it was
        // disabled because there was no file name.
        window.refresh();
        QVERIFY(window.action(EditorCommand::SaveFile)->isEnabled());

        // An empty file still loads, giving length 0. The Undo that follows brings back "ABC", so
        // a load counts as one undoable step.
        QVERIFY(window.loadFileByPath(QString::fromStdString(dir.file("empty.bin"))));
        QCOMPARE(window.editor().model().length(), HexEditModel::Position {0});
        window.editor().runCommand(EditorCommand::Undo);
        QCOMPARE(window.editor().model().data(), toBytes("ABC")); // undo restores the previous contents
    }

    // A failed read returns false and leaves the buffer untouched. It shows exactly one
    // FileReadFailed box, yet it still records the requested path as the file name.
    void aFileThatCannotBeReadChangesNothing()
    {
        SendDataEditorWindow window;
        window.editor().model().replaceData(toBytes("keep"));
        QVERIFY(!window.loadFileByPath(QStringLiteral("/nonexistent/file.bin")));
        QCOMPARE(window.editor().model().data(), toBytes("keep"));
        QCOMPARE(messages_.size(), std::size_t {1});
        QCOMPARE(messages_[0], ui::catalogText(msg::box::FileReadFailed));
        QCOMPARE(window.editor().fileName(), QStringLiteral("/nonexistent/file.bin")); // the name stays set
    }

    // Data clear asks ClearEditorQuestion first. A false answer keeps all 3 bytes of "xyz", and a
    // true answer empties the buffer, drops undo and redo history, and removes the file part of
    // the title.
    void saveWritesTheBufferAndDataClearForgetsEverything()
    {
        test::TempDir dir;
        SendDataEditorWindow window;
        window.editor().model().replaceData(toBytes("xyz"));
        QVERIFY(window.editor().saveFileAs(QString::fromStdString(dir.file("out.bin"))));
        Bytes written;
        QVERIFY(platform::readWholeFile(dir.file("out.bin"), written));
        QCOMPARE(written, toBytes("xyz"));

        answer_ = false; // Cancel keeps everything
        window.editor().runCommand(EditorCommand::DataClear);
        // Three is the length of "xyz", unchanged.
        QCOMPARE(window.editor().model().length(), HexEditModel::Position {3});
        answer_ = true;
        window.editor().runCommand(EditorCommand::DataClear);
        QCOMPARE(messages_.back(), ui::catalogText(msg::box::ClearEditorQuestion));
        QCOMPARE(window.editor().model().length(), HexEditModel::Position {0});
        // The undo and redo history is gone too, so the clear cannot be undone.
        QVERIFY(!window.editor().commandEnabled(EditorCommand::Undo));
        QVERIFY(!window.editor().commandEnabled(EditorCommand::Redo));
        QCOMPARE(window.editor().titleText(), QStringLiteral("送信ﾃﾞｰﾀｴﾃﾞｨﾀ"));
    }

    // The tool bar holds one action per entry of sendEditorToolBar(), with DataClear first and
    // Properties last.
    void toolBarFollowsTheGivenOrder()
    {
        SendDataEditorWindow window;
        const QList<QAction*> actions = window.toolBar().actions();
        QCOMPARE(static_cast<std::size_t>(actions.size()), sendEditorToolBar().size());
        QCOMPARE(actions.first(), window.action(EditorCommand::DataClear));
        QCOMPARE(actions.last(), window.action(EditorCommand::Properties));
    }

    // Of two dropped URLs only the first is read: the buffer is "1", not "22".
    void droppingTwoFilesReadsOnlyTheFirst()
    {
        test::TempDir dir;
        std::ofstream(dir.file("one.bin"), std::ios::binary) << "1";
        std::ofstream(dir.file("two.bin"), std::ios::binary) << "22";
        SendDataEditorWindow window;
        QVERIFY(window.takeDroppedFiles({QUrl::fromLocalFile(QString::fromStdString(dir.file("one.bin"))),
            QUrl::fromLocalFile(QString::fromStdString(dir.file("two.bin")))}));
        QCOMPARE(window.editor().model().data(), toBytes("1"));
    }

    // Even with only bytes 0 to 1 selected, SendToEditor emits the whole buffer once. Paste is
    // disabled on the dump viewer, and Marker is disabled on the com viewer.
    void theDumpSendsItsWholeBufferToTheEditor()
    {
        CHexEditDump dump;
        dump.showBytes(toBytes("whole dump"));
        dump.model().setSelection(0, 1);
        QSignalSpy sent(&dump, &CHexEditViewer::sendToSendEditor);
        dump.runCommand(EditorCommand::SendToEditor);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().first().value<Bytes>(), toBytes("whole dump"));
        QVERIFY(!dump.commandEnabled(EditorCommand::Paste));
        CHexEditCom com;
        QVERIFY(!com.commandEnabled(EditorCommand::Marker));
    }
};

// Registering Bytes as a metatype lets the spied signal argument be read back with value<Bytes>().
Q_DECLARE_METATYPE(wirelisk::Bytes)

QTEST_MAIN(SendDataEditorTest)
#include "SendDataEditor_test.moc"
