// The "接続状況" pane over a real TCP server port: the port controller runs on the GUI thread,
// engines report into it through the GUI's report channel, and the table is rebuilt on every
// opened or closed connection, as the frame does it.
#include "app/GuiReportSink.h"
#include "commset/CommSet.h"
#include "engine/ConnectionTable.h"
#include "engine/PortController.h"
#include "engine/SendDataSource.h"
#include "engine/ui/ConnectionTableView.h"
#include "platform/Cp932.h"
#include "gui/GuiTestSupport.h"
#include "engine/LoopbackPeer.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QtTest/QtTest>

#include <memory>
#include <vector>

using namespace wirelisk;
using namespace wirelisk::engine;

namespace {

class TableFeeder : public PortControllerObserver {
public:
    // Both references must outlive the feeder: the table and the controller it reads from.
    TableFeeder(ConnectionTableView& table, PortController& controller) : table_(table), controller_(controller) {}
    // Log records and port status are ignored; only connection changes matter to the table.
    void logRecordArrived(log::LogRecord&&) override {}
    void portStatusChanged(int) override {}
    // Every open or closed connection rebuilds the whole table from the controller's current
    // state.
    void connectionsChanged() override { table_.refresh(controller_); }

private:
    ConnectionTableView& table_;
    PortController& controller_;
};

std::uint16_t freeLoopbackPort()
{
    // Listening on port 0 makes the OS choose a free port. The probe closes when it goes out of
    // scope, leaving that port for the server.
    const test::PeerSocket probe = test::peerListen(0);
    return probe.localPort();
}

QString utf8(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

class ConnectionTableTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY(test::noPollerLeft()); }

    void headersAndWidths()
    {
        ConnectionTableView table;
        const char* headers[] = {"Time", "ID", "IP", "Port", "Comment"};
        const int widths[] = {100, 50, 100, 50, 150};
        QCOMPARE(table.columnCount(), 5);
        for (int column = 0; column < 5; ++column) {
            QCOMPARE(table.horizontalHeaderItem(column)->text(), QString::fromLatin1(headers[column]));
            QCOMPARE(table.horizontalHeader()->sectionSize(column), widths[column]);
        }
        QCOMPARE(table.selectionBehavior(), QAbstractItemView::SelectRows);
        QVERIFY(table.showGrid());
    }

    void serverClientsAreListedInOrderOfAcceptance()
    {
        const std::uint16_t serverPort = freeLoopbackPort();
        commset::CommSet set;
        // Only port 0 is enabled, as a TCP server on the probed port.
        set.ports[0].usePort = 1;
        set.ports[0].commType = commset::TcpServer;
        set.ports[0].tcpServerLocalPort = serverPort;
        SharedSendData sendData;
        app::GuiReportSink sink;
        PortController controller(set, sendData, sink);
        // The sink needs the controller to deliver the engines' reports. It is linked before
        // startPort, so no early report is lost.
        sink.setController(&controller);
        ConnectionTableView table;
        TableFeeder feeder(table, controller);
        controller.setObserver(&feeder);

        controller.startPort(0);
        // statusText is CP932 encoded, so the expected text is converted the same way before
        // comparing.
        const std::string listening = platform::utf8ToCp932("接続受付中 [0000]");
        QTRY_VERIFY(controller.statusText(0) == listening);

        std::vector<test::PeerSocket> clients;
        for (int i = 0; i < 3; ++i) {
            clients.push_back(test::peerConnect(serverPort));
            QVERIFY(clients.back().valid());
            // Waiting for each row before the next connect fixes the acceptance order that the IDs
            // below depend on.
            QTRY_COMPARE(table.rowCount(), i + 1);
        }
        const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$"));
        for (int row = 0; row < 3; ++row) {
            QVERIFY(time.match(table.item(row, 0)->text()).hasMatch());
            // IDs count accepted connections on port 1 in order: "1:(1)", "1:(2)", "1:(3)".
            QCOMPARE(table.item(row, 1)->text(), QStringLiteral("1:(%1)").arg(row + 1));
            QCOMPARE(table.item(row, 2)->text(), QStringLiteral("127.0.0.1"));
            // The port column holds the peer's port as the server sees it, which is the client
            // socket's local port.
            QCOMPARE(table.item(row, 3)->text(), QString::number(clients[static_cast<std::size_t>(row)].localPort()));
            QCOMPARE(table.item(row, 4)->text(), utf8("接続相手情報"));
        }

        table.resize(470, 160);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        test::shoot(table, QStringLiteral("connection_table"));

        // The second client leaves: the rows are rebuilt without it, the others keep their order.
        clients[1].close();
        QTRY_COMPARE(table.rowCount(), 2);
        // The remaining rows keep their original IDs; the third client stays "1:(3)" and is not
        // renumbered.
        QCOMPARE(table.item(0, 1)->text(), QStringLiteral("1:(1)"));
        QCOMPARE(table.item(1, 1)->text(), QStringLiteral("1:(3)"));

        controller.stopPort(0);
        // Stopping ends the engine threads; up to 10 s is allowed for them to finish.
        QTRY_COMPARE_WITH_TIMEOUT(controller.liveEngineThreads(), 0, 10000);
        // The clients' closed reports are posted: the rows go once the window's thread has them.
        QTRY_COMPARE(table.rowCount(), 0);
        // The feeder is destroyed before the controller, so it is detached first to keep the
        // controller from calling it after it is gone.
        controller.setObserver(nullptr);
    }
};

QTEST_MAIN(ConnectionTableTest)
#include "ConnectionTable_test.moc"
