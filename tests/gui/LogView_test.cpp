// The log list and the log data pane as the frame uses them: rows, texts and colours straight from
// the store, the batched notifications under a stream of records, the selection across trimming,
// the pane's two faces, the context menu and the drop of a log file.
#include "commset/CommSet.h"
#include "commset/MessageCatalog.h"
#include "ui/Colors.h"
#include "ui/MessageBox.h"
#include "hexedit/ui/CHexEditViewer.h"
#include "log/LogStore.h"
#include "log/ui/CLogview.h"
#include "log/ui/LogDataPane.h"
#include "log/ui/LogListModel.h"
#include "platform/Cp932.h"
#include "gui/GuiTestSupport.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest/QtTest>

#include <memory>

using namespace wirelisk;
using namespace wirelisk::log;
using ui::MessageKind;

namespace {

// Builds a timestamp from the time of day alone. The date fields are fixed, so they only show up
// when a test switches to the long date format; for example, at(9, 30, 15, 250) is expected as
// "09:30:15.250" by default.
platform::SystemTime at(int hour, int minute, int second, int ms)
{
    platform::SystemTime t;
    t.year = 2024;
    t.month = 5;
    t.day = 17;
    t.hour = static_cast<std::uint16_t>(hour);
    t.minute = static_cast<std::uint16_t>(minute);
    t.second = static_cast<std::uint16_t>(second);
    t.milliseconds = static_cast<std::uint16_t>(ms);
    return t;
}

// Makes a Message record. Any text is converted from UTF-8 to CP932 and kept in data with a
// closing zero byte. The list and the pane are expected to read that text back, and a row then
// ends with the text followed by ')'.
LogRecord messageRecord(int port, int messageId, int errorCode = 0, const char* utf8Text = nullptr)
{
    LogRecord r;
    r.port = port;
    r.kind = Message;
    r.messageId = messageId;
    r.errorCode = errorCode;
    // With no text, data stays empty, and the row and pane show only the catalogue message for
    // messageId.
    if (utf8Text) {
        const std::string text = platform::utf8ToCp932(utf8Text);
        r.data.assign(text.begin(), text.end());
        r.data.push_back(0);
    }
    // All message records share one timestamp, so a time column check holds for any row.
    r.time = at(9, 30, 15, 250);
    return r;
}

// Makes a Send or Recv record with raw bytes. The expected rows show how port and subPort reach
// the ID column: port 1 with subPort 3 reads "2:(3)", and port 0 with subPort 0 reads "1:(-)".
LogRecord dataRecord(int port, LogKind kind, Bytes bytes, int subPort = 0)
{
    LogRecord r;
    r.port = port;
    r.kind = kind;
    r.subPort = subPort;
    r.data = std::move(bytes);
    r.time = at(9, 30, 16, 5);
    return r;
}

// One list with its pane, wired as the frame wires them.
struct Fixture {
    // Declared first, so it is destroyed last: the store keeps a pointer to set.logDisplay, and
    // the view reads the set at paint time.
    commset::CommSet set;
    LogStore store;
    std::unique_ptr<CLogview> view;
    std::unique_ptr<LogDataPane> pane;

    // The store is given the display settings before the view is built, and the pane is linked
    // last, so the view's first read already sees both.
    Fixture()
    {
        store.setDisplaySettings(&set.logDisplay);
        view = std::make_unique<CLogview>(store, set);
        pane = std::make_unique<LogDataPane>();
        view->setLogDataPane(pane.get());
    }
    // Members are destroyed in reverse order, which would delete the pane before the view that
    // points at it; resetting the view first avoids that.
    ~Fixture() { view.reset(); }

    LogListModel& model() { return view->listModel(); }
    // Reads the display text of one cell straight from the model, with no painting involved.
    QString cell(int row, int column) { return model().data(model().index(row, column)).toString(); }
    // Colours are asked of column 0 only; the rows test expects one foreground and background per
    // row.
    QColor colour(int row, Qt::ItemDataRole role) { return model().data(model().index(row, 0), role).value<QColor>(); }
    void select(int row) { view->selectRow(row); }
    int selectedRow()
    {
        const auto rows = view->selectionModel()->selectedRows();
        // Returns -1 for no selection and also for several selected rows, so callers can tell
        // "exactly one row" apart from everything else.
        return rows.size() == 1 ? rows.first().row() : -1;
    }
};

QString utf8(const char* text)
{
    // The expected strings in this file are UTF-8 source literals and go through here to become
    // QStrings.
    return QString::fromUtf8(text);
}

} // namespace

class LogViewTest : public QObject {
    Q_OBJECT

private:
    // Texts of every message box the view would have shown, in order.
    QStringList asked_;
    // What a Question box answers; other kinds always answer true.
    bool answer_ = true;

private slots:
    void init()
    {
        asked_.clear();
        answer_ = true;
        // Installed before every test so that no real box can block a test. Questions return
        // answer_ and any other kind returns true.
        ui::setMessageHook([this](const QString& text, MessageKind kind) {
            asked_.append(text);
            return kind == MessageKind::Question ? answer_ : true;
        });
    }

    void cleanup()
    {
        // The hook is removed, and any window a test was still waiting for fails the test here.
        ui::setMessageHook({});
        QVERIFY2(wirelisk::test::noPollerLeft(), "a window the test waited for did not open");
    }

    void rowsShowTheStoreWithColoursOfPortAndKind()
    {
        Fixture f;
        // Text colour is picked by kind and indexed by port, and background by port alone. Row 0
        // (Message, port 0) expects 0x000001 on 0xEEFFFF; row 1 (Send, port 1) expects
        // sendColor[1] 0x00FF00 on backColor[1] 0xEEEEFF.
        f.set.logDisplay.messageColor = {0x000001, 0x000002};
        f.set.logDisplay.sendColor = {0x0000FF, 0x00FF00};
        f.set.logDisplay.recvColor = {0xFF0000, 0x808080};
        f.set.logDisplay.backColor = {0xEEFFFF, 0xEEEEFF};
        f.store.addRecord(messageRecord(0, 10003, 10048));
        LogRecord send = dataRecord(1, Send, {0x41, 0x42, 0x00}, 3);
        f.store.addRecord(send);
        LogRecord recv = dataRecord(0, Recv, {0x31, 0x32, 0x33});
        recv.remoteAddr = 0x0100007F;
        recv.remotePort = 5000;
        f.store.addRecord(recv);
        // Records added to the store reach the model only when it flushes, so rowCount would still
        // be 0 without this line.
        f.model().flush();
        QCOMPARE(f.model().rowCount(), 3);

        struct Row {
            const char* number;
            const char* id;
            const char* contents;
            std::uint32_t text;
            std::uint32_t back;
        };
        // Contents give the kind, the byte count in four digits, the hex bytes in a fixed-width
        // field and the printable characters in brackets. Zero bytes show as '.', and a Recv row
        // adds the peer's IP and port.
        const Row rows[] = {
            {"0001", "1:(-)", "Socket作成失敗", 0x000001, 0xEEFFFF},
            {"0002", "2:(3)", "Send:0003:4142 00                                 :[AB.             ]", 0x00FF00, 0xEEEEFF},
            {"0003", "1:(-)", "Recv:0003:3132 33                                 :[123             ] IP:127.0.0.1 Port:5000", 0xFF0000, 0xEEFFFF},
        };
        for (int row = 0; row < 3; ++row) {
            const Row& want = rows[row];
            QCOMPARE(f.cell(row, 0), QString::fromLatin1(want.number));
            QCOMPARE(f.cell(row, 1), QString::fromLatin1(want.id));
            QCOMPARE(f.cell(row, 3), utf8(want.contents));
            QCOMPARE(f.colour(row, Qt::ForegroundRole), ui::toQColor(want.text));
            QCOMPARE(f.colour(row, Qt::BackgroundRole), ui::toQColor(want.back));
        }
        // The default date format shows the time of day only, down to milliseconds.
        QCOMPARE(f.cell(0, 2), QStringLiteral("09:30:15.250"));
        QCOMPARE(f.model().headerData(3, Qt::Horizontal).toString(), QStringLiteral("Contents"));
        QCOMPARE(f.view->horizontalHeader()->sectionSize(0), 40);
        QCOMPARE(f.view->horizontalHeader()->sectionSize(3), 600);
        // The header is fixed: columns 0 and 3 start at 40 and 600 pixels, and clicking a section
        // does nothing.
        QVERIFY(!f.view->horizontalHeader()->sectionsClickable());

        // Colours come from the set at paint time: a change shows without touching the store.
        f.set.logDisplay.backColor[1] = 0x00C0FFC0;
        QCOMPARE(f.colour(1, Qt::BackgroundRole), ui::toQColor(0x00C0FFC0));

        // And they are what is painted: the empty end of a row has the port's background.
        f.view->resize(900, 200);
        f.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        const QImage image = f.view->viewport()->grab().toImage();
        const QRect second = f.view->visualRect(f.model().index(1, 3));
        // Samples 5 pixels inside the right end of the Contents cell. Row 1 (port 1) must show the
        // changed colour, and row 0 (port 0) must show the unchanged one.
        QCOMPARE(QColor(image.pixel(second.right() - 5, second.center().y())), ui::toQColor(0x00C0FFC0));
        const QRect first = f.view->visualRect(f.model().index(0, 3));
        QCOMPARE(QColor(image.pixel(first.right() - 5, first.center().y())), ui::toQColor(0xEEFFFF));
    }

    // Limit 10 and 14 records numbered 0 to 13 keep records 4 to 13; the number column shows
    // number + 1, so row 0 reads "0005". Hiding port 1 then leaves the even records 4, 6, 8, 10
    // and 12: five rows starting "0005", "0007".
    void rebuildAfterADisplayChangeKeepsTheNumbers()
    {
        Fixture f;
        f.store.setMaxLogCount(10);
        for (int i = 0; i < 14; ++i)
            f.store.addRecord(messageRecord(i % 2, 10001));
        f.model().flush();
        QCOMPARE(f.cell(0, 0), QStringLiteral("0005"));
        QCOMPARE(f.cell(0, 2), QStringLiteral("09:30:15.250"));
        // Selects a row before the rebuild to check that a rebuild drops the selection in the
        // view, in the store and in the pane alike.
        f.select(3);

        f.set.logDisplay.dateFormat = 0;
        f.set.logDisplay.showMessages[1] = 0; // Port2's events are no longer listed
        f.store.rebuild();
        // The store's rebuild alone does not redraw; the view re-reads everything here.
        f.view->refreshAll();

        // The rebuilt rows keep their original numbers rather than being renumbered from 1.
        QCOMPARE(f.model().rowCount(), 5);
        QCOMPARE(f.cell(0, 0), QStringLiteral("0005"));
        QCOMPARE(f.cell(1, 0), QStringLiteral("0007"));
        QCOMPARE(f.cell(0, 2), QStringLiteral("2024/05/17 09:30:15.250"));
        QCOMPARE(f.selectedRow(), -1);
        QCOMPARE(f.store.selectedNumber(), -1);
        QVERIFY(!f.pane->showsDump());
        QVERIFY(f.pane->textBox().toPlainText().isEmpty());
    }

    // 1000 records numbered 0 to 999 fill the store to its limit, and row 500 holds record 500.
    void streamOfRecordsReachesTheViewsInOneBatch()
    {
        Fixture f;
        f.store.setMaxLogCount(1000);
        for (int i = 0; i < 1000; ++i)
            f.store.addRecord(dataRecord(0, Recv, {std::uint8_t(i)}));
        f.model().flush();
        f.select(500);
        const std::int32_t selected = f.store.selectedNumber();
        QCOMPARE(selected, 500);

        QSignalSpy inserted(&f.model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&f.model(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&f.model(), &QAbstractItemModel::modelReset);
        // 300 arrivals at the limit: each trims one row and appends one.
        for (int i = 0; i < 300; ++i)
            f.store.addRecord(dataRecord(0, Recv, {0xAA}));
        // Until the views hear of it, every row still reads as the record it stands for or as a
        // gone one, never as a neighbour.
        QCOMPARE(f.model().rowCount(), 1000);
        // Before the flush the model still has 1000 rows. Row 299 stood for trimmed record 299 and
        // reads as gone, while row 500 still reads as record 500.
        QVERIFY(f.model().recordAt(299) == nullptr);
        QCOMPARE(f.model().recordAt(500)->number, 500);
        // No flush is called here, so this waits for the model's own batched flush. It must then
        // send one removal and one insertion and no reset.
        QTRY_COMPARE(inserted.size(), 1);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(removed.first().at(2).toInt(), 299); // rows 0..299 went in one call
        QCOMPARE(f.model().rowCount(), 1000);

        // The selection stayed on its record, now 300 rows further up.
        QCOMPARE(f.selectedRow(), 200);
        QCOMPARE(f.model().recordAt(200)->number, selected);
        QCOMPARE(f.store.selectedNumber(), selected);

        // Rows appended and trimmed again before a flush never reach the views.
        f.store.setMaxLogCount(10);
        // Rebuilding under the new limit leaves 10 rows once flushed.
        f.store.rebuild();
        f.model().flush();
        QCOMPARE(f.model().rowCount(), 10);
        // 25 arrivals at a limit of 10 add and trim records between flushes; the flush must still
        // end with the store's first and last shown records at rows 0 and 9.
        for (int i = 0; i < 25; ++i)
            f.store.addRecord(dataRecord(0, Send, {1}));
        f.model().flush();
        QCOMPARE(f.model().rowCount(), 10);
        QCOMPARE(f.model().recordAt(9)->number, f.store.shown().back());
        QCOMPARE(f.model().recordAt(0)->number, f.store.shown().front());
    }

    // Records 0 to 9 at limit 10; selecting row 2 selects record 2.
    void trimmingTheSelectedRecordClearsThePane()
    {
        Fixture f;
        f.store.setMaxLogCount(10);
        for (int i = 0; i < 10; ++i)
            f.store.addRecord(messageRecord(0, 10001));
        f.model().flush();
        f.select(2);
        // The pane shows the catalogue text the test expects for message 10001.
        QCOMPARE(f.pane->textBox().toPlainText(), utf8("Socket処理開始"));
        for (int i = 0; i < 2; ++i)
            f.store.addRecord(messageRecord(0, 10001));
        f.model().flush();
        QCOMPARE(f.selectedRow(), 0);
        QCOMPARE(f.store.selectedNumber(), 2);

        // This arrival trims record 2 itself. The store drops its selection and the pane clears at
        // once, before any flush.
        f.store.addRecord(messageRecord(0, 10001));
        // The pane clears at once, the row goes with the next flush.
        QVERIFY(f.pane->textBox().toPlainText().isEmpty());
        QCOMPARE(f.store.selectedNumber(), -1);
        f.model().flush();
        QCOMPARE(f.selectedRow(), -1);
        QVERIFY(f.pane->textBox().toPlainText().isEmpty());
    }

    // One record of each face: a message with an error code, raw bytes, and a message with a text
    // argument.
    void paneShowsBytesOrText()
    {
        Fixture f;
        f.store.addRecord(messageRecord(0, 10003, 10048));
        f.store.addRecord(dataRecord(0, Send, {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x41}));
        f.store.addRecord(messageRecord(1, 20010, 5, "COM3"));
        f.model().flush();

        f.select(1);
        // A data record shows in the hex dump, holding exactly the record's bytes, zero byte
        // included.
        QVERIFY(f.pane->showsDump());
        QCOMPARE(f.pane->dump().model().data(), (Bytes {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x41}));
        QCOMPARE(f.store.selectedNumber(), 1);

        f.select(0);
        QVERIFY(!f.pane->showsDump());
        // A message with an error code gives the message, a blank line, the code's name with its
        // number, and two descriptions of it. The test expects 8 lines in all.
        const QStringList lines = f.pane->textBox().toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 8);
        QCOMPARE(lines[0], utf8("Socket作成失敗"));
        QCOMPARE(lines[1], QString());
        QCOMPARE(lines[2], QStringLiteral("WSAEADDRINUSE (10048)"));
        QCOMPARE(lines[3], QStringLiteral("Address already in use"));
        QCOMPARE(lines[4], utf8("アドレスは既に使用中である。"));

        f.select(2);
        // With a text argument the text follows the message line, and the error part reads "RESULT
        // CODE = (5)" with its description and a closing newline.
        QCOMPARE(f.pane->textBox().toPlainText(),
            utf8("WaitForMultipleObjects エラー\nCOM3\n\nRESULT CODE = (5)\nAccess is denied.\n"));

        // Clearing the store empties the model at once, without a flush, and resets the pane and
        // the selection.
        f.store.clear();
        QCOMPARE(f.model().rowCount(), 0);
        QVERIFY(!f.pane->showsDump());
        QVERIFY(f.pane->textBox().toPlainText().isEmpty());
        QCOMPARE(f.store.selectedNumber(), -1);
    }

    // Several rows selected (for rules made from a conversation): the records come in the log's
    // order whatever the order of the clicks, and the pane shows the row clicked last.
    void severalRowsGiveTheirRecordsInLogOrder()
    {
        Fixture f;
        for (std::uint8_t i = 0; i < 4; ++i)
            f.store.addRecord(dataRecord(0, i % 2 ? Recv : Send, {i}));
        f.model().flush();
        f.select(3);
        // Adds row 1 to the row 3 selection and makes it the current row, the way a later click
        // would.
        f.view->selectionModel()->setCurrentIndex(f.model().index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Row 1 comes first despite being clicked second, and the pane and store follow the
        // current row (record 1), not the first one selected.
        const std::vector<LogRecord> records = f.view->selectedRecords();
        QCOMPARE(records.size(), std::size_t {2});
        QCOMPARE(records[0].data, Bytes {1});
        QCOMPARE(records[1].data, Bytes {3});
        QCOMPARE(f.pane->dump().model().data(), Bytes {1});
        QCOMPARE(f.store.selectedNumber(), 1);
    }

    void autoScrollSelectsTheNewestRow()
    {
        Fixture f;
        // The view is shown so that it has a real viewport, which is needed to check that the
        // newest row scrolled into sight.
        f.view->resize(600, 120);
        f.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        f.view->setAutoScroll(true);
        // Turning auto scroll on in the view is mirrored in the store.
        QVERIFY(f.store.autoScroll());
        for (int i = 0; i < 50; ++i)
            f.store.addRecord(dataRecord(0, Recv, {std::uint8_t(i)}));
        // No flush is called, so this waits for the batch; the newest record, 49, must then be
        // selected and displayed.
        QTRY_COMPARE(f.selectedRow(), 49);
        QCOMPARE(f.store.selectedNumber(), 49);
        QCOMPARE(f.pane->dump().model().data(), (Bytes {49}));
        QVERIFY(f.view->viewport()->rect().intersects(f.view->visualRect(f.model().index(49, 0))));

        // With auto scroll off, a new row leaves the selection where it was.
        f.view->setAutoScroll(false);
        f.store.addRecord(dataRecord(0, Recv, {50}));
        f.model().flush();
        QCOMPARE(f.selectedRow(), 49);
    }

    // A long line widens "Contents" so the horizontal scroll bar reaches its end; short lines
    // leave it at its width, filling the view; emptying the log lets it narrow again.
    void contentsColumnWidensForLongLines()
    {
        Fixture f;
        f.view->resize(700, 160);
        f.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        constexpr int kContents = 3;
        // Right end of the Contents column in viewport coordinates; it reaching the viewport width
        // means the column fills the view.
        const auto rightEdge = [&] { return f.view->columnViewportPosition(kContents) + f.view->columnWidth(kContents); };
        f.store.addRecord(messageRecord(0, 10003));
        f.model().flush();
        // A short line leaves Contents at its 600-pixel default, which already reaches past a
        // 700-pixel view.
        QCOMPARE(f.view->columnWidth(kContents), 600);
        QVERIFY(rightEdge() >= f.view->viewport()->width());

        f.view->resize(1400, 160);
        // At 1400 pixels the column must stretch to fill the view; the check retries because the
        // header resizes after the resize event.
        QTRY_VERIFY(rightEdge() >= f.view->viewport()->width());

        const std::string longText(400, 'W');
        // A 400-character argument on port 1 makes row 1 far wider than 600 pixels.
        f.store.addRecord(messageRecord(1, 10003, 0, longText.c_str()));
        f.model().flush();
        const QString text = f.cell(1, kContents);
        QVERIFY(text.endsWith(QString::fromStdString(longText) + QLatin1Char(')')));
        const int textWidth = QFontMetrics(f.view->font()).horizontalAdvance(text);
        // The column is measured with the view's font and must be wider than the whole text.
        QVERIFY(f.view->columnWidth(kContents) > textWidth);
        f.view->resize(700, 160);
        QTRY_VERIFY(f.view->horizontalScrollBar()->isVisible());
        const int firstColumns = f.view->columnWidth(0) + f.view->columnWidth(1) + f.view->columnWidth(2);
        // Scrolling fully right must uncover the first three columns plus the full text.
        QVERIFY(f.view->horizontalScrollBar()->maximum() + f.view->viewport()->width() >= firstColumns + textWidth);

        f.store.clear();
        // Clearing the log returns the column to its default width without a flush.
        QCOMPARE(f.view->columnWidth(kContents), 600);
    }

    void fontFollowsThePreference()
    {
        Fixture f;
        // Indexes 0 to 3 give 12 to 18 pixels, and index 4 gives 12 again, as the table expects.
        const int heights[] = {12, 14, 16, 18, 12};
        for (int index = 0; index < 5; ++index) {
            f.view->setLogFontSize(index);
            QCOMPARE(f.view->font().pixelSize(), heights[index]);
            const QFontMetrics metrics(f.view->font());
            // 'i' and 'W' being equally wide shows the font is fixed-pitch at every size.
            QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('W')));
        }
    }

    void contextMenuFromTheKeyboardOpensAtTheCorner()
    {
        Fixture f;
        f.view->resize(400, 200);
        f.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        QSignalSpy requested(f.view.get(), &CLogview::propertiesRequested);
        // A keyboard menu event carries a position, but the menu is expected to open at the view's
        // (5, 5) corner instead.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(100, 100), f.view->mapToGlobal(QPoint(100, 100)));
        QApplication::sendEvent(f.view.get(), &event);
        QMenu& menu = f.view->contextMenu();
        QTRY_VERIFY(menu.isVisible());
        QCOMPARE(menu.actions().size(), 2);
        QCOMPARE(menu.actions().first()->text(), utf8("ﾌﾟﾛﾊﾟﾃｨ..."));
        // The menu has two entries; with no row selected the second must be disabled.
        QVERIFY(!menu.actions().at(1)->isEnabled()); // nothing selected to make rules from
        QCOMPARE(menu.pos(), f.view->mapToGlobal(QPoint(5, 5)));
        menu.actions().first()->trigger();
        menu.close();
        // Triggering the first entry must emit propertiesRequested exactly once.
        QCOMPARE(requested.size(), 1);
    }

    void droppedLogFileIsReadAfterAYes()
    {
        struct Case {
            bool allowed;
            bool answer;
            int asked;
            int emitted;
        };
        // Each case gives whether drops are allowed, the answer, the questions expected and the
        // signals expected. A refused drop is rejected at drag enter and asks nothing.
        const Case cases[] = {{true, true, 1, 1}, {true, false, 1, 0}, {false, true, 0, 0}};
        for (const Case& c : cases) {
            // init runs once per test, not once per case, so the hook's record and answer are
            // reset here.
            asked_.clear();
            answer_ = c.answer;
            Fixture f;
            f.view->setDropAllowed([&c] { return c.allowed; });
            QSignalSpy dropped(f.view.get(), &CLogview::logFileDropped);
            QMimeData mime;
            // Two files are dragged; only the first is offered and emitted.
            mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/logs/day1.wkl")), QUrl::fromLocalFile(QStringLiteral("/tmp/other.wkl"))});
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(f.view->viewport(), &enter);
            // Acceptance of the drag follows the callback given to setDropAllowed.
            QCOMPARE(enter.isAccepted(), c.allowed);
            QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(f.view->viewport(), &drop);
            QCoreApplication::processEvents(); // the question comes after the drop has returned
            QCOMPARE(asked_.size(), c.asked);
            QCOMPARE(dropped.size(), c.emitted);
            if (c.asked)
                QCOMPARE(asked_.first(), utf8("/tmp/logs/day1.wklをログデータとして読み込みます。\nよろしいですか？"));
            if (c.emitted)
                QCOMPARE(dropped.first().first().toString(), QStringLiteral("/tmp/logs/day1.wkl"));
        }
    }

    void screenshots()
    {
        // Builds one record of each kind shown in the pictures: messages with and without codes or
        // text, and sent and received bytes.
        Fixture f;
        f.view->setLogFontSize(0);
        f.store.addRecord(messageRecord(0, 10001));
        f.store.addRecord(messageRecord(0, 10003, 10048));
        LogRecord send = dataRecord(0, Send, {'H', 'e', 'l', 'l', 'o', 0x0D, 0x0A});
        f.store.addRecord(send);
        LogRecord recv = dataRecord(1, Recv, {0x82, 0xA0, 0x82, 0xA2, 0x00, 0xFF, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C}, 2);
        recv.remoteAddr = 0x0100007F;
        recv.remotePort = 50123;
        f.store.addRecord(recv);
        f.store.addRecord(messageRecord(1, 20010, 5, "COM3"));
        f.store.addRecord(messageRecord(1, 10001, 0, "スクリプトからの報告"));
        f.model().flush();

        QWidget window;
        // The view and the pane are put side by side at a 3:2 width ratio in one window, as the
        // pictures show them.
        auto* layout = new QHBoxLayout(&window);
        f.view->setParent(&window);
        layout->addWidget(f.view.get(), 3);
        f.pane->setParent(&window);
        layout->addWidget(f.pane.get(), 2);
        window.resize(1300, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Each picture is taken after the selection or font changed: a message in the text box,
        // received bytes in the dump, then the largest font.
        f.select(1);
        wirelisk::test::shoot(window, QStringLiteral("logview_text"));
        f.select(3);
        wirelisk::test::shoot(window, QStringLiteral("logview_dump"));
        f.view->setLogFontSize(3);
        f.select(4);
        wirelisk::test::shoot(window, QStringLiteral("logview_font18"));
        // The window owns both now; hand them back so the fixture deletes them once.
        f.view->setParent(nullptr);
        f.pane->setParent(nullptr);
    }
};

// Runs every private slot above as a test, with a QApplication.
QTEST_MAIN(LogViewTest)
#include "LogView_test.moc"
