// The host name lookup as a user drives it: a name, the address list, the single address that
// closes the list by itself, a failure, and the window staying live while the resolver works.
// Only "localhost" reaches the real resolver; the other cases install a resolver of their own.
#include "tools/ui/HostLookupDialog.h"

#include "gui/GuiTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest/QtTest>
#include <chrono>
#include <future>

using namespace wirelisk;
using namespace wirelisk::tools;
using wirelisk::test::buttonNamed;
using wirelisk::test::noPollerLeft;
using wirelisk::test::shoot;
using wirelisk::test::whenModal;

namespace {

// Types `name` into "ホスト名称入力" and presses OK; `offered` receives the name it showed.
void answerNameWindow(const QString& name, QString* offered, std::function<void(QDialog&)> afterOk = {})
{
    // whenModal acts once, on the first modal QDialog to appear; returning early for any other
    // dialog leaves that dialog to be rejected by whenModal itself.
    whenModal<QDialog>([name, offered, afterOk](QDialog& input) {
        if (input.objectName() != QStringLiteral("hostNameInput"))
            return;
        // The first QLineEdit in the window is taken as the name field.
        auto* edit = input.findChild<QLineEdit*>();
        if (offered != nullptr)
            *offered = edit->text();
        edit->setText(name);
        shoot(input, QStringLiteral("host_name_input"));
        buttonNamed(input, QStringLiteral("OK"))->click();
        // click() returns only after any lookup window opened by OK has run its own exec(), so
        // afterOk sees the name window as it is after the lookup.
        if (afterOk)
            afterOk(input);
    });
}

} // namespace

class HostLookupTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        // The resolver is reset so later tests reach the real one, and noPollerLeft fails the test
        // when a window it waited for never opened.
        setHostResolver({});
        QVERIFY2(noPollerLeft(), "a window the test waited for did not open");
    }

    void localhostIsTakenAtOnce()
    {
        // A non-empty start value shows that the name window really wrote an empty string into it.
        QString offered = QStringLiteral("unset");
        answerNameWindow(QStringLiteral("localhost"), &offered);
        const std::optional<QString> address = askHostAddress(nullptr);
        // This relies on slot order: it runs before any name is typed, and the next test expects
        // "localhost" offered.
        QCOMPARE(offered, QString()); // nothing typed before in this run
        QVERIFY(address.has_value());
        QCOMPARE(*address, QStringLiteral("127.0.0.1"));
    }

    void severalAddressesAreListedWithTheFirstSelected()
    {
        // Returns three addresses for "multi.test" and HostNotFound for any other name.
        setHostResolver([](const std::string& name) {
            HostLookupResult result;
            if (name == "multi.test")
                result.addresses = {"127.0.0.2", "127.0.0.3", "127.0.0.4"};
            else
                result.error = HostLookupError::HostNotFound;
            return result;
        });
        QString offered;
        QString status;
        QStringList rows;
        std::optional<QString> first;
        answerNameWindow(QStringLiteral("multi.test"), &offered);
        // Values are copied out of the lambda and checked after askHostAddress returns, because a
        // failing QCOMPARE inside it would only leave the lambda.
        whenModal<HostLookupDialog>([&](HostLookupDialog& lookup) {
            // QTRY_VERIFY keeps processing events until the lookup finishes or its timeout runs
            // out.
            QTRY_VERIFY(!lookup.busy());
            QCOMPARE(lookup.windowTitle(), QStringLiteral("IPアドレス取得"));
            QCOMPARE(lookup.findChild<QLabel*>(QStringLiteral("hostName"))->text(), QStringLiteral("multi.test"));
            status = lookup.statusLabel()->text();
            for (int row = 0; row < lookup.addressList()->rowCount(); ++row)
                rows << lookup.addressList()->item(row, 0)->text();
            first = lookup.chosenAddress();
            QCOMPARE(lookup.addressList()->horizontalHeaderItem(0)->text(), QStringLiteral("IP Address"));
            QCOMPARE(lookup.addressList()->columnWidth(0), 200);
            QVERIFY(lookup.okButton()->isEnabled());
            shoot(lookup, QStringLiteral("host_lookup_several"));
            // Selecting row 1 changes the choice from the first address to 127.0.0.3.
            lookup.addressList()->selectRow(1);
            lookup.okButton()->click();
        });
        const std::optional<QString> address = askHostAddress(nullptr);
        QCOMPARE(offered, QStringLiteral("localhost")); // the name typed last
        QCOMPARE(status, QStringLiteral("IPアドレスを選択してください。"));
        QCOMPARE(rows, (QStringList {"127.0.0.2", "127.0.0.3", "127.0.0.4"}));
        QCOMPARE(first, std::optional<QString>(QStringLiteral("127.0.0.2")));
        QCOMPARE(address, std::optional<QString>(QStringLiteral("127.0.0.3")));
    }

    void aFailureKeepsOkDisabledAndCancelChangesNothing()
    {
        // Every name fails, so the lookup window never gets an address to offer.
        setHostResolver([](const std::string&) {
            HostLookupResult result;
            result.error = HostLookupError::HostNotFound;
            return result;
        });
        QString status;
        bool okEnabled = true;
        bool nameWindowStayed = false;
        answerNameWindow(QStringLiteral("nowhere.test"), nullptr, [&](QDialog& input) {
            // Back from the failed lookup: the name window is still there to correct the name.
            nameWindowStayed = input.isVisible();
            buttonNamed(input, QStringLiteral("ｷｬﾝｾﾙ"))->click();
        });
        whenModal<HostLookupDialog>([&](HostLookupDialog& lookup) {
            QTRY_VERIFY(!lookup.busy());
            status = lookup.statusLabel()->text();
            okEnabled = lookup.okButton()->isEnabled();
            shoot(lookup, QStringLiteral("host_lookup_failed"));
            lookup.okButton()->click(); // disabled: nothing happens
            QVERIFY(lookup.isVisible());
            // Cancel returns to the name window, which afterOk then cancels, so askHostAddress
            // yields no address.
            lookup.cancelButton()->click();
        });
        const std::optional<QString> address = askHostAddress(nullptr);
        QCOMPARE(status, QStringLiteral("IPアドレスの取得に失敗しました。"));
        QVERIFY(!okEnabled);
        QVERIFY(nameWindowStayed);
        QVERIFY(!address.has_value());
    }

    void theWindowStaysLiveButClosedWhileTheResolverWorks()
    {
        // The resolver blocks on the shared future until released or 10 s pass; the promise is in
        // a shared_ptr so it outlives the lambda copies.
        auto release = std::make_shared<std::promise<void>>();
        std::shared_future<void> released = release->get_future().share();
        setHostResolver([released](const std::string&) {
            released.wait_for(std::chrono::seconds(10));
            HostLookupResult result;
            result.addresses = {"127.0.0.5", "127.0.0.6"};
            return result;
        });
        // The dialog is built directly, not through askHostAddress, so no modal polling is
        // involved.
        HostLookupDialog lookup(QStringLiteral("slow.test"));
        lookup.show();
        // The constructor returned while busy() is still true, so the resolver call is not
        // blocking this thread.
        QVERIFY(lookup.busy());
        QCOMPARE(lookup.statusLabel()->text(), QStringLiteral("IPアドレスを取得中です。"));
        QVERIFY(!lookup.okButton()->isEnabled());
        QVERIFY(!lookup.cancelButton()->isEnabled());
        QVERIFY(!lookup.addressList()->isEnabled());
        shoot(lookup, QStringLiteral("host_lookup_busy"));
        lookup.reject(); // Escape or the close box: ignored while busy
        // Processes any pending events so a close triggered by reject() would have happened before
        // visibility is checked.
        QCoreApplication::processEvents();
        QVERIFY(lookup.isVisible());

        // Releasing the future lets the resolver return its two addresses.
        release->set_value();
        QTRY_VERIFY(!lookup.busy());
        QVERIFY(lookup.isVisible()); // two addresses: the user picks
        QCOMPARE(lookup.addressList()->rowCount(), 2);
        // Emitting the signal directly stands in for a double-click, which accepts the dialog.
        emit lookup.addressList()->cellDoubleClicked(1, 0);
        QVERIFY(!lookup.isVisible());
        QCOMPARE(lookup.result(), int(QDialog::Accepted));
        QCOMPARE(lookup.chosenAddress(), std::optional<QString>(QStringLiteral("127.0.0.5")));
    }
};

QTEST_MAIN(HostLookupTest)
#include "HostLookup_test.moc"
