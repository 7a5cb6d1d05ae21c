// The data analysis window: its text for the bytes at the caret, its look, and the highlight it
// keeps in the editor while it is open. The modal window is driven from inside its exec() by a
// polling timer.
#include "bintools/ui/DataAnalysisDialog.h"
#include "hexedit/ui/CHexEdit.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include "gui/GuiTestSupport.h"

#include <QtTest/QtTest>
#include <functional>
#include <memory>

using namespace wirelisk;
using namespace wirelisk::bintools;
using Position = hexedit::HexEditModel::Position;

namespace {

using wirelisk::test::buttonNamed;
using wirelisk::test::noPollerLeft;
using wirelisk::test::shoot;
using wirelisk::test::whenModal;

} // namespace

class DataAnalysisDialogTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        QVERIFY2(noPollerLeft(), "a window the test waited for did not open");
    }

    void windowShowsTheTextReadOnlyInAFixedFont()
    {
        // The report text uses CRLF line ends, as the constructor receives it.
        DataAnalysisDialog dialog("Cursor Position(Dec):0\r\nCursor Position(Hex):00000000\r\n\r\n");
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("データ解析"));
        QPlainTextEdit* text = dialog.textField();
        QVERIFY(text->isReadOnly());
        // The field shows LF only: each "\r\n" becomes one line break.
        QCOMPARE(text->toPlainText(), QStringLiteral("Cursor Position(Dec):0\nCursor Position(Hex):00000000\n\n"));
        QCOMPARE(text->font().pixelSize(), 12);
        // The report's columns line up: its half-width characters share one width.
        const QFontMetrics metrics(text->font());
        QCOMPARE(metrics.horizontalAdvance(QStringLiteral("iiii")), metrics.horizontalAdvance(QStringLiteral("WWWW")));
        // Both scroll bars are always shown and lines never wrap, so long lines scroll sideways.
        QCOMPARE(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(text->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(text->lineWrapMode(), QPlainTextEdit::NoWrap);
        // buttonNamed finds the buttons by their text; the cancel label is half-width katakana.
        QVERIFY(buttonNamed(dialog, QStringLiteral("OK")));
        QVERIFY(buttonNamed(dialog, QStringLiteral("ｷｬﾝｾﾙ")));
    }

    void ffFeReadsAsSignedAndUnsignedShorts()
    {
        hexedit::CHexEdit edit;
        edit.resize(600, 300);
        edit.show();
        edit.model().replaceData(Bytes {0xFF, 0xFE});
        edit.model().moveCaret(0);

        QString text;
        // -2 is a sentinel. If the callback never runs, these stay distinct from the model's -1,
        // which means no highlight.
        Position highlightStart = -2;
        Position highlightLength = -2;
        whenModal<DataAnalysisDialog>([&](DataAnalysisDialog& dialog) {
            text = dialog.textField()->toPlainText();
            highlightStart = edit.model().analysisStart();
            highlightLength = edit.model().analysisLength();
            buttonNamed(dialog, QStringLiteral("OK"))->click();
        });
        // showDataAnalysis blocks in the dialog's exec(); the callback above runs inside it and
        // closes it with OK.
        showDataAnalysis(edit.model(), *edit.viewport(), nullptr);

        QCOMPARE(highlightStart, Position {0});
        QCOMPARE(highlightLength, Position {8}); // eight even though two bytes exist
        // After the window closes, the highlight is gone and analysisStart returns -1.
        QCOMPARE(edit.model().analysisStart(), Position {-1});
        QVERIFY(!edit.model().isHighlighted(0));

        const QStringList lines = text.split(QLatin1Char('\n'));
        // For FF FE, little-endian 0xFEFF is 65279 unsigned and -257 signed; big-endian 0xFFFE is
        // 65534 and -2. The byte 0xFF alone is 255 or -1.
        for (const char* expected : {"1Byte [0xFF]", "char                :-1", "unsigned char       :255", "2Byte [0xFFFE]",
                                     "L:short             :-257", "L:unsigned short    :65279", "B:short             :-2",
                                     "B:unsigned short    :65534"})
            QVERIFY2(lines.contains(QString::fromLatin1(expected)), expected);
        // With only two bytes of data there is no 4-byte section.
        QVERIFY(!text.contains(QStringLiteral("4Byte")));
        QVERIFY(!text.contains(QLatin1Char('\r')));
    }

    void cancelClosesAndClearsTheHighlightToo()
    {
        hexedit::CHexEdit edit;
        // In otherwise zero data, 00 00 80 3F at offset 300 read little-endian is 0x3F800000, IEEE
        // 754 single 1.0.
        Bytes data(400, 0);
        data[300] = 0x00;
        data[301] = 0x00;
        data[302] = 0x80;
        data[303] = 0x3F;
        edit.model().replaceData(data);
        edit.model().moveCaret(300);
        QString text;
        bool highlighted = false;
        whenModal<DataAnalysisDialog>([&](DataAnalysisDialog& dialog) {
            text = dialog.textField()->toPlainText();
            // The highlight covers the eight bytes 300 to 307 and stops before 308.
            highlighted = edit.model().isHighlighted(307) && !edit.model().isHighlighted(308);
            buttonNamed(dialog, QStringLiteral("ｷｬﾝｾﾙ"))->click();
        });
        showDataAnalysis(edit.model(), *edit.viewport(), nullptr);
        QVERIFY(highlighted);
        // Offset 300 is 0x12C, shown in eight hex digits.
        QVERIFY(text.startsWith(QStringLiteral("Cursor Position(Dec):300\nCursor Position(Hex):0000012C\n")));
        QVERIFY(text.contains(QStringLiteral("L:float             :1.000000")));
        // The eight bytes from 300 are shown in data order: the four set bytes, then four zeros.
        QVERIFY(text.contains(QStringLiteral("8Byte [0x0000803F00000000]")));
        QCOMPARE(edit.model().analysisStart(), Position {-1});
    }

    void fullAnalysisFitsTheWindow()
    {
        hexedit::CHexEdit edit;
        edit.model().replaceData(Bytes {0x00, 0x00, 0x80, 0x3F, 0x01, 0x02, 0x03, 0x04});
        whenModal<DataAnalysisDialog>([](DataAnalysisDialog& dialog) {
            QPlainTextEdit* text = dialog.textField();
            // A maximum of 0 means the whole analysis fits without vertical scrolling.
            QCOMPARE(text->verticalScrollBar()->maximum(), 0); // every line visible
            shoot(dialog, QStringLiteral("data_analysis"));
            dialog.accept();
        });
        showDataAnalysis(edit.model(), *edit.viewport(), nullptr);
    }
};

QTEST_MAIN(DataAnalysisDialogTest)
#include "DataAnalysisDialog_test.moc"
