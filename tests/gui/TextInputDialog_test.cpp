// The text input window of the send data editor: decoding the buffer, the window's controls,
// writing the text back in each code with the chosen line end, and the remembered line end.
// Message boxes are answered by a hook; the modal window is driven from inside its exec() by a
// polling timer.
#include "ui/MessageBox.h"
#include "bintools/ui/TextInputDialog.h"
#include "hexedit/ui/CHexEdit.h"

#include <QAction>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QToolBar>
#include "gui/GuiTestSupport.h"

#include <QtTest/QtTest>
#include <functional>
#include <memory>

using namespace wirelisk;
using namespace wirelisk::bintools;
using ui::MessageKind;
using ui::setMessageHook;

namespace {

using wirelisk::test::noPollerLeft;
using wirelisk::test::shoot;
using wirelisk::test::whenModal;




// Copies the editor's current settings, changes only their text code and applies the copy, so
// every other setting stays as it was. The text code decides how editAsText decodes the buffer and
// which name follows the window title.
void setTextCode(hexedit::CHexEdit& edit, int code)
{
    commset::HexPaneSettings settings = edit.settings();
    settings.textCode = code;
    edit.applySettings(settings);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with init before and cleanup
// after each one. The remembered line end lives on from one window to the next across these slots,
// so that order matters.
class TextInputDialogTest : public QObject {
    Q_OBJECT

private:
    // Every text given to the message hook during the current slot, in order of arrival; kinds_
    // holds the matching kind at the same index.
    QStringList messages_;
    QList<MessageKind> kinds_;

private slots:
    void cleanup()
    {
        // whenModal leaves a poller running until the window it waits for opens, so a poller still
        // waiting here means that window never appeared.
        QVERIFY2(noPollerLeft(), "a window the test waited for did not open");
    }

    void init()
    {
        messages_.clear();
        kinds_.clear();
        // Records each message instead of showing a box and answers true, so no modal message box
        // stops the slot.
        setMessageHook([this](const QString& text, MessageKind kind) {
            messages_.append(text);
            kinds_.append(kind);
            return true;
        });
    }

    // Runs first: the line end of the first window of a run.
    void lineEndStartsAsCrLf()
    {
        // Holds only while no earlier slot has changed the remembered line end, which is why this
        // slot is declared first.
        QCOMPARE(TextInputDialog::rememberedLineEnd(), LineEnd::CrLf);
        TextInputDialog dialog("", Ascii, QFont());
        QCOMPARE(dialog.lineEndBox()->currentText(), QStringLiteral("CR+LF"));
        QCOMPARE(dialog.lineEnd(), LineEnd::CrLf);
    }

    void windowCarriesTheToolBarMenuAndTitle()
    {
        QFont font(QStringLiteral("IPAGothic"));
        font.setPixelSize(16);
        // Four bytes ending in CR LF; the editor shows that pair as a single "\n".
        TextInputDialog dialog(std::string("\x82\xA0\r\n", 4), ShiftJis, font);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("ﾃｷｽﾄ入力 - SHIFTJIS"));
        QCOMPARE(dialog.editor()->font().pixelSize(), 16);
        QCOMPARE(dialog.editor()->toPlainText(), QStringLiteral("あ\n"));

        QToolBar* toolBar = dialog.findChild<QToolBar*>();
        QVERIFY(toolBar);
        QStringList texts;
        for (QAction* action : toolBar->actions())
            if (!action->isSeparator() && !action->text().isEmpty())
                texts.append(action->text());
        QCOMPARE(texts, (QStringList {QStringLiteral("ｴﾃﾞｨﾀに反映"), QStringLiteral("SHIFTJISで反映"), QStringLiteral("JISで反映"),
                                      QStringLiteral("EUCで反映"), QStringLiteral("UTF8で反映")}));
        QCOMPARE(dialog.lineEndBox()->count(), 2);
        QCOMPARE(dialog.lineEndBox()->itemText(0), QStringLiteral("CR+LF"));
        QCOMPARE(dialog.lineEndBox()->itemText(1), QStringLiteral("LF"));

        QMenuBar* menuBar = dialog.findChild<QMenuBar*>();
        QVERIFY(menuBar);
        QCOMPARE(menuBar->actions().size(), 1);
        QMenu* menu = menuBar->actions().front()->menu();
        QCOMPARE(menu->title(), QStringLiteral("操作"));
        QStringList items;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                items.append(action->text());
        QCOMPARE(items, (QStringList {QStringLiteral("ｴﾃﾞｨﾀに反映"), QStringLiteral("閉じる")}));
        shoot(dialog, QStringLiteral("text_input"));

        // The title is "ﾃｷｽﾄ入力" followed by " - " and the code's name. Each remaining code is
        // checked with an empty buffer, because the title depends on the code alone.
        const std::pair<TextCode, const char*> titles[] = {
            {Ascii, " - ASCII"}, {Jis, " - JIS"}, {Euc, " - EUC"}, {Utf8, " - UTF8"}};
        for (const auto& [code, suffix] : titles) {
            TextInputDialog other("", code, QFont());
            QCOMPARE(other.windowTitle(), QStringLiteral("ﾃｷｽﾄ入力") + QString::fromLatin1(suffix));
        }
    }

    void asciiLfShowsTwoLinesAndAppliesAsCrLf()
    {
        hexedit::CHexEdit edit;
        setTextCode(edit, Ascii);
        edit.model().replaceData(Bytes {0x41, 0x0A, 0x42});
        QString shown;
        // whenModal is armed before editAsText opens the window. The callback runs while the
        // window's exec() is running, and triggering an apply action ends it.
        whenModal<TextInputDialog>([&](TextInputDialog& dialog) {
            shown = dialog.editor()->toPlainText();
            QCOMPARE(dialog.windowTitle(), QStringLiteral("ﾃｷｽﾄ入力 - ASCII"));
            // With CR+LF chosen, the "\n" between A and B goes back as 0x0D 0x0A, so the three
            // bytes become four.
            dialog.setLineEnd(LineEnd::CrLf);
            dialog.editorApplyAction()->trigger();
        });
        // editAsText returns true when text was applied; closing without applying returns false,
        // as the later slots show.
        QVERIFY(editAsText(edit.model(), *edit.viewport(), nullptr));
        QCOMPARE(shown, QStringLiteral("A\nB"));
        QCOMPARE(edit.model().data(), (Bytes {0x41, 0x0D, 0x0A, 0x42}));
        QCOMPARE(static_cast<int>(edit.model().textCode()), static_cast<int>(Ascii));
        // Undoable like every replacement: one step removes the new bytes, the next restores the old.
        QVERIFY(edit.model().undo());
        QVERIFY(edit.model().undo());
        QCOMPARE(edit.model().data(), (Bytes {0x41, 0x0A, 0x42}));
    }

    void typedHiraganaAppliedAsJis()
    {
        hexedit::CHexEdit edit;
        setTextCode(edit, ShiftJis);
        whenModal<TextInputDialog>([](TextInputDialog& dialog) {
            QVERIFY(dialog.editor()->toPlainText().isEmpty());
            // Japanese is typed through the input method.
            QInputMethodEvent typed;
            typed.setCommitString(QStringLiteral("あ"));
            QApplication::sendEvent(dialog.editor(), &typed);
            dialog.applyAction(Jis)->trigger();
        });
        QVERIFY(editAsText(edit.model(), *edit.viewport(), nullptr));
        // Applying in JIS writes JIS bytes, but the editor's own code stays ShiftJis, as the next
        // comparison shows.
        QCOMPARE(edit.model().data(), (Bytes {0x1B, 0x24, 0x42, 0x24, 0x22, 0x1B, 0x28, 0x42}));
        QCOMPARE(static_cast<int>(edit.model().textCode()), static_cast<int>(ShiftJis));
    }

    void halfWidthKatakanaAsEucAndUtf8RoundTrip()
    {
        hexedit::CHexEdit edit;
        setTextCode(edit, ShiftJis);
        whenModal<TextInputDialog>([](TextInputDialog& dialog) {
            // One half-width katakana character, which EUC writes as two bytes.
            dialog.editor()->setPlainText(QStringLiteral("ｱ"));
            dialog.applyAction(Euc)->trigger();
        });
        QVERIFY(editAsText(edit.model(), *edit.viewport(), nullptr));
        QCOMPARE(edit.model().data(), (Bytes {0x8E, 0xB1}));

        setTextCode(edit, Utf8);
        // The same character decoded from UTF-8 and written back in UTF-8 gives the bytes it
        // started from.
        edit.model().replaceData(Bytes {0xE3, 0x81, 0x82});
        QString shown;
        whenModal<TextInputDialog>([&](TextInputDialog& dialog) {
            shown = dialog.editor()->toPlainText();
            dialog.applyAction(Utf8)->trigger();
        });
        QVERIFY(editAsText(edit.model(), *edit.viewport(), nullptr));
        QCOMPARE(shown, QStringLiteral("あ"));
        QCOMPARE(edit.model().data(), (Bytes {0xE3, 0x81, 0x82}));
    }

    void charactersCp932LacksVanish()
    {
        // No editor window and no exec() here: apply is called directly and encoded() returns its
        // bytes.
        TextInputDialog dialog("", ShiftJis, QFont());
        // The emoji and é have no CP932 form and are dropped, so only A, B and C remain: 0x41 0x42
        // 0x43.
        dialog.editor()->setPlainText(QStringLiteral("A\U0001F600B\u00E9C"));
        dialog.apply(ShiftJis);
        QCOMPARE(dialog.encoded(), (Bytes {0x41, 0x42, 0x43}));
    }

    void emptyBufferOpensEmptyAndStaysEmpty()
    {
        hexedit::CHexEdit edit;
        // Starts as "?" so that an empty result proves the window replaced it.
        QString shown = QStringLiteral("?");
        whenModal<TextInputDialog>([&](TextInputDialog& dialog) {
            shown = dialog.editor()->toPlainText();
            dialog.editorApplyAction()->trigger();
        });
        QVERIFY(editAsText(edit.model(), *edit.viewport(), nullptr));
        QVERIFY(shown.isEmpty());
        QVERIFY(edit.model().data().empty());
    }

    void undecodableBytesRefuseToOpen()
    {
        hexedit::CHexEdit edit;
        setTextCode(edit, Ascii);
        // A lone CR byte does not decode under ASCII. The message gives the failing offset as
        // eight hex digits, here 0.
        edit.model().replaceData(Bytes {0x0D});
        bool opened = false;
        whenModal<TextInputDialog>([&](TextInputDialog& dialog) {
            opened = true;
            dialog.reject();
        });
        QVERIFY(!editAsText(edit.model(), *edit.viewport(), nullptr));
        QCOMPARE(messages_, QStringList {QStringLiteral("文字列の変換に失敗しました。\nアドレス=[00000000]")});
        QCOMPARE(kinds_[0], MessageKind::Error);

        // The failure is reported at the offset of the 0x00, which is byte 2, and the buffer is
        // left as it was.
        edit.model().replaceData(Bytes {0x41, 0x42, 0x00});
        QVERIFY(!editAsText(edit.model(), *edit.viewport(), nullptr));
        QCOMPARE(messages_.last(), QStringLiteral("文字列の変換に失敗しました。\nアドレス=[00000002]"));
        QTest::qWait(50); // let the poller look for a window that must not exist
        QVERIFY(!opened);
        QVERIFY(!noPollerLeft()); // still waiting: no window ever opened
        QCOMPARE(edit.model().data(), (Bytes {0x41, 0x42, 0x00}));
    }

    void lineEndIsRememberedBetweenWindows()
    {
        hexedit::CHexEdit edit;
        setTextCode(edit, Ascii);
        edit.model().replaceData(Bytes {0x41, 0x0A, 0x42});
        whenModal<TextInputDialog>([](TextInputDialog& dialog) {
            // Index 1 is LF, following the item order checked in
            // windowCarriesTheToolBarMenuAndTitle.
            dialog.lineEndBox()->setCurrentIndex(1);
            // Closing applies nothing, yet the line end just chosen is still remembered.
            dialog.closeAction()->trigger();
        });
        QVERIFY(!editAsText(edit.model(), *edit.viewport(), nullptr));
        QCOMPARE(edit.model().data(), (Bytes {0x41, 0x0A, 0x42})); // closing changes nothing
        QCOMPARE(TextInputDialog::rememberedLineEnd(), LineEnd::Lf);

        QString seen;
        whenModal<TextInputDialog>([&](TextInputDialog& dialog) {
            seen = dialog.lineEndBox()->currentText();
            // With LF remembered, each "\n" is written as one 0x0A, the trailing one included.
            dialog.editor()->setPlainText(QStringLiteral("A\nB\n"));
            dialog.editorApplyAction()->trigger();
        });
        QVERIFY(editAsText(edit.model(), *edit.viewport(), nullptr));
        QCOMPARE(seen, QStringLiteral("LF"));
        QCOMPARE(edit.model().data(), (Bytes {0x41, 0x0A, 0x42, 0x0A}));

        whenModal<TextInputDialog>([](TextInputDialog& dialog) {
            // Index 0 is CR+LF, so the run ends with the same remembered value it started with.
            dialog.lineEndBox()->setCurrentIndex(0);
            dialog.close(); // the window's close box
        });
        QVERIFY(!editAsText(edit.model(), *edit.viewport(), nullptr));
        QCOMPARE(TextInputDialog::rememberedLineEnd(), LineEnd::CrLf);
    }
};

QTEST_MAIN(TextInputDialogTest)
#include "TextInputDialog_test.moc"
