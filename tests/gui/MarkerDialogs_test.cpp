// The marker windows as a user drives them: the settings window, the list window's buttons and
// file reading, and the two marker commands of a hex editor. Message boxes are answered by a
// hook; modal windows are driven from inside their exec() by a polling timer.
#include "bintools/MarkerFile.h"
#include "bintools/ui/MarkerCommands.h"
#include "bintools/ui/MarkerListDialog.h"
#include "bintools/ui/MarkerSettingsDialog.h"
#include "ui/MessageBox.h"
#include "ui/Colors.h"
#include "hexedit/ui/CHexEdit.h"
#include "platform/Cp932.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include "gui/GuiTestSupport.h"

#include <QtTest/QtTest>
#include <fstream>
#include <functional>
#include <memory>

using namespace wirelisk;
using namespace wirelisk::bintools;
using ui::MessageKind;
using ui::setMessageHook;
using Button = MarkerListDialog::Button;

namespace {

using wirelisk::test::noPollerLeft;
using wirelisk::test::shoot;
using wirelisk::test::whenModal;




// Builds a marker from a UTF-8 comment by converting it to CP932, the encoding the marker's
// comment field holds and the one every comparison in these tests uses. Colours are 0x00BBGGRR.
// For example, 0x000000FF shows as QColor(255, 0, 0) and 0x00CCCCEE as QColor(238, 204, 204).
Marker marker(std::int32_t start, std::int32_t length, std::uint32_t text, std::uint32_t back, const char* utf8Comment)
{
    Marker m;
    m.start = start;
    m.length = length;
    m.textColor = text;
    m.backColor = back;
    m.comment = platform::utf8ToCp932(utf8Comment);
    return m;
}

// Three markers covering bytes 0–3, 4–5 and 10–15, with a gap at 6–9. Their distinct starts (0, 4,
// 10) let the tests tell which marker sits in which row after a move or a delete, and each has its
// own text and back colours.
MarkerList threeMarkers()
{
    MarkerList list;
    list.add(marker(0, 4, 0x000000FF, 0x00CCCCEE, "ヘッダ"));
    list.add(marker(4, 2, 0x00008000, 0x00E0FFE0, "長さ"));
    list.add(marker(10, 6, 0x00800000, 0x00FFE0E0, "チェックサム"));
    return list;
}

} // namespace

// Each slot runs between init and cleanup. Slots run in declaration order, which
// fileNameStartsAsDefault relies on.
class MarkerDialogsTest : public QObject {
    Q_OBJECT

private:
    // Every message the code under test raises, in order, with its kind at the same index in
    // kinds_.
    QStringList messages_;
    QList<MessageKind> kinds_;
    // What the hook answers to each question: true is a yes. It is reset to true before every
    // test.
    bool answer_ = true;

    // Asked of the button itself, so the dialog need not be shown.
    bool enabled(const MarkerListDialog& dialog, Button which) { return dialog.button(which)->isEnabled(); }

private slots:
    // Each whenModal that the test arms must have been used by a modal window. A poller left over
    // would fire in a later test and act on the wrong window.
    void cleanup()
    {
        QVERIFY2(noPollerLeft(), "a window the test waited for did not open");
    }

    // The hook stands in for real message boxes, so nothing blocks on a user. It records the text
    // and kind and returns answer_.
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

    void settingsWindowShowsAndReturnsItsValues()
    {
        // The dialog takes the comment as CP932 bytes and shows it decoded in its edit field.
        MarkerSettingsDialog dialog(platform::utf8ToCp932("見出し"), 0x000000FF, 0x00CCCCEE);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("マーカー設定"));
        QCOMPARE(dialog.commentEdit()->text(), QStringLiteral("見出し"));
        QCOMPARE(dialog.textColorButton()->text(), QStringLiteral("テキスト"));
        QCOMPARE(dialog.backColorButton()->text(), QStringLiteral("背景"));
        bool hasLabel = false;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            hasLabel = hasLabel || label->text() == QStringLiteral("コメント");
        QVERIFY(hasLabel);
        // The buttons show their colours.
        const QImage swatch = dialog.textColorButton()->icon().pixmap(28, 14).toImage();
        QCOMPARE(QColor(swatch.pixel(10, 7)), QColor(255, 0, 0));
        shoot(dialog, QStringLiteral("marker_settings"));

        // setComment takes a QString while comment() gives back CP932 bytes. Changing the comment
        // leaves both colours as they were.
        dialog.setComment(QStringLiteral("新しい注釈"));
        QCOMPARE(dialog.comment(), platform::utf8ToCp932("新しい注釈"));
        QCOMPARE(dialog.textColor(), std::uint32_t {0x000000FF});
        QCOMPARE(dialog.backColor(), std::uint32_t {0x00CCCCEE});
    }

    void colourButtonOpensTheChooserOnItsColour()
    {
        MarkerSettingsDialog dialog("", 0x000000FF, 0x00CCCCEE);
        dialog.show();
        QColor seen;
        // The chooser must be armed before the click, because the click does not return until the
        // chooser's exec() ends. The poller acts from inside that exec().
        whenModal<QColorDialog>([&](QColorDialog& chooser) {
            seen = chooser.currentColor();
            chooser.setCurrentColor(QColor(0, 0, 255));
            chooser.accept();
        });
        dialog.backColorButton()->click();
        // The chooser opened on the back colour 0x00CCCCEE, read as (238, 204, 204). Blue (0, 0,
        // 255) comes back as 0x00FF0000, with blue in the high byte.
        QCOMPARE(seen, QColor(238, 204, 204));
        QCOMPARE(dialog.backColor(), std::uint32_t {0x00FF0000});

        // Rejecting the chooser must keep the button's colour.
        whenModal<QColorDialog>([](QColorDialog& chooser) { chooser.reject(); });
        dialog.textColorButton()->click();
        QCOMPARE(dialog.textColor(), std::uint32_t {0x000000FF}); // cancelled: unchanged
    }

    void listShowsColumnsAndRowColours()
    {
        MarkerListDialog dialog(threeMarkers());
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("マーカー情報"));
        QTableWidget* table = dialog.table();
        QCOMPARE(table->columnCount(), 3);
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Start"));
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("Length"));
        QCOMPARE(table->horizontalHeaderItem(2)->text(), QStringLiteral("Comment"));
        // These are fixed pixel widths set by the dialog, not widths derived from the contents.
        QCOMPARE(table->columnWidth(0), 50);
        QCOMPARE(table->columnWidth(1), 50);
        QCOMPARE(table->columnWidth(2), 280);
        QVERIFY(table->showGrid());
        QVERIFY(!table->isSortingEnabled());
        QVERIFY(!table->horizontalHeader()->sectionsClickable());
        QCOMPARE(table->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->item(2, 0)->text(), QStringLiteral("10"));
        QCOMPARE(table->item(2, 1)->text(), QStringLiteral("6"));
        QCOMPARE(table->item(2, 2)->text(), QStringLiteral("チェックサム"));
        // Row 1 is the marker with text 0x00008000, which is QColor(0, 128, 0), and back
        // 0x00E0FFE0, which is (224, 255, 224). The text colour goes to the item's foreground and
        // the back colour to its background.
        QCOMPARE(table->item(1, 2)->foreground().color(), QColor(0, 128, 0));
        QCOMPARE(table->item(1, 0)->background().color(), QColor(224, 255, 224));

        // The order matches the Button enum values 0 to 8 that the loop casts i to. The loop bound
        // of 9 must match this array's length.
        const char16_t* const texts[] = {u"編集(&E)...", u"削除(&D)...", u"上へ(&U)", u"下へ(&W)", u"全て削除(&A)...",
                                         u"読み込み(&R)...", u"保存(&S)...", u"&OK", u"ｷｬﾝｾﾙ"};
        for (int i = 0; i < 9; ++i)
            QCOMPARE(dialog.button(static_cast<Button>(i))->text(), QString::fromUtf16(texts[i]));
        // A row is selected before the screenshot so that the picture shows a selection's look.
        dialog.selectRow(1);
        shoot(dialog, QStringLiteral("marker_list"));
    }

    void emptyListEnablesOnlyRead()
    {
        // Without markers, only Read, OK and Cancel are usable. There is nothing to edit, move,
        // delete or save.
        MarkerListDialog dialog{MarkerList()};
        for (Button which : {Button::Edit, Button::Delete, Button::Up, Button::Down, Button::DeleteAll, Button::Save})
            QVERIFY(!enabled(dialog, which));
        QVERIFY(enabled(dialog, Button::Read));
        QVERIFY(enabled(dialog, Button::Ok));
        QVERIFY(enabled(dialog, Button::Cancel));
    }

    void buttonStatesFollowTheSelection()
    {
        MarkerListDialog dialog(threeMarkers());
        dialog.show();
        // A fresh list has no selection (-1). So row-bound buttons start disabled while the
        // list-wide ones are enabled.
        QCOMPARE(dialog.selectedRow(), -1);
        for (Button which : {Button::Edit, Button::Delete, Button::Up, Button::Down})
            QVERIFY(!enabled(dialog, which));
        for (Button which : {Button::DeleteAll, Button::Read, Button::Save})
            QVERIFY(enabled(dialog, which));

        // Up is disabled on the first row and Down on the last. Row 1 of 3 has both.
        dialog.selectRow(0);
        QVERIFY(!enabled(dialog, Button::Up));
        QVERIFY(enabled(dialog, Button::Down));
        QVERIFY(enabled(dialog, Button::Edit));
        QVERIFY(enabled(dialog, Button::Delete));
        dialog.selectRow(1);
        QVERIFY(enabled(dialog, Button::Up));
        QVERIFY(enabled(dialog, Button::Down));
        dialog.selectRow(2);
        QVERIFY(enabled(dialog, Button::Up));
        QVERIFY(!enabled(dialog, Button::Down));

        // A click on a row selects it like the user would.
        QTableWidget* table = dialog.table();
        // The point is taken in viewport coordinates, at the centre of row 0's Length cell. This
        // goes through the table's own selection handling rather than selectRow.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(0, 1)).center());
        QCOMPARE(dialog.selectedRow(), 0);
        QVERIFY(!enabled(dialog, Button::Up));
    }

    void moveKeepsTheRowSelected()
    {
        MarkerListDialog dialog(threeMarkers());
        // Moving row 2 (start 10) up swaps it with row 1 (start 4). The selection follows the
        // moved marker to index 1, and both the list and the table reflect the swap.
        dialog.selectRow(2);
        dialog.button(Button::Up)->click();
        QCOMPARE(dialog.selectedRow(), 1);
        QCOMPARE(dialog.markers()[1].start, 10);
        QCOMPARE(dialog.table()->item(1, 0)->text(), QStringLiteral("10"));
        QVERIFY(dialog.changed());
        dialog.button(Button::Down)->click();
        QCOMPARE(dialog.selectedRow(), 2);
        QCOMPARE(dialog.markers()[2].start, 10);
        QVERIFY(!enabled(dialog, Button::Down));
    }

    void deleteAsksAndSelectsTheRowThatTakesThePlace()
    {
        MarkerListDialog dialog(threeMarkers());
        dialog.selectRow(2);
        // With a no to the question, nothing is removed and changed stays false. The question
        // shows the marker's comment followed by the confirmation text.
        answer_ = false;
        dialog.button(Button::Delete)->click();
        QCOMPARE(dialog.markers().size(), std::size_t {3});
        QVERIFY(!dialog.changed());
        QCOMPARE(messages_.size(), 1);
        QCOMPARE(messages_[0], QStringLiteral("チェックサム\n\nを削除します。\nよろしいですか？"));
        QCOMPARE(kinds_[0], MessageKind::Question);

        answer_ = true;
        // Deleting row 2 of 3 leaves no row 2, so the selection falls to the new last row, 1,
        // where Down is disabled.
        dialog.button(Button::Delete)->click();
        QCOMPARE(dialog.markers().size(), std::size_t {2});
        QCOMPARE(dialog.selectedRow(), 1); // the new last row
        QVERIFY(!enabled(dialog, Button::Down));

        // Deleting row 0 lets the next marker (start 4) take its place, and the selection stays on
        // index 0.
        dialog.selectRow(0);
        dialog.button(Button::Delete)->click();
        QCOMPARE(dialog.markers().size(), std::size_t {1});
        QCOMPARE(dialog.selectedRow(), 0);
        QCOMPARE(dialog.markers()[0].start, 4);

        // Removing the only marker leaves no selection (-1). Only the list-wide Read stays enabled
        // among the checked buttons.
        dialog.button(Button::Delete)->click();
        QVERIFY(dialog.markers().empty());
        QCOMPARE(dialog.selectedRow(), -1);
        QVERIFY(!enabled(dialog, Button::DeleteAll));
        QVERIFY(enabled(dialog, Button::Read));
    }

    void deleteAllAsks()
    {
        MarkerListDialog dialog(threeMarkers());
        // A no keeps all three markers. A yes clears them and marks the list changed.
        answer_ = false;
        dialog.button(Button::DeleteAll)->click();
        QCOMPARE(dialog.markers().size(), std::size_t {3});
        answer_ = true;
        dialog.button(Button::DeleteAll)->click();
        QVERIFY(dialog.markers().empty());
        QVERIFY(dialog.changed());
        QCOMPARE(messages_.last(), QStringLiteral("登録されているデータを削除します。\nよろしいですか？"));
        QCOMPARE(kinds_.last(), MessageKind::Question);
    }

    void doubleClickEditsCommentAndColoursOnly()
    {
        MarkerListDialog dialog(threeMarkers());
        dialog.show();
        QTableWidget* table = dialog.table();
        QString shownComment;
        whenModal<MarkerSettingsDialog>([&](MarkerSettingsDialog& settings) {
            shownComment = settings.commentEdit()->text();
            settings.setComment(QStringLiteral("長さフィールド"));
            settings.setTextColor(0x00123456);
            settings.accept();
        });
        // The first click selects row 1 and the double-click on the same cell opens the settings
        // window for it. The window is armed beforehand because it runs modally.
        const QPoint point = table->visualItemRect(table->item(1, 2)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, point);
        QCOMPARE(shownComment, QStringLiteral("長さ"));
        const Marker& edited = dialog.markers()[1];
        QCOMPARE(edited.comment, platform::utf8ToCp932("長さフィールド"));
        QCOMPARE(edited.textColor, std::uint32_t {0x00123456});
        // Start and length are not offered in the settings window, so an edit keeps them (4 and
        // 2), and the row stays selected.
        QCOMPARE(edited.start, 4);
        QCOMPARE(edited.length, 2);
        QCOMPARE(table->item(1, 2)->text(), QStringLiteral("長さフィールド"));
        QCOMPARE(dialog.selectedRow(), 1);
        QVERIFY(dialog.changed());

        // Cancelling the settings window changes nothing.
        MarkerListDialog other(threeMarkers());
        other.selectRow(0);
        whenModal<MarkerSettingsDialog>([](MarkerSettingsDialog& settings) {
            settings.setComment(QStringLiteral("x"));
            settings.reject();
        });
        // Edit opens the same settings window for the selected row. A rejection discards the
        // comment typed into it.
        other.button(Button::Edit)->click();
        QVERIFY(!other.changed());
        QCOMPARE(other.markers()[0].comment, platform::utf8ToCp932("ヘッダ"));
    }

    void readingAWrongMagicLeavesTheListEmpty()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.mrk"));
        {
            // The four bytes written ahead of the serialized records are not a header readFrom
            // accepts, so the read must fail even though the records themselves are well formed.
            const Bytes records = threeMarkers().serialize();
            std::ofstream out(path.toStdString(), std::ios::binary);
            out << "MARK";
            out.write(reinterpret_cast<const char*>(records.data()), static_cast<std::streamsize>(records.size()));
        }
        MarkerListDialog dialog(threeMarkers());
        dialog.selectRow(1);
        // A failed read empties the list it replaced (three markers down to none) and counts as a
        // change. It raises a single Error message, and Save is disabled because nothing is left
        // to save.
        QVERIFY(!dialog.readFrom(path));
        QVERIFY(dialog.markers().empty());
        QCOMPARE(dialog.table()->rowCount(), 0);
        QVERIFY(dialog.changed());
        QCOMPARE(messages_, QStringList {QStringLiteral("ファイルの読み込みに失敗しました。")});
        QCOMPARE(kinds_[0], MessageKind::Error);
        QVERIFY(!enabled(dialog, Button::Save));
        QVERIFY(enabled(dialog, Button::Read));

        // A missing file is the same failure.
        QVERIFY(!dialog.readFrom(dir.filePath(QStringLiteral("missing.mrk"))));
        QCOMPARE(messages_.size(), 2);
    }

    void saveThenReadGivesTheSameList()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("saved.mrk"));
        MarkerListDialog writer(threeMarkers());
        // Writer and reader are separate dialogs, so the equality can only come from the file. A
        // successful save and read raise no message.
        QVERIFY(writer.saveTo(path));
        MarkerListDialog reader{MarkerList()};
        QVERIFY(reader.readFrom(path));
        QCOMPARE(reader.markers(), threeMarkers().markers());
        QCOMPARE(reader.table()->rowCount(), 3);
        QVERIFY(messages_.isEmpty());

        // Writing into a folder that does not exist fails and reports one Error message.
        QVERIFY(!writer.saveTo(dir.filePath(QStringLiteral("no/such/folder/x.mrk"))));
        QCOMPARE(messages_, QStringList {QStringLiteral("ファイルの保存に失敗しました。")});
        QCOMPARE(kinds_[0], MessageKind::Error);
    }

    void fileNameStartsAsDefault()
    {
        // The last file name is static, shared by all list dialogs in the program. This holds only
        // while no earlier test has chosen a file, as the next test does.
        QCOMPARE(MarkerListDialog::lastFileName(), QStringLiteral("default.mrk"));
    }

    void fileDialogsProposeTheLastChosenName()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("chosen.mrk"));
        // The file is written directly so that the read through the dialog has something valid to
        // load.
        QVERIFY(writeMarkerFile(path.toStdString(), threeMarkers()));

        MarkerListDialog dialog{MarkerList()};
        dialog.show();
        QStringList filters;
        QString proposed;
        whenModal<QFileDialog>([&](QFileDialog& files) {
            filters = files.nameFilters();
            proposed = files.selectedFiles().value(0);
            files.selectFile(path);
            QMetaObject::invokeMethod(&files, "accept"); // the Open button
        });
        dialog.button(Button::Read)->click();
        QCOMPARE(filters, (QStringList {QStringLiteral("Wirelisk Marker file(*.mrk)"), QStringLiteral("All Files(*.*)")}));
        // The open dialog proposes the static default name. After an accepted read, the static
        // name becomes the full chosen path.
        QVERIFY(proposed.endsWith(QStringLiteral("default.mrk")));
        QCOMPARE(dialog.markers(), threeMarkers().markers());
        QCOMPARE(MarkerListDialog::lastFileName(), path);

        bool saving = false;
        // The save dialog then proposes that same path. Rejecting it writes nothing.
        whenModal<QFileDialog>([&](QFileDialog& files) {
            saving = files.acceptMode() == QFileDialog::AcceptSave;
            proposed = files.selectedFiles().value(0);
            files.reject();
        });
        dialog.button(Button::Save)->click();
        QVERIFY(saving);
        QCOMPARE(proposed, path);
    }

    void okAfterAChangeReplacesTheEditorsMarkers()
    {
        hexedit::CHexEdit edit;
        MarkerList markers = threeMarkers();
        edit.model().setMarkers(&markers);
        // Row 2 (start 10) moved up twice ends first, giving starts 10, 0, 4. OK after a change
        // replaces the editor's markers.
        whenModal<MarkerListDialog>([](MarkerListDialog& dialog) {
            dialog.selectRow(2);
            dialog.moveUp();
            dialog.moveUp();
            dialog.button(Button::Ok)->click();
        });
        // showMarkerList runs the list window modally on the editor model's marker list and
        // returns once the window is closed.
        showMarkerList(edit.model(), *edit.viewport(), nullptr);
        QCOMPARE(markers.size(), std::size_t {3});
        QCOMPARE(markers.markers()[0].start, 10);
        QCOMPARE(markers.markers()[1].start, 0);
        QCOMPARE(markers.markers()[2].start, 4);
        // Added back in order: the last row's colours are the last-used ones now.
        QCOMPARE(markers.lastTextColor(), std::uint32_t {0x00008000});
        QCOMPARE(markers.lastBackColor(), std::uint32_t {0x00E0FFE0});
    }

    void cancelOrUnchangedOkKeepTheEditorsMarkers()
    {
        hexedit::CHexEdit edit;
        MarkerList markers = threeMarkers();
        edit.model().setMarkers(&markers);
        whenModal<MarkerListDialog>([](MarkerListDialog& dialog) {
            dialog.selectRow(0);
            dialog.moveDown();
            // Cancel discards the move even though the dialog's copy changed.
            dialog.button(Button::Cancel)->click();
        });
        showMarkerList(edit.model(), *edit.viewport(), nullptr);
        QCOMPARE(markers.markers(), threeMarkers().markers());

        // Adding and then removing a marker leaves the list equal to threeMarkers but sets the
        // last-used text colour to 0x00111111.
        markers.add(marker(20, 1, 0x00111111, 0x00222222, "x"));
        markers.removeOverlapping(20, 1); // last-used colours stay those of the removed marker
        whenModal<MarkerListDialog>([](MarkerListDialog& dialog) {
            dialog.selectRow(1);
            dialog.button(Button::Ok)->click();
        });
        // OK without a change must not re-add the markers. Re-adding would have made the last text
        // colour that of the start-10 marker, 0x00800000, rather than 0x00111111.
        showMarkerList(edit.model(), *edit.viewport(), nullptr);
        QCOMPARE(markers.markers(), threeMarkers().markers());
        QCOMPARE(markers.lastTextColor(), std::uint32_t {0x00111111});
    }

    void addMarkerAsksToDeleteOverlappingThenAdds()
    {
        hexedit::CHexEdit edit;
        MarkerList markers;
        // The old marker covers bytes 4–7. The selection 6..10 shares bytes 6 and 7 with it, so
        // one marker overlaps.
        markers.add(marker(4, 4, 0x000000FF, 0x00CCCCEE, "old"));
        edit.model().setMarkers(&markers);
        edit.model().replaceData(Bytes(32, 0x55));
        edit.model().setSelection(6, 10);

        // A no to the overlap question leaves the old marker and opens no settings window.
        answer_ = false;
        addMarkerOnSelection(edit.model(), *edit.viewport(), nullptr);
        QCOMPARE(markers.size(), std::size_t {1});
        QCOMPARE(messages_.size(), 1);
        QCOMPARE(messages_[0], QStringLiteral("選択したエリアには現在マーカーが\n 1 件設定されています。\n\n削除してよろしいですか？"));
        QCOMPARE(kinds_[0], MessageKind::Question);

        answer_ = true;
        // A yes removes the overlapping marker but does not go on to add one. A further call is
        // needed to add.
        addMarkerOnSelection(edit.model(), *edit.viewport(), nullptr);
        QVERIFY(markers.empty()); // removed, nothing added

        QString shownComment;
        std::uint32_t shownText = 0;
        whenModal<MarkerSettingsDialog>([&](MarkerSettingsDialog& settings) {
            shownComment = settings.commentEdit()->text();
            shownText = settings.textColor();
            settings.setComment(QStringLiteral("新規"));
            settings.setBackColor(0x00FFFF00);
            settings.accept();
        });
        // With nothing overlapping now, no question is asked (the message count stays 2) and the
        // settings window opens straight away.
        addMarkerOnSelection(edit.model(), *edit.viewport(), nullptr);
        QCOMPARE(shownComment, QStringLiteral("Please Input Comment"));
        QCOMPARE(shownText, std::uint32_t {0x000000FF});
        QCOMPARE(markers.size(), std::size_t {1});
        const Marker& added = markers.markers()[0];
        QCOMPARE(added.start, 6);
        // The selection 6..10 gives start 6 and length 5 (10 − 6 + 1), so the selection's end is
        // inclusive. The chosen back colour becomes the last-used one.
        QCOMPARE(added.length, 5);
        QCOMPARE(added.comment, platform::utf8ToCp932("新規"));
        QCOMPARE(added.backColor, std::uint32_t {0x00FFFF00});
        QCOMPARE(markers.lastBackColor(), std::uint32_t {0x00FFFF00});
        QCOMPARE(messages_.size(), 2);

        // A selection strictly inside the marker counts it too.
        edit.model().setSelection(7, 8);
        addMarkerOnSelection(edit.model(), *edit.viewport(), nullptr);
        QVERIFY(messages_.last().contains(QStringLiteral(" 1 件")));
        QVERIFY(markers.empty());
    }

    void addMarkerNeedsASelection()
    {
        hexedit::CHexEdit edit;
        MarkerList markers;
        edit.model().setMarkers(&markers);
        edit.model().replaceData(Bytes(8, 0));
        // After replaceData there is no selection, so the command does nothing and raises no
        // message.
        addMarkerOnSelection(edit.model(), *edit.viewport(), nullptr);
        QVERIFY(markers.empty());
        QVERIFY(messages_.isEmpty());
    }
};

// QTEST_MAIN makes the application object and runs every private slot in declaration order.
QTEST_MAIN(MarkerDialogsTest)
#include "MarkerDialogs_test.moc"
