// The responder rules page as a user drives it: the list and its buttons, the rule dialog's
// checks, the test box over the unsaved rules, and the page inside the communication settings.
// Modal rule dialogs are driven from inside their exec() by a polling timer.
#include "app/CommSettingsDialog.h"
#include "responder/ui/RuleDialog.h"
#include "responder/ui/RulesPage.h"
#include "ui/MessageBox.h"
#include "gui/GuiTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QtTest/QtTest>

using namespace wirelisk;
using wirelisk::app::CommSettingsDialog;
using wirelisk::commset::CommSet;
using wirelisk::responder::RuleDialog;
using wirelisk::responder::RulesPage;
using wirelisk::responder::RuleSpec;
using wirelisk::test::noPollerLeft;
using wirelisk::test::whenModal;

namespace {

// Finds a descendant by objectName and type; it yields null when no child matches both, which the
// helpers check.
template <class T>
T* child(QWidget& parent, const char* name)
{
    return parent.findChild<T*>(QString::fromLatin1(name));
}

// Refuses to click a button that is missing or disabled; the name becomes the failure text.
void click(QWidget& parent, const char* name)
{
    auto* button = child<QAbstractButton>(parent, name);
    QVERIFY2(button, name);
    QVERIFY2(button->isEnabled(), name);
    button->click();
}

// Clears and types through key events rather than setText, so the field's length limit and any
// checks run on typing see input the way a user gives it.
void type(QWidget& parent, const char* name, const QString& text)
{
    auto* edit = child<QLineEdit>(parent, name);
    QVERIFY2(edit, name);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// Matches the item data, not the shown text; it fails when no entry carries that data.
void pick(QWidget& parent, const char* name, const char* data)
{
    auto* combo = child<QComboBox>(parent, name);
    QVERIFY2(combo, name);
    const int index = combo->findData(QString::fromLatin1(data));
    QVERIFY2(index >= 0, data);
    combo->setCurrentIndex(index);
}

// Chooses by position. In this file, needleKind 0 goes with bytes and 1 with text; replyKind 1
// goes with replyBytes and 2 with replyText.
void pickIndex(QWidget& parent, const char* name, int index)
{
    auto* combo = child<QComboBox>(parent, name);
    QVERIFY2(combo, name);
    combo->setCurrentIndex(index);
}

// Every other field stays at its RuleSpec default, so a compare against it also proves that the
// dialog set nothing else.
RuleSpec textRule(const char* name, const char* match, const char* text, const char* reply)
{
    RuleSpec rule;
    rule.name = name;
    rule.match = match;
    rule.text = text;
    rule.replyText = reply;
    return rule;
}

// The HTTP-like and Modbus-like rules of the text set documentation, after a keep-alive rule.
std::vector<RuleSpec> sampleRules()
{
    // The keep-alive rule has no name and no reply, so the test box reports it only as "rule 1 "
    // and shows an empty answer.
    RuleSpec keepAlive;
    keepAlive.match = "startsWith";
    keepAlive.text = "NOOP";
    RuleSpec modbus;
    modbus.name = "read registers";
    modbus.match = "hex";
    modbus.bytes = "?? 03 00 00 00 01 ?? ??";
    modbus.replyBytes = "${1} 03 02 12 34 ${crc16modbus}";
    modbus.delayMs = 5;
    RuleSpec page;
    page.name = "status page";
    page.match = "regex";
    page.regex = R"(^GET (/\S*) HTTP/1\.[01])";
    // The reply head "HTTP/1.0 200 OK\r\n\r\n" is 19 bytes. "page /x, request " then runs to
    // offset 0x1F, so the dump row at 0x20 starts with "est 1\n".
    page.replyText = "HTTP/1.0 200 OK\r\n\r\npage ${1}, request ${counter}\n";
    page.closeAfter = true;
    return {keepAlive, modbus, page};
}

// Rule names in the page's current order.
std::vector<std::string> names(const RulesPage& page)
{
    std::vector<std::string> list;
    for (const RuleSpec& rule : page.rules())
        list.push_back(rule.name);
    return list;
}

// Sets the current item; up, down, edit and remove act on that item.
void select(RulesPage& page, int row)
{
    auto* list = child<QTreeWidget>(page, "rules");
    list->setCurrentItem(list->topLevelItem(row));
}

} // namespace

class ResponderRulesPageTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Any question a message box asks is answered yes.
        ui::setMessageHook([](const QString&, ui::MessageKind) { return true; });
    }

    void cleanup()
    {
        QVERIFY2(noPollerLeft(), "a window the test waited for did not open");
    }

    void addEditMoveDeleteChangeTheRulesInOrder()
    {
        RulesPage page;
        page.show();
        auto addRule = [&](const char* name, const char* text, const char* reply) {
            // Registered before the add click, because that click opens the rule dialog with
            // exec() and only returns after OK.
            whenModal<RuleDialog>([=](RuleDialog& dialog) {
                type(dialog, "name", QString::fromLatin1(name));
                pick(dialog, "match", "startsWith");
                pickIndex(dialog, "needleKind", 1);
                type(dialog, "text", QString::fromLatin1(text));
                pickIndex(dialog, "replyKind", 2);
                type(dialog, "replyText", QString::fromLatin1(reply));
                click(dialog, "ok");
            });
            click(page, "add");
        };
        addRule("a", "A", "one\\r\\n");
        addRule("b", "B", "two");
        select(page, 0);
        // With row 0 selected, the new rule goes after it rather than at the end.
        addRule("c", "C", "three"); // goes after the selected rule
        QCOMPARE(names(page), (std::vector<std::string> {"a", "c", "b"}));
        QCOMPARE(page.rules()[0], textRule("a", "startsWith", "A", "one\r\n"));
        auto* list = child<QTreeWidget>(page, "rules");
        QCOMPARE(list->topLevelItemCount(), 3);
        // Column 3 shows the text needle quoted, and column 4 shows the reply quoted with its
        // escapes as typed.
        QCOMPARE(list->topLevelItem(0)->text(3), QStringLiteral("\"A\""));
        QCOMPARE(list->topLevelItem(0)->text(4), QStringLiteral("\"one\\r\\n\""));

        // 編集: every key the dialog shows, the escaped text back in place.
        select(page, 2);
        // Row 2 is "b" here, because "c" went in between.
        whenModal<RuleDialog>([](RuleDialog& dialog) {
            QCOMPARE(child<QLineEdit>(dialog, "text")->text(), QStringLiteral("B"));
            type(dialog, "name", QStringLiteral("b2"));
            pick(dialog, "match", "byte");
            child<QSpinBox>(dialog, "offset")->setValue(3);
            child<QSpinBox>(dialog, "value")->setValue(0x41);
            child<QSpinBox>(dialog, "mask")->setValue(0x7F);
            pickIndex(dialog, "replyKind", 1);
            type(dialog, "replyBytes", QStringLiteral("06 ${sum8}"));
            child<QSpinBox>(dialog, "delayMs")->setValue(20);
            child<QSpinBox>(dialog, "repeat")->setValue(3);
            child<QSpinBox>(dialog, "intervalMs")->setValue(10);
            child<QCheckBox>(dialog, "closeAfter")->setChecked(true);
            child<QCheckBox>(dialog, "once")->setChecked(true);
            click(dialog, "ok");
        });
        click(page, "edit");
        RuleSpec edited;
        edited.name = "b2";
        edited.match = "byte";
        edited.offset = 3;
        edited.value = 0x41;
        edited.mask = 0x7F;
        edited.replyBytes = "06 ${sum8}";
        edited.delayMs = 20;
        edited.repeat = 3;
        edited.intervalMs = 10;
        edited.closeAfter = true;
        edited.once = true;
        // The stored rule keeps only the fields of the kinds now chosen: text "B" and the text
        // reply are gone once match is byte and the reply is bytes.
        QCOMPARE(page.rules()[2], edited);
        // A byte match is listed as [offset] & mask = value, with mask and value in hex.
        QCOMPARE(list->topLevelItem(2)->text(3), QStringLiteral("[3] & 0x7F = 0x41"));

        // Cancel leaves the rule as it was.
        whenModal<RuleDialog>([](RuleDialog& dialog) {
            type(dialog, "name", QStringLiteral("ignored"));
            dialog.reject();
        });
        click(page, "edit");
        QCOMPARE(page.rules()[2], edited);

        // b2 is still selected and moves with each click: a,c,b2 becomes a,b2,c and then b2,a,c.
        click(page, "up");
        QCOMPARE(names(page), (std::vector<std::string> {"a", "b2", "c"}));
        click(page, "up");
        QCOMPARE(names(page), (std::vector<std::string> {"b2", "a", "c"}));
        QVERIFY(!child<QPushButton>(page, "up")->isEnabled()); // at the top
        click(page, "down");
        click(page, "down");
        QCOMPARE(names(page), (std::vector<std::string> {"a", "c", "b2"}));
        QVERIFY(!child<QPushButton>(page, "down")->isEnabled());
        select(page, 0);
        // Each removal leaves a remaining rule selected; click would fail on a disabled remove, so
        // three clicks empty the list.
        click(page, "remove");
        QCOMPARE(names(page), (std::vector<std::string> {"c", "b2"}));
        click(page, "remove");
        click(page, "remove");
        QVERIFY(page.rules().empty());
        QVERIFY(!child<QPushButton>(page, "edit")->isEnabled());
    }

    // Each row gives the match kind, the field typed into, the bad value, an optional reply, and
    // the start of the expected problem text. In "group", the regex has one group, so ${2} has
    // nothing to take.
    void badRulesKeepOkDisabledWithTheProblem_data()
    {
        QTest::addColumn<QString>("match");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("problem");
        QTest::newRow("regex") << "regex" << "regex" << "GET (/" << "" << "regex: does not compile";
        QTest::newRow("group") << "regex" << "regex" << "GET (/x)" << "${2}" << "replyText: ${2}: there is no group 2";
        QTest::newRow("hex") << "exact" << "bytes" << "01 0G" << "" << "bytes: '0G' is not a byte";
        QTest::newRow("escape") << "contains" << "text" << "a\\q" << "" << "text: \\q";
    }

    void badRulesKeepOkDisabledWithTheProblem()
    {
        QFETCH(QString, match);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, reply);
        QFETCH(QString, problem);
        RuleSpec start;
        start.match = "contains";
        start.text = "x";
        // The start rule is valid, so OK begins enabled.
        RuleDialog dialog(start, 4);
        dialog.show();
        auto* ok = child<QPushButton>(dialog, "ok");
        QVERIFY(ok->isEnabled());
        pick(dialog, "match", match.toLatin1().constData());
        // The needle kind is switched to the field about to be typed into.
        if (field == QLatin1String("text"))
            pickIndex(dialog, "needleKind", 1);
        else if (field == QLatin1String("bytes"))
            pickIndex(dialog, "needleKind", 0);
        type(dialog, field.toLatin1().constData(), value);
        if (!reply.isEmpty()) {
            pickIndex(dialog, "replyKind", 2);
            type(dialog, "replyText", reply);
        }
        QVERIFY(!ok->isEnabled());
        QVERIFY(!dialog.valid());
        auto* shown = child<QLabel>(dialog, "problem");
        QVERIFY2(shown->text().startsWith(problem), qPrintable(shown->text()));
        QVERIFY(shown->isVisible());
        // A click on a disabled button does nothing, so the dialog stays open.
        ok->click(); // a click that slips through does not take the rule
        QVERIFY(dialog.isVisible());
        // Put right, the rule is taken again.
        type(dialog, field.toLatin1().constData(), field == QLatin1String("regex") ? QStringLiteral("(a)(b)") : QStringLiteral("41"));
        QVERIFY2(ok->isEnabled(), qPrintable(shown->text()));
        QVERIFY(shown->text().isEmpty());
    }

    // hex picks the radio that reads the message, rule is the start of the result label, and
    // answer is a piece of the dump: four hex digits of offset, two spaces, then the bytes.
    void testBoxNamesTheRuleAndShowsItsAnswer_data()
    {
        QTest::addColumn<bool>("hex");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("answer");
        // The last two answer bytes come from ${crc16modbus}.
        QTest::newRow("modbus") << true << "01 03 00 00 00 01 84 0A" << "rule 2: read registers"
                                << "0000  01 03 02 12 34 B5 33";
        // Without blanks the hex reads the same; only the part before the checksum is compared,
        // since a different first byte changes it.
        QTest::newRow("hex without blanks") << true << "110300000001870A" << "rule 2: read registers"
                                            << "0000  11 03 02 12 34 ";
        QTest::newRow("http") << false << "GET /x HTTP/1.0\\r\\n\\r\\n" << "rule 3: status page"
                              << "0020  65 73 74 20 31 0A"; // "est 1\n": the counter at 1
        QTest::newRow("keep-alive") << false << "NOOP\\r\\n" << "rule 1 " << "";
        // A message no rule matches, and one with an odd count of hex digits, both leave the
        // answer empty and explain why in the result.
        QTest::newRow("none") << true << "FF 00" << "一致するルールはありません" << "";
        QTest::newRow("odd hex") << true << "01 0" << "16進数字が奇数個です" << "";
    }

    void testBoxNamesTheRuleAndShowsItsAnswer()
    {
        QFETCH(bool, hex);
        QFETCH(QString, message);
        QFETCH(QString, rule);
        QFETCH(QString, answer);
        RulesPage page;
        page.setRules(sampleRules());
        page.show();
        // The radio decides whether the message is read as hex or as escaped text.
        child<QRadioButton>(page, hex ? "testAsHex" : "testAsText")->setChecked(true);
        type(page, "testMessage", message);
        // Twice: the test spends nothing, so the counter stays at 1.
        for (int i = 0; i < 2; ++i) {
            click(page, "testRun");
            const QString result = child<QLabel>(page, "testResult")->text();
            QVERIFY2(result.startsWith(rule), qPrintable(result));
            const QString shown = child<QPlainTextEdit>(page, "testAnswer")->toPlainText();
            QVERIFY2(answer.isEmpty() ? shown.isEmpty() : shown.contains(answer), qPrintable(shown));
        }
    }

    // setRules hands the page the sample rules: keep-alive, read registers, then status page.
    void testBoxUsesTheRulesAsEditedBeforeSaving()
    {
        RulesPage page;
        page.setRules(sampleRules());
        page.show();
        type(page, "testMessage", QStringLiteral("01 03 00 00 00 01 84 0A"));
        select(page, 1);
        // Read registers moves from row 1 to row 0 and stays selected; the test box numbers rules
        // by their current order, hence "rule 1".
        click(page, "up"); // now first: nothing changes for this message, only its place
        click(page, "testRun");
        QVERIFY(child<QLabel>(page, "testResult")->text().startsWith(QStringLiteral("rule 1: read registers")));
        // This removes read registers, the only rule matching that message, without any save, so
        // the next run finds nothing.
        click(page, "remove");
        click(page, "testRun");
        QVERIFY(child<QLabel>(page, "testResult")->text().startsWith(QStringLiteral("一致するルールはありません")));
    }

    void settingsDialogHasARulesPageUnderEachPort()
    {
        // Only port 1 gets rules, and port 0 must still have none after apply.
        CommSet set;
        set.ports[1].rules = sampleRules();
        for (const bool readOnly : {false, true}) {
            CommSet edited = set;
            // The third argument is the page to open, as the reopening at the end shows.
            CommSettingsDialog dialog(edited, readOnly, 0);
            dialog.show();
            auto* tree = child<QTreeWidget>(dialog, "pageTree");
            // The third top-level node holds one node per port, each with a single rules child;
            // ports 0 and 1 are checked.
            QTreeWidgetItem* behaviour = tree->topLevelItem(2);
            for (int port = 0; port < 2; ++port) {
                QTreeWidgetItem* portNode = behaviour->child(port);
                QCOMPARE(portNode->childCount(), 1);
                QCOMPARE(portNode->child(0)->text(0), QStringLiteral("応答ルール"));
            }
            // Selecting port 1's rules node puts a RulesPage for that port on top of the page
            // stack.
            tree->setCurrentItem(behaviour->child(1)->child(0));
            auto* pages = child<QStackedWidget>(dialog, "pages");
            auto* page = qobject_cast<RulesPage*>(pages->currentWidget());
            QVERIFY(page);
            QCOMPARE(page->rules(), set.ports[1].rules);
            // Enter in the test box runs the test and leaves the dialog open.
            type(*page, "testMessage", QStringLiteral("NOOP"));
            child<QRadioButton>(*page, "testAsText")->setChecked(true);
            QTest::keyClick(child<QLineEdit>(*page, "testMessage"), Qt::Key_Return);
            QVERIFY(dialog.isVisible());
            QVERIFY(child<QLabel>(*page, "testResult")->text().startsWith(QStringLiteral("rule 1 ")));
            select(*page, 0);
            click(*page, "remove");
            // Applying copies the edit back into edited only when the dialog is editable, so the
            // read-only pass keeps all 3 rules.
            dialog.apply();
            QCOMPARE(edited.ports[1].rules.size(), readOnly ? 3u : 2u);
            QVERIFY(edited.ports[0].rules.empty());
            // The frame reopens on the rules page.
            CommSettingsDialog again(edited, readOnly, dialog.selectedPage());
            QCOMPARE(child<QTreeWidget>(again, "pageTree")->currentItem()->text(0), QStringLiteral("応答ルール"));
        }
    }

    void screenshot()
    {
        CommSet set;
        set.ports[0].rules = sampleRules();
        CommSettingsDialog dialog(set, false, 0);
        // A fixed size keeps the picture independent of the default window size.
        dialog.resize(900, 600);
        dialog.show();
        auto* tree = child<QTreeWidget>(dialog, "pageTree");
        // Port 0's rules node, since port 0 holds the sample rules here.
        tree->setCurrentItem(tree->topLevelItem(2)->child(0)->child(0));
        auto* page = qobject_cast<RulesPage*>(child<QStackedWidget>(dialog, "pages")->currentWidget());
        QVERIFY(page);
        // Read registers is selected, and the matching message is run, so the picture shows a
        // filled result and answer.
        select(*page, 1);
        type(*page, "testMessage", QStringLiteral("01 03 00 00 00 01 84 0A"));
        click(*page, "testRun");
        test::shoot(dialog, QStringLiteral("responder_rules"));
    }
};

// QTEST_MAIN builds the application and runs each private slot as a test, including the _data
// rows, with init and cleanup around each.
QTEST_MAIN(ResponderRulesPageTest)
#include "ResponderRulesPage_test.moc"
