// The extension pages and the library list as a user drives them: only real extensions are
// listed, a choice shows on the page, the library edits its own settings, and clearing asks first.
// The search directory is a temporary folder holding the example extension, a copy of it, a
// library without the export and a file of garbage. Message boxes are answered by a hook; modal
// windows are driven from inside their exec() by a polling timer.
#include "app/DllSelectDialog.h"
#include "app/ExtensionPage.h"
#include "ui/MessageBox.h"
#include "extension/ExtensionLibrary.h"
#include "platform/Cp932.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include "gui/GuiTestSupport.h"
#include "support/TempDir.h"

#include <filesystem>

#include <QtTest/QtTest>

using namespace wirelisk;
using namespace wirelisk::app;
using ui::MessageKind;
using wirelisk::test::buttonNamed;
using wirelisk::test::noPollerLeft;
using wirelisk::test::shoot;
using wirelisk::test::whenModal;

namespace {

#ifdef WIRELISK_EXAMPLE_EXTENSION
// The example library's path comes from the build. When it is not defined the path is empty, and
// the tests that need it skip.
const QString kExample = QStringLiteral(WIRELISK_EXAMPLE_EXTENSION);
#else
const QString kExample;
#endif
// A library that loads but lacks the expected export; it must be left out of the list.
const QString kNoExport = QStringLiteral(WIRELISK_NO_EXPORT_LIBRARY);

const QString kComment1 = QStringLiteral("受信データをエコーするサンプル拡張");
const QString kComment2 = QStringLiteral("Echo mode: as received / upper case / reversed. Edit settings cycles the mode.");

// Settings of the example extension: four marker bytes, the mode byte, then three zeros. Stored
// settings are compared against this exact layout.
Bytes exampleSettings(std::uint8_t mode)
{
    return {'W', 'K', 'X', 'E', mode, 0, 0, 0};
}

// Reads a named child as a line edit or a plain text edit. When neither exists it returns "<no
// name>", so a missing widget fails the comparison instead of dereferencing null.
QString text(QWidget& parent, const char* name)
{
    if (auto* line = parent.findChild<QLineEdit*>(QLatin1String(name)))
        return line->text();
    if (auto* box = parent.findChild<QPlainTextEdit*>(QLatin1String(name)))
        return box->toPlainText();
    return QStringLiteral("<no %1>").arg(QLatin1String(name));
}

void chooseRow(DllSelectDialog& dialog, int row)
{
    // Selects the row and confirms with OK, closing the list with that library chosen.
    dialog.findChild<QTableWidget*>(QStringLiteral("dllList"))->selectRow(row);
    buttonNamed(dialog, QStringLiteral("OK"))->click();
}

} // namespace

class ExtensionPageTest : public QObject {
    Q_OBJECT

private:
    // The folder lives for the whole test case and is the only search directory while the tests
    // run.
    QTemporaryDir dir_;
    QStringList messages_;
    QList<MessageKind> kinds_;
    // The hook's answer to each box; true agrees, false declines. init resets it to true.
    bool answer_ = true;

private slots:
    void initTestCase()
    {
        if (kExample.isEmpty())
            QSKIP("the example extension is not built");
        QVERIFY(dir_.isValid());
        // The example is copied twice under different names, so the list has two real rows with
        // identical type and comments.
        QVERIFY(QFile::copy(kExample, dir_.filePath(QStringLiteral("wkx_example.so"))));
        QVERIFY(QFile::copy(kExample, dir_.filePath(QStringLiteral("wkx_second.so"))));
        QVERIFY(QFile::copy(kNoExport, dir_.filePath(QStringLiteral("no_export.so"))));
        QFile broken(dir_.filePath(QStringLiteral("broken.so")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // 300 bytes of 0x7F make a file that cannot load as a library.
        broken.write(QByteArray(300, '\x7f'));
        broken.close();
        // Searches go only to the temporary folder; cleanupTestCase clears the override.
        extension::ExtensionLibrary::overrideSearchDirectories({QFile::encodeName(dir_.path()).toStdString()});
    }

    void cleanupTestCase()
    {
        extension::ExtensionLibrary::overrideSearchDirectories({});
    }

    void init()
    {
        messages_.clear();
        kinds_.clear();
        answer_ = true;
        // Each box is recorded with its kind instead of being shown, and answered with answer_.
        ui::setMessageHook([this](const QString& message, MessageKind kind) {
            messages_.append(message);
            kinds_.append(kind);
            return answer_;
        });
    }

    void cleanup()
    {
        ui::setMessageHook({});
        QVERIFY2(noPollerLeft(), "a window the test waited for did not open");
    }

    void listShowsOnlyTheExtensions()
    {
        DllSelectDialog dialog;
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("DLL選択"));
        auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("dllList"));
        QVERIFY(table);
        const QStringList headers = {QStringLiteral("No."), QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Comment")};
        // Expected pixel widths of the No., Name, Type and Comment columns.
        const int widths[] = {34, 120, 100, 350};
        for (int column = 0; column < 4; ++column) {
            QCOMPARE(table->horizontalHeaderItem(column)->text(), headers[column]);
            QCOMPARE(table->columnWidth(column), widths[column]);
        }
        // Neither the library without the export nor the broken file is listed.
        QCOMPARE(table->rowCount(), 2);
        // Both rows report type 0x574B0001 because the second file is a copy of the first.
        const QStringList rows[] = {
            {QStringLiteral("1"), QStringLiteral("wkx_example.so"), QStringLiteral("0x574B0001"), kComment1},
            {QStringLiteral("2"), QStringLiteral("wkx_second.so"), QStringLiteral("0x574B0001"), kComment1},
        };
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 4; ++column)
                QCOMPARE(table->item(row, column)->text(), rows[row][column]);

        QCOMPARE(text(dialog, "dllDetails"), QString());
        table->selectRow(0);
        // Details are empty until a row is selected. The details list the type without the "0x"
        // prefix and show both comments.
        QCOMPARE(text(dialog, "dllDetails"),
                 QStringLiteral("Name:wkx_example.so\nType:574B0001\n\nComment(1):\n") + kComment1
                     + QStringLiteral("\n\nComment(2):\n") + kComment2);
        shoot(dialog, QStringLiteral("dll_select"));
    }

    void okWithoutAChoiceWarnsAndStays()
    {
        // This sentinel stays in place if the callback never runs.
        QString chosen = QStringLiteral("<not run>");
        bool stillOpen = false;
        whenModal<DllSelectDialog>([&](DllSelectDialog& dialog) {
            // OK with no row selected warns through the hook and leaves the dialog open.
            buttonNamed(dialog, QStringLiteral("OK"))->click();
            stillOpen = dialog.isVisible();
            // A double click chooses the row it hits.
            auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("dllList"));
            // The signal is emitted directly. A double click on row 1 chooses wkx_second.so and
            // accepts, so exec() returns Accepted.
            emit table->cellDoubleClicked(1, 2);
            chosen = QString::fromStdString(dialog.selectedName());
        });
        DllSelectDialog dialog;
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(stillOpen);
        QCOMPARE(messages_, QStringList {QStringLiteral("DLLが選択されていません")});
        QCOMPARE(kinds_, QList<MessageKind> {MessageKind::Warning});
        QCOMPARE(chosen, QStringLiteral("wkx_second.so"));
    }

    void choosingShowsTheLibraryAndStoreTakesIt()
    {
        commset::CommSet set;
        set.ports[1].extensionDllPath = "wkx_second.so";
        set.ports[1].extensionDllSettings = exampleSettings(2);
        // Page index 0 edits ports[0]; its title shows the port as "ポート１".
        ExtensionPage page(0);
        page.resize(520, 330);
        page.show();
        page.load(set);
        QCOMPARE(page.windowTitle(), QStringLiteral("拡張(ポート１)"));
        // ports[0] has no library in the set, so the fields start empty and only "DLLを選択..." is
        // enabled.
        for (const char* name : {"dllPath", "dllType", "dllComment1", "dllComment2"})
            QCOMPARE(text(page, name), QString());
        QVERIFY(buttonNamed(page, QStringLiteral("DLLを選択..."))->isEnabled());
        QVERIFY(!buttonNamed(page, QStringLiteral("DLLをクリア..."))->isEnabled());
        QVERIFY(!buttonNamed(page, QStringLiteral("詳細設定..."))->isEnabled());

        whenModal<DllSelectDialog>([](DllSelectDialog& dialog) { chooseRow(dialog, 0); });
        buttonNamed(page, QStringLiteral("DLLを選択..."))->click();
        QCOMPARE(text(page, "dllPath"), QStringLiteral("wkx_example.so"));
        QCOMPARE(text(page, "dllType"), QStringLiteral("0x574B0001"));
        QCOMPARE(text(page, "dllComment1"), kComment1);
        QCOMPARE(text(page, "dllComment2"), kComment2);
        QVERIFY(buttonNamed(page, QStringLiteral("DLLをクリア..."))->isEnabled());
        QVERIFY(buttonNamed(page, QStringLiteral("詳細設定..."))->isEnabled());
        shoot(page, QStringLiteral("extension_page"));

        // The example moves its mode on each time it edits its settings.
        buttonNamed(page, QStringLiteral("詳細設定..."))->click();
        // Two edits of the example's settings leave them at mode 2, as the stored bytes show.
        buttonNamed(page, QStringLiteral("詳細設定..."))->click();
        commset::CommSet stored = set;
        page.store(stored);
        QCOMPARE(stored.ports[0].extensionDllPath, std::string("wkx_example.so"));
        QCOMPARE(stored.ports[0].extensionDllSettings, exampleSettings(2));
        QCOMPARE(stored.ports[1], set.ports[1]); // the other port is not this page's

        // The same choice again keeps the settings; another one drops them.
        whenModal<DllSelectDialog>([](DllSelectDialog& dialog) { chooseRow(dialog, 0); });
        buttonNamed(page, QStringLiteral("DLLを選択..."))->click();
        page.store(stored);
        // Choosing the same library again keeps the edited mode-2 settings.
        QCOMPARE(stored.ports[0].extensionDllSettings, exampleSettings(2));
        whenModal<DllSelectDialog>([](DllSelectDialog& dialog) { chooseRow(dialog, 1); });
        buttonNamed(page, QStringLiteral("DLLを選択..."))->click();
        QCOMPARE(text(page, "dllPath"), QStringLiteral("wkx_second.so"));
        page.store(stored);
        QCOMPARE(stored.ports[0].extensionDllPath, std::string("wkx_second.so"));
        // Choosing a different library drops the settings to empty.
        QCOMPARE(stored.ports[0].extensionDllSettings, Bytes {});
        // Cancelling the list changes nothing.
        whenModal<DllSelectDialog>([](DllSelectDialog& dialog) {
            buttonNamed(dialog, QStringLiteral("ｷｬﾝｾﾙ"))->click();
        });
        buttonNamed(page, QStringLiteral("DLLを選択..."))->click();
        QCOMPARE(text(page, "dllPath"), QStringLiteral("wkx_second.so"));
        // None of these steps showed a box.
        QVERIFY(messages_.isEmpty());
    }

    void clearAsksAndEmptiesBoth()
    {
        commset::CommSet set;
        set.ports[1].extensionDllPath = "wkx_example.so";
        set.ports[1].extensionDllSettings = exampleSettings(1);
        // Page index 1 edits ports[1], titled "ポート２".
        ExtensionPage page(1);
        page.show();
        page.load(set);
        QCOMPARE(page.windowTitle(), QStringLiteral("拡張(ポート２)"));
        QCOMPARE(text(page, "dllPath"), QStringLiteral("wkx_example.so"));

        // Declining the question leaves the path and settings exactly as loaded.
        answer_ = false;
        buttonNamed(page, QStringLiteral("DLLをクリア..."))->click();
        QCOMPARE(messages_, QStringList {QStringLiteral("選択されているDLLをクリアします。\nよろしいですか？")});
        QCOMPARE(kinds_, QList<MessageKind> {MessageKind::Question});
        commset::CommSet stored = set;
        page.store(stored);
        QCOMPARE(stored.ports[1], set.ports[1]);

        answer_ = true;
        // Agreeing clears both the path and the settings, and disables clear and settings editing.
        buttonNamed(page, QStringLiteral("DLLをクリア..."))->click();
        QCOMPARE(text(page, "dllPath"), QString());
        QCOMPARE(text(page, "dllType"), QString());
        QVERIFY(!buttonNamed(page, QStringLiteral("DLLをクリア..."))->isEnabled());
        QVERIFY(!buttonNamed(page, QStringLiteral("詳細設定..."))->isEnabled());
        page.store(stored);
        QCOMPARE(stored.ports[1].extensionDllPath, std::string());
        QCOMPARE(stored.ports[1].extensionDllSettings, Bytes {});
    }

    // Loading a library runs its code: a set's library is not loaded while its folder waits for
    // the user's trust, and a relative one comes from the set's folder.
    void aSetsLibraryLoadsOnlyWhenTrustedAndFromTheSetsFolder()
    {
        if (kExample.isEmpty())
            QSKIP("the example extension is not built");
        test::TempDir dir;
        // The library sits in a "lib" subfolder of the set's folder and is named by a relative
        // path.
        std::filesystem::create_directories(dir.file("lib"));
        std::filesystem::copy_file(kExample.toStdString(), dir.file("lib/beside.so"));
        commset::CommSet set;
        set.ports[0].extensionDllPath = "lib/beside.so";
        set.ports[0].extensionDllSettings = exampleSettings(1);

        ExtensionPage waiting(0);
        // With the folder not trusted, the path is shown but the library is not loaded. There is
        // no type, the explanation goes into the first comment, and settings cannot be edited.
        waiting.setCodeContext(dir.path(), false);
        waiting.load(set);
        QCOMPARE(text(waiting, "dllPath"), QStringLiteral("lib/beside.so"));
        QCOMPARE(text(waiting, "dllType"), QString());
        QCOMPARE(text(waiting, "dllComment1"), QStringLiteral("信頼されていないフォルダーの通信セットのため、DLLは読み込んでいません。"));
        QVERIFY(!buttonNamed(waiting, QStringLiteral("詳細設定..."))->isEnabled());
        commset::CommSet stored;
        waiting.store(stored);
        // store still writes back the unloaded library's path and settings unchanged.
        QCOMPARE(stored.ports[0], set.ports[0]);

        ExtensionPage trusted(0);
        // Once the folder is trusted, the relative path resolves against it and the library loads.
        trusted.setCodeContext(dir.path(), true);
        trusted.load(set);
        QCOMPARE(text(trusted, "dllType"), QStringLiteral("0x574B0001"));
        QCOMPARE(text(trusted, "dllComment1"), kComment1);
    }

    void aLibraryThatDoesNotLoadShowsNothing()
    {
        // These cover three failures: a library without the export, a file of garbage, and a name
        // not found in the search folder.
        const char* names[] = {"no_export.so", "broken.so", "missing.so"};
        for (const char* name : names) {
            commset::CommSet set;
            set.ports[0].extensionDllPath = name;
            set.ports[0].extensionDllSettings = exampleSettings(1);
            ExtensionPage page(0);
            page.load(set);
            // A library that fails to load leaves the page blank and clear disabled.
            QCOMPARE(text(page, "dllPath"), QString());
            QVERIFY(!buttonNamed(page, QStringLiteral("DLLをクリア..."))->isEnabled());
            // What the page cannot show it still keeps.
            commset::CommSet stored;
            page.store(stored);
            QCOMPARE(stored.ports[0], set.ports[0]);
        }
    }
};

QTEST_MAIN(ExtensionPageTest)
#include "ExtensionPage_test.moc"
