// The "保存形式" question before a log export: CSV preselected, the text form on request, and
// nothing when cancelled.
#include "app/LogExportFormatDialog.h"
#include "gui/GuiTestSupport.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QtTest>

using namespace wirelisk;
using namespace wirelisk::app;

// Rows of each data-driven slot run as separate test cases, each followed by cleanup.
class LogExportFormatDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after every row and fails it when a whenModal poller is still waiting.
    void cleanup() { QVERIFY2(test::noPollerLeft(), "a window the test waited for did not open"); }

    void textsAndPreselection()
    {
        LogExportFormatDialog dialog;
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("保存形式"));
        QCOMPARE(dialog.csvButton()->text(), QStringLiteral("CSV(ﾀﾞｲｼﾞｪｽﾄ)"));
        QCOMPARE(dialog.textButton()->text(), QStringLiteral("ﾃｷｽﾄ"));
        QVERIFY(dialog.csvButton()->isChecked());
        QVERIFY(!dialog.textButton()->isChecked());
        QVERIFY(test::buttonNamed(dialog, QStringLiteral("OK")));
        QVERIFY(test::buttonNamed(dialog, QStringLiteral("ｷｬﾝｾﾙ")));
        test::shoot(dialog, QStringLiteral("log_export_format"));
    }

    void answers_data()
    {
        QTest::addColumn<bool>("chooseText");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("expected"); // -1: no answer
        // The enum is stored as int so the table column has one type; -1 marks the cancelled row.
        QTest::newRow("csv") << false << QStringLiteral("OK") << int(LogExportFormat::Csv);
        QTest::newRow("text") << true << QStringLiteral("OK") << int(LogExportFormat::Text);
        QTest::newRow("cancelled") << true << QStringLiteral("ｷｬﾝｾﾙ") << -1;
    }

    void answers()
    {
        QFETCH(bool, chooseText);
        QFETCH(QString, button);
        QFETCH(int, expected);
        // The poller is armed before askLogExportFormat, because that call blocks inside the
        // dialog's exec() until answered.
        test::whenModal<LogExportFormatDialog>([&](LogExportFormatDialog& dialog) {
            if (chooseText)
                dialog.textButton()->click();
            // The closing button is found by its visible text, "OK" or "ｷｬﾝｾﾙ".
            test::buttonNamed(dialog, button)->click();
        });
        const std::optional<LogExportFormat> answer = askLogExportFormat(nullptr);
        // An answer must be present exactly when a format is expected.
        QCOMPARE(answer.has_value(), expected >= 0);
        if (answer)
            QCOMPARE(int(*answer), expected);
    }

    // English is a choice per export, off unless ticked: files stay Japanese by default.
    void englishOnlyWhenTicked_data()
    {
        QTest::addColumn<bool>("tick");
        QTest::newRow("as always") << false;
        QTest::newRow("ticked") << true;
    }

    void englishOnlyWhenTicked()
    {
        QFETCH(bool, tick);
        test::whenModal<LogExportFormatDialog>([&](LogExportFormatDialog& dialog) {
            // The English box starts unticked every time the window opens.
            QVERIFY(!dialog.englishBox()->isChecked());
            if (tick)
                dialog.englishBox()->click();
            test::buttonNamed(dialog, QStringLiteral("OK"))->click();
        });
        // askLogExport returns the format and the language together; the format stays CSV because
        // only OK is pressed.
        const std::optional<LogExportChoice> choice = askLogExport(nullptr);
        QVERIFY(choice.has_value());
        QCOMPARE(choice->format, LogExportFormat::Csv);
        QCOMPARE(choice->language, tick ? commset::Language::English : commset::Language::Japanese);
    }
};

QTEST_MAIN(LogExportFormatDialogTest)
#include "LogExportFormatDialog_test.moc"
