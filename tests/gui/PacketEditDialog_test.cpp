// The packet edit window as a user drives it: the rows of one TCP direction with their cells,
// ticking rows in and out of the joined bytes, a row's bytes highlighted, the joined bytes sent
// to the editor and saved to a file (the file name answered by the test, failures by a hook).
#include "capture/ui/PacketEditDialog.h"

#include "capture/JoinPacketBytes.h"
#include "commset/MessageIds.h"
#include "gui/GuiTestSupport.h"
#include "hexedit/ui/CHexEditViewer.h"
#include "platform/FileIo.h"
#include "ui/MessageBox.h"

#include <QHeaderView>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest/QtTest>
#include <optional>
#include <vector>

using namespace wirelisk;
using namespace wirelisk::capture;
using namespace wirelisk::test;

namespace {

// Out of order, with the other direction, a segment without data and a SYN that ends the join.
capture::PacketStore oneConnection()
{
    return storeOf({
        tcpSegment(kClient, kServer, 100, "aa"),   // 0: chosen
        tcpSegment(kClient, kServer, 106, "ccc"),  // 1
        tcpSegment(kServer, kClient, 900, "rr"),   // 2: other direction
        tcpSegment(kClient, kServer, 102, ""),     // 3: no data
        tcpSegment(kClient, kServer, 102, "bbbb"), // 4
        tcpSegment(kClient, kServer, 1, "", kSyn), // 5
        tcpSegment(kClient, kServer, 109, "dd"),   // 6: after the SYN
    });
}

// Answers the save question with a prepared name and remembers what was proposed.
class AnsweringDialog : public PacketEditDialog {
public:
    using PacketEditDialog::PacketEditDialog;
    // Returned by askSaveFileName; the test sets it before each click.
    QString answer;
    // Every name the dialog proposed, in the order asked.
    std::vector<QString> proposed;

protected:
    // Replaces the dialog's file name question, so saving runs without a file chooser.
    QString askSaveFileName(const QString& initialName) override
    {
        proposed.push_back(initialName);
        return answer;
    }
};

// Reads the joined bytes as Latin-1, one character per byte, so they compare with plain text; a
// missing viewer gives a text no test expects, failing the comparison instead of crashing.
QString joinedText(PacketEditDialog& dialog)
{
    auto* view = dialog.findChild<hexedit::CHexEditViewer*>(QStringLiteral("joinedData"));
    if (view == nullptr)
        return QStringLiteral("<no view>");
    const Bytes bytes = view->model().data();
    return QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}

// Dereferences the lookup unchecked, so the dialog must have built a tree named "rows".
QTreeWidget& rowsOf(PacketEditDialog& dialog)
{
    return *dialog.findChild<QTreeWidget*>(QStringLiteral("rows"));
}

const hexedit::HexEditModel& modelOf(PacketEditDialog& dialog)
{
    return dialog.findChild<hexedit::CHexEditViewer*>(QStringLiteral("joinedData"))->model();
}

} // namespace

class PacketEditDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Clears the hook the save test installs, since its lambda captures a vector local to that
    // test.
    void cleanup()
    {
        ui::setMessageHook({});
        QVERIFY(noPollerLeft());
    }

    void showsTheRowsOfOneDirectionSortedWithTheirCells()
    {
        const capture::PacketStore store = oneConnection();
        // Packet 0 is the chosen one; the empty third argument gives no send callback.
        PacketEditDialog dialog(store, 0, {});
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("ﾊﾟｹｯﾄ編集"));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("heading"))->text(),
            QStringLiteral("Protcol=TCP, Source=192.168.1.10(50000), Dest=10.0.0.2(8080)"));

        QTreeWidget& rows = rowsOf(dialog);
        QCOMPARE(rows.headerItem()->text(0), QStringLiteral("Time"));
        QCOMPARE(rows.headerItem()->text(1), QStringLiteral("Size"));
        QVERIFY(rows.columnWidth(0) >= 100);
        QVERIFY(rows.columnWidth(1) >= 72);
        // Rows run in sequence order 100, 102, 106, so they are packets 0, 4 and 1: the times
        // follow those positions, and the bracketed number is each payload's length, 2, 4 and 3.
        // Packet 2 is the other direction, packet 3 has no data, and the SYN at 5 stops the join
        // before packet 6.
        const QStringList times {"12:34:56.000", "12:34:56.004", "12:34:56.001"};
        const QStringList sizes {"42(2)", "44(4)", "43(3)"};
        QCOMPARE(rows.topLevelItemCount(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(rows.topLevelItem(i)->text(0), times[i]);
            QCOMPARE(rows.topLevelItem(i)->text(1), sizes[i]);
            QCOMPARE(rows.topLevelItem(i)->checkState(0), Qt::Checked);
        }
        // Every row starts ticked, so the joined bytes are all three payloads in sequence order.
        QCOMPARE(joinedText(dialog), QStringLiteral("aabbbbccc"));
        QVERIFY(buttonNamed(dialog, QStringLiteral("閉じる(&C)")) != nullptr);
        shoot(dialog, QStringLiteral("PacketEditDialog"));
    }

    void untickingTheFirstRowTakesItsBytesFromTheFront()
    {
        const capture::PacketStore store = oneConnection();
        PacketEditDialog dialog(store, 0, {});
        QTreeWidget& rows = rowsOf(dialog);
        // Unticking row 0 drops "aa" from the front and row 2 then drops "ccc" from the end;
        // ticking both again restores sequence order whatever order they are ticked in.
        rows.topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        QCOMPARE(joinedText(dialog), QStringLiteral("bbbbccc"));
        rows.topLevelItem(2)->setCheckState(0, Qt::Unchecked);
        QCOMPARE(joinedText(dialog), QStringLiteral("bbbb"));
        rows.topLevelItem(0)->setCheckState(0, Qt::Checked);
        rows.topLevelItem(2)->setCheckState(0, Qt::Checked);
        QCOMPARE(joinedText(dialog), QStringLiteral("aabbbbccc"));
    }

    void selectingARowHighlightsItsBytes()
    {
        const capture::PacketStore store = oneConnection();
        PacketEditDialog dialog(store, 0, {});
        QTreeWidget& rows = rowsOf(dialog);
        const auto& model = modelOf(dialog);

        // Row 2 ("ccc") begins after "aa" and "bbbb": 2 + 4 = 6, length 3.
        rows.setCurrentItem(rows.topLevelItem(2));
        QCOMPARE(model.analysisStart(), 6);
        QCOMPARE(model.analysisLength(), 3);

        // The rows above it that are unticked no longer count.
        rows.topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        // Without "aa" ahead of it the same row starts at 4.
        QCOMPARE(model.analysisStart(), 4);
        QCOMPARE(model.analysisLength(), 3);

        // An unticked row has nothing to highlight.
        rows.setCurrentItem(rows.topLevelItem(0));
        // -1 in analysisStart means nothing is highlighted.
        QCOMPARE(model.analysisStart(), -1);
        rows.setCurrentItem(rows.topLevelItem(1));
        // Row 1 ("bbbb") now comes first in the joined bytes, at 0 for 4.
        QCOMPARE(model.analysisStart(), 0);
        QCOMPARE(model.analysisLength(), 4);
    }

    void theSendButtonDeliversTheJoinedBytes()
    {
        const capture::PacketStore store = oneConnection();
        std::optional<Bytes> sent;
        // The optional tells a callback never called apart from one called with any bytes.
        PacketEditDialog dialog(store, 0, [&](const Bytes& bytes) { sent = bytes; });
        dialog.show();
        // With row 0 unticked only "bbbbccc" is joined and sent.
        rowsOf(dialog).topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        QPushButton* send = buttonNamed(dialog, QStringLiteral("送信ﾃﾞｰﾀｴﾃﾞｨﾀに送る(&E)"));
        QVERIFY(send != nullptr);
        send->click();
        QVERIFY(sent.has_value());
        QCOMPARE(*sent, toBytes("bbbbccc"));
        QVERIFY(dialog.isVisible()); // sending leaves the window open
    }

    void savingWritesTheFileAndReportsAFailure()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        std::vector<std::pair<QString, ui::MessageKind>> messages;
        // Every message the dialog would show is recorded with its kind instead of appearing.
        ui::setMessageHook([&](const QString& text, ui::MessageKind kind) {
            messages.emplace_back(text, kind);
            return true;
        });
        const capture::PacketStore store = oneConnection();
        // Never shown: the buttons work through click() alone.
        AnsweringDialog dialog(store, 0, {});
        QPushButton* save = buttonNamed(dialog, QStringLiteral("ﾌｧｲﾙに保存(&S)..."));
        QVERIFY(save != nullptr);

        // Cancelled: nothing written, nothing said.
        save->click();
        QCOMPARE(dialog.proposed.size(), std::size_t(1));
        QCOMPARE(dialog.proposed.back(), QStringLiteral("defaultedit.bin"));

        const QString good = dir.filePath(QStringLiteral("joined.bin"));
        dialog.answer = good;
        save->click();
        Bytes written;
        // The file holds all three ticked payloads in order, and a successful save shows no
        // message.
        QVERIFY(platform::readWholeFile(good.toStdString(), written));
        QCOMPARE(written, toBytes("aabbbbccc"));
        QVERIFY(messages.empty());

        // The next question proposes the name used last; a folder that is not there fails.
        dialog.answer = dir.filePath(QStringLiteral("missing/joined.bin"));
        save->click();
        QCOMPARE(dialog.proposed.back(), good);
        QCOMPARE(messages.size(), std::size_t(1));
        // Compared with the catalog entry itself, so the check follows the catalog's wording.
        QCOMPARE(messages.front().first, ui::catalogText(commset::msg::box::FileSaveFailed));
        QCOMPARE(messages.front().second, ui::MessageKind::Error);
    }
};

QTEST_MAIN(PacketEditDialogTest)
#include "PacketEditDialog_test.moc"
