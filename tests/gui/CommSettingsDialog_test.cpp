// The communication settings dialog as a user drives it: its tree and pages, what Apply stores
// while the ports run and while they do not, when the log must be redrawn, the corrections made
// while typing, the enable rules, and the socket option and flow-control dialogs. Message boxes
// are answered by a hook; modal windows are driven from inside their exec() by a polling timer.
#include "app/CommSettingsDialog.h"
#include "app/FlowControlDialog.h"
#include "commset/MessageIds.h"
#include "ui/HexByteEdit.h"
#include "app/SocketOptionDialog.h"
#include "commset/CommSetFields.h"
#include "commset/CommSetFile.h"
#include "ui/ColorButton.h"
#include "ui/MessageBox.h"
#include "hexedit/ui/CHexEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTreeWidget>
#include "gui/GuiTestSupport.h"

#include <QtTest/QtTest>
#include <set>

using namespace wirelisk;
using wirelisk::app::CommSettingsDialog;
using wirelisk::commset::CommSet;
using wirelisk::ui::MessageKind;

namespace {

using wirelisk::test::buttonNamed;
using wirelisk::test::noPollerLeft;
using wirelisk::test::shoot;
using wirelisk::test::whenModal;
namespace msg = wirelisk::commset::msg;

// Pages in the order of the stacked widget, which is also the order of the tree's child items.
// Conn1 to Ext2 are the port pages that read-only mode protects.
enum Page { Info = 0, Conn1, Conn2, Action1, Action2, Ext1, Ext2, Log };

// Gives null when there is no stack named "pages", so a test fails on a null and does not crash.
QWidget* page(CommSettingsDialog& dialog, int index)
{
    auto* pages = dialog.findChild<QStackedWidget*>(QStringLiteral("pages"));
    return pages ? pages->widget(index) : nullptr;
}

// Looks the name up inside one page only, so a control that appears on both connection pages, such
// as commType, is found on the page asked for.
template <class T>
T* control(CommSettingsDialog& dialog, int index, const char* name)
{
    QWidget* container = page(dialog, index);
    return container ? container->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

// Operates one control as a user would: ticks, picks, types. Returns false when it is missing.
bool operate(QWidget* widget, const QString& value)
{
    if (auto* color = qobject_cast<ui::ColorButton*>(widget)) {
        // The value is read as hex: "123456" gives 0x123456.
        color->setColor(value.toUInt(nullptr, 16));
        return true;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        // "1" checks the button and any other value unchecks it.
        button->setChecked(value == QStringLiteral("1"));
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        combo->setCurrentIndex(value.toInt());
        // setCurrentIndex ignores an index outside the list, so an index the combo cannot take
        // makes the helper return false.
        return combo->currentIndex() == value.toInt();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // Clears by selection and Backspace, so validators and correctors see keystrokes just as
        // they would from a user.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        // Key clicks take ASCII only; other text arrives the way an input method commits it.
        bool ascii = true;
        // A single character of 0x80 or above sends the whole value by insert().
        for (const QChar c : value)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(edit, value);
        else
            edit->insert(value);
        return true;
    }
    if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
        text->setPlainText(value);
        return true;
    }
    if (auto* hex = qobject_cast<hexedit::CHexEdit*>(widget)) {
        // Hex text becomes bytes: "0d0a" gives 0x0D 0x0A, which replace the editor's data.
        const QByteArray bytes = QByteArray::fromHex(value.toLatin1());
        hex->model().replaceData(asBytes(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
        return true;
    }
    return false;
}

QString fieldText(const CommSet& set, const char* name)
{
    const commset::Field* field = commset::findField(name);
    // An unknown name gives a "<no field …>" text, which never matches an expected value, so the
    // failure message shows the misspelt name.
    return field ? QString::fromStdString(commset::fieldValueText(set, *field)) : QStringLiteral("<no field %1>").arg(name);
}

struct Step {
    // An index from Page.
    int page;
    // The control's object name on that page.
    const char* control;
    const char* value;      // what the user sets
    const char* field;      // checked after Apply; nullptr when a later step checks it
    // The field's value text after Apply, after any correction the dialog makes. A round-trip "8"
    // is stored as "16", and "70000" as "65535".
    const char* expected;
};

// Every page's controls once, in the order a user could set them (a box before the edit it
// enables). Fields named nowhere here must come through Apply unchanged.
const Step kRoundTrip[] = {
    {Info, "setName", "試験セット", "setName", "試験セット"},
    {Info, "setComment", "一行目\n二行目", "setComment", "一行目\r\n二行目"},
    {Info, "autoStartOnLoad", "1", "autoStartOnLoad", "true"},

    {Conn1, "commType", "2", "port1.commType", "2"},
    {Conn1, "recvBufferSize", "8", "port1.recvBufferSize", "16"},
    {Conn1, "tcpClientRemoteAddr", "192.168.10.20", "port1.tcpClientRemoteAddr", "192.168.10.20"},
    {Conn1, "tcpClientRemotePort", "8080", "port1.tcpClientRemotePort", "8080"},
    {Conn1, "tcpClientLocalPort", "70000", "port1.tcpClientLocalPort", "65535"},
    {Conn1, "tcpClientConnectTimeoutOn", "1", "port1.tcpClientConnectTimeoutOn", "true"},
    {Conn1, "tcpClientConnectTimeoutMs", "0", "port1.tcpClientConnectTimeoutMs", "1"},
    {Conn1, "tcpClientReconnectOn", "1", "port1.tcpClientReconnectOn", "true"},
    {Conn1, "tcpClientReconnectIntervalMs", "250", "port1.tcpClientReconnectIntervalMs", "250"},
    {Conn1, "tcpServerLocalPort", "4000", "port1.tcpServerLocalPort", "4000"},
    {Conn1, "tcpServerBacklog", "9", "port1.tcpServerBacklog", "5"},
    {Conn1, "udpCastMode", "2", "port1.udpCastMode", "2"},
    {Conn1, "udpDestAddr", "239.1.2.3", "port1.udpDestAddr", "239.1.2.3"},
    {Conn1, "udpDestPort", "5000", "port1.udpDestPort", "5000"},
    {Conn1, "udpBindMode", "2", "port1.udpBindMode", "2"},
    {Conn1, "udpBindAddr", "10.0.0.7", "port1.udpBindAddr", "10.0.0.7"},
    {Conn1, "udpBindPort", "5001", "port1.udpBindPort", "5001"},
    {Conn1, "udpRecvBufferSizeOn", "1", nullptr, nullptr},
    {Conn1, "udpRecvBufferSize", "65536", "port1.udpRecvBufferSize", "65536"},
    {Conn1, "udpRetryOn", "1", "port1.udpRetryOn", "true"},
    {Conn1, "udpRetryCycleMs", "1500", "port1.udpRetryCycleMs", "1500"},
    {Conn1, "udpIgnoreResetErrors", "0", "port1.udpIgnoreResetErrors", "false"},
    {Conn1, "comPortIndex", "4", "port1.comPortIndex", "4"},
    {Conn1, "comBaudChoice", "17", "port1.comBaudRate", "115200"},
    {Conn1, "comDataBitsIndex", "1", "port1.comDataBitsIndex", "1"},
    {Conn1, "comParity", "2", "port1.comParity", "2"},
    {Conn1, "comStopBits", "2", "port1.comStopBits", "2"},
    {Conn1, "comFlowControl", "1", "port1.comFlowControl", "1"},
    {Conn1, "comOutQueueSize", "4096", "port1.comOutQueueSize", "4096"},
    {Conn1, "comInQueueSize", "8192", "port1.comInQueueSize", "8192"},
    {Conn1, "comDelimitMode", "2", "port1.comDelimitMode", "2"},
    {Conn1, "comFixedSize", "64", "port1.comFixedSize", "64"},
    {Conn1, "comDelimiterBytes", "0d0a", "port1.comDelimiterBytes", "0D 0A"},
    {Conn1, "comRetryOn", "1", nullptr, nullptr},
    {Conn1, "comRetryCycleMs", "700", "port1.comRetryCycleMs", "700"},
    {Conn2, "usePort", "1", "port2.usePort", "true"},
    {Conn2, "commType", "3", "port2.commType", "3"},
    {Conn2, "comBaudRate", "0", "port2.comBaudRate", "9600"},

    {Action1, "watchdogOn", "1", "port1.watchdogOn", "true"},
    {Action1, "watchdogPeriodMs", "1234", "port1.watchdogPeriodMs", "1234"},
    {Action1, "autoSendOn", "1", "port1.autoSendOn", "true"},
    {Action1, "autoSendPeriodMs", "500", "port1.autoSendPeriodMs", "500"},
    {Action1, "randomRegionOn", "1", "port1.randomRegionOn", "true"},
    {Action1, "randomRefreshSec", "30", "port1.randomRefreshSec", "30"},
    {Action1, "randomPerSend", "1", "port1.randomPerSend", "true"},
    {Action1, "disconnectAfterSend", "1", "port1.disconnectAfterSend", "true"},
    {Action1, "disconnectAfterRecv", "1", "port1.disconnectAfterRecv", "true"},
    {Action1, "replyOn", "1", "port1.replyOn", "true"},
    {Action1, "replyTarget", "2", "port1.replyTarget", "2"},
    {Action1, "replyKind2", "1", "port1.replyKind", "2"},
    {Action1, "replyFillByte", "a5", "port1.replyFillByte", "A5"},
    {Action1, "scriptOn", "1", "port1.scriptOn", "true"},
    {Action2, "extensionOn", "1", "port2.extensionOn", "true"},

    {Log, "dateFormat", "0", "dateFormat", "0"},
    {Log, "port1.showMessages", "0", "port1.showMessages", "0"},
    {Log, "port1.sendHexDigest", "0", nullptr, nullptr},
    {Log, "port1.sendLog", "0", "port1.sendLogFlags", "10"},
    {Log, "port2.recvAsciiDigest", "0", "port2.recvLogFlags", "7"},
    {Log, "port1.backColor", "123456", "port1.backColor", "0x123456"},
    {Log, "port2.recvColor", "00FF00", "port2.recvColor", "0x00FF00"},
};

} // namespace

class CommSettingsDialogTest : public QObject {
    Q_OBJECT

private:
    // The texts of the message boxes shown since the current test began.
    QStringList messages_;

private slots:
    // Runs before each test, so every test starts with no messages recorded.
    void init()
    {
        messages_.clear();
        // The hook records each message instead of showing a box, and answers true.
        ui::setMessageHook([this](const QString& text, MessageKind) {
            messages_.append(text);
            return true;
        });
    }

    void cleanup()
    {
        QVERIFY2(noPollerLeft(), "a window the test waited for did not open");
    }

    void treeShowsTheEightPagesAndOpensOnTheGivenOne()
    {
        CommSet set;
        // Not read-only, opening on the Action2 page.
        CommSettingsDialog dialog(set, false, Action2);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("通信設定"));
        auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("pageTree"));
        QVERIFY(tree);
        QStringList shape;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* parent = tree->topLevelItem(i);
            // Every group must be open, so no page is hidden in a collapsed branch.
            QVERIFY(parent->isExpanded());
            QStringList children;
            for (int c = 0; c < parent->childCount(); ++c)
                children << parent->child(c)->text(0);
            shape << parent->text(0) + QStringLiteral(": ") + children.join(QStringLiteral(", "));
        }
        QCOMPARE(shape, (QStringList {QStringLiteral("情報: 基本情報"), QStringLiteral("接続: ポート１, ポート２"),
                                      QStringLiteral("動作: ポート１, ポート２, 拡張(ポート１), 拡張(ポート２)"),
                                      QStringLiteral("その他: ログ")}));
        // Action2 is the second child of "動作", so the tree selection follows the starting index.
        QCOMPARE(tree->currentItem()->text(0), QStringLiteral("ポート２"));
        QCOMPARE(dialog.findChild<QStackedWidget*>(QStringLiteral("pages"))->currentIndex(), int(Action2));
        for (const char* text : {"OK", "適用", "ｷｬﾝｾﾙ"})
            QVERIFY(buttonNamed(dialog, QString::fromUtf8(text)));
        // The whole dialog fits a small screen.
        QVERIFY2(dialog.sizeHint().width() <= 760 && dialog.sizeHint().height() <= 560,
                 qPrintable(QStringLiteral("%1x%2").arg(dialog.sizeHint().width()).arg(dialog.sizeHint().height())));
    }

    void selectedPageIsTheOneShownAtOk()
    {
        // The frame keeps the index it gets after OK and reopens on it; Cancel leaves it alone.
        CommSet set;
        // Starts on Log so that the index the frame passes in is checked too.
        int remembered = Log;
        for (const bool ok : {true, false}) {
            CommSettingsDialog dialog(set, false, remembered);
            dialog.show();
            QCOMPARE(dialog.findChild<QStackedWidget*>(QStringLiteral("pages"))->currentIndex(), remembered);
            auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("pageTree"));
            // Second group, second child, which is Conn2.
            tree->setCurrentItem(tree->topLevelItem(1)->child(1)); // "接続" / "ポート２"
            QCOMPARE(dialog.findChild<QStackedWidget*>(QStringLiteral("pages"))->currentIndex(), int(Conn2));
            buttonNamed(dialog, QString::fromUtf8(ok ? "OK" : "ｷｬﾝｾﾙ"))->click();
            QCOMPARE(dialog.result(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
            // Only an accepted dialog updates the remembered index. After the Cancel round it is
            // still Conn2, carried over from the OK round.
            if (dialog.result() == QDialog::Accepted)
                remembered = dialog.selectedPage();
            QCOMPARE(remembered, int(Conn2));
        }
    }

    // The full-library switch is the user's, not the set's: offered only for a set with a file,
    // announced at Apply when turned, and never written into the set.
    void theFullLibrarySwitchIsAnnouncedNotStored()
    {
        // Runs once without a file behind the set and once with one.
        for (const bool available : {false, true}) {
            CommSet set;
            const CommSet before = set;
            app::SetCodeContext code;
            code.fullLibraryAvailable = available;
            // The SetCodeContext carries the switch's availability; the set itself says nothing
            // about it.
            CommSettingsDialog dialog(set, false, Info, nullptr, code);
            QSignalSpy changed(&dialog, &CommSettingsDialog::fullLibraryChanged);
            auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("fullLuaLibrary"));
            QVERIFY(box);
            QCOMPARE(box->isEnabled(), available);
            box->setChecked(true);
            buttonNamed(dialog, QStringLiteral("適用"))->click();
            // Announced once, with true, and only when the switch could be turned.
            QCOMPARE(changed.size(), available ? 1 : 0);
            if (available)
                QCOMPARE(changed.front().front().toBool(), true);
            // The set's image is byte for byte as before: the switch never reaches the set.
            QVERIFY(commset::buildCommSetImage(set) == commset::buildCommSetImage(before));
            // Applying again without a change says nothing more.
            buttonNamed(dialog, QStringLiteral("適用"))->click();
            // A second Apply with no change emits nothing more.
            QCOMPARE(changed.size(), available ? 1 : 0);
        }
    }

    void applyStoresWhatTheModeAllows()
    {
        // The same changes are applied in both modes, and the pages each mode lets through are
        // compared.
        for (const bool readOnly : {true, false}) {
            CommSet set;
            const CommSet before = set;
            CommSettingsDialog dialog(set, readOnly, Info);
            const Step changes[] = {
                {Info, "setName", "動作中", "setName", "動作中"},
                {Conn1, "tcpClientRemotePort", "2000", "port1.tcpClientRemotePort", "2000"},
                {Conn2, "usePort", "1", "port2.usePort", "true"},
                {Action1, "watchdogOn", "1", "port1.watchdogOn", "true"},
                {Action2, "replyOn", "1", "port2.replyOn", "true"},
                {Log, "port2.backColor", "ABCDEF", "port2.backColor", "0xABCDEF"},
            };
            for (const Step& step : changes)
                QVERIFY2(operate(control<QWidget>(dialog, step.page, step.control), QString::fromUtf8(step.value)), step.control);
            buttonNamed(dialog, QStringLiteral("適用"))->click();
            for (const Step& step : changes) {
                // Read-only keeps the port pages (Conn1 to Ext2) at their old values but still
                // applies the info and log pages.
                const bool portPage = step.page >= Conn1 && step.page <= Ext2;
                const QString expected = portPage && readOnly ? fieldText(before, step.field) : QString::fromUtf8(step.expected);
                QVERIFY2(fieldText(set, step.field) == expected,
                         qPrintable(QStringLiteral("%1 read-only %2: %3").arg(step.field).arg(readOnly).arg(fieldText(set, step.field))));
            }
        }
    }

    void readOnlyMarksThePortPagesInTheTree()
    {
        CommSet set;
        CommSettingsDialog open(set, false, Info);
        CommSettingsDialog locked(set, true, Info);
        // Flattens the tree's children in order, so index i lines up with Page i.
        auto items = [](CommSettingsDialog& dialog) {
            QList<QTreeWidgetItem*> list;
            auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("pageTree"));
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                for (int c = 0; c < tree->topLevelItem(i)->childCount(); ++c)
                    list << tree->topLevelItem(i)->child(c);
            return list;
        };
        const auto a = items(open);
        const auto b = items(locked);
        QCOMPARE(a.size(), 8);
        for (int i = 0; i < 8; ++i) {
            // Icons are compared as 16-pixel images; only the port pages get a different icon when
            // locked.
            const bool differs = a[i]->icon(0).pixmap(16).toImage() != b[i]->icon(0).pixmap(16).toImage();
            QCOMPARE(differs, i >= Conn1 && i <= Ext2);
        }
    }

    void onlyDisplayChangesRebuildTheLog()
    {
        struct Case {
            const char* what;
            Step step;
            bool rebuild;
        } cases[] = {
            {"name", {Info, "setName", "別名", nullptr, nullptr}, false},
            {"port", {Conn1, "tcpClientRemotePort", "3000", nullptr, nullptr}, false},
            {"colour", {Log, "port1.messageColor", "0000FF", nullptr, nullptr}, true},
            {"date format", {Log, "dateFormat", "0", nullptr, nullptr}, true},
            {"display word", {Log, "port2.showMessages", "0", nullptr, nullptr}, true},
        };
        for (const Case& c : cases) {
            CommSet set;
            CommSettingsDialog dialog(set, false, Info);
            QSignalSpy spy(&dialog, &CommSettingsDialog::logRebuildRequested);
            QVERIFY(operate(control<QWidget>(dialog, c.step.page, c.step.control), QString::fromUtf8(c.step.value)));
            // apply() is called directly, so the dialog need not be shown.
            dialog.apply();
            // Only the log page's display settings ask for a rebuild, and they ask once.
            QVERIFY2(spy.count() == (c.rebuild ? 1 : 0), c.what);
            // A second apply with nothing new must not ask again.
            dialog.apply(); // nothing changed since
            QVERIFY2(spy.count() == (c.rebuild ? 1 : 0), c.what);
        }
    }

    void roundTripStoresEveryControlInItsField()
    {
        CommSet set;
        const CommSet before = set;
        CommSettingsDialog dialog(set, false, Info);
        dialog.show();
        // The fields the steps name; every field outside this set must come through unchanged.
        std::set<std::string> named;
        for (const Step& step : kRoundTrip) {
            QWidget* widget = control<QWidget>(dialog, step.page, step.control);
            QVERIFY2(widget, step.control);
            // Steps are ordered so that a switch comes before the edit it enables; a disabled
            // control here means the order or an enable rule broke.
            QVERIFY2(widget->isEnabled(), step.control);
            QVERIFY2(operate(widget, QString::fromUtf8(step.value)), step.control);
            if (step.field)
                named.insert(step.field);
        }
        buttonNamed(dialog, QStringLiteral("OK"))->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Expected texts include the dialog's corrections, such as backlog 9 stored as 5 and
        // timeout 0 as 1.
        for (const Step& step : kRoundTrip)
            if (step.field)
                QVERIFY2(fieldText(set, step.field) == QString::fromUtf8(step.expected),
                         qPrintable(QStringLiteral("%1: %2").arg(step.field, fieldText(set, step.field))));
        // Walks every known field, so a control writing into the wrong field shows up here.
        for (const commset::Field& field : commset::commSetFields())
            if (!named.count(field.name))
                QVERIFY2(commset::fieldValueText(set, field) == commset::fieldValueText(before, field), field.name.c_str());
    }

    void typingIsCorrectedAtOnce()
    {
        const struct {
            int page;
            const char* control;
            const char* typed;
            const char* shown;
        } cases[] = {
            {Conn1, "tcpClientLocalPort", "70000", "65535"},
            {Conn1, "tcpClientLocalPort", "65535", "65535"},
            {Conn1, "tcpClientLocalPort", "0", "0"},
            {Conn1, "tcpServerLocalPort", "99999", "65535"},
            {Conn1, "tcpServerBacklog", "0", "1"},
            {Conn1, "tcpServerBacklog", "7", "5"},
            {Conn1, "tcpClientConnectTimeoutMs", "0", "1"},
            {Conn1, "tcpClientReconnectIntervalMs", "9999999", "999999"},
            {Conn1, "udpDestPort", "7x9", "79"},          // digits only
            {Conn1, "recvBufferSize", "1234567", "12345"}, // at most five digits
            {Action1, "replyFillByte", "abc", "ab"},
        };
        CommSet set;
        // These switches are turned on so the edits they govern are enabled and accept keystrokes.
        set.ports[0].tcpClientConnectTimeoutOn = 1;
        set.ports[0].tcpClientReconnectOn = 1;
        set.ports[0].replyOn = 1;
        CommSettingsDialog dialog(set, false, Conn1);
        // One dialog serves all cases; operate() clears each edit before it types.
        for (const auto& c : cases) {
            auto* edit = control<QLineEdit>(dialog, c.page, c.control);
            QVERIFY2(edit, c.control);
            QVERIFY(operate(edit, QString::fromUtf8(c.typed)));
            // Read right after typing, so the correction happens while typing and not at Apply.
            // For example, "70000" shows as "65535" and "7x9" as "79".
            QVERIFY2(edit->text() == QString::fromUtf8(c.shown), qPrintable(QStringLiteral("%1: %2").arg(c.control, edit->text())));
        }
        // The reply byte: two hex digits, anything else reads as 0; shown as %02X.
        QCOMPARE(ui::HexByteEdit::parse(QStringLiteral("1f")), std::uint8_t {0x1F});
        // A non-hex digit makes the whole value 0, not a partial value.
        QCOMPARE(ui::HexByteEdit::parse(QStringLiteral("G1")), std::uint8_t {0});
        QCOMPARE(ui::HexByteEdit::parse(QString()), std::uint8_t {0});
        set.ports[0].replyFillByte = 0x0A;
        CommSettingsDialog again(set, false, Action1);
        // 0x0A shows as two upper-case digits, "0A".
        QCOMPARE(control<QLineEdit>(again, Action1, "replyFillByte")->text(), QStringLiteral("0A"));
    }

    void controlsFollowTheirSwitches()
    {
        // Each case: settings put in before opening, then whether a control is enabled (or shown).
        struct Case {
            const char* what;
            std::function<void(CommSet&)> setup;
            int page;
            const char* control;
            bool expected;
            // When set, the case checks visibility rather than enabled state, for the delimit
            // controls that are hidden instead of greyed.
            bool visibility = false;
        };
        using P = commset::PortSettings;
        // Turns an edit of port 1's settings into a setup for the whole set.
        auto port1 = [](std::function<void(P&)> edit) { return [edit](CommSet& s) { edit(s.ports[0]); }; };
        const Case cases[] = {
            {"unused port: no type", port1([](P& p) { p.usePort = 0; }), Conn1, "commType", false},
            {"unused port: no buffer", port1([](P& p) { p.usePort = 0; }), Conn1, "recvBufferSize", false},
            {"COM: no socket options", port1([](P& p) { p.commType = commset::Com; }), Conn1, "socketOptions", false},
            {"TCP: socket options", port1([](P& p) { p.commType = commset::TcpServer; }), Conn1, "socketOptions", true},
            {"timeout off", port1([](P& p) { p.tcpClientConnectTimeoutOn = 0; }), Conn1, "tcpClientConnectTimeoutMs", false},
            {"broadcast: no address", port1([](P& p) { p.udpCastMode = commset::Broadcast; }), Conn1, "udpDestAddr", false},
            {"broadcast: no lookup", port1([](P& p) { p.udpCastMode = commset::Broadcast; }), Conn1, "udpDestLookup", false},
            {"multicast: address", port1([](P& p) { p.udpCastMode = commset::Multicast; }), Conn1, "udpDestAddr", true},
            {"multicast: no lookup", port1([](P& p) { p.udpCastMode = commset::Multicast; }), Conn1, "udpDestLookup", false},
            {"unicast: lookup", port1([](P& p) { p.udpCastMode = commset::Unicast; }), Conn1, "udpDestLookup", true},
            {"any: no bind address", port1([](P& p) { p.udpBindMode = commset::BindAny; }), Conn1, "udpBindAddr", false},
            {"any: bind port", port1([](P& p) { p.udpBindMode = commset::BindAny; }), Conn1, "udpBindPort", true},
            {"no bind: no port", port1([](P& p) { p.udpBindMode = commset::NoBind; }), Conn1, "udpBindPort", false},
            {"no bind: no buffer box", port1([](P& p) { p.udpBindMode = commset::NoBind; }), Conn1, "udpRecvBufferSizeOn", false},
            {"no bind: no buffer", port1([](P& p) { p.udpBindMode = commset::NoBind; p.udpRecvBufferSize = 9000; }), Conn1,
             "udpRecvBufferSize", false},
            {"bind address", port1([](P& p) { p.udpBindMode = commset::BindAddress; }), Conn1, "udpBindAddr", true},
            {"buffer given", port1([](P& p) { p.udpRecvBufferSize = 9000; }), Conn1, "udpRecvBufferSize", true},
            {"buffer box follows field", port1([](P& p) { p.udpRecvBufferSize = 9000; }), Conn1, "udpRecvBufferSizeOn", true},
            {"flow none", port1([](P& p) { p.comFlowControl = 0; }), Conn1, "comFlowSettings", false},
            {"flow custom", port1([](P& p) { p.comFlowControl = 1; }), Conn1, "comFlowSettings", true},
            {"raw: no size", port1([](P& p) { p.commType = commset::Com; p.comDelimitMode = commset::DelimitRaw; }), Conn1,
             "comFixedSize", false, true},
            {"fixed: size", port1([](P& p) { p.commType = commset::Com; p.comDelimitMode = commset::DelimitFixedSize; }), Conn1,
             "comFixedSize", true, true},
            {"fixed: no chars", port1([](P& p) { p.commType = commset::Com; p.comDelimitMode = commset::DelimitFixedSize; }), Conn1,
             "comDelimiterBytes", false, true},
            {"char: chars", port1([](P& p) { p.commType = commset::Com; p.comDelimitMode = commset::DelimitChar; }), Conn1,
             "comDelimiterBytes", true, true},
            {"retry off", port1([](P& p) { p.comRetryCycleMs = 0; }), Conn1, "comRetryCycleMs", false},
            {"retry on", port1([](P& p) { p.comRetryCycleMs = 10; }), Conn1, "comRetryCycleMs", true},
            {"random off", port1([](P& p) { p.randomRegionOn = 0; }), Action1, "randomRegions", false},
            {"random on", port1([](P& p) { p.randomRegionOn = 1; }), Action1, "randomRegions", true},
            {"per send: no seconds", port1([](P& p) { p.randomRegionOn = 1; p.randomPerSend = 1; }), Action1, "randomRefreshSec", false},
            {"seconds", port1([](P& p) { p.randomRegionOn = 1; }), Action1, "randomRefreshSec", true},
            {"reply off", port1([](P& p) { p.replyOn = 0; }), Action1, "replyKind1", false},
            {"reply on", port1([](P& p) { p.replyOn = 1; }), Action1, "replyFillByte", true},
            {"extension: no script", port1([](P& p) { p.extensionOn = 1; }), Action1, "scriptOn", false},
            {"extension: no reply", port1([](P& p) { p.extensionOn = 1; p.replyOn = 1; }), Action1, "replyTarget", false},
            {"extension: no watchdog", port1([](P& p) { p.extensionOn = 1; }), Action1, "watchdogOn", false},
            {"script: no extension", port1([](P& p) { p.scriptOn = 1; }), Action1, "extensionOn", false},
            {"script: no disconnect", port1([](P& p) { p.scriptOn = 1; }), Action1, "disconnectAfterRecv", false},
            {"neither: both", port1([](P&) {}), Action1, "extensionOn", true},
            {"send log off: no details", [](CommSet& s) { s.logDisplay.sendLogFlags[0] = 0; }, Log, "port1.sendByteCount", false},
            {"recv log on: details", [](CommSet& s) { s.logDisplay.recvLogFlags[1] = 1; }, Log, "port2.recvAsciiDigest", true},
        };
        for (const Case& c : cases) {
            CommSet set;
            // The settings go in before the dialog is built, so each case checks the state the
            // dialog opens with.
            c.setup(set);
            CommSettingsDialog dialog(set, false, c.page);
            // Shown so that isVisible() gives a real answer for the visibility cases.
            dialog.show();
            QWidget* widget = control<QWidget>(dialog, c.page, c.control);
            QVERIFY2(widget, c.what);
            QVERIFY2((c.visibility ? widget->isVisible() : widget->isEnabled()) == c.expected, c.what);
        }
        // A change shows at once: ticking the extension disables the script box and back.
        CommSet set;
        CommSettingsDialog dialog(set, false, Action1);
        auto* extension = control<QCheckBox>(dialog, Action1, "extensionOn");
        auto* script = control<QCheckBox>(dialog, Action1, "scriptOn");
        extension->setChecked(true);
        // Ticking the extension disables the script box at once, with no Apply needed.
        QVERIFY(!script->isEnabled());
        extension->setChecked(false);
        QVERIFY(script->isEnabled());
        // Choosing a baud rate copies it into the edit.
        auto* choice = control<QComboBox>(dialog, Conn1, "comBaudChoice");
        // The baud choice starts on its prompt, not on a rate.
        QCOMPARE(choice->currentText(), QStringLiteral("選択してください"));
        choice->setCurrentIndex(choice->findText(QStringLiteral("38400")));
        // Picking 38400 copies it into the free baud-rate edit.
        QCOMPARE(control<QLineEdit>(dialog, Conn1, "comBaudRate")->text(), QStringLiteral("38400"));
    }

    void flowControlChoicesLandInTheirOwnFields()
    {
        CommSet set;
        set.ports[0].commType = commset::Com;
        // Custom flow control enables the settings button, and fOutX = 1 should load as "TRUE".
        set.ports[0].comFlowControl = 1;
        set.ports[0].fOutX = 1;
        CommSettingsDialog dialog(set, false, Conn1);
        dialog.show();
        const struct {
            const char* field;
            int index;
        } choices[] = {
            {"fOutxCtsFlow", 1}, {"fOutxDsrFlow", 0}, {"fDtrControl", 2}, {"fRtsControl", 1},
            {"fDsrSensitivity", 1}, {"fInX", 0}, {"fOutX", 0}, {"fTXContinueOnXoff", 1},
        };
        QStringList loaded;
        // Runs inside the flow dialog's exec() once the button below opens it.
        whenModal<app::FlowControlDialog>([&](app::FlowControlDialog& flow) {
            QCOMPARE(flow.windowTitle(), QStringLiteral("フロー制御設定"));
            // Recorded before any change, so the check shows what the dialog loaded from the set.
            loaded << flow.findChild<QComboBox*>(QStringLiteral("fOutX"))->currentText()
                   << flow.findChild<QLineEdit*>(QStringLiteral("XonChar"))->text();
            for (const auto& choice : choices)
                QVERIFY(operate(flow.findChild<QComboBox*>(QString::fromLatin1(choice.field)), QString::number(choice.index)));
            QVERIFY(operate(flow.findChild<QLineEdit*>(QStringLiteral("XonLim")), QStringLiteral("123")));
            QVERIFY(operate(flow.findChild<QLineEdit*>(QStringLiteral("XoffLim")), QStringLiteral("45678")));
            // "zz" is not hex, so XonChar is stored as 0.
            QVERIFY(operate(flow.findChild<QLineEdit*>(QStringLiteral("XonChar")), QStringLiteral("zz")));
            QVERIFY(operate(flow.findChild<QLineEdit*>(QStringLiteral("XoffChar")), QStringLiteral("1f")));
            shoot(flow, QStringLiteral("flow_control"));
            buttonNamed(flow, QStringLiteral("OK"))->click();
        });
        // Opens the modal dialog; this call returns only after the handler presses OK.
        control<QPushButton>(dialog, Conn1, "comFlowSettings")->click();
        QCOMPARE(loaded, (QStringList {QStringLiteral("TRUE"), QStringLiteral("11")}));

        // Cancel drops what was changed in the window.
        whenModal<app::FlowControlDialog>([&](app::FlowControlDialog& flow) {
            QVERIFY(operate(flow.findChild<QComboBox*>(QStringLiteral("fInX")), QStringLiteral("1")));
            buttonNamed(flow, QStringLiteral("ｷｬﾝｾﾙ"))->click();
        });
        control<QPushButton>(dialog, Conn1, "comFlowSettings")->click();

        // The flow dialog's OK only changes the settings dialog; Apply is what writes to the set.
        dialog.apply();
        for (const auto& choice : choices)
            QVERIFY2(set.ports[0].connectionSlot(33 + int(&choice - choices)) == choice.index, choice.field);
        QCOMPARE(set.ports[0].fTXContinueOnXoff, 1);
        QCOMPARE(set.ports[0].fOutX, 0);
        // 123 and 45678 are stored as typed.
        QCOMPARE(set.ports[0].XonLim, 123);
        QCOMPARE(set.ports[0].XoffLim, 45678);
        QCOMPARE(set.ports[0].XonChar, 0);
        QCOMPARE(set.ports[0].XoffChar, 0x1F);
    }

    void socketOptionValuesAreCheckedBeforeClosing()
    {
        CommSet set;
        // An entry is present before the options dialog opens, so its ticked box can be checked.
        set.ports[0].socketOptions.setEntry(commset::SocketOptionBlock::KeepAlive, {1, 1});
        CommSettingsDialog dialog(set, false, Conn1);
        dialog.show();
        bool stayedOpen = false;
        QStringList seenMessages;
        whenModal<app::SocketOptionDialog>([&](app::SocketOptionDialog& options) {
            QCOMPARE(options.windowTitle(), QStringLiteral("ソケットオプション"));
            QVERIFY(options.findChild<QCheckBox*>(QStringLiteral("SO_KEEPALIVEOn"))->isChecked());
            QCOMPARE(options.findChild<QComboBox*>(QStringLiteral("SO_KEEPALIVE"))->currentText(), QStringLiteral("FALSE"));
            auto* ttlOn = options.findChild<QCheckBox*>(QStringLiteral("IP_TTLOn"));
            auto* ttl = options.findChild<QLineEdit*>(QStringLiteral("IP_TTL"));
            // The TTL edit is disabled until its box is ticked.
            QVERIFY(!ttl->isEnabled());
            ttlOn->setChecked(true);
            QVERIFY(ttl->isEnabled());
            // With its box ticked, 300 is refused at OK.
            QVERIFY(operate(ttl, QStringLiteral("300")));
            shoot(options, QStringLiteral("socket_options"));
            buttonNamed(options, QStringLiteral("OK"))->click();
            // Captured before the second OK, which closes the dialog.
            stayedOpen = options.isVisible();
            seenMessages = messages_;
            // Unchecked, the same number no longer counts.
            ttlOn->setChecked(false);
            QCOMPARE(ttl->text(), QStringLiteral("300"));
            buttonNamed(options, QStringLiteral("OK"))->click();
        });
        control<QPushButton>(dialog, Conn1, "socketOptions")->click();
        QVERIFY(stayedOpen);
        QCOMPARE(seenMessages, QStringList {ui::catalogText(msg::option::TtlError)});
        // Only the TTL message was shown during the whole exchange.
        QCOMPARE(messages_.size(), 1);
        dialog.apply();
        commset::SocketOptionBlock expected; // IP_TTL all zero, SO_KEEPALIVE as it was
        expected.setEntry(commset::SocketOptionBlock::KeepAlive, {1, 1});
        QVERIFY(set.ports[0].socketOptions == expected);
        // The unticked TTL entry is stored with value 0, not 300.
        QCOMPARE(set.ports[0].socketOptions.entry(commset::SocketOptionBlock::IpTtl).value, std::uint16_t {0});

        // The multicast TTL has its own message; "ﾘｾｯﾄ" clears the controls; Cancel keeps the block.
        commset::SocketOptionBlock block;
        block.setEntry(commset::SocketOptionBlock::MulticastTtl, {1, 7});
        const commset::SocketOptionBlock kept = block;
        whenModal<app::SocketOptionDialog>([&](app::SocketOptionDialog& options) {
            auto* ttl = options.findChild<QLineEdit*>(QStringLiteral("IP_MULTICAST_TTL"));
            QCOMPARE(ttl->text(), QStringLiteral("7"));
            // 256 brings the multicast TTL message, and the dialog stays open.
            QVERIFY(operate(ttl, QStringLiteral("256")));
            buttonNamed(options, QStringLiteral("OK"))->click();
            QVERIFY(options.isVisible());
            // Reset unticks the box and puts 0 back in the edit.
            buttonNamed(options, QStringLiteral("ﾘｾｯﾄ"))->click();
            QVERIFY(!options.findChild<QCheckBox*>(QStringLiteral("IP_MULTICAST_TTLOn"))->isChecked());
            QCOMPARE(ttl->text(), QStringLiteral("0"));
            buttonNamed(options, QStringLiteral("ｷｬﾝｾﾙ"))->click();
        });
        // Cancel gives false and leaves the block exactly as it was.
        QVERIFY(!app::editSocketOptions(nullptr, block));
        QVERIFY(block == kept);
        QCOMPARE(messages_.last(), ui::catalogText(msg::option::MulticastTtlError));
    }

    void tabFollowsTheRows()
    {
        CommSet set;
        CommSettingsDialog dialog(set, false, Conn1);
        // Walks the focus chain from the page back to itself, capped at 300 steps so that a chain
        // which never returns cannot loop forever. It keeps the page's own tab-focus widgets whose
        // names start with the prefix.
        auto chain = [&](int index, const QString& prefix) {
            QStringList names;
            QWidget* container = page(dialog, index);
            QWidget* widget = container;
            for (int k = 0; k < 300; ++k) {
                widget = widget->nextInFocusChain();
                if (widget == container)
                    break;
                if (container->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) && widget->objectName().startsWith(prefix))
                    names << widget->objectName();
            }
            return names.join(QLatin1Char(' '));
        };
        // Tab visits the COM controls row by row, the baud edit before its choice.
        QCOMPARE(chain(Conn1, QStringLiteral("com")),
                 QStringLiteral("commType comPortIndex comBaudRate comBaudChoice comDataBitsIndex comParity comStopBits comFlowControl "
                                "comFlowSettings comOutQueueSize comInQueueSize comDelimitMode comFixedSize comDelimiterBytes "
                                "comRetryOn comRetryCycleMs"));
        // The reply controls follow their rows, from the switch to the fill byte.
        QCOMPARE(chain(Action1, QStringLiteral("reply")),
                 QStringLiteral("replyOn replyTarget replyKind0 replyKind1 replyKind2 replyFillByte"));
    }

    void comNamesShowTheirDevices()
    {
        CommSet set;
        CommSettingsDialog dialog(set, false, Conn1);
        platform::SerialPortMap map(std::vector<std::string> {"/dev/ttyUSB7"});
        // Maps COM3 to a path that exists on every machine, so it is marked set but not missing.
        map.setPath(2, "/dev/null"); // a character device every machine has
        // A path in a directory that does not exist is marked as not found.
        map.setPath(3, "/wirelisk-no-such-dir/ttyV0");
        // Fills the label and the item tips from the map; the label follows the selected name.
        dialog.showSerialDevices(map);
        auto* device = control<QLabel>(dialog, Conn1, "comDevice");
        auto* name = control<QComboBox>(dialog, Conn1, "comPortIndex");
        QCOMPARE(device->text(), QStringLiteral("COM1 → /dev/ttyUSB7"));
        name->setCurrentIndex(1);
        QCOMPARE(device->text(), QStringLiteral("COM2 → (なし)"));
        name->setCurrentIndex(2);
        QCOMPARE(device->text(), QStringLiteral("COM3 → /dev/null (設定)"));
        name->setCurrentIndex(3);
        QCOMPARE(device->text(), QStringLiteral("COM4 → /wirelisk-no-such-dir/ttyV0 (設定) (見つかりません)"));
        // Each COM name's tip carries the same arrow text as the label.
        QCOMPARE(name->itemData(0, Qt::ToolTipRole).toString(), QStringLiteral("COM1 → /dev/ttyUSB7"));
    }

    void screenshots()
    {
        // For a person to look at: every page, and each type part of the connection page.
        CommSet set;
        // Port 2 is off and random regions and reply are on, so those controls show in the
        // screenshots.
        set.ports[1].usePort = 0;
        set.ports[0].randomRegionOn = 1;
        set.ports[0].replyOn = 1;
        set.ports[0].comDelimiterBytes = {0x0D, 0x0A, 0x03, 0x00, 0x01, 0x02, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0B, 0x0C, 0x0E, 0x0F, 0x10};
        // Read-only, so the port pages' locked icons appear in the shots.
        CommSettingsDialog dialog(set, true, Info);
        dialog.resize(760, 560);
        dialog.show();
        auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("pageTree"));
        // Names in tree order; index walks through them as the pages are shot.
        const char* names[] = {"info", "conn1", "conn2", "action1", "action2", "ext1", "ext2", "log"};
        int index = 0;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            for (int c = 0; c < tree->topLevelItem(i)->childCount(); ++c) {
                tree->setCurrentItem(tree->topLevelItem(i)->child(c));
                shoot(dialog, QStringLiteral("settings_%1").arg(QString::fromLatin1(names[index++])));
            }
        tree->setCurrentItem(tree->topLevelItem(1)->child(0));
        auto* type = control<QComboBox>(dialog, Conn1, "commType");
        const char* types[] = {"tcpclient", "tcpserver", "udp", "com"};
        // The four connection types in their combo order, each part shot in turn.
        for (int t = 0; t < 4; ++t) {
            type->setCurrentIndex(t);
            shoot(dialog, QStringLiteral("settings_type_%1").arg(QString::fromLatin1(types[t])));
        }
        control<QComboBox>(dialog, Conn1, "comDelimitMode")->setCurrentIndex(commset::DelimitChar);
        shoot(dialog, QStringLiteral("settings_type_com_chars"));
        // Eight shots confirm that the tree still has the eight pages the names assume.
        QCOMPARE(index, 8);
    }
};

QTEST_MAIN(CommSettingsDialogTest)
#include "CommSettingsDialog_test.moc"
