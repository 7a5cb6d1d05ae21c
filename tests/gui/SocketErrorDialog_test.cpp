// "ソケットエラー一覧": the 73 rows in code order, the explanation of the selected row with CR LF
// line ends, the search that narrows the rows, and the frame's command that opens it.
#include "tools/ui/SocketErrorDialog.h"

#include "app/CMainFrame.h"
#include "commset/Preferences.h"
#include "platform/PreferenceStore.h"
#include "ui/UiText.h"

#include "gui/GuiTestSupport.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QtTest/QtTest>

#include <algorithm>
#include <set>

using namespace wirelisk;
using namespace wirelisk::tools;
using wirelisk::test::noPollerLeft;
using wirelisk::test::shoot;
using wirelisk::test::whenModal;

namespace {

// Scans column 1 of every row, hidden ones included. It returns -1 when no row has the code.
int rowOfCode(QTableWidget* list, int code)
{
    for (int row = 0; row < list->rowCount(); ++row)
        if (list->item(row, 1)->text() == QString::number(code))
            return row;
    return -1;
}

// Collects the codes of rows the search left visible. A set makes the comparison independent of
// row order.
std::set<int> visibleCodes(QTableWidget* list)
{
    std::set<int> codes;
    for (int row = 0; row < list->rowCount(); ++row)
        if (!list->isRowHidden(row))
            codes.insert(list->item(row, 1)->text().toInt());
    return codes;
}

} // namespace

// Each test builds its own dialog. The frame test goes through CMainFrame with an in-memory
// preference store.
class SocketErrorDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test and fails if a whenModal wait is still pending.
    void cleanup() { QVERIFY2(noPollerLeft(), "a window the test waited for did not open"); }

    // Checks the 73 rows, the three fixed column widths, whole-row selection and the grid, plus
    // four sample rows at both ends and in the middle.
    void listsTheSeventyThreeCodesInOrder()
    {
        SocketErrorDialog dialog;
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("ソケットエラー一覧"));
        QTableWidget* list = dialog.errorList();
        QCOMPARE(list->rowCount(), 73);
        QCOMPARE(list->columnCount(), 3);
        const QStringList headers = {QStringLiteral("No."), QStringLiteral("Code"), QStringLiteral("Define")};
        const int widths[] = {50, 100, 300};
        for (int column = 0; column < 3; ++column) {
            QCOMPARE(list->horizontalHeaderItem(column)->text(), headers[column]);
            QCOMPARE(list->columnWidth(column), widths[column]);
        }
        QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
        QVERIFY(list->showGrid());

        const struct {
            int row;
            const char* number;
            int code;
            const char* define;
        } rows[] = {{0, "1", 10004, "WSAEINTR"}, {2, "3", 10013, "WSAEACCES"}, {32, "33", 10061, "WSAECONNREFUSED"},
            {72, "73", 11015, "WSA_QOS_GENERIC_ERROR"}};
        for (const auto& r : rows) {
            QCOMPARE(list->item(r.row, 0)->text(), QString::fromLatin1(r.number));
            QCOMPARE(list->item(r.row, 1)->text(), QString::number(r.code));
            QCOMPARE(list->item(r.row, 2)->text(), QString::fromLatin1(r.define));
        }
        // Starting at 0 means the first code only has to be positive. Strictly rising codes also
        // rule out duplicates.
        int previous = 0;
        for (int row = 0; row < list->rowCount(); ++row) {
            const int code = list->item(row, 1)->text().toInt();
            QVERIFY(code > previous);
            previous = code;
        }
        // There is no row for 10000, and nothing is explained until a row is selected.
        QCOMPARE(rowOfCode(list, 10000), -1);
        QCOMPARE(dialog.explanation(), std::string());
        shoot(dialog, QStringLiteral("socket_errors"));
    }

    void selectingARowShowsItsExplanation()
    {
        SocketErrorDialog dialog;
        dialog.show();
        QTableWidget* list = dialog.errorList();
        // explanation() holds the raw text, so it goes through fromCp932 before the compare. The
        // read-only text box shows the same words.
        list->selectRow(rowOfCode(list, 10061));
        QCOMPARE(ui::fromCp932(dialog.explanation()), QStringLiteral("接続が拒否された。"));
        QCOMPARE(dialog.explanationText()->toPlainText(), QStringLiteral("接続が拒否された。"));
        QVERIFY(dialog.explanationText()->isReadOnly());

        list->selectRow(rowOfCode(list, 10013));
        const std::string& text = dialog.explanation();
        // Seven lines, each break a CR LF and no bare line feed left.
        QCOMPARE(std::count(text.begin(), text.end(), '\n'), 6);
        QCOMPARE(std::count(text.begin(), text.end(), '\r'), 6);
        QVERIFY(text.find("\r\n") != std::string::npos);
        const QStringList lines = ui::fromCp932(text).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 7);
        QCOMPARE(lines.front(), QStringLiteral("アクセスが拒否された。"));
        QCOMPARE(lines.back(), QStringLiteral("　もしくは取り消されている。"));
        QCOMPARE(dialog.explanationText()->document()->blockCount(), 7);
        QCOMPARE(dialog.explanationText()->toPlainText(), lines.join(QLatin1Char('\n')));
        shoot(dialog, QStringLiteral("socket_errors_selected"));
    }

    // A query matches the code, the define ignoring case, or the explanation text. Adding a word
    // narrows the result, as "Connection  refused" keeps only 10061 of the three rows that
    // "refused" finds, and an unknown word hides every row.
    void theSearchNarrowsTheRows()
    {
        SocketErrorDialog dialog;
        dialog.show();
        QTableWidget* list = dialog.errorList();
        const struct {
            QString query;
            std::set<int> codes;
        } cases[] = {
            {QStringLiteral("10061"), {10061}},
            {QStringLiteral("wsaeconnrefused"), {10061}},
            {QStringLiteral("refused"), {10061, 10112, 11003}},
            {QStringLiteral("Connection  refused"), {10061}},
            {QStringLiteral("拒否"), {10013, 10061, 10112}},
            {QStringLiteral("SO_BROADCAST connect()"), {10013}},
            {QStringLiteral("no-such-word"), {}},
        };
        for (const auto& c : cases) {
            dialog.searchEdit()->setText(c.query);
            QCOMPARE(visibleCodes(list), c.codes);
            QCOMPARE(dialog.visibleRowCount(), static_cast<int>(c.codes.size()));
        }
        // "QOS" leaves 11 rows, and clearing the search shows all 73 again.
        dialog.searchEdit()->setText(QStringLiteral("QOS"));
        QCOMPARE(dialog.visibleRowCount(), 11);
        dialog.searchEdit()->clear();
        QCOMPARE(dialog.visibleRowCount(), 73);

        // A selected row that the search hides is no longer explained.
        list->selectRow(rowOfCode(list, 10061));
        QVERIFY(!dialog.explanation().empty());
        dialog.searchEdit()->setText(QStringLiteral("10061"));
        QVERIFY(!dialog.explanation().empty());
        dialog.searchEdit()->setText(QStringLiteral("WSAEACCES"));
        QVERIFY(dialog.explanation().empty());
        QVERIFY(dialog.explanationText()->toPlainText().isEmpty());
    }

    // The command is enabled with default preferences. The whenModal callback is set up before
    // runCommand so it can read the open dialog while the command runs, and rows is checked once
    // the command has returned.
    void theFrameCommandOpensTheList()
    {
        platform::PreferenceStore store; // in memory
        commset::Preferences preferences;
        app::CMainFrame frame(preferences, store);
        QVERIFY(frame.action(app::cmd::kSocketErrors)->isEnabled());
        int rows = 0;
        whenModal<SocketErrorDialog>([&](SocketErrorDialog& dialog) { rows = dialog.errorList()->rowCount(); });
        QVERIFY(frame.runCommand(app::cmd::kSocketErrors));
        QCOMPARE(rows, 73);
    }
};

QTEST_MAIN(SocketErrorDialogTest)
#include "SocketErrorDialog_test.moc"
