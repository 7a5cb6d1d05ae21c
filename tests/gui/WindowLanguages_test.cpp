// Every window in both languages. In Japanese the windows open without a warning; in English no
// visible text is left in Japanese (a text the English catalog lacks) and no label or button is
// narrower than its own size hint (a clipped text). Widths are compared with the widget's own
// size hint only, so the result does not depend on which fonts the machine has.
#include "app/CMainFrame.h"
#include "app/CommSettingsDialog.h"
#include "app/DllSelectDialog.h"
#include "app/FileAssociationDialog.h"
#include "app/FlowControlDialog.h"
#include "app/LogExportFormatDialog.h"
#include "app/OtherSettingsDialog.h"
#include "app/PortStatusBar.h"
#include "app/QtTranslations.h"
#include "app/SocketOptionDialog.h"
#include "app/StartupRequest.h"
#include "app/SystemSettingsPage.h"
#include "app/VersionDialog.h"
#include "bintools/ui/DataAnalysisDialog.h"
#include "bintools/ui/MarkerListDialog.h"
#include "bintools/ui/MarkerSettingsDialog.h"
#include "bintools/ui/RandomInputDialog.h"
#include "bintools/ui/RandomSettingsDialog.h"
#include "bintools/ui/TextInputDialog.h"
#include "capture/ui/CaptureSettingsSheet.h"
#include "capture/ui/FilterEntryDialog.h"
#include "capture/ui/PacketMonitorFrame.h"
#include "capture/ui/SaveDataDialog.h"
#include "commset/CommSet.h"
#include "commset/MessageCatalog.h"
#include "commset/MessageIds.h"
#include "commset/Preferences.h"
#include "gui/GuiTestSupport.h"
#include "platform/PreferenceStore.h"
#include "platform/SocketStartupInfo.h"
#include "scenario/ui/ScenarioWindow.h"
#include "script/ui/ScriptWindow.h"
#include "tools/ui/ComToolDialog.h"
#include "tools/ui/CommandToolDialog.h"
#include "tools/ui/SocketErrorDialog.h"
#include "ui/UiText.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest/QtTest>

#include <functional>
#include <map>
#include <memory>
#include <vector>

using namespace wirelisk;

namespace {

// Returns true at the first UTF-16 unit inside one of the three ranges. A character outside the
// Basic Multilingual Plane arrives as two surrogate units, and those lie outside all three ranges.
// For example, "OK" gives false, while "OKボタン" gives true at ボ (0x30DC).
bool holdsJapanese(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Kana and CJK punctuation, the CJK ideographs, the full- and half-width forms.
        if ((u >= 0x3000 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

// Gives the class name followed by '#' and the object name when the widget has one, for example
// "QLabel#name", and otherwise the bare class name.
QString describe(const QWidget* widget)
{
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += QLatin1Char('#') + widget->objectName();
    return name;
}

// A font that draws nothing has no widths to compare.
bool measurable(const QWidget* widget)
{
    const QFontMetrics metrics(widget->font());
    // Both the height and the advance of "MW" must be positive. If either one is zero,
    // clippedTexts skips the widget.
    return metrics.height() > 0 && metrics.horizontalAdvance(QStringLiteral("MW")) > 0;
}

// Recurses into each submenu, so titles and items at any depth are reported with the same `where`
// prefix. Separators have empty text and never match.
void menuTexts(QMenu* menu, const QString& where, QStringList& found)
{
    if (holdsJapanese(menu->title()))
        found << where + QStringLiteral(" menu: ") + menu->title();
    for (QAction* action : menu->actions()) {
        if (holdsJapanese(action->text()))
            found << where + QStringLiteral(" menu item: ") + action->text();
        if (action->menu() != nullptr)
            menuTexts(action->menu(), where, found);
    }
}

// The Japanese texts among what `window` shows, hidden pages included.
QStringList japaneseTexts(QWidget& window, const QString& where)
{
    QStringList found;
    if (holdsJapanese(window.windowTitle()))
        found << where + QStringLiteral(" title: ") + window.windowTitle();
    // findChildren returns every descendant, whether visible or not, so hidden pages are checked
    // too. prepend adds the window itself so that its own text is checked as well.
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    widgets.prepend(&window);
    for (QWidget* w : widgets) {
        QString text;
        // Only labels, buttons and group boxes supply text here. For any other widget `text` stays
        // empty, which holdsJapanese rejects.
        if (auto* label = qobject_cast<QLabel*>(w))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            text = group->title();
        if (holdsJapanese(text))
            found << where + QLatin1Char(' ') + describe(w) + QStringLiteral(": ") + text;
        // Tab texts, header titles and menu bar entries are not the text of any widget, so each is
        // read from its own owner.
        if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (holdsJapanese(tabs->tabText(i)))
                    found << where + QStringLiteral(" tab: ") + tabs->tabText(i);
            }
        }
        // Header titles come from the model's headerData for each section, in the header's own
        // orientation. A header without a model is skipped.
        if (auto* header = qobject_cast<QHeaderView*>(w); header != nullptr && header->model() != nullptr) {
            for (int i = 0; i < header->count(); ++i) {
                const QString title = header->model()->headerData(i, header->orientation()).toString();
                if (holdsJapanese(title))
                    found << where + QStringLiteral(" column: ") + title;
            }
        }
        if (auto* bar = qobject_cast<QMenuBar*>(w)) {
            for (QAction* action : bar->actions()) {
                if (holdsJapanese(action->text()))
                    found << where + QStringLiteral(" menu: ") + action->text();
                if (action->menu() != nullptr)
                    menuTexts(action->menu(), where, found);
            }
        }
    }
    return found;
}

// The labels and buttons on screen whose text needs more width than their layout gave them.
QStringList clippedTexts(QWidget& window, const QString& where)
{
    QStringList found;
    // Unlike japaneseTexts, only visible widgets count here, because widths are only meaningful on
    // the page currently shown.
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisible() || !measurable(w))
            continue;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // A wrapping label trades width for height; a picture is not text.
            if (label->wordWrap() || label->text().isEmpty())
                continue;
            text = label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (button->text().isEmpty())
                continue;
            text = button->text();
        } else {
            continue;
        }
        // For labels and for buttons other than push buttons, the size hint is the width the text
        // needs.
        int wanted = w->sizeHint().width();
        if (auto* push = qobject_cast<QPushButton*>(w)) {
            // A push button's size hint has a floor of the style's; what must fit is the text in
            // the button's contents rectangle.
            QStyleOptionButton option;
            option.initFrom(push);
            option.text = push->text();
            // The contents rectangle is what the style leaves inside the button for its label, so
            // push->width() - room is the style's margin.
            const int room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push).width();
            QString shown = push->text();
            // Removes each '&' that is not followed by another '&'. "E&xit" becomes "Exit", and "A
            // && B" becomes "A & B", which matches the text drawn on the button.
            shown.remove(QRegularExpression(QStringLiteral("&(?!&)")));
            // An icon needs its width plus 4 px of spacing before the text.
            const int icon = push->icon().isNull() ? 0 : push->iconSize().width() + 4;
            // For example, a 60 px text with no icon on an 80 px button whose contents rectangle
            // is 64 px wide gives 60 + 0 + 16 = 76. Since 76 ≤ 80, the button is not reported.
            wanted = push->fontMetrics().horizontalAdvance(shown) + icon + (push->width() - room);
        }
        if (wanted > w->width())
            found << QStringLiteral("%1 %2 \"%3\": %4 px of %5").arg(where, describe(w), text).arg(w->width()).arg(wanted);
    }
    return found;
}

void settle(QWidget& window)
{
    // Activating the layout applies any pending geometry, and processing events then lets the
    // newly selected page take its size and visibility before it is checked.
    if (window.layout() != nullptr)
        window.layout()->activate();
    QCoreApplication::processEvents();
}

// Every item of a page tree, depth first.
void treeItems(QTreeWidgetItem* item, std::vector<QTreeWidgetItem*>& out)
{
    // Pre-order: each item comes before its children, so parents are shown before their pages
    // below them.
    out.push_back(item);
    for (int i = 0; i < item->childCount(); ++i)
        treeItems(item->child(i), out);
}

// Shows `window` page by page (a page tree, then every tab) and runs `check` on each view.
void everyPage(QWidget& window, const std::function<void(const QString&)>& check)
{
    window.show();
    // QVERIFY returns from everyPage on failure, so an unexposed window is not checked at all.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    settle(window);
    check(QStringLiteral("first"));
    // Only a tree whose object name is "pageTree" is walked. Each item is selected in turn and
    // checked under its column-0 text.
    if (auto* tree = window.findChild<QTreeWidget*>(QStringLiteral("pageTree"))) {
        std::vector<QTreeWidgetItem*> items;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            treeItems(tree->topLevelItem(i), items);
        for (QTreeWidgetItem* item : items) {
            tree->setCurrentItem(item);
            settle(window);
            check(item->text(0));
        }
    }
    // Every tab widget anywhere in the window is visited, nested ones included, and each of its
    // tabs is shown and checked in turn.
    for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            settle(window);
            check(tabs->tabText(i));
        }
    }
}

// The inputs the windows are built from. The makers' lambdas capture `this`, so these fields must
// outlive every window they make.
struct Windows {
    platform::PreferenceStore store;
    commset::Preferences preferences = commset::defaultPreferences("1.0.0.0");
    commset::CommSet set;
    capture::CaptureSettings captureSettings;
    QTemporaryDir folder;
    std::unique_ptr<app::CMainFrame> frame;

    // Each window by name, made anew on every call.
    std::vector<std::pair<QString, std::function<std::unique_ptr<QWidget>()>>> makers()
    {
        // Resolves any name to an empty string. The lambda below holds its own copy, so it stays
        // valid after makers() returns.
        tools::CommandToolSystem commandSystem;
        commandSystem.resolve = [](std::string_view) { return std::string(); };
        return {
            {QStringLiteral("CommSettingsDialog"), [this] { return std::make_unique<app::CommSettingsDialog>(set, false, 0); }},
            {QStringLiteral("OtherSettingsDialog"),
                [this] { return std::make_unique<app::OtherSettingsDialog>(preferences, 0); }},
            {QStringLiteral("FileAssociationDialog"), [] { return std::make_unique<app::FileAssociationDialog>(); }},
            {QStringLiteral("LogExportFormatDialog"), [] { return std::make_unique<app::LogExportFormatDialog>(); }},
            {QStringLiteral("SocketOptionDialog"),
                [this] { return std::make_unique<app::SocketOptionDialog>(set.ports[0].socketOptions); }},
            {QStringLiteral("FlowControlDialog"), [this] { return std::make_unique<app::FlowControlDialog>(set.ports[0]); }},
            {QStringLiteral("DllSelectDialog"), [] { return std::make_unique<app::DllSelectDialog>(); }},
            {QStringLiteral("VersionDialog"),
                [] {
                    // An empty module list and an empty help address, as VersionDialog_test shows
                    // it accepts.
                    return std::make_unique<app::VersionDialog>(
                        platform::socketStartupInfo(), std::vector<std::string> {}, QUrl());
                }},
            {QStringLiteral("SocketErrorDialog"), [] { return std::make_unique<tools::SocketErrorDialog>(); }},
            {QStringLiteral("ComToolDialog"),
                [] {
                    return std::make_unique<tools::ComToolDialog>(
                        platform::SerialPortMap(std::vector<std::string> {"/dev/ttyUSB0"}));
                }},
            {QStringLiteral("CommandToolDialog"),
                [commandSystem] { return std::make_unique<tools::CommandToolDialog>(commandSystem); }},
            {QStringLiteral("DataAnalysisDialog"),
                [] { return std::make_unique<bintools::DataAnalysisDialog>(std::string("\x01\x02", 2)); }},
            {QStringLiteral("MarkerListDialog"),
                [] { return std::make_unique<bintools::MarkerListDialog>(bintools::MarkerList {}); }},
            {QStringLiteral("MarkerSettingsDialog"),
                [] { return std::make_unique<bintools::MarkerSettingsDialog>(std::string(), 0x000000u, 0xFFFFFFu); }},
            {QStringLiteral("RandomInputDialog"), [] { return std::make_unique<bintools::RandomInputDialog>(); }},
            {QStringLiteral("RandomSettingsDialog"),
                [] { return std::make_unique<bintools::RandomSettingsDialog>(std::vector<bintools::RandomRegion> {}); }},
            {QStringLiteral("TextInputDialog"),
                [] { return std::make_unique<bintools::TextInputDialog>("", bintools::Ascii, QFont()); }},
            {QStringLiteral("CaptureSettingsSheet"),
                [this] { return std::make_unique<capture::CaptureSettingsSheet>(captureSettings); }},
            {QStringLiteral("FilterEntryDialog"),
                [] { return std::make_unique<capture::FilterEntryDialog>(capture::FilterEntry {}, true); }},
            {QStringLiteral("SaveDataDialog"), [] { return std::make_unique<capture::SaveDataDialog>(10); }},
            {QStringLiteral("PacketMonitorFrame"),
                [this] { return std::make_unique<capture::PacketMonitorFrame>(store, folder.path().toStdString(), nullptr); }},
            {QStringLiteral("ScriptWindow"), [] { return std::make_unique<script::ScriptWindow>(QStringLiteral("Script")); }},
        };
    }
};

} // namespace

class WindowLanguagesTest : public QObject {
    Q_OBJECT

    Windows windows_;

    // Opens the main window, its scenario window and every other window; `check` looks at each.
    void openEverything(const std::function<void(QWidget&, const QString&)>& check)
    {
        windows_.frame = std::make_unique<app::CMainFrame>(windows_.preferences, windows_.store);
        // A fixed size, so the main window's layout does not depend on the screen.
        windows_.frame->resize(1280, 800);
        everyPage(*windows_.frame, [&](const QString& page) { check(*windows_.frame, QStringLiteral("main window ") + page); });
        // The scenario window is opened through the frame and checked before the frame is reset.
        scenario::ScenarioWindow& scenario = windows_.frame->showScenarioWindow();
        everyPage(scenario, [&](const QString& page) { check(scenario, QStringLiteral("scenario window ") + page); });
        // The frame is destroyed before the other windows are made.
        windows_.frame.reset();
        // Each maker builds a fresh window, and the unique_ptr destroys it at the end of the
        // iteration, before the next window opens.
        for (auto& [name, make] : windows_.makers()) {
            std::unique_ptr<QWidget> window = make();
            everyPage(*window, [&](const QString& page) { check(*window, name + QLatin1Char(' ') + page); });
        }
    }

private slots:
    // The value may be a separate word ("--lang en") or joined ("--lang=system"), and a later
    // option overrides an earlier one. A bare "--lang" at the end gives an empty language and is
    // still removed, while "--language" is not the option and stays.
    void theLanguageOptionIsTakenOffTheCommandLine_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("rest");
        QTest::newRow("none") << QStringList {QStringLiteral("a.wkx")} << QString() << QStringList {QStringLiteral("a.wkx")};
        QTest::newRow("separate") << QStringList {QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("a.wkx")}
                                  << QStringLiteral("en") << QStringList {QStringLiteral("a.wkx")};
        QTest::newRow("joined") << QStringList {QStringLiteral("a.wkx"), QStringLiteral("--lang=system")}
                                << QStringLiteral("system") << QStringList {QStringLiteral("a.wkx")};
        QTest::newRow("last wins") << QStringList {QStringLiteral("--lang=en"), QStringLiteral("--lang"), QStringLiteral("ja")}
                                   << QStringLiteral("ja") << QStringList {};
        QTest::newRow("at the end") << QStringList {QStringLiteral("--lang")} << QString() << QStringList {};
        QTest::newRow("a look-alike stays") << QStringList {QStringLiteral("--language")} << QString()
                                            << QStringList {QStringLiteral("--language")};
    }

    void theLanguageOptionIsTakenOffTheCommandLine()
    {
        QFETCH(QStringList, words);
        QFETCH(QString, language);
        QFETCH(QStringList, rest);
        std::vector<std::string> arguments;
        for (const QString& word : words)
            arguments.push_back(word.toStdString());
        // takeLanguageOption returns the chosen value and removes the words it consumed from
        // `arguments` in place; `left` is what remains.
        QCOMPARE(QString::fromStdString(app::takeLanguageOption(arguments)), language);
        QStringList left;
        for (const std::string& word : arguments)
            left << QString::fromStdString(word);
        QCOMPARE(left, rest);
    }

    // The choice is written only once the user picks something other than the default.
    void theSettingsPageStoresTheChoiceForTheNextStart()
    {
        // stored is the preference loaded into the page, shown is the combo index that load
        // selects, picked is the index then chosen, and kept is what store writes back.
        struct Case {
            std::string stored;
            int shown;
            int picked;
            std::string kept;
        };
        // The rows show the following. An empty preference with index 0 kept stays empty. Going
        // from "en" to index 0 stores "ja". "EN" is shown as index 1 and stored as "en". The
        // unknown "xx" is shown as index 0.
        const Case cases[] = {
            {"", 0, 0, ""},
            {"", 0, 1, "en"},
            {"en", 1, 0, "ja"},
            {"system", 2, 2, "system"},
            {"EN", 1, 1, "en"},
            {"xx", 0, 2, "system"},
        };
        for (const Case& c : cases) {
            app::SystemSettingsPage page;
            auto* combo = page.findChild<QComboBox*>(QStringLiteral("languageCombo"));
            QVERIFY(combo != nullptr);
            // A copy of the shared defaults, so each case starts from the same preferences.
            commset::Preferences preferences = windows_.preferences;
            preferences.language = c.stored;
            page.load(preferences);
            QCOMPARE(combo->currentIndex(), c.shown);
            combo->setCurrentIndex(c.picked);
            page.store(preferences);
            QCOMPARE(preferences.language, c.kept);
        }
    }

    void catalogTextsFollowTheWindowsLanguage()
    {
        // The same catalog entry in two forms: a QString from catalogText and CP932 bytes from
        // messageText.
        const int id = commset::msg::box::ReadAsLogQuestion;
        const QString japanese = ui::catalogText(id);
        const std::string japaneseCp932 = commset::messageText(id);
        // withCatalogText swaps a leading CP932 catalog text for that entry in the current
        // language and keeps the rest. In Japanese, the result is the same text followed by "
        // (x)".
        QCOMPARE(ui::toQtLineBreaks(ui::withCatalogText(id, japaneseCp932 + " (x)")), japanese + QStringLiteral(" (x)"));
        // Changes the language for the whole program; it is switched back to Japanese at the end
        // of this slot.
        ui::setUiLanguage(commset::Language::English);
        const std::string_view english = commset::messageTextIn(commset::Language::English, id);
        const QString englishText = ui::toQtLineBreaks(QString::fromUtf8(english.data(), static_cast<qsizetype>(english.size())));
        QVERIFY(englishText != japanese);
        QCOMPARE(ui::catalogText(id), englishText);
        QCOMPARE(ui::toQtLineBreaks(ui::withCatalogText(id, japaneseCp932 + " (x)")), englishText + QStringLiteral(" (x)"));
        // A text that does not start with the catalog's is shown as it is.
        QCOMPARE(ui::withCatalogText(id, "other"), QStringLiteral("other"));
        // Switches back so the next slot opens its windows with nothing translated.
        ui::setUiLanguage(commset::Language::Japanese);
        QCOMPARE(ui::catalogText(id), japanese);
    }

    // First of the windows, while nothing is translated.
    void japaneseWindowsOpenWithoutWarnings()
    {
        // Static because the handler must be a lambda without captures so it can convert to a
        // QtMessageHandler, and it still needs somewhere to collect the warnings.
        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& text) {
                // The offscreen platform says so for what only a real window system does.
                if ((type == QtWarningMsg || type == QtCriticalMsg)
                    && !text.startsWith(QStringLiteral("This plugin does not support")))
                    warnings << text;
            });
        int opened = 0;
        qsizetype japanese = 0;
        openEverything([&](QWidget& window, const QString& where) {
            ++opened;
            japanese += japaneseTexts(window, where).size();
        });
        // The previous handler is put back before any QVERIFY can return from this slot.
        qInstallMessageHandler(previous);
        // These lower bounds fail if openEverything opened or found almost nothing, which would
        // make the English check pass without testing anything.
        QVERIFY(opened > 30);
        // The same look in English finds nothing only because the texts are translated.
        QVERIFY(japanese > 300);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    void englishLeavesNoJapaneseAndClipsNothing()
    {
        // Switches both the program's catalog and Qt's own translations. Nothing switches them
        // back, and thePortsStatesAreShownInEnglish relies on that.
        ui::setUiLanguage(commset::Language::English);
        QVERIFY(app::installQtTranslations(*QCoreApplication::instance(), commset::Language::English));
        QStringList japanese;
        QStringList clipped;
        // With WIRELISK_SHOT_DIR set, the English screenshots of the documentation.
        const std::map<QString, QString> shots {{QStringLiteral("main window first"), QStringLiteral("frame_en")},
            {QStringLiteral("CommSettingsDialog first"), QStringLiteral("comm_settings_en")},
            {QStringLiteral("OtherSettingsDialog first"), QStringLiteral("other_settings_en")}};
        openEverything([&](QWidget& window, const QString& where) {
            japanese += japaneseTexts(window, where);
            clipped += clippedTexts(window, where);
            // Takes a screenshot only for the three `where` labels in `shots`.
            if (const auto shot = shots.find(where); shot != shots.end())
                test::shoot(window, shot->second);
        });
        // Each page check scans the whole window, so the same text is found once per page; the
        // duplicates are removed before reporting.
        japanese.removeDuplicates();
        clipped.removeDuplicates();
        QVERIFY2(japanese.isEmpty(), qPrintable(japanese.join(QLatin1Char('\n'))));
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
    }

    // Still English: the words the ports report, a count after them included.
    void thePortsStatesAreShownInEnglish()
    {
        app::PortStatusBar bar;
        // The Japanese state word is translated and the bracketed count after it is kept as it is.
        bar.setPortStatus(0, QStringLiteral("接続受付中 [0001]"), 1);
        QCOMPARE(bar.portText(0), QStringLiteral("Listening [0001]"));
        bar.setPortStatus(1, QStringLiteral("接続中"), 3);
        QCOMPARE(bar.portText(1), QStringLiteral("Connected"));
        // A text with no Japanese is shown unchanged.
        bar.setPortStatus(1, QStringLiteral("None"), 0);
        QCOMPARE(bar.portText(1), QStringLiteral("None"));
    }
};

QTEST_MAIN(WindowLanguagesTest)
#include "WindowLanguages_test.moc"
