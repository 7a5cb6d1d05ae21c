// The "詳細" page of a port: each control stores its field exactly as a text set with the same
// value would, the groups follow the port type and the framing mode, a value the field table
// refuses keeps the settings dialog from applying, and loading then storing changes nothing.
#include "app/CommSettingsDialog.h"
#include "commset/CommSetFields.h"
#include "commset/MessageIds.h"
#include "commset/TextSetFile.h"
#include "engine/ui/PortDetailsPage.h"
#include "gui/GuiTestSupport.h"
#include "ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest/QtTest>
#include <algorithm>

using namespace wirelisk;
using wirelisk::app::CommSettingsDialog;
using wirelisk::commset::CommSet;
using wirelisk::engine::PortDetailsPage;

namespace {

// Operates one control: types, ticks ("1"/"0"), picks (the item's index).
bool operate(QWidget* widget, const QString& value)
{
    // The casts are tried in turn and the first one that fits decides how the value is read. A
    // failed lookup passes a null pointer, and qobject_cast of null is null, so it falls through
    // to false.
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // Typed as one edit: a control a port type disables still holds its field.
        edit->setText(value);
        return true;
    }
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        // Only the exact text "1" ticks the box; "0" or any other text leaves it unticked.
        box->setChecked(value == QStringLiteral("1"));
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // Items are picked by index, not by text. Text that is not a number converts to 0 and so
        // picks the first item.
        combo->setCurrentIndex(value.toInt());
        // Reads the index back, so a value that did not leave the combo on the asked item returns
        // false, and the caller's QVERIFY fails.
        return combo->currentIndex() == value.toInt();
    }
    // Any other widget type, including a null widget, is reported as not operated.
    return false;
}

template <class T>
T* child(QWidget& parent, const char* name)
{
    // findChild searches recursively by object name, so controls inside group boxes and tabs are
    // found. It returns null when no child of type T has that name.
    return parent.findChild<T*>(QString::fromLatin1(name));
}

bool enabled(QWidget& parent, const char* name)
{
    // A control that cannot be found counts as disabled.
    QWidget* widget = child<QWidget>(parent, name);
    // isEnabled is false when an ancestor is disabled too, so a disabled group box shows up on
    // every control inside it.
    return widget != nullptr && widget->isEnabled();
}

// Every field of the page away from its default, on both ports, as a text set writes it.
const char* const kAllChanged = R"([port1]
commType = "TcpClient"
framing = "length"
framingIdleMs = 40
lengthOffset = 2
lengthSize = 4
lengthBigEndian = false
lengthIncludesHeader = true
lengthAdjust = -3
lengthMax = 512
lengthOnError = "close"
addressFamily = "any"
dualStack = true
tcpClientRemoteHost = "fe80::1%lo"
udpDestHost = "ff02::1:3"
udpBindHost = "::"
multicastInterface = "lo"
modemLineEvents = true
tls = true
tlsServerName = "device.example"
tlsCaFile = "/etc/ssl/ca.pem"
tlsCertFile = "client.pem"
tlsKeyFile = "client.key"
tlsAlpn = "h2,http/1.1"
tlsMinVersion = "tls1.3"
tlsRequireClientCert = true
tlsKeyLogFile = "keys.log"

[port2]
commType = "Com"
framing = "idle"
framingIdleMs = 0
lengthSize = 1
addressFamily = "ipv6"
tcpClientRemoteHost = "::1"
modemLineEvents = true
tlsMinVersion = "tls1.2"
tlsKeyLogFile = "/tmp/dir with blanks/keys.log"
)";

// Parses kAllChanged into a default CommSet. On a parse error it only logs the reason and returns
// what the parser left, which the tls and commType check in loadingThenStoringChangesNothing then
// catches.
CommSet allChanged()
{
    CommSet set;
    std::string error;
    if (!commset::parseTextSet(kAllChanged, "all.wkt", set, error))
        qWarning("%s", error.c_str());
    return set;
}

} // namespace

// Each slot builds its own page or dialog. messages_ collects every text sent through ui's message
// hook, so tests can count and read messages without a box appearing.
class PortDetailsPageTest : public QObject {
    Q_OBJECT

    std::vector<QString> messages_;

private slots:
    // Qt calls init before every test function and before each data row. The hook records the text
    // and ignores the message kind.
    void init()
    {
        messages_.clear();
        ui::setMessageHook([this](const QString& text, ui::MessageKind) {
            messages_.push_back(text);
            return true;
        });
    }

    void cleanup()
    {
        // Installs an empty hook so the lambda, which captures this, is not left installed after
        // the test.
        ui::setMessageHook({});
        // Every test also fails here when test::noPollerLeft() is false at its end.
        QVERIFY(test::noPollerLeft());
    }

    // Each row pairs a control and the value operate gives it with the port-table line that must
    // store the same field. Combo values are item indexes, so "2" on framing means "length" and
    // "2" on lengthSize means 4.
    void aControlStoresWhatTheTextFormWould_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("toml"); // the same setting in a text set's port table

        QTest::newRow("framing") << "framing" << "2" << R"(framing = "length")";
        QTest::newRow("framingIdleMs") << "framingIdleMs" << "250" << "framingIdleMs = 250";
        QTest::newRow("lengthOffset") << "lengthOffset" << "65535" << "lengthOffset = 65535";
        QTest::newRow("lengthSize") << "lengthSize" << "2" << "lengthSize = 4";
        // Ticking this box stores false. The row must move the field off its default, so that
        // default is true.
        QTest::newRow("lengthBigEndian") << "lengthBigEndian" << "1" << "lengthBigEndian = false";
        QTest::newRow("lengthIncludesHeader") << "lengthIncludesHeader" << "1" << "lengthIncludesHeader = true";
        // The extremes of the accepted ranges. The refusal rows below show that one step past
        // them, such as an offset of 65536 or a maximum of 0, is rejected.
        QTest::newRow("lengthAdjust") << "lengthAdjust" << "-65535" << "lengthAdjust = -65535";
        QTest::newRow("lengthMax") << "lengthMax" << "16777216" << "lengthMax = 16777216";
        QTest::newRow("lengthOnError") << "lengthOnError" << "1" << R"(lengthOnError = "close")";
        QTest::newRow("addressFamily") << "addressFamily" << "2" << R"(addressFamily = "any")";
        QTest::newRow("dualStack") << "dualStack" << "1" << "dualStack = true";
        // The scope suffix after % is part of the text and must survive unchanged.
        QTest::newRow("tcpClientRemoteHost") << "tcpClientRemoteHost" << "fe80::1%eth0" << R"(tcpClientRemoteHost = "fe80::1%eth0")";
        QTest::newRow("udpDestHost") << "udpDestHost" << "ff02::1:3" << R"(udpDestHost = "ff02::1:3")";
        QTest::newRow("udpBindHost") << "udpBindHost" << "device.local" << R"(udpBindHost = "device.local")";
        QTest::newRow("multicastInterface") << "multicastInterface" << "2" << R"(multicastInterface = "2")";
        QTest::newRow("modemLineEvents") << "modemLineEvents" << "1" << "modemLineEvents = true";
        QTest::newRow("tls") << "tls" << "1" << "tls = true";
        QTest::newRow("tlsServerName") << "tlsServerName" << "device.example" << R"(tlsServerName = "device.example")";
        QTest::newRow("tlsCaFile") << "tlsCaFile" << "/etc/ssl/my ca.pem" << R"(tlsCaFile = "/etc/ssl/my ca.pem")";
        QTest::newRow("tlsCertFile") << "tlsCertFile" << "certs/server.pem" << R"(tlsCertFile = "certs/server.pem")";
        QTest::newRow("tlsKeyFile") << "tlsKeyFile" << "server.key" << R"(tlsKeyFile = "server.key")";
        QTest::newRow("tlsAlpn") << "tlsAlpn" << "h2,http/1.1" << R"(tlsAlpn = "h2,http/1.1")";
        QTest::newRow("tlsMinVersion") << "tlsMinVersion" << "1" << R"(tlsMinVersion = "tls1.3")";
        QTest::newRow("tlsRequireClientCert") << "tlsRequireClientCert" << "1" << "tlsRequireClientCert = true";
        QTest::newRow("tlsKeyLogFile") << "tlsKeyLogFile" << "keys.log" << R"(tlsKeyLogFile = "keys.log")";
    }

    // Runs for both ports, starting each time from a default set. The stored result and the parsed
    // text must be equal as whole CommSets, not just in the one field.
    void aControlStoresWhatTheTextFormWould()
    {
        QFETCH(QString, control);
        QFETCH(QString, value);
        QFETCH(QString, toml);
        for (int port = 0; port < 2; ++port) {
            const CommSet before;
            PortDetailsPage page(port);
            page.load(before);
            // With the automatic gap ticked, the typed gap is not kept (store writes 0), so it is
            // unticked before typing.
            if (control == QStringLiteral("framingIdleMs"))
                child<QCheckBox>(page, "framingIdleAuto")->setChecked(false);
            QVERIFY(operate(child<QWidget>(page, control.toLatin1().constData()), value));
            QCOMPARE(page.problem(), std::string());

            CommSet stored = before;
            QCOMPARE(page.store(stored), std::string());
            CommSet fromText = before;
            std::string error;
            // For port index 1 and the lengthSize row this builds "[port2]\nlengthSize = 4\n".
            const std::string text = "[port" + std::to_string(port + 1) + "]\n" + toml.toStdString() + "\n";
            QVERIFY2(commset::parseTextSet(text, "t.wkt", fromText, error), error.c_str());
            // Guards against a row whose value equals the default, which would make the equality
            // check below prove nothing.
            QVERIFY(!(fromText == before)); // the row changes something
            QVERIFY(stored == fromText);
            // What a .wkx cannot keep is still named when the set is saved as one.
            const auto lost = commset::textOnlyFieldsInUse(stored);
            // The entry searched for is the port prefix plus the control's object name, for
            // example "port2.lengthMax". So each control must be named exactly as its field, and
            // every field on this page must be reported as text-only.
            QVERIFY(std::find(lost.begin(), lost.end(), "port" + std::to_string(port + 1) + "." + control.toStdString()) != lost.end());
        }
    }

    // Per port type, whether each group or control is enabled. Remote host and server name are
    // enabled only for the TCP client, and dual stack and the client-cert switch only for the TCP
    // server. UDP has no framing or TLS, and serial has framing and modem only.
    void theGroupsFollowThePortType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("framing");
        QTest::addColumn<bool>("address");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<bool>("modem");
        QTest::addColumn<bool>("remoteHost");
        QTest::addColumn<bool>("udpHosts");
        QTest::addColumn<bool>("dualStack");
        QTest::addColumn<bool>("serverName");
        QTest::addColumn<bool>("requireClientCert");

        QTest::newRow("TCP client") << int(commset::TcpClient) << true << true << true << false << true << false << false << true << false;
        QTest::newRow("TCP server") << int(commset::TcpServer) << true << true << true << false << false << false << true << false << true;
        QTest::newRow("UDP") << int(commset::Udp) << false << true << false << false << false << true << true << false << false;
        QTest::newRow("serial") << int(commset::Com) << true << false << false << true << false << false << false << false << false;
    }

    void theGroupsFollowThePortType()
    {
        QFETCH(int, type);
        QFETCH(bool, framing);
        QFETCH(bool, address);
        QFETCH(bool, tls);
        QFETCH(bool, modem);
        QFETCH(bool, remoteHost);
        QFETCH(bool, udpHosts);
        QFETCH(bool, dualStack);
        QFETCH(bool, serverName);
        QFETCH(bool, requireClientCert);

        // TLS is on, the family is IPv6, the cast mode is multicast and the bind mode is
        // bind-to-address, so that in these rows only the port type decides what is enabled.
        CommSet set;
        set.ports[0].commType = type;
        set.ports[0].tls = 1;
        set.ports[0].addressFamily = commset::FamilyIpv6;
        set.ports[0].udpCastMode = commset::Multicast;
        set.ports[0].udpBindMode = commset::BindAddress;
        PortDetailsPage page(0);
        page.load(set);
        QCOMPARE(enabled(page, "framingGroup"), framing);
        QCOMPARE(enabled(page, "addressGroup"), address);
        QCOMPARE(enabled(page, "tlsGroup"), tls);
        QCOMPARE(enabled(page, "modemGroup"), modem);
        QCOMPARE(enabled(page, "tcpClientRemoteHost"), remoteHost);
        QCOMPARE(enabled(page, "udpDestHost"), udpHosts);
        QCOMPARE(enabled(page, "udpBindHost"), udpHosts);
        QCOMPARE(enabled(page, "multicastInterface"), udpHosts);
        QCOMPARE(enabled(page, "dualStack"), dualStack);
        QCOMPARE(enabled(page, "tlsServerName"), serverName);
        QCOMPARE(enabled(page, "tlsRequireClientCert"), requireClientCert);
        QCOMPARE(enabled(page, "tlsKeyFile"), tls);
        QCOMPARE(enabled(page, "tlsKeyFileBrowse"), tls);

        // The TLS details wait for the switch.
        child<QCheckBox>(page, "tls")->setChecked(false);
        // Once the switch is off, the CA and key-log controls are disabled for every type, while
        // the tls box itself still follows the type's group.
        QVERIFY(!enabled(page, "tlsCaFile"));
        QVERIFY(!enabled(page, "tlsKeyLogFile"));
        QCOMPARE(enabled(page, "tls"), tls);
    }

    // A UDP port with every other field at its default has only its destination host enabled. The
    // bind host and multicast interface wait for their modes, and dual stack waits for a family
    // other than the default.
    void theUdpHostsFollowTheModesAndDualStackTheFamily()
    {
        CommSet set;
        commset::PortSettings& port = set.ports[0];
        port.commType = commset::Udp;
        PortDetailsPage page(0);
        page.load(set);
        QVERIFY(enabled(page, "udpDestHost"));
        QVERIFY(!enabled(page, "udpBindHost"));
        QVERIFY(!enabled(page, "multicastInterface"));
        QVERIFY(!enabled(page, "dualStack")); // an IPv4 socket has no other family to take

        port.udpBindMode = commset::BindAddress;
        port.udpCastMode = commset::Multicast;
        // After the modes change in the settings, follow is called with them, and the two hosts
        // become enabled without a new load.
        page.follow(port);
        QVERIFY(enabled(page, "udpBindHost"));
        QVERIFY(enabled(page, "multicastInterface"));
        // Using the enum value as the index relies on the family combo's items being in enum
        // order. Changing the page's own combo, without calling follow, is enough to enable dual
        // stack.
        child<QComboBox>(page, "addressFamily")->setCurrentIndex(commset::FamilyAny);
        QVERIFY(enabled(page, "dualStack"));
    }

    // Idle mode enables the gap controls, length mode enables the length controls, both enable the
    // maximum, and none enables nothing.
    void theFramingControlsFollowTheMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("idle");
        QTest::addColumn<bool>("length");
        QTest::addColumn<bool>("maximum");

        QTest::newRow("none") << int(commset::FramingNone) << false << false << false;
        QTest::newRow("idle") << int(commset::FramingIdle) << true << false << true;
        QTest::newRow("length") << int(commset::FramingLength) << false << true << true;
    }

    void theFramingControlsFollowTheMode()
    {
        QFETCH(int, mode);
        QFETCH(bool, idle);
        QFETCH(bool, length);
        QFETCH(bool, maximum);

        // Port 2 is serial so that its framing group is enabled and only the mode decides. The gap
        // starts at 5, so the final check shows that ticking automatic stores 0 in every mode,
        // none included.
        CommSet set;
        set.ports[1].commType = commset::Com;
        set.ports[1].framing = mode;
        set.ports[1].framingIdleMs = 5;
        PortDetailsPage page(1);
        page.load(set);
        QCOMPARE(enabled(page, "framingIdleAuto"), idle);
        QCOMPARE(enabled(page, "framingIdleMs"), idle);
        for (const char* name : {"lengthOffset", "lengthSize", "lengthBigEndian", "lengthIncludesHeader", "lengthAdjust", "lengthOnError"})
            QVERIFY2(enabled(page, name) == length, name);
        QCOMPARE(enabled(page, "lengthMax"), maximum);

        // The automatic gap leaves nothing to type.
        child<QCheckBox>(page, "framingIdleAuto")->setChecked(true);
        QVERIFY(!enabled(page, "framingIdleMs"));
        CommSet stored = set;
        QCOMPARE(page.store(stored), std::string());
        QCOMPARE(stored.ports[1].framingIdleMs, 0);
    }

    // Each row trips a different rule: a blank, non-ASCII text, 256 characters, a value just out
    // of range, a zero maximum, text that is not a number, and a gap of 60001 ms.
    void aValueTheFieldTableRefusesIsShownWithItsReason_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("value");

        QTest::newRow("host with a blank") << "tcpClientRemoteHost" << "my host";
        QTest::newRow("host not ASCII") << "udpDestHost" << "機器.local";
        QTest::newRow("host too long") << "udpBindHost" << QString(256, QLatin1Char('a'));
        QTest::newRow("server name with a blank") << "tlsServerName" << "a b";
        QTest::newRow("offset too large") << "lengthOffset" << "65536";
        QTest::newRow("maximum zero") << "lengthMax" << "0";
        QTest::newRow("adjustment not a number") << "lengthAdjust" << "x";
        QTest::newRow("idle gap too long") << "framingIdleMs" << "60001";
    }

    void aValueTheFieldTableRefusesIsShownWithItsReason()
    {
        QFETCH(QString, control);
        QFETCH(QString, value);

        CommSet set;
        PortDetailsPage page(0);
        page.load(set);
        // Unticked so that the framingIdleMs row takes its typed value. For the other rows it has
        // no effect on the control being tested.
        child<QCheckBox>(page, "framingIdleAuto")->setChecked(false);
        QVERIFY(operate(child<QWidget>(page, control.toLatin1().constData()), value));
        // setField on a fresh set, with literal arguments, gives the field table's own message for
        // the value. The page must show that same string in problem() and in its "problem" label,
        // and must return it from store.
        CommSet probe;
        const std::string reason = commset::setField(probe, "port1." + control.toStdString(), value.toStdString(),
            commset::FileArguments::Literal);
        QVERIFY(!reason.empty());
        QCOMPARE(page.problem(), reason);
        QCOMPARE(child<QLabel>(page, "problem")->text(), QString::fromStdString(reason));
        CommSet stored = set;
        QCOMPARE(page.store(stored), reason);
    }

    void theDialogRefusesABadHostAndKeepsItsPage()
    {
        CommSet current;
        const CommSet before = current;
        // The third constructor argument selects the first page shown. The same argument is later
        // fed back from selectedPage().
        CommSettingsDialog dialog(current, false, 0);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        // "詳細" sits under Port1's connection node and brings up the page.
        auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("pageTree"));
        const auto found = tree->findItems(QStringLiteral("詳細"), Qt::MatchExactly | Qt::MatchRecursive);
        // There is one "詳細" item per port, and the first match is Port1's.
        QCOMPARE(found.size(), 2);
        QTreeWidgetItem* details = found.front();
        QCOMPARE(details->parent()->text(0), QStringLiteral("ポート１"));
        QCOMPARE(details->parent()->parent()->text(0), ui::catalogText(commset::msg::tree::Connection));
        tree->setCurrentItem(details);
        auto* pages = dialog.findChild<QStackedWidget*>(QStringLiteral("pages"));
        auto* page = qobject_cast<PortDetailsPage*>(pages->currentWidget());
        QVERIFY(page != nullptr);
        QCOMPARE(page->port(), 0);

        operate(child<QWidget>(*page, "tcpClientRemoteHost"), QStringLiteral("bad host"));
        // OK is pressed while another page is shown, so the dialog itself must switch back to the
        // details page when it refuses the value.
        tree->setCurrentItem(tree->topLevelItem(0)->child(0)); // elsewhere: OK must come back here
        test::buttonNamed(dialog, QStringLiteral("OK"))->click();
        // The single message names the field path, the dialog stays open, and the caller's set is
        // untouched.
        QCOMPARE(messages_.size(), std::size_t(1));
        QVERIFY(messages_.front().contains(QStringLiteral("port1.tcpClientRemoteHost")));
        QVERIFY(dialog.isVisible());
        QVERIFY(current == before);
        QCOMPARE(pages->currentWidget(), page);

        operate(child<QWidget>(*page, "tcpClientRemoteHost"), QStringLiteral("::1"));
        test::buttonNamed(dialog, QStringLiteral("OK"))->click();
        // The frame reopens the dialog on the page it was left on.
        QCOMPARE(dialog.selectedPage(), CommSettingsDialog::kPages);
        CommSettingsDialog again(current, false, dialog.selectedPage());
        QCOMPARE(again.findChild<QStackedWidget*>(QStringLiteral("pages"))->currentWidget(),
            static_cast<QWidget*>(again.findChild<PortDetailsPage*>(QStringLiteral("details1"))));
        // Still one message: the second OK raised none.
        QCOMPARE(messages_.size(), std::size_t(1));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(current.ports[0].tcpClientRemoteHost, std::string("::1"));
        CommSet wanted = before;
        wanted.ports[0].tcpClientRemoteHost = "::1";
        // Comparing the whole set shows that only the corrected host changed and nothing else was
        // written.
        QVERIFY(current == wanted);
    }

    void thePageFollowsTheTypeOnTheConnectionPage()
    {
        CommSet current;
        current.ports[1].framing = commset::FramingIdle;
        // Start page 2 shows the connection page with the commType combo. Port 2's idle framing
        // lets the last check show that the framing controls are live after the switch to COM.
        CommSettingsDialog dialog(current, false, 2);
        dialog.resize(900, 640);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* pages = dialog.findChild<QStackedWidget*>(QStringLiteral("pages"));
        auto* type = pages->currentWidget()->findChild<QComboBox*>(QStringLiteral("commType"));
        QVERIFY(type != nullptr);
        const int com = type->findText(QStringLiteral("COM"), Qt::MatchContains);
        QVERIFY(com >= 0);
        type->setCurrentIndex(com);

        auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("pageTree"));
        // The last "詳細" match is port 2's page. It reflects the type chosen on the connection page
        // without the dialog being reopened.
        tree->setCurrentItem(tree->findItems(QStringLiteral("詳細"), Qt::MatchExactly | Qt::MatchRecursive).back());
        auto* page = qobject_cast<PortDetailsPage*>(pages->currentWidget());
        QVERIFY(page != nullptr);
        QCOMPARE(page->port(), 1);
        QVERIFY(enabled(*page, "modemGroup"));
        QVERIFY(!enabled(*page, "tlsGroup"));
        QVERIFY(!enabled(*page, "addressGroup"));
        QVERIFY(enabled(*page, "framingIdleAuto"));
    }

    // For each port the all-changed set is loaded and stored into a default set. Every text-only
    // field of that port must then read the same, and storing over the original set must leave it
    // equal.
    void loadingThenStoringChangesNothing()
    {
        const CommSet set = allChanged();
        QVERIFY(set.ports[0].tls == 1 && set.ports[1].commType == commset::Com);
        for (int port = 0; port < 2; ++port) {
            PortDetailsPage page(port);
            page.load(set);
            QCOMPARE(page.problem(), std::string());
            CommSet stored; // every field the page has comes from it
            QCOMPARE(page.store(stored), std::string());
            // Fields are compared as text through fieldValueText, and only those whose name starts
            // with the port prefix, for example "port1.", are compared.
            for (const commset::Field& field : commset::commSetFields()) {
                if (field.textOnly && field.name.rfind("port" + std::to_string(port + 1) + ".", 0) == 0)
                    QCOMPARE(commset::fieldValueText(stored, field), commset::fieldValueText(set, field));
            }
            // Storing over the set itself also shows that the page writes nothing outside its own
            // port's fields.
            CommSet same = set;
            QCOMPARE(page.store(same), std::string());
            QVERIFY(same == set);
        }

        // The dialog applied untouched leaves the set as it was, port pages and all.
        CommSet current = set;
        // Opened on page 1 with the all-changed set. Applying without edits must raise no message
        // and leave the set equal, so both ports' details pages store back exactly what they
        // loaded.
        CommSettingsDialog dialog(current, false, 1);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("pageTree"));
        tree->setCurrentItem(tree->findItems(QStringLiteral("詳細"), Qt::MatchExactly | Qt::MatchRecursive).front());
        auto* details = dialog.findChild<PortDetailsPage*>(QStringLiteral("details1"));
        details->findChild<QTabWidget*>(QStringLiteral("groups"))->setCurrentIndex(2); // TLS
        test::shoot(dialog, QStringLiteral("port_details"));
        dialog.apply();
        QVERIFY(messages_.empty());
        QVERIFY(current == set);
    }

    void aRunningPortsDetailsAreNotApplied()
    {
        CommSet current;
        const CommSet before = current;
        // With the second argument true, applying raises no message and leaves the set unchanged,
        // even with an invalid host and a changed framing on port 1's details page.
        CommSettingsDialog dialog(current, true, 0);
        auto* page = dialog.findChild<PortDetailsPage*>(QStringLiteral("details1"));
        QVERIFY(page != nullptr);
        operate(child<QWidget>(*page, "tcpClientRemoteHost"), QStringLiteral("bad host"));
        operate(child<QWidget>(*page, "framing"), QStringLiteral("1"));
        dialog.apply();
        QVERIFY(messages_.empty());
        QVERIFY(current == before);
    }
};

// QTEST_MAIN creates the application object and runs every private slot. The .moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(PortDetailsPageTest)
#include "PortDetailsPage_test.moc"
