// "ランダム設定" and "ランダム入力" as a user drives them: the list's columns, adding, editing,
// moving and deleting rows down to the stored records, and the input checks that keep the
// window open. Message boxes are answered by a hook; modal windows are driven from inside their
// exec() by a polling timer.
#include "bintools/RandomRegion.h"
#include "commset/MessageIds.h"
#include "ui/MessageBox.h"
#include "bintools/ui/RandomInputDialog.h"
#include "bintools/ui/RandomSettingsDialog.h"
#include "gui/GuiTestSupport.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest/QtTest>

using namespace wirelisk;
using namespace wirelisk::bintools;
using ui::MessageKind;
using ui::setMessageHook;
using Button = RandomSettingsDialog::Button;
using wirelisk::test::noPollerLeft;
using wirelisk::test::shoot;
using wirelisk::test::whenModal;
namespace msg = wirelisk::commset::msg;

namespace {

// One window's worth of user input: address texts, the type (its enum value doubles as the combo
// index), and the range texts typed after the type is picked.
struct Typed {
    const char* start;
    const char* end;
    RandomType type;
    const char* min; // nullptr: keep the proposed range
    const char* max;
};

// The type is set before min and max because choosing a type writes that type's proposed range
// into both fields. Setting min first would have it overwritten; a null field keeps the proposal,
// as WORD's 65535 shows.
void fill(RandomInputDialog& input, const Typed& typed)
{
    input.startEdit()->setText(QString::fromLatin1(typed.start));
    input.endEdit()->setText(QString::fromLatin1(typed.end));
    input.typeCombo()->setCurrentIndex(typed.type);
    if (typed.min != nullptr)
        input.minEdit()->setText(QString::fromLatin1(typed.min));
    if (typed.max != nullptr)
        input.maxEdit()->setText(QString::fromLatin1(typed.max));
}

// Starts from the type's full range and overwrites the addresses and only the min/max pair the
// type uses. For any other pair the full range from fullRangeRegion stays, and min and max are
// ignored.
RandomRegion region(std::uint32_t start, std::uint32_t end, RandomType type, std::int64_t min, std::int64_t max)
{
    RandomRegion r = fullRangeRegion(type);
    r.start = start;
    r.end = end;
    const RandomTypeInfo* info = randomTypeInfo(type);
    // Narrowing to 32 bits: -10 and 10 pass unchanged; for the unsigned pair, 4294967295 passed as
    // int64 becomes the largest uint32.
    if (info->pair == RandomPair::Signed) {
        r.signedMin = static_cast<std::int32_t>(min);
        r.signedMax = static_cast<std::int32_t>(max);
    } else if (info->pair == RandomPair::Unsigned) {
        r.unsignedMin = static_cast<std::uint32_t>(min);
        r.unsignedMax = static_cast<std::uint32_t>(max);
    }
    return r;
}

// Collects the text of every column of one row, left to right; each cell of that row must hold an
// item.
QStringList rowTexts(QTableWidget* table, int row)
{
    QStringList texts;
    for (int column = 0; column < table->columnCount(); ++column)
        texts << table->item(row, column)->text();
    return texts;
}

} // namespace

class RandomDialogsTest : public QObject {
    Q_OBJECT

private:
    // Every message box text and kind, in the order the hook saw them; answer_ is what the hook
    // returns, so false refuses a question.
    QStringList messages_;
    QList<MessageKind> kinds_;
    bool answer_ = true;

private slots:
    // Runs before each test: records are emptied and answer_ goes back to yes, so a refusal set in
    // one test does not carry into the next.
    void init()
    {
        messages_.clear();
        kinds_.clear();
        answer_ = true;
        setMessageHook([this](const QString& text, MessageKind kind) {
            messages_.append(text);
            kinds_.append(kind);
            return answer_;
        });
    }

    // A whenModal handler still waiting after the test means the modal window it was registered
    // for never opened.
    void cleanup() { QVERIFY2(noPollerLeft(), "a window the test waited for did not open"); }

    void listShowsItsColumnsAndRows()
    {
        // The second region spans 0..0xFFFFFFFF unsigned; row 2 below shows that max as "-1".
        RandomSettingsDialog dialog({region(0x10, 0x13, RandomLongLe, -10, 10), region(0, 1, RandomUlongBe, 0, 4294967295u)});
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("ランダム設定"));
        QTableWidget* table = dialog.table();
        const QStringList headers {QStringLiteral("No."), QStringLiteral("Start Addr."), QStringLiteral("End Addr."),
                                   QStringLiteral("TYPE"), QStringLiteral("min"), QStringLiteral("max")};
        // Pixel widths, column by column in header order.
        const int widths[] = {34, 70, 70, 90, 90, 90};
        QCOMPARE(table->columnCount(), 6);
        for (int column = 0; column < 6; ++column) {
            QCOMPARE(table->horizontalHeaderItem(column)->text(), headers[column]);
            QCOMPARE(table->columnWidth(column), widths[column]);
        }
        QVERIFY(table->showGrid());
        QCOMPARE(table->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
        // Rows are numbered from 1, and addresses are eight upper-case hex digits with zero
        // padding (0x10 gives 00000010); the type column shows the type's display name.
        QCOMPARE(rowTexts(table, 0), (QStringList {"1", "00000010", "00000013", "long(LE)", "-10", "10"}));
        QCOMPARE(rowTexts(table, 1), (QStringList {"2", "00000000", "00000001", "ULONG(BE)", "0", "-1"}));
        // Nothing is selected when the list first opens.
        QCOMPARE(dialog.selectedRow(), -1);
        shoot(dialog, QStringLiteral("random_settings"));
    }

    void addEditMoveDeleteRoundTripToTheStoredRecords()
    {
        // editRandomRegions below opens the settings window over these bytes and, after OK, writes
        // the edited list back into them.
        Bytes stored = serializeRegions({region(0, 3, RandomByte, 1, 200)});
        // The handler runs inside the settings window's exec(); it must be registered before
        // editRandomRegions opens it. Each nested whenModal is likewise registered before the
        // click that opens its input window.
        whenModal<RandomSettingsDialog>([&](RandomSettingsDialog& dialog) {
            QCOMPARE(dialog.table()->rowCount(), 1);

            // Add: empty addresses, "char" with its full range proposed.
            whenModal<RandomInputDialog>([&](RandomInputDialog& input) {
                QCOMPARE(input.startEdit()->text(), QString());
                QCOMPARE(input.typeCombo()->currentText(), QStringLiteral("char"));
                QCOMPARE(input.minEdit()->text(), QStringLiteral("-128"));
                QCOMPARE(input.maxEdit()->text(), QStringLiteral("127"));
                // Lower-case hex is accepted: "b" is listed as 0000000B, and -200..300 fits a
                // short, so it is kept as typed.
                fill(input, {"8", "b", RandomShortBe, "-200", "300"});
                input.accept();
            });
            dialog.button(Button::Add)->click();
            // The added row lands after the existing one and becomes the selection.
            QCOMPARE(dialog.selectedRow(), 1);
            QCOMPARE(rowTexts(dialog.table(), 1), (QStringList {"2", "00000008", "0000000B", "short(BE)", "-200", "300"}));

            // Edit the new row: the window shows it as the list does; a double click opens it too.
            QString shownStart;
            whenModal<RandomInputDialog>([&](RandomInputDialog& input) {
                // The shown text is captured inside the handler and compared only once exec() has
                // returned.
                shownStart = input.startEdit()->text();
                QCOMPARE(input.typeCombo()->currentText(), QStringLiteral("short(BE)"));
                QCOMPARE(input.minEdit()->text(), QStringLiteral("-200"));
                // Float bounds are typed as decimals and listed with six fraction digits, so -1.5
                // shows as -1.500000.
                fill(input, {"0000000C", "0000000F", RandomFloatLe, "-1.5", "2.25"});
                input.accept();
            });
            dialog.button(Button::Edit)->click();
            QCOMPARE(shownStart, QStringLiteral("00000008"));
            QCOMPARE(rowTexts(dialog.table(), 1),
                     (QStringList {"2", "0000000C", "0000000F", "float(LE)", "-1.500000", "2.250000"}));

            whenModal<RandomInputDialog>([&](RandomInputDialog& input) { input.reject(); });
            // A double click on any cell of row 0 opens that row; here column 2 is used. Rejecting
            // the window leaves the row as it was.
            emit dialog.table()->cellDoubleClicked(0, 2);
            QCOMPARE(dialog.table()->item(0, 3)->text(), QStringLiteral("BYTE")); // cancelled: unchanged

            // Add a third, then move it up to the top; the selection follows.
            whenModal<RandomInputDialog>([&](RandomInputDialog& input) {
                // Only min is typed; WORD's proposed max stays, which the next line checks.
                fill(input, {"20", "20", RandomWordLe, "7", nullptr});
                QCOMPARE(input.maxEdit()->text(), QStringLiteral("65535"));
                input.accept();
            });
            // The third row lands at index 2 and is selected; two moves up bring it from 2 to 0.
            dialog.button(Button::Add)->click();
            dialog.button(Button::Up)->click();
            dialog.button(Button::Up)->click();
            QCOMPARE(dialog.selectedRow(), 0);
            QVERIFY(!dialog.button(Button::Up)->isEnabled());
            QCOMPARE(dialog.table()->item(0, 3)->text(), QStringLiteral("WORD(LE)"));
            // Row numbers are rewritten after a move, so the moved WORD row now reads "1".
            QCOMPARE(dialog.table()->item(0, 0)->text(), QStringLiteral("1"));
            // The order is now BYTE, WORD, FLOAT, with WORD still selected at row 1.
            dialog.button(Button::Down)->click();
            QCOMPARE(dialog.selectedRow(), 1);

            // Delete asks first; a refusal keeps the row.
            answer_ = false;
            // The question is answered no, so all three rows stay.
            dialog.button(Button::Delete)->click();
            QCOMPARE(dialog.table()->rowCount(), 3);
            QCOMPARE(messages_.last(), QStringLiteral("選択されたランダムデータを削除します。\nよろしいですか？"));
            QCOMPARE(kinds_.last(), MessageKind::Question);
            answer_ = true;
            // Deleting BYTE at row 0 leaves WORD, FLOAT; WORD moves up to index 0 and keeps the
            // selection.
            dialog.selectRow(0);
            dialog.button(Button::Delete)->click();
            QCOMPARE(dialog.table()->rowCount(), 2);
            QCOMPARE(dialog.selectedRow(), 0); // the row that took its place
            shoot(dialog, QStringLiteral("random_settings_edited"));
            dialog.button(Button::Ok)->click();
        });
        // True after OK; stored now holds the window's list.
        QVERIFY(editRandomRegions(nullptr, stored));

        // Records come back in list order: WORD at 0x20, then FLOAT at 0x0C..0x0F. The original
        // BYTE record was deleted.
        const std::vector<RandomRegion> regions = parseRegions(stored);
        QCOMPARE(regions.size(), std::size_t {2});
        QCOMPARE(regions[0].type, RandomWordLe);
        QCOMPARE(regions[0].start, 0x20u);
        // The WORD record fills the unsigned pair: 7 as typed, 65535 as proposed.
        QCOMPARE(regions[0].unsignedMin, 7u);
        QCOMPARE(regions[0].unsignedMax, 65535u);
        QCOMPARE(regions[1].type, RandomFloatLe);
        QCOMPARE(regions[1].start, 0x0Cu);
        QCOMPARE(regions[1].end, 0x0Fu);
        // Both bounds are exact binary fractions, so the float compare can be exact.
        QCOMPARE(regions[1].floatMin, -1.5f);
        QCOMPARE(regions[1].floatMax, 2.25f);
    }

    void cancelLeavesTheStoredRecordsAlone()
    {
        // An untouched copy, compared byte for byte after the cancel.
        const Bytes original = serializeRegions({region(0, 3, RandomByte, 1, 200)});
        Bytes stored = original;
        whenModal<RandomSettingsDialog>([&](RandomSettingsDialog& dialog) {
            dialog.selectRow(0);
            // answer_ is yes again after init, so the only row goes and no selection is left.
            dialog.button(Button::Delete)->click();
            QCOMPARE(dialog.table()->rowCount(), 0);
            QCOMPARE(dialog.selectedRow(), -1);
            dialog.button(Button::Cancel)->click();
        });
        // Cancel returns false, and the bytes stay as they were although the window had emptied
        // the list.
        QVERIFY(!editRandomRegions(nullptr, stored));
        QCOMPARE(stored, original);
    }

    void inputChecksKeepTheWindowOpen()
    {
        // message is a catalog id from msg::box; a warning with its text is expected.
        struct Case {
            Typed typed;
            int message; // 0: accepted
        };
        // Traced: start 0x10 above end 0xF is rejected. 5..5 is an empty range. For the short
        // case, 40000 clamps to the top of the short range and -40000 to the bottom, so min ends
        // above max. "xyz" becomes 0, giving 0..0.
        const Case cases[] = {
            {{"10", "F", RandomChar, nullptr, nullptr}, msg::box::BadAddress},
            {{"0", "3", RandomChar, "5", "5"}, msg::box::BadRandomRange},                 // minimum equal to maximum
            {{"0", "3", RandomShortLe, "40000", "-40000"}, msg::box::BadRandomRange},     // clamped, then reversed
            {{"0", "3", RandomDoubleBe, "2.5", "1e3"}, 0},
            {{"0", "0", RandomChar, "-200", "0"}, 0},                  // stored as -128
            {{"xyz", "0", RandomByte, "0", "1"}, 0},                   // a bad address reads as 0
        };
        // Each case gets a fresh window. Only messages_ is cleared, because kinds_ is read through
        // last().
        for (const Case& c : cases) {
            messages_.clear();
            RandomInputDialog input;
            input.show();
            QCOMPARE(input.windowTitle(), QStringLiteral("ランダム入力"));
            fill(input, c.typed);
            // accept() runs the checks: a failure shows one warning and keeps the window visible,
            // while a pass sets Accepted and hides it.
            input.accept();
            if (c.message == 0) {
                QVERIFY(messages_.isEmpty());
                QCOMPARE(input.result(), int(QDialog::Accepted));
                QVERIFY(!input.isVisible());
            } else {
                QCOMPARE(messages_, QStringList {ui::catalogText(c.message)});
                QCOMPARE(kinds_.last(), MessageKind::Warning);
                QVERIFY(input.isVisible());
            }
        }
        // A window that is never shown still runs the checks; region() then gives -128 for -200,
        // the low end proposed for char.
        RandomInputDialog clamped;
        fill(clamped, {"0", "0", RandomChar, "-200", "0"});
        clamped.accept();
        QCOMPARE(clamped.region().signedMin, -128);
    }

    void typeChoiceProposesItsRangeAndTypingIsLimited()
    {
        RandomInputDialog input;
        input.show();
        // One combo entry for each random type.
        QCOMPARE(input.typeCombo()->count(), kRandomTypeCount);
        input.typeCombo()->setCurrentIndex(RandomLongBe);
        QCOMPARE(input.minEdit()->text(), QStringLiteral("-2147483648"));
        QCOMPARE(input.maxEdit()->text(), QStringLiteral("2147483647"));
        input.typeCombo()->setCurrentIndex(RandomDoubleLe);
        // DBL_MAX is about 1.8e308, so written without an exponent it has 309 integer digits.
        QVERIFY(input.maxEdit()->text().size() > 300); // the window writes all of DBL_MAX
        shoot(input, QStringLiteral("random_input"));

        input.startEdit()->clear();
        // The address field takes at most eight characters: "9A" is dropped, matching the
        // eight-digit addresses in the list.
        QTest::keyClicks(input.startEdit(), QStringLiteral("123456789A"));
        QCOMPARE(input.startEdit()->text(), QStringLiteral("12345678"));
        input.minEdit()->clear();
        // The range fields stop at 16 characters.
        QTest::keyClicks(input.minEdit(), QStringLiteral("12345678901234567890"));
        QCOMPARE(input.minEdit()->text(), QStringLiteral("1234567890123456"));

        // A field reached by the mouse has its whole text selected.
        input.maxEdit()->setText(QStringLiteral("99"));
        // QTRY_COMPARE keeps processing events while it retries, so a select-all that is applied
        // after the click still counts.
        QTest::mouseClick(input.maxEdit(), Qt::LeftButton);
        QTRY_COMPARE(input.maxEdit()->selectedText(), QStringLiteral("99"));
    }
};

// QTEST_MAIN builds the application and runs each private slot as a test, with init before and
// cleanup after it.
QTEST_MAIN(RandomDialogsTest)
#include "RandomDialogs_test.moc"
