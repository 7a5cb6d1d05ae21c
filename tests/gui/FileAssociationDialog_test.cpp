// The association dialog as a user drives it, with the desktop's data and config folders moved
// into a temporary folder: status text and button states, the messages of each outcome, an
// association made by another copy, and removal of a half-present association.
#include "app/FileAssociationDialog.h"
#include "commset/MessageIds.h"
#include "ui/MessageBox.h"
#include "gui/GuiTestSupport.h"
#include "platform/DesktopAssociation.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace wirelisk;
using namespace wirelisk::app;
using ui::MessageKind;
namespace msg = wirelisk::commset::msg;

// Each test slot runs between init() and cleanup(), so every test gets its own temporary folder,
// its own current folder and empty message lists, while initTestCase records the starting folder
// once so cleanup can always return to it.
class FileAssociationDialogTest : public QObject {
    Q_OBJECT

private:
    // Temporary root holding the data, config and program subfolders; init replaces it for each
    // test, and cleanup resets it, which deletes the folder and everything the dialog wrote into
    // it.
    std::unique_ptr<QTemporaryDir> home_;
    QString startDir_;
    // Filled by the message hook in the order messages arrive; kinds_ holds the matching kind at
    // the same index.
    QStringList messages_;
    QList<MessageKind> kinds_;

    // Resolves a name relative to the temporary root, e.g. "data/applications/wirelisk.desktop"
    // becomes that path under the root.
    QString path(const QString& name) const { return home_->filePath(name); }

    void writeFile(const QString& name, const QByteArray& text)
    {
        // Parent folders are created first so a nested name such as "config/mimeapps.list" can be
        // written into a fresh root.
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        QFile file(path(name));
        // Truncate makes a second write replace earlier content; a failed open records a test
        // failure and returns from this helper without writing.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    QByteArray readFile(const QString& name) const
    {
        QFile file(path(name));
        // The "<missing>" marker stands in for an absent file, so the contains() and QCOMPARE
        // checks on it fail rather than comparing against empty content.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // The state a user sees: which status text and which button is enabled.
    void expectState(FileAssociationDialog& dialog, bool associated)
    {
        // Texts come from the message catalog, so the check follows the catalog's wording rather
        // than a literal.
        QCOMPARE(dialog.statusLabel()->text(), ui::catalogText(associated ? msg::box::Associated : msg::box::NotAssociated));
        QCOMPARE(dialog.associateButton()->isEnabled(), !associated);
        QCOMPARE(dialog.removeButton()->isEnabled(), associated);
        QVERIFY(dialog.closeButton()->isEnabled());
    }

    void expectMessage(int id, MessageKind kind)
    {
        // Exactly one message must have arrived since the last check; clearing afterwards makes
        // the next call count only new messages.
        QCOMPARE(messages_.size(), 1);
        QCOMPARE(messages_.first(), ui::catalogText(id));
        QCOMPARE(kinds_.first(), kind);
        messages_.clear();
        kinds_.clear();
    }

private slots:
    void initTestCase() { startDir_ = QDir::currentPath(); }

    void init()
    {
        home_ = std::make_unique<QTemporaryDir>();
        QVERIFY(home_->isValid());
        // The dialog reads these variables, so they must be set before any dialog is constructed;
        // under the XDG base directory layout the desktop entry lands under data and mimeapps.list
        // under config.
        qputenv("XDG_DATA_HOME", path(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", path(QStringLiteral("config")).toUtf8());
        QDir().mkpath(path(QStringLiteral("program")));
        // The program path is derived from the current folder, so it becomes
        // <root>/program/wirelisk here.
        QVERIFY(QDir::setCurrent(path(QStringLiteral("program"))));
        messages_.clear();
        kinds_.clear();
        // Records every message and its kind so expectMessage can check text, kind and count.
        ui::setMessageHook([this](const QString& text, MessageKind kind) {
            messages_.append(text);
            kinds_.append(kind);
            return true;
        });
    }

    void cleanup()
    {
        ui::setMessageHook({});
        // The current folder is restored before home_ is reset, so the folder being deleted is no
        // longer the process's current folder.
        QDir::setCurrent(startDir_);
        home_.reset();
    }

    void texts()
    {
        FileAssociationDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("関連付け"));
        bool explained = false;
        // The explanation label has no accessor, so every label is scanned for the expected text.
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            explained = explained || label->text() == QStringLiteral("関連付けを行うと設定ファイルからプログラムの起動が行えます。");
        QVERIFY(explained);
        QCOMPARE(dialog.associateButton()->text(), QStringLiteral("関連付けを行う"));
        QCOMPARE(dialog.removeButton()->text(), QStringLiteral("関連付けを解除する"));
        QCOMPARE(dialog.closeButton()->text(), QStringLiteral("Close"));
        // The expected path is the current folder plus "wirelisk", compared as std::string.
        QCOMPARE(FileAssociationDialog::programPath(), path(QStringLiteral("program/wirelisk")).toStdString());
    }

    void associateThenRemove()
    {
        FileAssociationDialog dialog;
        dialog.show();
        expectState(dialog, false);
        test::shoot(dialog, QStringLiteral("file_association_off"));

        // No program file in the current folder: refused, nothing changes.
        dialog.associateButton()->click();
        expectMessage(msg::box::AssociationAppMissing, MessageKind::Warning);
        expectState(dialog, false);
        QVERIFY(!QFile::exists(path(QStringLiteral("data/applications/wirelisk.desktop"))));

        // Only the file's presence matters here; its content is a placeholder script.
        writeFile(QStringLiteral("program/wirelisk"), "#!/bin/sh\n");
        dialog.associateButton()->click();
        expectMessage(msg::box::AssociationDone, MessageKind::Information);
        expectState(dialog, true);
        // The newline on each side makes the match cover the whole Exec line: the absolute program
        // path followed by " %f".
        QVERIFY(readFile(QStringLiteral("data/applications/wirelisk.desktop"))
                    .contains("\nExec=" + path(QStringLiteral("program/wirelisk")).toUtf8() + " %f\n"));
        QVERIFY(readFile(QStringLiteral("config/mimeapps.list")).contains("application/x-wirelisk-log=wirelisk.desktop;"));
        QImage icon;
        QVERIFY(icon.load(path(QStringLiteral("data/icons/hicolor/48x48/mimetypes/application-x-wirelisk-document.png"))));
        QCOMPARE(icon.size(), QSize(48, 48));
        QVERIFY(QFile::exists(path(QStringLiteral("data/icons/hicolor/256x256/apps/wirelisk.png"))));
        test::shoot(dialog, QStringLiteral("file_association_on"));

        dialog.removeButton()->click();
        expectMessage(msg::box::AssociationRemoved, MessageKind::Information);
        expectState(dialog, false);
        QVERIFY(!QFile::exists(path(QStringLiteral("data/applications/wirelisk.desktop"))));
        QVERIFY(!QFile::exists(path(QStringLiteral("data/icons/hicolor/48x48/apps/wirelisk.png"))));
    }

    void anotherCopysAssociationCounts()
    {
        // The entry points at a program outside the temporary folder, standing for another copy of
        // the program.
        writeFile(QStringLiteral("data/applications/wirelisk.desktop"), "[Desktop Entry]\nType=Application\nExec=/opt/wirelisk/wirelisk %f\n");
        writeFile(QStringLiteral("config/mimeapps.list"),
                  "[Default Applications]\napplication/x-wirelisk-document=wirelisk.desktop;\ntext/plain=gedit.desktop;\n");
        FileAssociationDialog dialog;
        // The dialog reports associated on construction even though Exec does not name this copy's
        // program.
        expectState(dialog, true);

        // Only part of it is left after the entry goes; removing still reports success.
        QFile::remove(path(QStringLiteral("data/applications/wirelisk.desktop")));
        // Only the mimeapps.list mapping is left at this point.
        dialog.removeButton()->click();
        expectMessage(msg::box::AssociationRemoved, MessageKind::Information);
        expectState(dialog, false);
        // Only the wirelisk line goes; the unrelated text/plain line and the section header stay
        // byte for byte.
        QCOMPARE(readFile(QStringLiteral("config/mimeapps.list")), QByteArray("[Default Applications]\ntext/plain=gedit.desktop;\n"));
    }

    void unwritableFolderReportsFailure()
    {
        // The program file exists, so the failure cannot be the missing-program refusal.
        writeFile(QStringLiteral("program/wirelisk"), "#!/bin/sh\n");
        // A plain file named "plain" means the folder "plain/data" cannot be created beneath it.
        writeFile(QStringLiteral("plain"), "a file where a folder should be");
        // Overrides the data folder that init set, before the dialog is constructed.
        qputenv("XDG_DATA_HOME", path(QStringLiteral("plain/data")).toUtf8());
        FileAssociationDialog dialog;
        dialog.associateButton()->click();
        expectMessage(msg::box::AssociationFailed, MessageKind::Warning);
        expectState(dialog, false);
    }
};

// QTEST_MAIN supplies main(), creating the application object and running the slots in declaration
// order; the .moc include is needed because Q_OBJECT sits in a .cpp file.
QTEST_MAIN(FileAssociationDialogTest)
#include "FileAssociationDialog_test.moc"
