// The packet capture window: rows that keep their store numbers under a filter, the rebuild with
// new colours, the header pane's rows and their bytes in the binary pane, packet bytes handed to
// the send data editor, the save dialog's checks, the title, what closing keeps, the main
// window's command, and a live capture on loopback when the system permits it.
#include "capture/ui/PacketMonitorFrame.h"

#include "app/CMainFrame.h"
#include "app/CommandTable.h"
#include "capture/CaptureSettingsStore.h"
#include "capture/PacketDecoder.h"
#include "capture/PacketFile.h"
#include "capture/ui/CaptureMessageBox.h"
#include "capture/ui/PacketHeaderPane.h"
#include "capture/ui/PacketListModel.h"
#include "capture/ui/SaveDataDialog.h"
#include "commset/Preferences.h"
#include "hexedit/ui/CHexEditViewer.h"
#include "hexedit/ui/SendDataEditorWindow.h"
#include "platform/LiveCapture.h"
#include "platform/PreferenceStore.h"
#include "platform/Socket.h"
#include "ui/UiText.h"

#include "capture/CaptureFileBytes.h"
#include "gui/GuiTestSupport.h"
#include "support/TempDir.h"

#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest/QtTest>

#include <algorithm>
#include <fstream>

using namespace wirelisk;
using namespace wirelisk::capture;
using namespace wirelisk::capture::capture_cmd;

namespace {

// One message box the frame would have shown: its text and its kind.
struct Message {
    QString text;
    ui::MessageKind kind;
};

// Message boxes answered by the test: OK, and each one remembered.
class MessageCatcher {
public:
    // Installs the capture message hook for the catcher's lifetime; tests declare the catcher
    // before their Window, so the window is destroyed first and boxes raised while it closes still
    // reach the hook.
    MessageCatcher()
    {
        setCaptureMessageHook([this](const QString& text, ui::MessageKind kind) {
            seen.push_back({text, kind});
            // Given to every box; false answers a question with no.
            return answer;
        });
    }
    // Removes the hook so later tests get real boxes.
    ~MessageCatcher() { setCaptureMessageHook({}); }
    std::vector<Message> seen;
    bool answer = true;
};

// UDP from `sourcePort` to 9000 with "data".
Bytes udpDatagram(std::uint16_t sourcePort)
{
    Bytes udp = test::bytesOf({0, 0, 0x23, 0x28, 0, 12, 0, 0, 'd', 'a', 't', 'a'});
    // Overwrites the first two bytes, the UDP source port, with sourcePort in big-endian order.
    test::putBig16(udp, 0, sourcePort);
    test::Ipv4Spec spec;
    spec.protocol = kProtocolUdp;
    spec.payload = udp;
    // The UDP bytes become the payload of an IPv4 packet carrying the UDP protocol number.
    return test::ipv4(spec);
}

Bytes icmpEcho()
{
    test::Ipv4Spec spec;
    spec.protocol = kProtocolIcmp;
    spec.payload = test::bytesOf({8, 0, 0xF7, 0xFF, 0x00, 0x01, 0x00, 0x07, 'p', 'i', 'n', 'g'});
    return test::ipv4(spec);
}

Bytes igmpReport()
{
    test::Ipv4Spec spec;
    spec.protocol = kProtocolIgmp;
    spec.payload = test::bytesOf({0x16, 0, 0x09, 0x04, 224, 0, 0, 251});
    return test::ipv4(spec);
}

CaptureTime timeOf(int i)
{
    // Only the last field follows i, so each packet's time differs from the one before it.
    return CaptureTime {2024, 5, 5, 31, 17, 4, 2, static_cast<std::uint16_t>(i)};
}

// Writes the datagrams as a packet log and returns its path.
std::string packetLog(const test::TempDir& dir, const std::vector<Bytes>& datagrams, const char* name = "p.wkp")
{
    PacketStore store;
    for (std::size_t i = 0; i < datagrams.size(); ++i)
        store.append(timeOf(static_cast<int>(i)), datagrams[i]);
    const std::string path = dir.file(name);
    // Writes packets 1 to size() of the store; the range is 1-based and inclusive, as the save
    // test below also shows.
    writePacketFile(path, store, 1, store.size());
    return path;
}

// Ten packets; positions 2, 5 and 9 come from port 53.
std::vector<Bytes> tenPackets()
{
    std::vector<Bytes> packets;
    // Positions here are 0-based, so the list numbers of the port 53 packets are 3, 6 and 10.
    for (int i = 0; i < 10; ++i)
        packets.push_back(udpDatagram(i == 2 || i == 5 || i == 9 ? 53 : 4000));
    return packets;
}

FilterEntry sourcePortEntry(std::uint16_t port, Colorref back)
{
    // A ticked UDP entry matching on source port that paints matching rows with back.
    FilterEntry entry = newFilterEntry();
    entry.checked = true;
    entry.protocolIndex = kFilterUdp;
    entry.sourcePort = port;
    entry.backColor = back;
    return entry;
}

QString cell(PacketMonitorFrame& frame, int row, int column)
{
    return frame.listModel().data(frame.listModel().index(row, column)).toString();
}

QColor background(PacketMonitorFrame& frame, int row)
{
    // Reads the row's background brush colour from column 0.
    return frame.listModel().data(frame.listModel().index(row, 0), Qt::BackgroundRole).value<QBrush>().color();
}

// A window over an in-memory preference store and a filter folder of the test's own.
struct Window {
    // Members are built in declaration order, so folder and preferences exist before frame's
    // initializer uses them.
    explicit Window(PacketMonitorFrame::SendToEditor sendToEditor = {})
        : frame(preferences, folder.path(), std::move(sendToEditor))
    {
    }
    test::TempDir folder;
    platform::PreferenceStore preferences;
    PacketMonitorFrame frame;
};

} // namespace

class PacketMonitorFrameTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY2(test::noPollerLeft(), "a window the test waited for did not open"); }

    void filterModeOneKeepsTheStoreNumbers()
    {
        Window w;
        w.frame.settings().filters = {sourcePortEntry(53, rgbColor(0, 0xFF, 0))};
        // ShowChecked leaves only rows that match a ticked entry: three of the ten.
        w.frame.settings().filterMode = FilterMode::ShowChecked;
        QVERIFY(w.frame.openFile(QString::fromStdString(packetLog(w.folder, tenPackets()))));
        QCOMPARE(w.frame.store().size(), std::size_t {10});
        QCOMPARE(w.frame.listModel().rowCount(), 3);
        QCOMPARE(w.frame.listModel().columnCount(), 9);
        // The number column keeps each packet's store number, 3, 6 and 10, instead of renumbering
        // 1 to 3.
        const QString numbers[] = {QStringLiteral("3"), QStringLiteral("6"), QStringLiteral("10")};
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(cell(w.frame, row, 0), numbers[row]);
            QCOMPARE(cell(w.frame, row, 7), QStringLiteral("53")); // "S Port"
            QCOMPARE(background(w.frame, row), QColor(0, 0xFF, 0));
        }
        // headerData reads a column title; column 6 is titled "Info".
        QCOMPARE(w.frame.listModel().headerData(6, Qt::Horizontal).toString(), QStringLiteral("Info"));
    }

    void aFilterChangeRebuildsWithTheNewColours()
    {
        Window w;
        w.frame.settings().filters = {sourcePortEntry(53, rgbColor(0, 0xFF, 0))};
        // No filterMode is set, so the frame's starting mode lists all ten packets and only
        // colours the matches.
        QVERIFY(w.frame.openFile(QString::fromStdString(packetLog(w.folder, tenPackets()))));
        QCOMPARE(w.frame.listModel().rowCount(), 10);
        QCOMPARE(background(w.frame, 0), QColor(Qt::white));
        QCOMPARE(background(w.frame, 2), QColor(0, 0xFF, 0));

        // Changing settings() alone changes nothing shown; applyDisplaySettings() rebuilds the
        // list with the new entry, mode and colours.
        w.frame.settings().filters = {sourcePortEntry(4000, rgbColor(0xFF, 0, 0))};
        w.frame.settings().filterMode = FilterMode::ShowChecked;
        w.frame.applyDisplaySettings();
        // The seven port 4000 packets remain; store number 3 is dropped, so the third row is
        // number 4.
        QCOMPARE(w.frame.listModel().rowCount(), 7);
        QCOMPARE(cell(w.frame, 0, 0), QStringLiteral("1"));
        QCOMPARE(cell(w.frame, 2, 0), QStringLiteral("4"));
        for (int row = 0; row < 7; ++row)
            QCOMPARE(background(w.frame, row), QColor(0xFF, 0, 0));
    }

    void packetBytesGoToTheEditor()
    {
        std::vector<Bytes> handed;
        // Window hands this callback to the frame as its SendToEditor.
        Window w([&handed](const Bytes& bytes) { handed.push_back(bytes); });
        const Bytes echo = icmpEcho();
        QVERIFY(w.frame.openFile(QString::fromStdString(packetLog(w.folder, {echo, igmpReport()}))));
        // Nothing is selected after opening, so neither editor command is enabled yet.
        QVERIFY(!w.frame.action(kToEditor)->isEnabled());
        QVERIFY(!w.frame.action(kWholeToEditor)->isEnabled());

        w.frame.selectRow(0);
        // selectedPacket gives the store position as a long long, 0 for the first row.
        QCOMPARE(w.frame.selectedPacket(), 0LL);
        QVERIFY(w.frame.action(kToEditor)->isEnabled());
        QVERIFY(!w.frame.action(kPacketEdit)->isEnabled()); // ICMP has no segment to join
        QVERIFY(w.frame.runCommand(kToEditor));
        // kToEditor hands over the ICMP data and kWholeToEditor the whole IP packet; the 24 bytes
        // skipped below are the IP header test::ipv4 writes plus the 4-byte ICMP header.
        QVERIFY(w.frame.runCommand(kWholeToEditor));
        QCOMPARE(handed.size(), std::size_t {2});
        // The ICMP data: everything after the 4-byte ICMP header.
        QCOMPARE(handed[0], Bytes(echo.begin() + 24, echo.end()));
        QCOMPARE(handed[1], echo);

        w.frame.selectRow(1);
        // The IGMP row has no data to hand over: kToEditor is disabled, runCommand returns false
        // and nothing is added, while the whole packet can still be sent.
        QVERIFY(!w.frame.action(kToEditor)->isEnabled());
        QVERIFY(!w.frame.runCommand(kToEditor));
        QVERIFY(w.frame.action(kWholeToEditor)->isEnabled());
        QCOMPARE(handed.size(), std::size_t {2});
    }

    void mainWindowCommandOpensTheWindowAndTakesItsBytesUndoably()
    {
        test::TempDir config;
        // Points the per-user config location at a temporary folder for the main window built
        // below; it is unset at the end of the test.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path()));
        commset::Preferences preferences = commset::defaultPreferences("test");
        platform::PreferenceStore store;
        app::CMainFrame main(preferences, store);
        QVERIFY(main.action(app::cmd::kCapture)->isEnabled());
        QVERIFY(!main.action(app::cmd::kCapture)->isChecked());
        // The command opens the capture window and checks its action; the window is then found
        // among the top-level widgets.
        QVERIFY(main.runCommand(app::cmd::kCapture));
        QVERIFY(main.action(app::cmd::kCapture)->isChecked());
        auto windows = QApplication::topLevelWidgets();
        PacketMonitorFrame* frame = nullptr;
        for (QWidget* widget : windows)
            if (auto* found = qobject_cast<PacketMonitorFrame*>(widget))
                frame = found;
        QVERIFY(frame);
        // The QPointer turns null once the frame is deleted, which the closing check waits for.
        QPointer<PacketMonitorFrame> alive(frame);

        auto& editor = main.sendEditor().editor().model();
        // Three bytes of the editor's own, so the undo checks can show they come back.
        editor.loadData(test::bytesOf({1, 2, 3}));
        const Bytes echo = icmpEcho();
        QVERIFY(frame->openFile(QString::fromStdString(packetLog(config, {echo}))));
        frame->selectRow(0);
        QVERIFY(frame->runCommand(kToEditor));
        // The same 24-byte offset as in the ICMP test above.
        QCOMPARE(editor.data(), Bytes(echo.begin() + 24, echo.end()));
        // The editor's replacement: the old bytes' delete and the new ones' insert, both undone.
        QVERIFY(editor.undo());
        QVERIFY(editor.undo());
        QVERIFY(!editor.canUndo());
        QCOMPARE(editor.data(), test::bytesOf({1, 2, 3}));

        // Ctrl+P again closes it.
        QVERIFY(main.runCommand(app::cmd::kCapture));
        // Deletion may happen later in the event loop, so the check is retried until the frame is
        // gone.
        QTRY_VERIFY(alive.isNull());
        QVERIFY(!main.action(app::cmd::kCapture)->isChecked());
        qunsetenv("XDG_CONFIG_HOME");
    }

    void headerRowHighlightsItsBytes()
    {
        Window w;
        const Bytes datagram = udpDatagram(53);
        QVERIFY(w.frame.openFile(QString::fromStdString(packetLog(w.folder, {datagram}))));
        w.frame.selectRow(0);
        PacketHeaderPane& pane = w.frame.headerPane();
        QVERIFY(pane.hasPacket());
        // The binary pane shows the whole selected packet.
        QCOMPARE(w.frame.binaryPane().model().length(), static_cast<hexedit::HexEditModel::Position>(datagram.size()));
        const auto& rows = pane.rows();
        QVERIFY(rows.size() > 3);
        // One tree row for each header row the pane built.
        QCOMPARE(pane.list().topLevelItemCount(), static_cast<int>(rows.size()));
        // The colours of their headers: IP first, the data row last.
        QCOMPARE(pane.list().topLevelItem(0)->foreground(0).color(), QColor(0x44, 0x44, 0x44));
        QVERIFY(rows.back().isData);
        QCOMPARE(pane.list().topLevelItem(static_cast<int>(rows.size()) - 1)->foreground(1).color(), QColor(0x88, 0, 0));

        // Row 1 and the data row: selecting each highlights exactly its offset and length in the
        // binary pane.
        for (int row : {1, static_cast<int>(rows.size()) - 1}) {
            pane.list().setCurrentItem(pane.list().topLevelItem(row));
            QCOMPARE(w.frame.binaryPane().model().analysisStart(), static_cast<hexedit::HexEditModel::Position>(rows[static_cast<std::size_t>(row)].offset));
            QCOMPARE(w.frame.binaryPane().model().analysisLength(), static_cast<hexedit::HexEditModel::Position>(rows[static_cast<std::size_t>(row)].length));
        }
        // The next packet shown keeps the row index selected.
        QVERIFY(w.frame.openFile(QString::fromStdString(packetLog(w.folder, {udpDatagram(7), udpDatagram(8)}, "q.wkp"))));
        // Opening another file clears the shown packet and the highlight, -1.
        QVERIFY(!pane.hasPacket());
        QCOMPARE(w.frame.binaryPane().model().analysisStart(), hexedit::HexEditModel::Position {-1});
        w.frame.selectRow(1);
        // The new packet builds its own rows, and the same index, the last row, is selected again.
        QCOMPARE(pane.list().currentItem(), pane.list().topLevelItem(static_cast<int>(rows.size()) - 1));
        QVERIFY(w.frame.binaryPane().model().analysisStart() > 0);

        // The panes can be hidden and shown again.
        w.frame.show();
        QVERIFY(w.frame.action(kHeaderPane)->isChecked());
        // kBinaryPane toggles the dock's visibility together with its action's check.
        QVERIFY(w.frame.runCommand(kBinaryPane));
        QVERIFY(w.frame.binaryDock()->isHidden());
        QVERIFY(!w.frame.action(kBinaryPane)->isChecked());
        QVERIFY(w.frame.runCommand(kBinaryPane));
        QVERIFY(!w.frame.binaryDock()->isHidden());
    }

    void deleteDataAsksFirst()
    {
        MessageCatcher messages;
        Window w;
        QVERIFY(!w.frame.action(kDeleteData)->isEnabled());
        QVERIFY(w.frame.openFile(QString::fromStdString(packetLog(w.folder, tenPackets()))));
        w.frame.selectRow(4);
        // The first question is answered no, so the store keeps its ten packets.
        messages.answer = false;
        QVERIFY(w.frame.runCommand(kDeleteData));
        QCOMPARE(w.frame.store().size(), std::size_t {10});
        messages.answer = true;
        QVERIFY(w.frame.runCommand(kDeleteData));
        // Both questions pass through the hook; the second is checked for its text and kind.
        QCOMPARE(messages.seen.size(), std::size_t {2});
        QCOMPARE(messages.seen[1].text, ui::catalogText(commset::msg::box::ClearLogQuestion));
        QCOMPARE(messages.seen[1].kind, ui::MessageKind::Question);
        // Answered yes, the store, the list, the header pane, the selection and the title's packet
        // count all go.
        QVERIFY(w.frame.store().empty());
        QCOMPARE(w.frame.listModel().rowCount(), 0);
        QVERIFY(!w.frame.headerPane().hasPacket());
        QCOMPARE(w.frame.selectedPacket(), -1LL);
        QVERIFY(!w.frame.windowTitle().contains(QStringLiteral("Packet =")));
    }

    void unreadableFileSaysSoAndLeavesTheListEmpty()
    {
        MessageCatcher messages;
        Window w;
        QVERIFY(w.frame.openFile(QString::fromStdString(packetLog(w.folder, tenPackets()))));
        const std::string bad = w.folder.file("bad.wkp");
        std::ofstream(bad, std::ios::binary) << "WKP \x30\x00\x00\x00short";
        // The failed read also empties what the earlier log filled and reports once, with a text
        // that starts with LogReadError; Open stays enabled.
        QVERIFY(!w.frame.openFile(QString::fromStdString(bad)));
        QCOMPARE(messages.seen.size(), std::size_t {1});
        QVERIFY(messages.seen[0].text.startsWith(ui::catalogText(commset::msg::box::LogReadError)));
        QCOMPARE(messages.seen[0].kind, ui::MessageKind::Error);
        QVERIFY(w.frame.store().empty());
        QCOMPARE(w.frame.listModel().rowCount(), 0);
        QVERIFY(w.frame.action(kOpen)->isEnabled());
    }

    void saveDialogChecksTheRangeAndOneForm()
    {
        MessageCatcher messages;
        // 10 is the packet count, which sets the default range 1 to 10.
        SaveDataDialog dialog(10);
        dialog.show();
        QCOMPARE(dialog.firstEdit().text(), QStringLiteral("1"));
        QCOMPARE(dialog.lastEdit().text(), QStringLiteral("10"));
        QVERIFY(dialog.onlyShownBox().isChecked());
        QCOMPARE(dialog.firstEdit().maxLength(), 6);

        struct Range {
            const char* first;
            const char* last;
        };
        // Each range breaks one rule: a first of 0, a first after the last, a last past 10, and an
        // empty first. accept() refuses each with one BadInput box and leaves the dialog open.
        for (const Range& bad : {Range {"0", "5"}, Range {"4", "3"}, Range {"1", "11"}, Range {"", "3"}}) {
            dialog.firstEdit().setText(QString::fromLatin1(bad.first));
            dialog.lastEdit().setText(QString::fromLatin1(bad.last));
            dialog.accept();
            QVERIFY(dialog.isVisible());
        }
        QCOMPARE(messages.seen.size(), std::size_t {4});
        QCOMPARE(messages.seen[0].text, ui::catalogText(commset::msg::box::BadInput));

        QCheckBox* forms[] = {&dialog.textBox(), &dialog.csvBox(), &dialog.pcapBox()};
        // The three output forms exclude each other: ticking one disables the other two, unticking
        // enables all three again.
        for (QCheckBox* box : forms) {
            box->setChecked(true);
            for (QCheckBox* other : forms)
                QCOMPARE(other->isEnabled(), other == box);
            box->setChecked(false);
            for (QCheckBox* other : forms)
                QVERIFY(other->isEnabled());
        }
        dialog.csvBox().setChecked(true);
        dialog.onlyShownBox().setChecked(false);
        dialog.firstEdit().setText(QStringLiteral("3"));
        dialog.lastEdit().setText(QStringLiteral("3"));
        // A valid range 3 to 3 with CSV is accepted without a new message.
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const SaveRequest request = dialog.request();
        QCOMPARE(request.first, 3);
        QCOMPARE(request.last, 3);
        QVERIFY(!request.onlyShown);
        QVERIFY(request.format == SaveFormat::Csv);
        QCOMPARE(messages.seen.size(), std::size_t {4});
    }

    void saveWritesTheChosenForm()
    {
        Window w;
        QVERIFY(w.frame.openFile(QString::fromStdString(packetLog(w.folder, tenPackets()))));
        QVERIFY(w.frame.action(kSaveAs)->isEnabled());
        const QString pcap = QString::fromStdString(w.folder.file("out.pcap"));
        // Packets 3 to 5 in 1-based numbering are three packets starting at store position 2;
        // false is the onlyShown flag.
        QVERIFY(w.frame.saveFile(pcap, SaveRequest {3, 5, false, SaveFormat::Pcap}));
        PacketStore back;
        QVERIFY(readPacketFile(pcap.toStdString(), back).ok());
        QCOMPARE(back.size(), std::size_t {3});
        QVERIFY(back.copyAt(0).data == w.frame.store().copyAt(2).data);
    }

    void titleShowsAddressCountAndTextCode()
    {
        Window w;
        QCOMPARE(w.frame.windowTitle(), QStringLiteral("ﾊﾟｹｯﾄｷｬﾌﾟﾁｬ - 0.0.0.0 - ASCII"));
        QVERIFY(w.frame.openFile(QString::fromStdString(packetLog(w.folder, tenPackets()))));
        QCOMPARE(w.frame.windowTitle(), QStringLiteral("ﾊﾟｹｯﾄｷｬﾌﾟﾁｬ - 0.0.0.0 Packet = [10] - ASCII - p.wkp"));
        w.frame.settings().captureAddress = 0x0100007F;
        w.frame.settings().textCode = TextCode::Utf8;
        // applyDisplaySettings() rebuilds the title and hands the text code to the binary pane,
        // where Utf8 reads as 4.
        w.frame.applyDisplaySettings();
        QCOMPARE(w.frame.windowTitle(), QStringLiteral("ﾊﾟｹｯﾄｷｬﾌﾟﾁｬ - 127.0.0.1 Packet = [10] - UTF8 - p.wkp"));
        QCOMPARE(w.frame.binaryPane().settings().textCode, 4);
    }

    void titleNamesTheOpenedFileWhileTheListIsItsPackets()
    {
        MessageCatcher messages;
        Window w;
        const QString pcap = QString::fromStdString(w.folder.file("trace.pcap"));
        {
            PacketStore store;
            store.append(timeOf(0), udpDatagram(53));
            // A one-packet pcap file; the frame reads it as well as its own log form.
            QVERIFY(writePcapFile(pcap.toStdString(), store, 1, 1));
        }
        QVERIFY(w.frame.openFile(pcap));
        QCOMPARE(w.frame.windowTitle(), QStringLiteral("ﾊﾟｹｯﾄｷｬﾌﾟﾁｬ - 0.0.0.0 Packet = [1] - ASCII - trace.pcap"));
        QVERIFY(w.frame.openFile(QString::fromStdString(packetLog(w.folder, tenPackets(), "second.wkp"))));
        QCOMPARE(w.frame.windowTitle(), QStringLiteral("ﾊﾟｹｯﾄｷｬﾌﾟﾁｬ - 0.0.0.0 Packet = [10] - ASCII - second.wkp"));
        // Deleting the data leaves no file behind the list.
        QVERIFY(w.frame.runCommand(kDeleteData));
        QCOMPARE(w.frame.windowTitle(), QStringLiteral("ﾊﾟｹｯﾄｷｬﾌﾟﾁｬ - 0.0.0.0 - ASCII"));
        // Nor does a file that cannot be read.
        QVERIFY(w.frame.openFile(pcap));
        const std::string broken = w.folder.file("broken.wkp");
        std::ofstream(broken) << "not packets";
        QVERIFY(!w.frame.openFile(QString::fromStdString(broken)));
        QCOMPARE(w.frame.windowTitle(), QStringLiteral("ﾊﾟｹｯﾄｷｬﾌﾟﾁｬ - 0.0.0.0 - ASCII"));
    }

    void keepsTheCaptureAddressAcrossWindows()
    {
        const std::vector<std::uint32_t> local = platform::localIpv4Addresses();
        const auto loopback = std::find(local.begin(), local.end(), std::uint32_t {0x0100007F});
        if (loopback == local.end())
            QSKIP("this host lists no 127.0.0.1");
        test::TempDir folder;
        platform::PreferenceStore preferences;
        {
            // None kept yet: none chosen, as always.
            PacketMonitorFrame frame(preferences, folder.path(), {});
            QCOMPARE(frame.settings().addressIndex, -1);
            QCOMPARE(frame.settings().captureAddress, 0u);
            frame.settings().addressIndex = static_cast<std::int32_t>(loopback - local.begin());
            frame.settings().captureAddress = 0x0100007F;
            // Closing writes the chosen address as dotted text in the capture section.
            frame.close();
        }
        std::string kept;
        QVERIFY(preferences.getString(commset::kCaptureSection, kValueCaptureAddress, kept));
        QCOMPARE(QString::fromStdString(kept), QStringLiteral("127.0.0.1"));
        {
            PacketMonitorFrame frame(preferences, folder.path(), {});
            // The reopened frame reads the text back and finds the same index in the list.
            QCOMPARE(frame.settings().captureAddress, 0x0100007Fu);
            QCOMPARE(frame.settings().addressIndex, static_cast<std::int32_t>(loopback - local.begin()));
            QCOMPARE(frame.windowTitle(), QStringLiteral("ﾊﾟｹｯﾄｷｬﾌﾟﾁｬ - 127.0.0.1 - ASCII"));
            // A window that chose none leaves the kept address alone.
            frame.settings().captureAddress = 0;
            frame.close();
        }
        QVERIFY(preferences.getString(commset::kCaptureSection, kValueCaptureAddress, kept));
        QCOMPARE(QString::fromStdString(kept), QStringLiteral("127.0.0.1"));

        // An address the host no longer has, or text that is none, chooses nothing.
        for (const char* gone : {"192.0.2.77", "127.0.0.1.5", "localhost", ""}) {
            preferences.setString(commset::kCaptureSection, kValueCaptureAddress, gone);
            PacketMonitorFrame frame(preferences, folder.path(), {});
            QCOMPARE(frame.settings().addressIndex, -1);
            QCOMPARE(frame.settings().captureAddress, 0u);
            QCOMPARE(frame.windowTitle(), QStringLiteral("ﾊﾟｹｯﾄｷｬﾌﾟﾁｬ - 0.0.0.0 - ASCII"));
        }
    }

    void commandTextsAndFirstState()
    {
        Window w;
        // Each command id with its menu text; QVERIFY2 reports the text when an action is absent.
        const std::pair<int, const char*> texts[] = {
            {kStart, "ｷｬﾌﾟﾁｬ開始(&S)"}, {kStop, "ｷｬﾌﾟﾁｬ停止(&E)"}, {kSettings, "設定(&S)"},
            {kClose, "ｳｨﾝﾄﾞｳを閉じる(&C)"}, {kHeaderPane, "ﾊﾟｹｯﾄﾍｯﾀﾞ"}, {kBinaryPane, "ﾊﾞｲﾅﾘﾃﾞｰﾀ"},
            {kTopmost, "最前面に表示(&T)"}, {kAutoScroll, "自動ｽｸﾛｰﾙ(&A)"}, {kDeleteData, "ﾃﾞｰﾀ削除(&D)"},
            {kToEditor, "送信ﾃﾞｰﾀｴﾃﾞｨﾀにｾｯﾄ(&S)"}, {kWholeToEditor, "送信ﾃﾞｰﾀｴﾃﾞｨﾀにｾｯﾄ(全て)(&A)"},
            {kPacketEdit, "ﾊﾟｹｯﾄﾃﾞｰﾀ編集(&E)..."}, {kOpen, "ﾛｸﾞを開く(&O)..."},
            {kSaveAs, "ﾛｸﾞを名前を付けて保存(&A)..."},
        };
        for (const auto& [id, text] : texts) {
            QVERIFY2(w.frame.action(id), text);
            QCOMPARE(w.frame.action(id)->text(), QString::fromUtf8(text));
        }
        QVERIFY(w.frame.action(kStart)->isEnabled());
        QVERIFY(!w.frame.action(kStop)->isEnabled());
        QVERIFY(w.frame.action(kSettings)->isEnabled());
        QVERIFY(!w.frame.action(kSaveAs)->isEnabled());
        QVERIFY(!w.frame.action(kPacketEdit)->isEnabled());
        QVERIFY(!w.frame.autoScroll());
        // runCommand toggles auto-scroll and checks its action.
        QVERIFY(w.frame.runCommand(kAutoScroll));
        QVERIFY(w.frame.action(kAutoScroll)->isChecked());
        // Auto-scroll selects the last row the tick adds.
        QVERIFY(w.frame.openFile(QString::fromStdString(packetLog(w.folder, tenPackets()))));
        // Auto-scroll selects the last of the ten rows, store position 9.
        QCOMPARE(w.frame.selectedPacket(), 9LL);
        // A UDP datagram with its header: its data can be joined.
        QVERIFY(w.frame.action(kPacketEdit)->isEnabled());
    }

    void closingKeepsFiltersPreferencesAndLayout()
    {
        test::TempDir config;
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path()));
        const std::string preferencesPath = config.file("Trelvik/Wirelisk.ini");
        {
            platform::PreferenceStore preferences(preferencesPath);
            // Made on the heap with WA_DeleteOnClose so closing deletes it, and the QPointer shows
            // when.
            auto* frame = new PacketMonitorFrame(preferences, defaultFilterFolder(), {});
            frame->setAttribute(Qt::WA_DeleteOnClose);
            QPointer<PacketMonitorFrame> alive(frame);
            QSignalSpy closed(frame, &PacketMonitorFrame::closed);
            // A frame with nothing kept starts from the built-in filters.
            QCOMPARE(frame->settings().filters, builtInFilters());
            frame->settings().filters = {sourcePortEntry(53, rgbColor(1, 2, 3))};
            frame->settings().filterMode = FilterMode::HideChecked;
            frame->settings().textCode = TextCode::Euc;
            frame->show();
            // kClose emits closed once; the deletion follows in the event loop.
            QVERIFY(frame->runCommand(kClose));
            QCOMPARE(closed.count(), 1);
            QTRY_VERIFY(alive.isNull());
        }
        // A second store reading the same file proves the values reached disk.
        platform::PreferenceStore saved(preferencesPath);
        QCOMPARE(saved.load(), platform::LoadStatus::Ok);
        std::uint32_t value = 0;
        QVERIFY(saved.getDword("PKT", "SELFILTER", value));
        // Under PKT, HideChecked is kept as 2 and Euc as 3.
        QCOMPARE(value, 2u);
        QVERIFY(saved.getDword("PKT", "TEXTCODE", value));
        QCOMPARE(value, 3u);
        // The window layout is kept under the layout section's capture profile.
        QVERIFY(saved.hasValue(std::string(commset::kLayoutSection) + "/" + kCaptureLayoutProfile, "WindowState"));
        FilterList filters;
        // The filters are written to default.wkc in the redirected config folder.
        QCOMPARE(loadFilterFile(config.file("Trelvik/default.wkc"), filters), FilterFileStatus::Ok);
        QCOMPARE(filters.size(), std::size_t {1});
        QCOMPARE(filters[0].backColor, rgbColor(1, 2, 3));

        // The next window starts from what was kept.
        PacketMonitorFrame again(saved, defaultFilterFolder(), {});
        QCOMPARE(again.settings().filters, filters);
        QVERIFY(again.settings().filterMode == FilterMode::HideChecked);
        QVERIFY(again.windowTitle().endsWith(QStringLiteral(" - EUC")));
        qunsetenv("XDG_CONFIG_HOME");
    }

    // Guards against a live capture silently joining the packets of a file that was read.
    void startOverPacketsFromAFileAsksToDeleteThem()
    {
        MessageCatcher messages;
        Window w;
        QVERIFY(w.frame.openFile(QString::fromStdString(packetLog(w.folder, tenPackets()))));
        w.frame.settings().captureAddress = 0x0100007F; // 127.0.0.1
        messages.answer = false;
        // Starting while a file's packets are listed asks to delete them; answered no, the start
        // is dropped and the packets stay.
        QVERIFY(w.frame.runCommand(kStart));
        QVERIFY(!w.frame.capturing());
        QCOMPARE(w.frame.store().size(), std::size_t {10});
        QCOMPARE(messages.seen.size(), std::size_t {1});
        QCOMPARE(messages.seen[0].text, ui::catalogText(commset::msg::box::ClearLogQuestion));
        QCOMPARE(messages.seen[0].kind, ui::MessageKind::Question);

        messages.answer = true;
        // Answered yes, the list empties and the file name leaves the title before the capture
        // starts or fails.
        QVERIFY(w.frame.runCommand(kStart));
        QCOMPARE(messages.seen[1].text, ui::catalogText(commset::msg::box::ClearLogQuestion));
        // Whether or not this host lets the capture start, the file's packets are gone.
        QCOMPARE(w.frame.listModel().rowCount(), 0);
        QVERIFY(!w.frame.windowTitle().contains(QStringLiteral(".wkp")));
        // A capture that did start is stopped and awaited so it ends with the test.
        if (w.frame.capturing()) {
            QVERIFY(w.frame.runCommand(kStop));
            QTRY_VERIFY(!w.frame.capturing());
        }
    }

    void liveCaptureOnLoopbackShowsTheDatagram()
    {
        MessageCatcher messages;
        Window w;
        w.frame.settings().captureAddress = 0x0100007F; // 127.0.0.1
        QVERIFY(w.frame.runCommand(kStart));
        // Capturing disables Start and Open and enables Stop.
        QVERIFY(w.frame.capturing());
        QVERIFY(!w.frame.action(kStart)->isEnabled());
        QVERIFY(w.frame.action(kStop)->isEnabled());
        QVERIFY(!w.frame.action(kOpen)->isEnabled());

        platform::Socket receiver;
        QCOMPARE(receiver.open(platform::Socket::Type::Udp), 0);
        // Port 0 lets the system choose a free loopback port; localAddress reads back which one.
        QCOMPARE(receiver.bind({0x0100007F, 0}), 0);
        platform::SocketAddress local;
        QCOMPARE(receiver.localAddress(local), 0);
        platform::Socket sender;
        QCOMPARE(sender.open(platform::Socket::Type::Udp), 0);
        const QString port = QString::number(local.port);

        // Finds the row whose column 8 holds the receiver's port and whose column 4 says UDP.
        auto rowWithPort = [&] {
            for (int row = 0; row < w.frame.listModel().rowCount(); ++row)
                if (cell(w.frame, row, 8) == port && cell(w.frame, row, 4) == QStringLiteral("UDP"))
                    return row;
            return -1;
        };
        int found = -1;
        // Up to 60 tries, 100 ms apart, about 6 s in all; stops at the first matching row or at
        // the first message, which means the capture failed.
        for (int attempt = 0; attempt < 60 && found < 0 && messages.seen.empty(); ++attempt) {
            std::size_t sent = 0;
            sender.sendTo(test::bytesOf({'w', 'k'}), local, sent);
            QTest::qWait(100);
            found = rowWithPort();
        }
        // A failed capture stops itself, shows one error containing "Code = " and enables Start
        // and Open again; the test is then skipped with that text instead of failing.
        if (!messages.seen.empty()) {
            QTRY_VERIFY(!w.frame.capturing());
            QCOMPARE(messages.seen.size(), std::size_t {1});
            QVERIFY(messages.seen[0].text.contains(QStringLiteral("Code = ")));
            QVERIFY(w.frame.action(kStart)->isEnabled());
            QVERIFY(w.frame.action(kOpen)->isEnabled());
            QSKIP(qPrintable(QStringLiteral("capturing is not permitted here: ") + messages.seen[0].text));
        }
        QVERIFY(found >= 0);
        // Column 2 shows the loopback address, and the title names it along with the packet count.
        QCOMPARE(cell(w.frame, found, 2), QStringLiteral("127.0.0.1"));
        QVERIFY(w.frame.windowTitle().contains(QStringLiteral("ﾊﾟｹｯﾄｷｬﾌﾟﾁｬ - 127.0.0.1 Packet = [")));
        QVERIFY(w.frame.runCommand(kStop));
        QTRY_VERIFY(!w.frame.capturing());
        QVERIFY(w.frame.action(kStart)->isEnabled());
        // A capture that worked raises no message at all.
        QVERIFY(messages.seen.empty());
    }
};

QTEST_MAIN(PacketMonitorFrameTest)
#include "PacketMonitorFrame_test.moc"
