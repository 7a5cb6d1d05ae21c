// "その他の設定" as a user drives it: the log count's limits and the log rebuild, the editor page's
// per-view copies and preview, Apply followed by Cancel, and which views are told to change.
#include "app/OtherSettingsDialog.h"

#include "commset/MessageIds.h"
#include "commset/Preferences.h"
#include "ui/ColorButton.h"
#include "ui/MessageBox.h"
#include "hexedit/ui/CHexEdit.h"
#include "gui/GuiTestSupport.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest/QtTest>

using namespace wirelisk;
using app::OtherSettingsDialog;
using commset::Preferences;
using wirelisk::test::buttonNamed;
using wirelisk::test::noPollerLeft;
using wirelisk::test::shoot;
using wirelisk::test::whenModal;
namespace msg = wirelisk::commset::msg;

namespace {

Preferences startingPreferences()
{
    Preferences preferences = commset::defaultPreferences("1.0.0.0");
    preferences.autoSaveDir = "/tmp";
    return preferences;
}

// Looks a child up by object name and stops the whole run with qFatal when it is absent, so a
// renamed widget fails at the lookup rather than as a null dereference further on.
template <class T>
T* child(QWidget& dialog, const char* name)
{
    T* found = dialog.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr)
        qFatal("no child %s", name);
    return found;
}

// Finds a push button by its visible text, so the Japanese labels must match exactly; the char16_t
// literal is read as UTF-16.
void clickButton(QWidget& dialog, const char16_t* text)
{
    QPushButton* button = buttonNamed(dialog, QString::fromUtf16(text));
    if (button == nullptr)
        qFatal("no button");
    button->click();
}

} // namespace

class OtherSettingsDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test: a whenModal handler still waiting means the window it was registered
    // for never opened.
    void cleanup() { QVERIFY2(noPollerLeft(), "a window the test waited for did not open"); }

    void pagesAreATreeAndTheLastOneIsReopened()
    {
        Preferences preferences = startingPreferences();
        {
            // Index 2 opens the editor page; the stacked pages follow the tree, with the root
            // (system) at 0, "ﾛｸﾞ" at 1 and "ｴﾃﾞｨﾀ" at 2.
            OtherSettingsDialog dialog(preferences, 2);
            dialog.show();
            QCOMPARE(dialog.windowTitle(), QStringLiteral("その他の設定"));
            auto* tree = child<QTreeWidget>(dialog, "pageTree");
            QTreeWidgetItem* root = tree->topLevelItem(0);
            QCOMPARE(tree->topLevelItemCount(), 1);
            QCOMPARE(root->text(0), QStringLiteral("ｼｽﾃﾑ設定"));
            QVERIFY(root->isExpanded());
            QCOMPARE(root->child(0)->text(0), QStringLiteral("ﾛｸﾞ"));
            QCOMPARE(root->child(1)->text(0), QStringLiteral("ｴﾃﾞｨﾀ"));
            QCOMPARE(dialog.findChild<QStackedWidget*>()->currentIndex(), 2);
            QVERIFY(buttonNamed(dialog, QStringLiteral("OK")) && buttonNamed(dialog, QStringLiteral("適用"))
                    && buttonNamed(dialog, QStringLiteral("ｷｬﾝｾﾙ")));
            shoot(dialog, QStringLiteral("other_settings_editor"));
            // Selecting a tree item switches the stacked page; the last selection in this block is
            // the log page, which the next dialog reopens.
            tree->setCurrentItem(root);
            shoot(dialog, QStringLiteral("other_settings_system"));
            tree->setCurrentItem(root->child(0));
            shoot(dialog, QStringLiteral("other_settings_log"));
        }
        // Built after the first dialog is destroyed at the closing brace; -1 asks for the page
        // shown last rather than a fixed one.
        OtherSettingsDialog again(preferences, -1);
        QCOMPARE(again.findChild<QStackedWidget*>()->currentIndex(), 1); // "ﾛｸﾞ", chosen last
    }

    void systemPageShowsAndStoresItsChoices()
    {
        struct Case {
            // stored is menuEffect before the dialog opens, shownIndex the combo row it shows,
            // storedBack what apply() writes back.
            int stored;
            int shownIndex;
            int storedBack;
        };
        // An effect without an entry shows the first one, and that is what is stored.
        for (const Case& c : {Case {7, 7, 7}, Case {0, 0, 0}, Case {42, 0, 0}}) {
            // The combo has 11 entries, 0 to 10, so 42 has none: it falls back to row 0 and
            // apply() stores 0, while 7 and 0 go through unchanged.
            Preferences preferences = startingPreferences();
            preferences.menuEffect = c.stored;
            OtherSettingsDialog dialog(preferences, 0);
            auto* effect = child<QComboBox>(dialog, "menuEffectCombo");
            QCOMPARE(effect->count(), 11);
            QCOMPARE(effect->itemText(10), QStringLiteral("Holes"));
            QCOMPARE(effect->currentIndex(), c.shownIndex);
            // Both combos are changed so the checks after apply() show every system-page control
            // is written, not just the effect.
            child<QComboBox>(dialog, "trayModeCombo")->setCurrentIndex(2);
            child<QComboBox>(dialog, "toolbarSizeCombo")->setCurrentIndex(0);
            // apply() is called directly without showing the dialog; it writes into the same
            // Preferences object given to the constructor.
            dialog.apply();
            QCOMPARE(preferences.menuEffect, c.storedBack);
            QCOMPARE(preferences.trayMode, 2);
            QCOMPARE(preferences.toolbarSize, 0);
        }
    }

    void logCountIsKeptWithinItsLimitsAndRebuildsTheLog()
    {
        struct Case {
            const char* typed;
            int stored;
        };
        // Each case types into an emptied edit and applies: 5 is raised to 10, 20000 is lowered to
        // 9999, an empty edit stores 10, 1000 is kept, and the letter in "2x5" is refused as
        // typed, leaving 25.
        for (const Case& c : {Case {"5", 10}, Case {"20000", 9999}, Case {"", 10}, Case {"1000", 1000}, Case {"2x5", 25}}) {
            Preferences preferences = startingPreferences();
            OtherSettingsDialog dialog(preferences, 1);
            dialog.show();
            int seenByReceiver = -1;
            // This receiver reads preferences.maxLogCount when the signal fires, which proves the
            // new count is stored before logRebuildRequested is emitted.
            connect(&dialog, &OtherSettingsDialog::logRebuildRequested, this,
                    [&] { seenByReceiver = preferences.maxLogCount; });
            QSignalSpy rebuilds(&dialog, &OtherSettingsDialog::logRebuildRequested);
            QSignalSpy applied(&dialog, &OtherSettingsDialog::preferencesApplied);
            auto* edit = child<QLineEdit>(dialog, "maxLogEdit");
            edit->clear();
            QTest::keyClicks(edit, QString::fromLatin1(c.typed)); // letters are refused as typed
            clickButton(dialog, u"適用");
            QCOMPARE(preferences.maxLogCount, c.stored);
            // The starting count is 1000, so only a stored value other than 1000 is a change;
            // typing 1000 again requests no rebuild, while preferencesApplied is still emitted
            // once for the Apply.
            const bool changed = c.stored != 1000;
            QCOMPARE(rebuilds.count(), changed ? 1 : 0);
            if (changed)
                QCOMPARE(seenByReceiver, c.stored); // the receiver trims to the new maximum
            QCOMPARE(applied.count(), 1);
        }
    }

    void autoSaveControlsFollowTheCheckAndTheFolderBrowser()
    {
        Preferences preferences = startingPreferences();
        OtherSettingsDialog dialog(preferences, 1);
        dialog.show();
        auto* check = child<QCheckBox>(dialog, "autoSaveCheck");
        auto* folder = child<QLineEdit>(dialog, "autoSaveDirEdit");
        auto* browse = child<QPushButton>(dialog, "autoSaveDirButton");
        auto* prefix = child<QLineEdit>(dialog, "autoSavePrefixEdit");
        // Auto-save starts off, and its folder edit, browse button and prefix edit follow the
        // check box's state.
        QVERIFY(!check->isChecked());
        QVERIFY(!folder->isEnabled() && !browse->isEnabled() && !prefix->isEnabled());
        check->setChecked(true);
        QVERIFY(folder->isEnabled() && browse->isEnabled() && prefix->isEnabled());

        QTemporaryDir chosen;
        QString title;
        // Registered before the click because the file dialog is modal and browse->click() does
        // not return until it closes; accept is invoked by name as a slot.
        whenModal<QFileDialog>([&](QFileDialog& files) {
            title = files.windowTitle();
            files.setDirectory(chosen.path());
            files.selectFile(chosen.path());
            QMetaObject::invokeMethod(&files, "accept");
        });
        browse->click();
        QCOMPARE(title, ui::catalogText(msg::box::SaveFolderTitle));
        // The chosen folder's path lands in the edit, but nothing reaches preferences until OK.
        QCOMPARE(folder->text(), chosen.path());

        prefix->setText(QStringLiteral("LOG"));
        child<QComboBox>(dialog, "logFontCombo")->setCurrentIndex(3);
        // The spy is made after the font combo changed, so it counts only what OK emits: one
        // logFontChanged carrying the new index 3.
        QSignalSpy fonts(&dialog, &OtherSettingsDialog::logFontChanged);
        clickButton(dialog, u"OK");
        QVERIFY(!dialog.isVisible());
        // The check box is stored as the integer 1, and OK both stores and hides the dialog.
        QCOMPARE(preferences.autoSaveOn, 1);
        QCOMPARE(QString::fromStdString(preferences.autoSaveDir), chosen.path());
        QCOMPARE(preferences.autoSavePrefix, std::string("LOG"));
        QCOMPARE(preferences.logFontSize, 3);
        QCOMPARE(fonts.count(), 1);
        QCOMPARE(fonts.front().front().toInt(), 3);
    }

    void editorViewsKeepTheirUnsavedChangesAcrossSwitches()
    {
        Preferences preferences = startingPreferences();
        // Kept to prove that editing and switching views stores nothing into preferences before OK
        // or Apply.
        const Preferences before = preferences;
        OtherSettingsDialog dialog(preferences, 2);
        dialog.show();
        auto* view = child<QComboBox>(dialog, "viewCombo");
        auto* font = child<QComboBox>(dialog, "fontSizeCombo");
        auto* code = child<QComboBox>(dialog, "textCodeCombo");
        auto* ascii = child<QCheckBox>(dialog, "showAsciiCheck");
        auto* preview = child<hexedit::CHexEdit>(dialog, "preview");
        QCOMPARE(view->itemText(0), QStringLiteral("送信ﾃﾞｰﾀｴﾃﾞｨﾀ"));
        QCOMPARE(view->itemText(2), QStringLiteral("COM制御1"));
        // The preview holds 0x80 (128) bytes and cannot be edited; its settings follow whichever
        // view is chosen.
        QCOMPARE(static_cast<int>(preview->model().length()), 0x80);
        QVERIFY(!preview->model().editable());

        QCOMPARE(view->currentIndex(), 0);
        // A control change reaches the preview at once, here font index 3 for the send editor
        // view.
        font->setCurrentIndex(3);
        QCOMPARE(preview->settings().fontSize, 3);
        shoot(dialog, QStringLiteral("other_settings_editor_font18"));
        // Switching to view 2 loads that view's own copy, so the font combo shows its 1 again.
        view->setCurrentIndex(2);
        QCOMPARE(font->currentIndex(), 1); // COM制御1 still has its own size
        code->setCurrentIndex(4);
        ascii->setChecked(false);
        // The preview carries the current view's whole record: COM制御1's stored settings with only
        // the two edited fields changed.
        QCOMPARE(preview->settings(), [&] {
            commset::HexPaneSettings expected = before.hexPanes[commset::kPaneCom1];
            expected.textCode = 4;
            expected.showAscii = 0;
            return expected;
        }());
        shoot(dialog, QStringLiteral("other_settings_editor_com1"));

        // Each view keeps its edits inside the dialog: view 0 still shows font 3 and its own text
        // code 1, view 2 still its 4 and unticked ASCII.
        view->setCurrentIndex(0);
        QCOMPARE(font->currentIndex(), 3);
        QCOMPARE(code->currentIndex(), 1);
        QVERIFY(ascii->isChecked());
        view->setCurrentIndex(2);
        QCOMPARE(code->currentIndex(), 4);
        QVERIFY(!ascii->isChecked());
        QCOMPARE(preferences, before); // nothing is stored before OK or Apply

        // The spy and the receiver are both attached before OK; the receiver reads the stored
        // record at emission, so what it sees shows each record is written before its signal.
        QSignalSpy panes(&dialog, &OtherSettingsDialog::hexPaneSettingsChanged);
        std::vector<int> fontsSeen;
        connect(&dialog, &OtherSettingsDialog::hexPaneSettingsChanged, this,
                [&](int pane) { fontsSeen.push_back(preferences.hexPanes[static_cast<std::size_t>(pane)].fontSize); });
        clickButton(dialog, u"OK");
        QCOMPARE(preferences.hexPanes[commset::kPaneSendEditor].fontSize, 3);
        QCOMPARE(preferences.hexPanes[commset::kPaneCom1].textCode, 4);
        QCOMPARE(preferences.hexPanes[commset::kPaneCom1].showAscii, 0);
        // The log data view was not touched: its settings stay as they were and it is not
        // announced.
        QCOMPARE(preferences.hexPanes[commset::kPaneLogData], before.hexPanes[commset::kPaneLogData]);
        // One hexPaneSettingsChanged per changed view, in view order: pane 0 (font 3) then pane 2
        // (font still 1); the emitted number indexes preferences.hexPanes.
        QCOMPARE(panes.count(), 2);
        QCOMPARE(panes.at(0).front().toInt(), 0);
        QCOMPARE(panes.at(1).front().toInt(), 2);
        QCOMPARE(fontsSeen, (std::vector<int> {3, 1})); // the receivers read the new record
    }

    void onlyTheChangedViewIsAnnounced()
    {
        Preferences preferences = startingPreferences();
        OtherSettingsDialog dialog(preferences, 2);
        dialog.show();
        // View 3 is the one whose record is kPaneCom2, as the colour check below shows.
        child<QComboBox>(dialog, "viewCombo")->setCurrentIndex(3);
        QColor offered;
        // Records the colour the chooser opens with, then picks 0x12, 0x34, 0x56 and accepts.
        whenModal<QColorDialog>([&](QColorDialog& chooser) {
            offered = chooser.currentColor();
            chooser.setCurrentColor(QColor(0x12, 0x34, 0x56));
            chooser.accept();
        });
        child<ui::ColorButton>(dialog, "backColorButton")->click();
        // The stored colour holds red in the low byte and blue in bits 16 to 23; the lambda swaps
        // those bytes to compare with the chooser's 0xRRGGBB.
        QCOMPARE(offered.rgb() & 0xFFFFFF, [&] {
            const auto colorref = static_cast<std::uint32_t>(preferences.hexPanes[commset::kPaneCom2].paneBackColor);
            return static_cast<QRgb>(((colorref & 0xFF) << 16) | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF));
        }());

        QSignalSpy panes(&dialog, &OtherSettingsDialog::hexPaneSettingsChanged);
        QSignalSpy rebuilds(&dialog, &OtherSettingsDialog::logRebuildRequested);
        QSignalSpy fonts(&dialog, &OtherSettingsDialog::logFontChanged);
        QSignalSpy applied(&dialog, &OtherSettingsDialog::preferencesApplied);
        clickButton(dialog, u"適用");
        // Through the same layout, red 0x12, green 0x34, blue 0x56 is stored as 0x00563412.
        QCOMPARE(preferences.hexPanes[commset::kPaneCom2].paneBackColor, 0x00563412);
        QCOMPARE(panes.count(), 1);
        QCOMPARE(panes.front().front().toInt(), 3);
        // A colour change alone requests no log rebuild and no log font change.
        QCOMPARE(rebuilds.count(), 0);
        QCOMPARE(fonts.count(), 0);
        QCOMPARE(applied.count(), 1);

        // A second Apply without changes announces no view.
        clickButton(dialog, u"適用");
        // No view is announced the second time, but preferencesApplied fires on every Apply.
        QCOMPARE(panes.count(), 1);
        QCOMPARE(applied.count(), 2);
    }

    void cancelAfterApplyKeepsWhatApplyStored()
    {
        Preferences preferences = startingPreferences();
        OtherSettingsDialog dialog(preferences, 0);
        dialog.show();
        child<QComboBox>(dialog, "trayModeCombo")->setCurrentIndex(1);
        clickButton(dialog, u"適用");
        // Apply stores at once and leaves the dialog open for further edits.
        QCOMPARE(preferences.trayMode, 1);

        child<QComboBox>(dialog, "trayModeCombo")->setCurrentIndex(2);
        child<QComboBox>(dialog, "toolbarSizeCombo")->setCurrentIndex(0);
        // Made after the later edits, so it shows Cancel closes without applying them and emits no
        // preferencesApplied.
        QSignalSpy applied(&dialog, &OtherSettingsDialog::preferencesApplied);
        clickButton(dialog, u"ｷｬﾝｾﾙ");
        QVERIFY(!dialog.isVisible());
        QCOMPARE(preferences.trayMode, 1);
        // toolbarSize keeps the 1 it held after the first Apply, not the 0 chosen before Cancel.
        QCOMPARE(preferences.toolbarSize, 1);
        QCOMPARE(applied.count(), 0);
    }
};

QTEST_MAIN(OtherSettingsDialogTest)
#include "OtherSettingsDialog_test.moc"
