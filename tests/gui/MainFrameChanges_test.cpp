// Nothing of a set is dropped without asking: the title shows unsaved changes to the send data,
// the scripts or the settings; quitting, a new set and opening another one ask to save them (and
// only then); cancelling keeps everything as it was; saving clears the mark. Reading a log file
// over records that came in since the log was saved asks first.
#include "app/CMainFrame.h"
#include "app/SetDocument.h"
#include "app/StartupRequest.h"
#include "commset/CommSetFile.h"
#include "commset/MessageIds.h"
#include "engine/Report.h"
#include "hexedit/ui/SendDataEditorWindow.h"
#include "log/LogFile.h"
#include "platform/PreferenceStore.h"
#include "script/ui/ColorTextEdit.h"
#include "script/ui/ScriptWindow.h"
#include "support/TempDir.h"
#include "ui/MessageBox.h"
#include "gui/GuiTestSupport.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QtTest/QtTest>

using namespace wirelisk;
using namespace wirelisk::app;

namespace {

// An unsaved set is shown by a leading '*' in the window title.
bool markedModified(const CMainFrame& frame)
{
    return frame.windowTitle().startsWith(QLatin1Char('*'));
}

// Answers the next save question by pressing `button` in the real message box, remembering its
// text and buttons.
struct SaveBoxAnswer {
    // The message box's text when it opened.
    QString text;
    // The buttons the box offered.
    QMessageBox::StandardButtons buttons;
    // Set once the box opened; stays false if no save question came.
    bool asked = false;
};

// Registers the answer before the command that opens the box. It is shared because the callback
// fills it in later, when the modal box appears. A box that never opens leaves a poller pending,
// and cleanup then fails the test.
std::shared_ptr<SaveBoxAnswer> pressInSaveBox(QMessageBox::StandardButton button)
{
    auto answer = std::make_shared<SaveBoxAnswer>();
    test::whenModal<QMessageBox>([answer, button](QMessageBox& box) {
        answer->asked = true;
        answer->text = box.text();
        answer->buttons = box.standardButtons();
        box.button(button)->click();
    });
    return answer;
}

} // namespace

class MainFrameChangesTest : public QObject {
    Q_OBJECT

    platform::PreferenceStore store_; // in memory
    // Reset in init so no test leaves settings behind for the next one.
    commset::Preferences preferences_;
    // Every message the hook was asked, in order.
    std::vector<QString> asked_;
    // The answer every hooked message gets, whatever its kind.
    bool answer_ = true;

    std::unique_ptr<CMainFrame> makeFrame()
    {
        auto frame = std::make_unique<CMainFrame>(preferences_, store_);
        frame->show();
        // QVERIFY returns from the function it is in, and makeFrame must return a value, so the
        // check runs in a lambda of its own.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(frame.get())); }();
        return frame;
    }

    // Plain messages and confirmations answered by `answer_`; the save question is left to the
    // real box unless a test installs a save hook.
    void hookMessages()
    {
        // Every message is recorded and answered with answer_, confirmations and notices alike.
        ui::setMessageHook([this](const QString& text, ui::MessageKind) {
            asked_.push_back(text);
            return answer_;
        });
    }

private slots:
    void init()
    {
        // Each test starts with empty preferences and no hooks, so save questions go to the real
        // box.
        store_.clear();
        preferences_ = commset::defaultPreferences("1.0.0.0");
        asked_.clear();
        answer_ = true;
        ui::setMessageHook({});
        ui::setSaveHook({});
    }

    void cleanup()
    {
        ui::setMessageHook({});
        ui::setSaveHook({});
        QVERIFY2(test::noPollerLeft(), "a window the test waited for did not open");
    }

    void everyPartOfTheSetMarksTheTitle_data()
    {
        QTest::addColumn<int>("part");
        QTest::newRow("send data") << 0;
        QTest::newRow("script text") << 1;
        QTest::newRow("setting") << 2;
    }
    void everyPartOfTheSetMarksTheTitle()
    {
        QFETCH(int, part);
        auto frame = makeFrame();
        QCOMPARE(frame->windowTitle(), QStringLiteral("Default - Wirelisk"));
        // Each data row changes one part of the set: send data, a script's text, or a port
        // setting.
        switch (part) {
        case 0:
            frame->sendEditor().editor().model().replaceData(Bytes {1, 2, 3});
            break;
        case 1:
            frame->scriptWindow(1).editor().setText("x = 1");
            break;
        default:
            // As the settings dialog leaves it after OK.
            frame->commSet().ports[0].tcpServerLocalPort += 1;
            // A setting changed directly raises no signal, so the title is refreshed by hand.
            frame->refreshTitleAndFlags();
            break;
        }
        // The title updates through signals, so the check retries until the mark appears.
        QTRY_COMPARE(frame->windowTitle(), QStringLiteral("*Default - Wirelisk"));
    }

    void undoingTheOnlyChangeClearsTheMark()
    {
        auto frame = makeFrame();
        auto& model = frame->sendEditor().editor().model();
        model.replaceData(Bytes {7});
        QTRY_VERIFY(markedModified(*frame));
        // Undoes until nothing is left; the mark must then clear, since the data is back as it was
        // saved.
        while (model.undo()) {
        }
        QTRY_VERIFY(!markedModified(*frame));
    }

    void nothingChangedNothingAsked()
    {
        hookMessages();
        int saveQuestions = 0;
        // Counts save questions and would cancel them, so an unexpected question would show up as
        // a count above 0.
        ui::setSaveHook([&](const QString&) {
            ++saveQuestions;
            return ui::SaveChoice::Cancel;
        });
        auto frame = makeFrame();
        // With nothing changed, New and close must ask nothing and still succeed.
        QVERIFY(frame->runCommand(cmd::kNew));
        QVERIFY(frame->close());
        QCOMPARE(saveQuestions, 0);
        QVERIFY(asked_.empty());
    }

    // The menu's exit (also the tray menu's) and the window's close box ask the same question.
    void cancellingTheQuestionKeepsTheWindow()
    {
        auto frame = makeFrame();
        frame->sendEditor().editor().model().replaceData(Bytes {1});
        // Cancel on Exit must keep the window, the changed bytes and the mark.
        auto answer = pressInSaveBox(QMessageBox::Cancel);
        QVERIFY(frame->runCommand(cmd::kExit));
        QVERIFY(answer->asked);
        QCOMPARE(answer->text, SetDocument::saveQuestion());
        // The question offers Yes, No and Cancel.
        QCOMPARE(answer->buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QVERIFY(frame->isVisible());
        QCOMPARE(frame->sendEditor().editor().model().data(), (Bytes {1}));
        QTRY_VERIFY(markedModified(*frame));

        answer = pressInSaveBox(QMessageBox::Cancel);
        // Cancelling the close box makes close() return false.
        QVERIFY(!frame->close());
        QVERIFY(answer->asked);
        QVERIFY(frame->isVisible());

        // No closes the window without saving.
        answer = pressInSaveBox(QMessageBox::No);
        QVERIFY(frame->close());
        QVERIFY(answer->asked);
    }

    void savingFromTheQuestionWritesTheSetAndCloses()
    {
        test::TempDir dir;
        const std::string path = dir.file("kept.wkx");
        QVERIFY(commset::saveCommSet(commset::CommSet(), path));
        auto frame = makeFrame();
        // Loading from a file gives the set a path, so Yes in the save box has a file to write to.
        frame->loadSet(path, false);
        QVERIFY(!markedModified(*frame));
        frame->sendEditor().editor().model().replaceData(Bytes {0xAB, 0xCD});
        QTRY_VERIFY(markedModified(*frame));

        auto answer = pressInSaveBox(QMessageBox::Yes);
        QVERIFY(frame->close());
        QVERIFY(answer->asked);
        commset::CommSet saved;
        // The file on disk is read back to check that the changed send data was written.
        QCOMPARE(commset::loadCommSet(saved, path), commset::CommSetLoaded);
        QCOMPARE(saved.sendData, (Bytes {0xAB, 0xCD}));
    }

    void savingClearsTheMark()
    {
        hookMessages();
        test::TempDir dir;
        const std::string path = dir.file("s.wkx");
        QVERIFY(commset::saveCommSet(commset::CommSet(), path));
        auto frame = makeFrame();
        frame->loadSet(path, false);
        frame->scriptWindow(0).editor().setText("y = 2");
        QTRY_VERIFY(markedModified(*frame));
        // Saving through the command writes to the loaded path and clears the mark at once;
        // closing then asks nothing.
        QVERIFY(frame->runCommand(cmd::kSave));
        QVERIFY(!markedModified(*frame));
        QVERIFY(frame->close());
        QVERIFY(asked_.empty());
    }

    void aNewSetAsksOnlyOverChanges()
    {
        hookMessages();
        // The first save question is cancelled and the second discarded; a third would go out of
        // range in at().
        std::vector<ui::SaveChoice> answers {ui::SaveChoice::Cancel, ui::SaveChoice::Discard};
        int asked = 0;
        ui::setSaveHook([&](const QString& text) {
            // QCOMPARE returns from its function, and the hook must return a choice, so the check
            // runs in its own lambda.
            [&] { QCOMPARE(text, SetDocument::saveQuestion()); }();
            return answers.at(static_cast<std::size_t>(asked++));
        });
        auto frame = makeFrame();
        frame->commSet().setName = "Mine";
        frame->sendEditor().editor().model().replaceData(Bytes {5});
        frame->refreshTitleAndFlags();
        QCOMPARE(frame->windowTitle(), QStringLiteral("*Mine - Wirelisk"));

        // Cancelled: New still returns true, but the name and data stay as they were.
        QVERIFY(frame->runCommand(cmd::kNew));
        QCOMPARE(asked, 1);
        QCOMPARE(frame->commSet().setName, std::string("Mine"));
        QCOMPARE(frame->sendEditor().editor().model().data(), (Bytes {5}));

        // Discarded: the set returns to its defaults and the title loses its mark.
        QVERIFY(frame->runCommand(cmd::kNew));
        QCOMPARE(asked, 2);
        QVERIFY(frame->sendEditor().editor().model().data().empty());
        QCOMPARE(frame->windowTitle(), QStringLiteral("Default - Wirelisk"));
        // The old set's own question is not asked on top.
        QVERIFY(asked_.empty());
    }

    // Guards against a new set emptying a log of records not yet saved without a word.
    void newOverUnsavedRecordsAsksBeforeEmptyingTheLog()
    {
        hookMessages();
        auto frame = makeFrame();
        log::LogRecord record;
        record.kind = log::Message;
        record.messageId = commset::msg::engine::SocketStart;
        // A live record reaches the log as an engine report would deliver it; it does not mark the
        // set as changed.
        engine::Report live = engine::LogReport {record};
        frame->controller().onEngineReport(live);
        QVERIFY(!markedModified(*frame));

        answer_ = false;
        // Refusing the log question keeps the unsaved record, and New leaves the log alone.
        QVERIFY(frame->runCommand(cmd::kNew));
        QCOMPARE(asked_, std::vector<QString> {ui::catalogText(commset::msg::box::ClearLogQuestion)});
        QCOMPARE(frame->logStore().count(), std::size_t {1});

        answer_ = true;
        // Agreeing empties the log.
        QVERIFY(frame->runCommand(cmd::kNew));
        QCOMPARE(asked_.size(), std::size_t {2});
        QCOMPARE(frame->logStore().count(), std::size_t {0});
    }

    void readingALogOverNewRecordsAsksFirst()
    {
        hookMessages();
        test::TempDir dir;
        log::LogStore source;
        log::LogRecord record;
        record.kind = log::Message;
        record.messageId = commset::msg::engine::SocketStart;
        for (int i = 0; i < 3; ++i)
            source.addRecord(record);
        const std::string path = dir.file("three.wkl");
        // The file holds three records, so after a read the count tells them apart from the one
        // live record.
        QCOMPARE(log::writeLogFile(source, path), log::LogFileStatus::Ok);

        auto frame = makeFrame();
        const StartupRequest read {StartupRequest::Kind::ReadLog, path, false};
        engine::Report live = engine::LogReport {record};
        // One live record that is not yet saved.
        frame->controller().onEngineReport(live);
        QCOMPARE(frame->logStore().count(), std::size_t {1});

        answer_ = false;
        // Refusing keeps the live record and reads nothing.
        frame->open(read);
        QCOMPARE(asked_, std::vector<QString> {ui::catalogText(commset::msg::box::ClearLogQuestion)});
        QCOMPARE(frame->logStore().count(), std::size_t {1});

        answer_ = true;
        // Agreeing replaces the log with the file's three records.
        frame->open(read);
        QCOMPARE(asked_.size(), std::size_t {2});
        QCOMPARE(frame->logStore().count(), std::size_t {3});

        // What was read is in its file: reading again asks nothing.
        frame->open(read);
        QCOMPARE(asked_.size(), std::size_t {2});
    }
};

QTEST_MAIN(MainFrameChangesTest)
#include "MainFrameChanges_test.moc"
