// "ｷｬﾌﾟﾁｬ設定" as a user drives it: the capture page filled from the settings and written back
// (with the capture address on OK), what counts as a change of the display, the filter list's
// editing through "ﾌｨﾙﾀ設定" and "ﾊﾞｲﾄ設定", Apply and Cancel, and a colour filter file saved
// and read back through the page.
#include "capture/ui/CaptureSettingsSheet.h"

#include "capture/FilterEditing.h"
#include "capture/ui/FilterEntryDialog.h"
#include "capture/ui/FilterPage.h"
#include "commset/MessageIds.h"
#include "ui/ColorButton.h"
#include "ui/MessageBox.h"
#include "gui/GuiTestSupport.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest/QtTest>

using namespace wirelisk;
using capture::ByteCondition;
using capture::ByteConditionDialog;
using capture::CaptureSettings;
using capture::CaptureSettingsSheet;
using capture::FilterEntry;
using capture::FilterEntryDialog;
using capture::FilterMode;
using capture::SheetFileChoice;
using capture::TextCode;
using wirelisk::test::buttonNamed;
using wirelisk::test::noPollerLeft;
using wirelisk::test::shoot;
using wirelisk::test::whenModal;

namespace {

namespace msg = commset::msg;

// The first two are the local addresses offered in the capture address list. kEarlier is an
// address already captured on that is not in that list, so a test can tell whether OK wrote a new
// capture address.
constexpr std::uint32_t kFirst = commset::ipv4(192, 168, 1, 10);
constexpr std::uint32_t kSecond = commset::ipv4(10, 0, 0, 2);
constexpr std::uint32_t kEarlier = commset::ipv4(127, 0, 0, 1);

// Builds an entry whose only condition is a source port. Its fixed text and back colours are read
// back from the list rows on the filter page.
FilterEntry namedEntry(const char* name, std::uint16_t sourcePort, bool checked)
{
    FilterEntry entry = capture::newFilterEntry();
    entry.name = name;
    entry.sourcePort = sourcePort;
    entry.checked = checked;
    entry.textColor = capture::rgbColor(0x00, 0x88, 0x00);
    entry.backColor = capture::rgbColor(0xCC, 0xFF, 0xCC);
    return entry;
}

// Every field here differs from what the tests change it to. It sets address index 1, EUC (text
// code combo index 3), ShowChecked (mode combo index 1), auto-save on, HTTP ticked and DNS not
// ticked.
CaptureSettings startingSettings()
{
    CaptureSettings settings;
    settings.localAddresses = {kFirst, kSecond};
    settings.addressIndex = 1;
    settings.captureAddress = kEarlier;
    settings.textCode = TextCode::Euc;
    settings.filterMode = FilterMode::ShowChecked;
    settings.autoSaveDir = "/tmp/capture";
    settings.autoSavePrefix = "CAPX";
    settings.autoSaveOn = true;
    settings.clearOnFileSwitch = true;
    settings.filters = {namedEntry("HTTP", 80, true), namedEntry("DNS", 53, false)};
    return settings;
}

// Compares field by field every field that startingSettings sets. It is used where a test must
// prove that nothing at all was written back.
bool sameSettings(const CaptureSettings& a, const CaptureSettings& b)
{
    return a.localAddresses == b.localAddresses && a.addressIndex == b.addressIndex && a.captureAddress == b.captureAddress
        && a.filterMode == b.filterMode && a.textCode == b.textCode && a.autoSaveDir == b.autoSaveDir
        && a.autoSavePrefix == b.autoSavePrefix && a.autoSaveOn == b.autoSaveOn
        && a.clearOnFileSwitch == b.clearOnFileSwitch && a.filters == b.filters;
}

// Looks a child up by object name and aborts the whole run with qFatal when it is missing. A
// renamed widget then fails with its name rather than on a null pointer.
template <class T>
T* child(QWidget& parent, const char* name)
{
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr)
        qFatal("no child %s", name);
    return found;
}

void click(QWidget& parent, const char* name)
{
    child<QPushButton>(parent, name)->click();
}

// Finds a button by its visible text through buttonNamed. It is used for OK, Apply and Cancel,
// which are looked up by text rather than by object name.
void clickText(QWidget& parent, const QString& text)
{
    QPushButton* button = buttonNamed(parent, text);
    if (button == nullptr)
        qFatal("no button %s", qPrintable(text));
    button->click();
}

// Selecting the only child of the page tree's root switches the stacked widget to the filter page,
// index 1.
void showFilterPage(CaptureSettingsSheet& sheet)
{
    auto* tree = child<QTreeWidget>(sheet, "pageTree");
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
}

QStringList rowNames(QWidget& sheet)
{
    QStringList names;
    auto* list = child<QTreeWidget>(sheet, "filterList");
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        names << list->topLevelItem(row)->text(0);
    return names;
}

void selectRow(QWidget& sheet, int row)
{
    auto* list = child<QTreeWidget>(sheet, "filterList");
    list->setCurrentItem(list->topLevelItem(row));
}

// Answers every message box with `answer` and remembers the texts.
struct MessageRecorder {
    // Holds every message text in the order shown. The tests clear it between steps so that each
    // check sees only the messages of its own step.
    QStringList texts;
    bool answer = true;

    // Replaces the message boxes with a hook that records each text and returns answer as the
    // user's reply. The destructor clears the hook, so the recorder must live through every step
    // that raises a message.
    MessageRecorder()
    {
        ui::setMessageHook([this](const QString& text, ui::MessageKind) {
            texts << text;
            return answer;
        });
    }
    ~MessageRecorder() { ui::setMessageHook({}); }
};

// Replaces the sheet's file and folder choosers. Each request is recorded with its kind and
// suggested name, and answer is returned; an empty answer acts as a cancelled chooser.
struct FileChooser {
    QList<QPair<SheetFileChoice, QString>> asked;
    QString answer;

    FileChooser()
    {
        capture::setSheetFileHook([this](SheetFileChoice choice, const QString& suggested) {
            asked.append({choice, suggested});
            return answer;
        });
    }
    ~FileChooser() { capture::setSheetFileHook({}); }
};

} // namespace

class CaptureSettingsSheetTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test function. It fails when a handler set up with whenModal never met its
    // window.
    void cleanup() { QVERIFY2(noPollerLeft(), "a window the test waited for did not open"); }

    void capturePageShowsTheSettingsAndOkWritesThem()
    {
        CaptureSettings settings = startingSettings();
        CaptureSettingsSheet sheet(settings);
        sheet.show();
        QCOMPARE(sheet.windowTitle(), QStringLiteral("ｷｬﾌﾟﾁｬ設定"));
        auto* tree = child<QTreeWidget>(sheet, "pageTree");
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem* root = tree->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("ｷｬﾌﾟﾁｬ設定"));
        QCOMPARE(root->childCount(), 1);
        QCOMPARE(root->child(0)->text(0), QStringLiteral("表示ﾌｨﾙﾀ"));
        auto* stack = sheet.findChild<QStackedWidget*>();
        // The capture page is index 0 of the stack and is the page shown first.
        QCOMPARE(stack->currentIndex(), 0);

        auto* address = child<QComboBox>(sheet, "captureAddressCombo");
        QVERIFY(address->isEnabled());
        QCOMPARE(address->count(), 2);
        QCOMPARE(address->itemText(0), QStringLiteral("192.168.1.10"));
        QCOMPARE(address->itemText(1), QStringLiteral("10.0.0.2"));
        // The selected index follows addressIndex 1, not captureAddress, which is not in the list
        // at all.
        QCOMPARE(address->currentIndex(), 1);
        auto* textCode = child<QComboBox>(sheet, "textCodeCombo");
        QCOMPARE(textCode->count(), 5);
        const QStringList codes {"ASCII", "SHIFTJIS", "JIS", "EUC", "UTF8"};
        for (int i = 0; i < codes.size(); ++i)
            QCOMPARE(textCode->itemText(i), codes[i]);
        // Index 3 is EUC in the order ASCII, SHIFTJIS, JIS, EUC, UTF8.
        QCOMPARE(textCode->currentIndex(), 3);
        QVERIFY(child<QCheckBox>(sheet, "autoSaveCheck")->isChecked());
        QCOMPARE(child<QCheckBox>(sheet, "autoSaveCheck")->text(), QStringLiteral("保存を行う"));
        QCOMPARE(child<QLineEdit>(sheet, "autoSaveDirEdit")->text(), QStringLiteral("/tmp/capture"));
        QCOMPARE(child<QLineEdit>(sheet, "autoSavePrefixEdit")->text(), QStringLiteral("CAPX"));
        QVERIFY(child<QCheckBox>(sheet, "clearOnSwitchCheck")->isChecked());
        QCOMPARE(child<QCheckBox>(sheet, "clearOnSwitchCheck")->text(), QStringLiteral("ﾌｧｲﾙ切替時に表示ﾛｸﾞを削除する。"));
        QVERIFY(child<QLabel>(sheet, "autoSaveNote")->text().startsWith(QStringLiteral("通信ログをリアルタイムにファイル保存します。\n")));
        shoot(sheet, QStringLiteral("capture_settings_capture"));

        // Auto-save off disables the four controls below it.
        child<QCheckBox>(sheet, "autoSaveCheck")->setChecked(false);
        for (const char* name : {"autoSaveDirEdit", "autoSaveDirButton", "autoSavePrefixEdit", "clearOnSwitchCheck"})
            QVERIFY2(!child<QWidget>(sheet, name)->isEnabled(), name);
        child<QCheckBox>(sheet, "autoSaveCheck")->setChecked(true);
        for (const char* name : {"autoSaveDirEdit", "autoSaveDirButton", "autoSavePrefixEdit", "clearOnSwitchCheck"})
            QVERIFY2(child<QWidget>(sheet, name)->isEnabled(), name);

        // "..." takes a chosen folder and keeps the text when the chooser is cancelled.
        {
            // The chooser's scope ends at the closing brace, which removes the hook before OK is
            // clicked.
            FileChooser chooser;
            chooser.answer = QStringLiteral("/var/tmp/chosen");
            click(sheet, "autoSaveDirButton");
            // The chooser is offered the folder text currently in the edit as its suggestion.
            QCOMPARE(chooser.asked.size(), 1);
            QCOMPARE(chooser.asked[0].first, SheetFileChoice::SaveFolder);
            QCOMPARE(chooser.asked[0].second, QStringLiteral("/tmp/capture"));
            chooser.answer.clear();
            click(sheet, "autoSaveDirButton");
            // The second click, with an empty answer, leaves the folder chosen by the first click
            // in place.
            QCOMPARE(child<QLineEdit>(sheet, "autoSaveDirEdit")->text(), QStringLiteral("/var/tmp/chosen"));
        }

        address->setCurrentIndex(0);
        textCode->setCurrentIndex(4);
        child<QLineEdit>(sheet, "autoSavePrefixEdit")->setText(QStringLiteral("NEXT"));
        child<QCheckBox>(sheet, "clearOnSwitchCheck")->setChecked(false);
        QSignalSpy applied(&sheet, &CaptureSettingsSheet::applied);
        CaptureSettings seenOnApplied;
        // The lambda copies settings at the moment applied is emitted. This shows the capture
        // address is already written when listeners are told.
        connect(&sheet, &CaptureSettingsSheet::applied, this, [&] { seenOnApplied = settings; });
        clickText(sheet, QStringLiteral("OK"));
        QCOMPARE(sheet.result(), int(QDialog::Accepted));
        QCOMPARE(applied.count(), 1);
        QCOMPARE(settings.addressIndex, 0);
        QCOMPARE(settings.captureAddress, kFirst);
        QCOMPARE(seenOnApplied.captureAddress, kFirst); // set before the window hears of it
        QCOMPARE(settings.textCode, TextCode::Utf8);
        QCOMPARE(settings.autoSaveDir, std::string("/var/tmp/chosen"));
        QCOMPARE(settings.autoSavePrefix, std::string("NEXT"));
        QVERIFY(settings.autoSaveOn);
        QVERIFY(!settings.clearOnFileSwitch);
        // The text code changed from EUC to UTF8, which counts as a change of the display.
        QVERIFY(sheet.displayAffected());
    }

    void applyAloneLeavesTheCaptureAddress()
    {
        CaptureSettings settings = startingSettings();
        CaptureSettingsSheet sheet(settings);
        child<QComboBox>(sheet, "captureAddressCombo")->setCurrentIndex(0);
        // Apply writes the selected index, but only OK copies the selected address into
        // captureAddress, so it stays kEarlier.
        clickText(sheet, QStringLiteral("適用"));
        QCOMPARE(settings.addressIndex, 0);
        QCOMPARE(settings.captureAddress, kEarlier);
    }

    void noLocalAddressDisablesTheListOnly()
    {
        CaptureSettings settings = startingSettings();
        settings.localAddresses.clear();
        settings.addressIndex = -1;
        CaptureSettingsSheet sheet(settings);
        auto* address = child<QComboBox>(sheet, "captureAddressCombo");
        QVERIFY(!address->isEnabled());
        QCOMPARE(address->count(), 0);
        QCOMPARE(child<QComboBox>(sheet, "textCodeCombo")->currentIndex(), 3);
        QVERIFY(child<QCheckBox>(sheet, "autoSaveCheck")->isChecked());
        QCOMPARE(child<QLineEdit>(sheet, "autoSaveDirEdit")->text(), QStringLiteral("/tmp/capture"));
        QCOMPARE(child<QLineEdit>(sheet, "autoSavePrefixEdit")->text(), QStringLiteral("CAPX"));
        QVERIFY(child<QCheckBox>(sheet, "clearOnSwitchCheck")->isChecked());
        shoot(sheet, QStringLiteral("capture_settings_no_address"));

        // No address to take: OK keeps the one captured on before.
        clickText(sheet, QStringLiteral("OK"));
        // With no address to choose, addressIndex stays -1 and captureAddress is not touched by
        // OK.
        QCOMPARE(settings.addressIndex, -1);
        QCOMPARE(settings.captureAddress, kEarlier);
    }

    void displayIsAffectedByTextCodeModeAndFiltersOnly()
    {
        struct Case {
            const char* what;
            std::function<void(CaptureSettingsSheet&)> change;
            bool affected;
        };
        // Each case builds its own settings and sheet, makes one change and presses Apply twice.
        // Only the text code, the filter mode and a filter tick set displayAffected; auto-save
        // fields and the capture address do not.
        const Case cases[] = {
            {"nothing", [](CaptureSettingsSheet&) {}, false},
            {"text code", [](CaptureSettingsSheet& s) { child<QComboBox>(s, "textCodeCombo")->setCurrentIndex(0); }, true},
            {"filter mode", [](CaptureSettingsSheet& s) { child<QComboBox>(s, "filterModeCombo")->setCurrentIndex(2); }, true},
            {"a tick",
             [](CaptureSettingsSheet& s) {
                 child<QTreeWidget>(s, "filterList")->topLevelItem(1)->setCheckState(0, Qt::Checked);
             },
             true},
            {"auto-save",
             [](CaptureSettingsSheet& s) {
                 child<QCheckBox>(s, "autoSaveCheck")->setChecked(false);
                 child<QLineEdit>(s, "autoSavePrefixEdit")->setText(QStringLiteral("OTHER"));
                 child<QCheckBox>(s, "clearOnSwitchCheck")->setChecked(false);
             },
             false},
            {"address", [](CaptureSettingsSheet& s) { child<QComboBox>(s, "captureAddressCombo")->setCurrentIndex(0); }, false},
        };
        for (const Case& c : cases) {
            CaptureSettings settings = startingSettings();
            CaptureSettingsSheet sheet(settings);
            c.change(sheet);
            // displayAffected reflects only what has been written, so a change made on the page
            // alone does not set it.
            QVERIFY2(!sheet.displayAffected(), c.what); // nothing written yet
            clickText(sheet, QStringLiteral("適用"));
            QVERIFY2(sheet.displayAffected() == c.affected, c.what);
            clickText(sheet, QStringLiteral("適用")); // a second Apply does not forget it
            QVERIFY2(sheet.displayAffected() == c.affected, c.what);
        }
    }

    void filterPageEditsTheListAndApplyWritesIt()
    {
        MessageRecorder messages;
        CaptureSettings settings = startingSettings();
        CaptureSettingsSheet sheet(settings);
        sheet.show();
        showFilterPage(sheet);
        // showFilterPage must bring the filter page forward, at stack index 1.
        QCOMPARE(sheet.findChild<QStackedWidget*>()->currentIndex(), 1);

        auto* mode = child<QComboBox>(sheet, "filterModeCombo");
        QCOMPARE(mode->count(), 3);
        QCOMPARE(mode->itemText(0), QStringLiteral("全て表示(ﾁｪｯｸ有は色有効)"));
        QCOMPARE(mode->itemText(1), QStringLiteral("ﾁｪｯｸ有を表示する"));
        QCOMPARE(mode->itemText(2), QStringLiteral("ﾁｪｯｸ有を表示しない"));
        // Index 1 is ShowChecked, as set in startingSettings.
        QCOMPARE(mode->currentIndex(), 1);

        auto* list = child<QTreeWidget>(sheet, "filterList");
        QCOMPARE(list->headerItem()->text(0), QStringLiteral("Name"));
        QCOMPARE(list->headerItem()->text(1), QStringLiteral("Setting"));
        QCOMPARE(rowNames(sheet), (QStringList {"HTTP", "DNS"}));
        // The Setting column lists the entry's conditions. An entry with only a source port reads
        // SourcePort=80.
        QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("SourcePort=80"));
        QCOMPARE(list->topLevelItem(0)->checkState(0), Qt::Checked);
        QCOMPARE(list->topLevelItem(1)->checkState(0), Qt::Unchecked);
        // The text colour is applied to the foreground of column 0 and the back colour to the
        // background of column 1; one of each is checked.
        QCOMPARE(list->topLevelItem(0)->foreground(0).color(), QColor(0x00, 0x88, 0x00));
        QCOMPARE(list->topLevelItem(0)->background(1).color(), QColor(0xCC, 0xFF, 0xCC));

        // Nothing selected: only new, delete all, read and save.
        const auto enabled = [&](const char* name) { return child<QPushButton>(sheet, name)->isEnabled(); };
        // With no row selected, only the buttons that need no row are enabled.
        QVERIFY(enabled("filterAdd") && enabled("filterDeleteAll") && enabled("filterRead") && enabled("filterSave"));
        QVERIFY(!enabled("filterEdit") && !enabled("filterDelete") && !enabled("filterUp") && !enabled("filterDown"));
        QCOMPARE(child<QPushButton>(sheet, "filterAdd")->text(), QStringLiteral("新規(&N)..."));
        QCOMPARE(child<QPushButton>(sheet, "filterEdit")->text(), QStringLiteral("編集(&E)..."));
        QCOMPARE(child<QPushButton>(sheet, "filterDelete")->text(), QStringLiteral("削除(&D)..."));
        QCOMPARE(child<QPushButton>(sheet, "filterUp")->text(), QStringLiteral("上へ(&U)"));
        QCOMPARE(child<QPushButton>(sheet, "filterDown")->text(), QStringLiteral("下へ(&W)"));
        QCOMPARE(child<QPushButton>(sheet, "filterDeleteAll")->text(), QStringLiteral("全て削除(&A)..."));
        QCOMPARE(child<QPushButton>(sheet, "filterRead")->text(), QStringLiteral("読み込み(&R)..."));
        QCOMPARE(child<QPushButton>(sheet, "filterSave")->text(), QStringLiteral("保存(&S)..."));

        // A new entry through "ﾌｨﾙﾀ設定", with a colour chosen.
        QString caption;
        // The handler is registered before filterAdd is clicked and runs while the entry dialog is
        // open. It fills the fields and presses OK inside that dialog.
        whenModal<FilterEntryDialog>([&](FilterEntryDialog& dialog) {
            caption = dialog.windowTitle();
            QCOMPARE(child<QLineEdit>(dialog, "nameEdit")->text(), QStringLiteral("New Name"));
            child<QLineEdit>(dialog, "nameEdit")->setText(QStringLiteral("Mine"));
            child<QLineEdit>(dialog, "destIpEdit")->setText(QStringLiteral("10.0.0.2"));
            child<QComboBox>(dialog, "protocolCombo")->setCurrentIndex(1);
            child<QLineEdit>(dialog, "destPortEdit")->setText(QStringLiteral("8080"));
            // This nested handler is registered before the colour button is pressed, so it answers
            // the colour dialog from inside the entry dialog's handler.
            whenModal<QColorDialog>([](QColorDialog& chooser) {
                chooser.setCurrentColor(QColor(0x12, 0x34, 0x56));
                chooser.accept();
            });
            child<ui::ColorButton>(dialog, "textColorButton")->click();
            shoot(dialog, QStringLiteral("capture_filter_entry"));
            clickText(dialog, QStringLiteral("OK"));
        });
        click(sheet, "filterAdd");
        QCOMPARE(caption, QStringLiteral("ﾌｨﾙﾀ設定 - 新規登録"));
        QCOMPARE(rowNames(sheet), (QStringList {"HTTP", "DNS", "Mine"}));
        QTreeWidgetItem* added = list->topLevelItem(2);
        // A new entry is appended at the end, selected and ticked. As the last row, it can move up
        // but not down.
        QVERIFY(added->isSelected());
        QCOMPARE(added->checkState(0), Qt::Checked);
        // Protocol combo index 1 shows as TCP. The conditions appear in the order DestIP, Protcol,
        // DestPort.
        QCOMPARE(added->text(1), QStringLiteral("DestIP=10.0.0.2,Protcol=TCP,DestPort=8080"));
        QCOMPARE(added->foreground(0).color(), QColor(0x12, 0x34, 0x56));
        // No back colour was chosen, so it is white.
        QCOMPARE(added->background(0).color(), QColor(Qt::white));
        QVERIFY(enabled("filterUp") && !enabled("filterDown") && enabled("filterEdit") && enabled("filterDelete"));
        shoot(sheet, QStringLiteral("capture_settings_filters"));

        // Up twice: at the top, up is disabled; down moves it back.
        click(sheet, "filterUp");
        click(sheet, "filterUp");
        // From row 2, two Ups reach row 0 and disable Up. One Down then puts it at row 1 and keeps
        // it selected.
        QCOMPARE(rowNames(sheet), (QStringList {"Mine", "HTTP", "DNS"}));
        QVERIFY(!enabled("filterUp") && enabled("filterDown"));
        click(sheet, "filterDown");
        QCOMPARE(rowNames(sheet), (QStringList {"HTTP", "Mine", "DNS"}));
        QVERIFY(list->topLevelItem(1)->isSelected());

        // Edit, by double click, renames it in place.
        whenModal<FilterEntryDialog>([&](FilterEntryDialog& dialog) {
            caption = dialog.windowTitle();
            QCOMPARE(child<QLineEdit>(dialog, "destPortEdit")->text(), QStringLiteral("8080"));
            // A source port that was never entered shows as an empty field.
            QCOMPARE(child<QLineEdit>(dialog, "sourcePortEdit")->text(), QString());
            child<QLineEdit>(dialog, "nameEdit")->setText(QStringLiteral("Renamed"));
            clickText(dialog, QStringLiteral("OK"));
        });
        // Emitting itemDoubleClicked takes the same path as double-clicking row 1 and opens the
        // edit dialog for that row.
        emit list->itemDoubleClicked(list->topLevelItem(1), 0);
        QCOMPARE(caption, QStringLiteral("ﾌｨﾙﾀ設定 - 編集"));
        QCOMPARE(rowNames(sheet), (QStringList {"HTTP", "Renamed", "DNS"}));

        // Untick the first; delete the second after saying Cancel once.
        list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        selectRow(sheet, 1);
        // With answer false, the delete question is answered no and the list stays as it was. The
        // question quotes the entry's name.
        messages.answer = false;
        click(sheet, "filterDelete");
        QCOMPARE(messages.texts.size(), 1);
        QCOMPARE(messages.texts[0], QStringLiteral("Renamed\n\nを削除します。\nよろしいですか？"));
        QCOMPARE(rowNames(sheet), (QStringList {"HTTP", "Renamed", "DNS"}));
        messages.answer = true;
        click(sheet, "filterDelete");
        QCOMPARE(rowNames(sheet), (QStringList {"HTTP", "DNS"}));

        mode->setCurrentIndex(2);
        // The page keeps its edits to itself until Apply, so settings still holds the original two
        // entries with HTTP ticked.
        QCOMPARE(settings.filters.size(), std::size_t(2)); // nothing written before Apply
        QCOMPARE(settings.filters[0].checked, true);
        QSignalSpy applied(&sheet, &CaptureSettingsSheet::applied);
        clickText(sheet, QStringLiteral("適用"));
        QCOMPARE(applied.count(), 1);
        QCOMPARE(settings.filterMode, FilterMode::HideChecked);
        QCOMPARE(settings.filters.size(), std::size_t(2));
        QCOMPARE(settings.filters[0].name, std::string("HTTP"));
        QVERIFY(!settings.filters[0].checked);
        QCOMPARE(settings.filters[1].name, std::string("DNS"));
        QVERIFY(sheet.displayAffected());
        // Apply writes and emits applied but leaves the sheet open, unlike OK.
        QCOMPARE(sheet.isVisible(), true);

        // Delete all, after its question; save and delete all go dark with the list empty.
        messages.texts.clear();
        click(sheet, "filterDeleteAll");
        QCOMPARE(messages.texts, QStringList {QStringLiteral("登録されているデータを削除します。\nよろしいですか？")});
        QCOMPARE(rowNames(sheet), QStringList {});
        // With no rows, Save and Delete all are disabled, while Read and New stay available.
        QVERIFY(!enabled("filterSave") && !enabled("filterDeleteAll") && enabled("filterRead") && enabled("filterAdd"));
        clickText(sheet, QStringLiteral("OK"));
        QVERIFY(settings.filters.empty());
        // OK writes the now empty list and emits applied a second time.
        QCOMPARE(applied.count(), 2);
    }

    void cancelWritesNothing()
    {
        MessageRecorder messages;
        const CaptureSettings before = startingSettings();
        CaptureSettings settings = before;
        // Every page is changed, including Delete all answered yes, before Cancel. Nothing may
        // reach settings, and applied must never be emitted.
        CaptureSettingsSheet sheet(settings);
        QSignalSpy applied(&sheet, &CaptureSettingsSheet::applied);
        child<QComboBox>(sheet, "captureAddressCombo")->setCurrentIndex(0);
        child<QComboBox>(sheet, "textCodeCombo")->setCurrentIndex(0);
        child<QCheckBox>(sheet, "autoSaveCheck")->setChecked(false);
        child<QComboBox>(sheet, "filterModeCombo")->setCurrentIndex(0);
        child<QTreeWidget>(sheet, "filterList")->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        click(sheet, "filterDeleteAll");
        clickText(sheet, QStringLiteral("ｷｬﾝｾﾙ"));
        QCOMPARE(sheet.result(), int(QDialog::Rejected));
        QCOMPARE(applied.count(), 0);
        QVERIFY(!sheet.displayAffected());
        QVERIFY(sameSettings(settings, before));
    }

    void colourFilterFileRoundTripsThroughThePage()
    {
        MessageRecorder messages;
        FileChooser chooser;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("mine.wkc"));

        CaptureSettings settings = startingSettings();
        FilterEntry bytes = namedEntry("Bytes", 0, true);
        // Each pair is an offset and a value. Together with the source IP, this entry checks that
        // the file keeps both kinds of condition.
        bytes.byteConditions = {{9, 17}, {0x20, 0xAB}};
        bytes.sourceIp = kFirst;
        settings.filters.push_back(bytes);
        // The list is copied before the sheet opens. The copy is compared against what is on disk
        // and against settings after OK.
        const capture::FilterList saved = settings.filters;
        CaptureSettingsSheet sheet(settings);
        showFilterPage(sheet);

        // Cancelled: nothing written, the name is not taken.
        click(sheet, "filterSave");
        QCOMPARE(chooser.asked.size(), 1);
        QCOMPARE(chooser.asked[0].first, SheetFileChoice::SaveFilterFile);
        QCOMPARE(chooser.asked[0].second, QStringLiteral("default.wkc"));

        chooser.answer = path;
        click(sheet, "filterSave");
        QVERIFY(QFile::exists(path));
        // A successful save shows no message.
        QVERIFY(messages.texts.isEmpty());
        capture::FilterList onDisk;
        QCOMPARE(capture::loadFilterFile(path.toStdString(), onDisk), capture::FilterFileStatus::Ok);
        QVERIFY(onDisk == saved);

        click(sheet, "filterDeleteAll");
        QCOMPARE(rowNames(sheet), QStringList {});
        // Read suggests the full path used by the last save, showing that both dialogs share the
        // last name.
        click(sheet, "filterRead");
        QCOMPARE(chooser.asked.last().first, SheetFileChoice::OpenFilterFile);
        QCOMPARE(chooser.asked.last().second, path); // the name last used in either dialog
        QCOMPARE(rowNames(sheet), (QStringList {"HTTP", "DNS", "Bytes"}));
        // Byte conditions show only as FreeByte, without their offsets and values.
        QCOMPARE(child<QTreeWidget>(sheet, "filterList")->topLevelItem(2)->text(1),
                 QStringLiteral("SourceIP=192.168.1.10,FreeByte"));

        // A file that is not a colour filter file: the message, and the list stays.
        const QString bad = dir.filePath(QStringLiteral("bad.wkc"));
        {
            // Writes eight bytes that the filter file reader does not accept. The failed read
            // shows one message and keeps the current rows.
            QFile file(bad);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("wkx\0\0\0\0\0", 8);
        }
        chooser.answer = bad;
        messages.texts.clear();
        click(sheet, "filterRead");
        QCOMPARE(messages.texts, QStringList {QStringLiteral("ファイルの読み込みに失敗しました。")});
        QCOMPARE(rowNames(sheet), (QStringList {"HTTP", "DNS", "Bytes"}));

        // A folder that does not exist cannot take the file.
        chooser.answer = dir.filePath(QStringLiteral("missing/mine.wkc"));
        messages.texts.clear();
        // Saving into a folder that does not exist fails with the save message.
        click(sheet, "filterSave");
        QCOMPARE(messages.texts, QStringList {QStringLiteral("ファイルの保存に失敗しました。")});

        clickText(sheet, QStringLiteral("OK"));
        // The list read back from the file equals the one first saved, so OK writes the same
        // filters as at the start.
        QVERIFY(settings.filters == saved);
    }

    void entryDialogRefusesBadPortsAndEmptyEntries()
    {
        MessageRecorder messages;
        struct Case {
            const char* sourcePort;
            const char* destPort;
            const char* sourceIp;
            QString message; // empty: accepted
        };
        const QString badPort = QStringLiteral("ポート番号設定エラー");
        const QString nothing = QStringLiteral("設定を入力してください。");
        const Case cases[] = {
            {"99999", "", "1.2.3.4", badPort},
            {"", "65536", "", badPort},
            {"", "", "", nothing},
            {"0", "0", "0.0.0.0", nothing},
            {"65535", "", "", QString()},
            {"", "", "1.2.3.4", QString()},
        };
        for (const Case& c : cases) {
            messages.texts.clear();
            FilterEntryDialog dialog(capture::newFilterEntry(), true);
            dialog.show();
            child<QLineEdit>(dialog, "sourcePortEdit")->setText(QString::fromLatin1(c.sourcePort));
            child<QLineEdit>(dialog, "destPortEdit")->setText(QString::fromLatin1(c.destPort));
            child<QLineEdit>(dialog, "sourceIpEdit")->setText(QString::fromLatin1(c.sourceIp));
            clickText(dialog, QStringLiteral("OK"));
            if (c.message.isEmpty()) {
                QVERIFY(messages.texts.isEmpty());
                QCOMPARE(dialog.result(), int(QDialog::Accepted));
            } else {
                QCOMPARE(messages.texts, QStringList {c.message});
                // After a refusal the dialog stays visible. The source port text names the failing
                // case.
                QVERIFY2(dialog.isVisible(), c.sourcePort); // stays open
            }
        }

        // The address fields take no part above 255 and at most five digits a port.
        FilterEntryDialog dialog(capture::newFilterEntry(), true);
        auto* ip = child<QLineEdit>(dialog, "destIpEdit");
        ip->clear();
        QTest::keyClicks(ip, QStringLiteral("300.1.2.3"));
        QVERIFY(ip->text() != QStringLiteral("300.1.2.3"));
        // The address field's input check refuses 300 as its first part, so the typed text cannot
        // begin with it.
        QVERIFY(!ip->text().startsWith(QStringLiteral("300")));
        auto* port = child<QLineEdit>(dialog, "sourcePortEdit");
        QTest::keyClicks(port, QStringLiteral("12a345678"));
        // The letter is dropped and input stops at five digits, so "12a345678" leaves 12345.
        QCOMPARE(port->text(), QStringLiteral("12345"));
    }

    void entryFromAFileKeepsWhatTheDialogCannotShow()
    {
        MessageRecorder messages;
        FilterEntry entry = capture::newFilterEntry();
        // protocolIndex 7 has no item in the combo, which shows -1, yet OK keeps 7 unchanged. Two
        // conditions on the same offset 0x10 are also kept as loaded, even though the byte dialog
        // refuses such a pair when it is added.
        entry.protocolIndex = 7;
        entry.byteConditions = {{0x10, 0x01}, {0x10, 0x02}};
        {
            FilterEntryDialog dialog(entry, false);
            dialog.show();
            QCOMPARE(child<QComboBox>(dialog, "protocolCombo")->currentIndex(), -1);
            QCOMPARE(child<QTreeWidget>(dialog, "byteList")->topLevelItemCount(), 2);
            clickText(dialog, QStringLiteral("OK"));
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(dialog.entry(), entry);
        }
        // A protocol the user picks replaces it.
        FilterEntryDialog dialog(entry, false);
        dialog.show();
        // Once the user picks a protocol, it replaces the unshown index 7.
        child<QComboBox>(dialog, "protocolCombo")->setCurrentIndex(capture::kFilterTcp);
        clickText(dialog, QStringLiteral("OK"));
        QCOMPARE(dialog.entry().protocolIndex, capture::kFilterTcp);
        QVERIFY(messages.texts.isEmpty());
    }

    void byteConditionsOnePerOffset()
    {
        MessageRecorder messages;
        FilterEntry entry = capture::newFilterEntry();
        entry.byteConditions = {{0x10, 0x01}};
        FilterEntryDialog dialog(entry, false);
        dialog.show();
        auto* bytes = child<QTreeWidget>(dialog, "byteList");
        QCOMPARE(bytes->headerItem()->text(0), QStringLiteral("Address"));
        QCOMPARE(bytes->headerItem()->text(1), QStringLiteral("Data"));
        // Offsets show as eight upper-case hex digits and values as two.
        QCOMPARE(bytes->topLevelItem(0)->text(0), QStringLiteral("00000010"));
        QCOMPARE(bytes->topLevelItem(0)->text(1), QStringLiteral("01"));

        // A second condition on offset 0x10 is refused and the byte dialog stays open.
        bool stayedOpen = false;
        whenModal<ByteConditionDialog>([&](ByteConditionDialog& byteDialog) {
            QCOMPARE(byteDialog.windowTitle(), QStringLiteral("ﾊﾞｲﾄ設定"));
            // The offset is read as hex, so "10" is 0x10 and duplicates the existing condition.
            // "1a" is later shown as 0000001A.
            child<QLineEdit>(byteDialog, "offsetEdit")->setText(QStringLiteral("10"));
            child<QLineEdit>(byteDialog, "valueEdit")->setText(QStringLiteral("02"));
            clickText(byteDialog, QStringLiteral("OK"));
            // Read right after the refused OK, while the handler still runs, to show that the
            // refusal kept the byte dialog open.
            stayedOpen = byteDialog.isVisible();
            // Then at a free offset it is taken.
            child<QLineEdit>(byteDialog, "offsetEdit")->setText(QStringLiteral("1a"));
            clickText(byteDialog, QStringLiteral("OK"));
        });
        click(dialog, "byteAdd");
        QVERIFY(stayedOpen);
        QCOMPARE(messages.texts, QStringList {QStringLiteral("データが重複します。")});
        QCOMPARE(bytes->topLevelItemCount(), 2);
        QCOMPARE(bytes->topLevelItem(1)->text(0), QStringLiteral("0000001A"));
        QCOMPARE(bytes->topLevelItem(1)->text(1), QStringLiteral("02"));

        // Editing keeps its own offset; an empty field is refused.
        messages.texts.clear();
        bytes->setCurrentItem(bytes->topLevelItem(0));
        whenModal<ByteConditionDialog>([&](ByteConditionDialog& byteDialog) {
            QCOMPARE(child<QLineEdit>(byteDialog, "offsetEdit")->text(), QStringLiteral("00000010"));
            QCOMPARE(child<QLineEdit>(byteDialog, "valueEdit")->text(), QStringLiteral("01"));
            child<QLineEdit>(byteDialog, "valueEdit")->clear();
            // An empty value is refused and the byte dialog stays open for a second try. "ff" is
            // then stored and shown as FF.
            clickText(byteDialog, QStringLiteral("OK"));
            child<QLineEdit>(byteDialog, "valueEdit")->setText(QStringLiteral("ff"));
            clickText(byteDialog, QStringLiteral("OK"));
        });
        click(dialog, "byteEdit");
        QCOMPARE(messages.texts, QStringList {QStringLiteral("設定を入力してください。")});
        QCOMPARE(bytes->topLevelItem(0)->text(1), QStringLiteral("FF"));

        // Delete one with its question, then all.
        messages.texts.clear();
        bytes->setCurrentItem(bytes->topLevelItem(1));
        click(dialog, "byteDelete");
        // The question for one condition quotes it as offset:value.
        QCOMPARE(messages.texts, QStringList {QStringLiteral("0000001A:02\n\nを削除します。\nよろしいですか？")});
        QCOMPARE(bytes->topLevelItemCount(), 1);
        messages.texts.clear();
        click(dialog, "byteDeleteAll");
        QCOMPARE(messages.texts, QStringList {QStringLiteral("登録されているバイト設定を削除します。\nよろしいですか？")});
        QCOMPARE(bytes->topLevelItemCount(), 0);
        // With no conditions left, Delete all is disabled.
        QVERIFY(!child<QPushButton>(dialog, "byteDeleteAll")->isEnabled());

        // With nothing left the entry has no condition and OK says so.
        messages.texts.clear();
        // With no byte conditions and nothing else filled in, OK is refused. A source port of 7
        // alone then makes the entry acceptable.
        clickText(dialog, QStringLiteral("OK"));
        QCOMPARE(messages.texts, QStringList {QStringLiteral("設定を入力してください。")});
        child<QLineEdit>(dialog, "sourcePortEdit")->setText(QStringLiteral("7"));
        clickText(dialog, QStringLiteral("OK"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.entry().sourcePort, 7);
        QVERIFY(dialog.entry().byteConditions.empty());
    }
};

QTEST_MAIN(CaptureSettingsSheetTest)
#include "CaptureSettingsSheet_test.moc"
