// The send-data explorer as a user drives it: the first refresh, expanding folders, the order of
// names, double click and Enter, F5, and the caption, over a scratch folder on the offscreen
// platform.
#include "explorer/ui/SendDataExplorer.h"

#include "support/TempDir.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest/QtTest>

#include <filesystem>
#include <fstream>
#include <optional>

#include <unistd.h>

using namespace wirelisk;
using namespace wirelisk::explorer;
namespace fs = std::filesystem;

namespace {

// The caption is kTitle alone when nothing is selected, and kTitle + " - " + path otherwise.
const QString kTitle = QStringLiteral("送信ﾃﾞｰﾀｴｸｽﾌﾟﾛｰﾗ");

// Creates or overwrites the file with four bytes, so it exists and is not empty.
void touch(const std::string& path)
{
    std::ofstream(path) << "data";
}

// Column-0 texts of the direct children in tree order, used to check sorting.
QStringList childTexts(const QTreeWidgetItem* item)
{
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i)
        texts << item->child(i)->text(0);
    return texts;
}

// The first direct child whose text matches exactly, case included. It returns nullptr when there
// is none, which the tests use to check that an entry is absent.
QTreeWidgetItem* childNamed(QTreeWidgetItem* item, const QString& text)
{
    for (int i = 0; i < item->childCount(); ++i) {
        if (item->child(i)->text(0) == text)
            return item->child(i);
    }
    return nullptr;
}

// An unread folder holds exactly the empty placeholder child.
bool holdsOnlyPlaceholder(const QTreeWidgetItem* item)
{
    // The null PathRole is what tells the placeholder apart from a real entry.
    return item->childCount() == 1 && item->child(0)->text(0).isEmpty()
        && item->child(0)->data(0, SendDataExplorer::PathRole).isNull();
}

// Runs the test inside a scratch folder and puts the working folder and $HOME back afterwards.
class Scratch {
public:
    // The working folder and HOME are saved here, before the test changes them.
    Scratch()
        : previousDir_(QDir::currentPath())
        , previousHome_(qgetenv("HOME"))
    {
        // A canonical path, so it matches what the process reports as its working folder.
        path_ = QString::fromStdString(fs::canonical(dir_.path()).string());
    }
    // This body runs before dir_ is destroyed, so the working folder has moved back out of the
    // scratch folder by then.
    ~Scratch()
    {
        QDir::setCurrent(previousDir_);
        qputenv("HOME", previousHome_);
    }
    // Copying is disabled so only one object restores the saved folder and HOME.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const QString& path() const { return path_; }
    // The std::string form, for std::filesystem and std::ofstream.
    std::string file(const std::string& name) const { return path_.toStdString() + "/" + name; }
    // The QString form, to compare against selectedPath() and captions.
    QString qfile(const QString& name) const { return path_ + QLatin1Char('/') + name; }

    // folders alpha (empty), Beta (one file), delta (one sub-folder), Gamma (a hidden file only);
    // files in mixed case, one hidden.
    void populate() const
    {
        // "delta/sub" comes after "delta" because create_directory does not create missing
        // parents.
        for (const char* name : {"Beta", "alpha", "Gamma", "delta", "delta/sub"})
            fs::create_directory(file(name));
        touch(file("Beta/inner.txt"));
        // Gamma holds only a hidden file, and the explorer then gives it no placeholder.
        touch(file("Gamma/.hidden"));
        // The mixed-case names check case-blind sorting. ".dot" still shows in the listing of the
        // scratch folder itself.
        for (const char* name : {"zeta.bin", "Apple.txt", "banana.BIN", ".dot"})
            touch(file(name));
    }

private:
    test::TempDir dir_;
    QString path_;
    QString previousDir_;
    QByteArray previousHome_;
};

// A real double click: press and release, then the double-click press and its release.
void doubleClick(QTreeWidget* tree, QTreeWidgetItem* item)
{
    // Scrolling first puts the item inside the viewport, so its rectangle centre is a point that
    // can be clicked.
    tree->scrollToItem(item);
    const QPoint at = tree->visualItemRect(item).center();
    // The coordinates are relative to the viewport, so the events go to viewport() and not to the
    // tree.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
}

// Builds the tree with the working folder set to `folder` and waits for the build.
void build(SendDataExplorer& explorer, const QString& folder)
{
    // The working folder is set first because the first refresh opens at it. A failing QVERIFY
    // here returns from build only, but the test is still marked failed.
    QVERIFY(QDir::setCurrent(folder));
    explorer.resize(360, 480);
    // Mouse positions and visibility checks need a shown, exposed window with a real size.
    explorer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&explorer));
    explorer.refresh();
    // QTRY_VERIFY keeps the event loop running until the build is reported done, up to its default
    // timeout.
    QTRY_VERIFY(explorer.isTreeBuilt());
}

} // namespace

class SendDataExplorerTest : public QObject {
    Q_OBJECT

private slots:
    // Until the first refresh the tree is hidden and not built, only refresh is enabled, the
    // caption is the bare title and no path is selected.
    void beforeTheFirstRefreshOnlyTheToolBarShows()
    {
        SendDataExplorer explorer;
        explorer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&explorer));
        QVERIFY(explorer.toolBar()->isVisible());
        QVERIFY(!explorer.tree()->isVisible());
        QVERIFY(!explorer.isTreeBuilt());
        QVERIFY(!explorer.sendAction()->isEnabled());
        QVERIFY(explorer.refreshAction()->isEnabled());
        QCOMPARE(explorer.caption(), kTitle);
        QVERIFY(explorer.selectedPath().isEmpty());
    }

    // Two tool bar actions (refresh, then send) and three menu entries: send, a separator, and
    // refresh with F5 after the tab.
    void commandTexts()
    {
        SendDataExplorer explorer;
        const QList<QAction*> tools = explorer.toolBar()->actions();
        QCOMPARE(tools.size(), 2);
        QCOMPARE(tools[0]->toolTip(), QStringLiteral("最新の情報に更新"));
        QCOMPARE(tools[0]->statusTip(), QStringLiteral("内容を最新の情報に更新します。"));
        QCOMPARE(tools[1]->toolTip(), QStringLiteral("送信ﾃﾞｰﾀｴﾃﾞｨﾀに送る"));
        QCOMPARE(tools[1]->statusTip(), QStringLiteral("ﾃﾞｰﾀを送信ﾃﾞｰﾀｴﾃﾞｨﾀにｾｯﾄします。"));

        const QList<QAction*> items = explorer.contextMenu()->actions();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0]->text(), QStringLiteral("送信ﾃﾞｰﾀｴﾃﾞｨﾀに送る(&S)"));
        QVERIFY(items[1]->isSeparator());
        QCOMPARE(items[2]->text(), QStringLiteral("最新に更新(&R)\tF5"));
    }

    // Opens at the scratch folder, selected and expanded with every ancestor open. The caption
    // carries the folder path, and the last captionChanged emission equals caption().
    void firstRefreshOpensAtTheCurrentDirectory()
    {
        Scratch scratch;
        scratch.populate();
        // HOME points at a folder that does not exist, so no home item is added and "/" is the
        // only top-level item.
        qputenv("HOME", "/nonexistent-home-for-this-test");
        SendDataExplorer explorer;
        QSignalSpy captions(&explorer, &SendDataExplorer::captionChanged);
        build(explorer, scratch.path());

        QVERIFY(explorer.tree()->isVisible());
        QCOMPARE(explorer.tree()->topLevelItemCount(), 1); // no usable home folder: "/" only
        QCOMPARE(explorer.tree()->topLevelItem(0)->text(0), QStringLiteral("/"));
        QCOMPARE(explorer.selectedPath(), scratch.path());
        QVERIFY(!explorer.selectedIsFile());
        QVERIFY(!explorer.sendAction()->isEnabled());
        QCOMPARE(explorer.caption(), kTitle + QStringLiteral(" - ") + scratch.path());
        QVERIFY(!captions.isEmpty());
        QCOMPARE(captions.last().at(0).toString(), explorer.caption());

        QTreeWidgetItem* current = explorer.tree()->currentItem();
        QVERIFY(current != nullptr);
        QVERIFY(current->isExpanded());
        QCOMPARE(current->text(0), QFileInfo(scratch.path()).fileName());
        // Every folder on the way is open.
        for (QTreeWidgetItem* up = current->parent(); up != nullptr; up = up->parent())
            QVERIFY(up->isExpanded());
    }

    // Folders come before files, and each group sorts ignoring case. So "alpha" < "Beta" < "delta"
    // < "Gamma", then ".dot" first because '.' sorts before letters, then "Apple.txt",
    // "banana.BIN" and "zeta.bin".
    void foldersComeFirstThenFilesEachIgnoringCase()
    {
        Scratch scratch;
        scratch.populate();
        SendDataExplorer explorer;
        build(explorer, scratch.path());
        QCOMPARE(childTexts(explorer.tree()->currentItem()),
            (QStringList {"alpha", "Beta", "delta", "Gamma", ".dot", "Apple.txt", "banana.BIN", "zeta.bin"}));
    }

    // A folder is read only when expanded. Until then a folder with visible entries holds the
    // placeholder, and an empty or hidden-only folder holds nothing. Collapsing puts the
    // placeholder back, so the next expand lists the folder as it is on disk.
    void foldersAreReadOnlyWhenExpanded()
    {
        Scratch scratch;
        scratch.populate();
        SendDataExplorer explorer;
        build(explorer, scratch.path());
        QTreeWidgetItem* folder = explorer.tree()->currentItem();

        // Not read yet: a folder with entries holds only the placeholder, one without holds nothing.
        QTreeWidgetItem* beta = childNamed(folder, QStringLiteral("Beta"));
        QTreeWidgetItem* delta = childNamed(folder, QStringLiteral("delta"));
        QVERIFY(holdsOnlyPlaceholder(beta));
        QVERIFY(holdsOnlyPlaceholder(delta));
        QCOMPARE(childNamed(folder, QStringLiteral("alpha"))->childCount(), 0);
        QCOMPARE(childNamed(folder, QStringLiteral("Gamma"))->childCount(), 0); // hidden files only
        QCOMPARE(childNamed(folder, QStringLiteral("Apple.txt"))->childCount(), 0);

        beta->setExpanded(true);
        QCOMPARE(childTexts(beta), QStringList {"inner.txt"});
        delta->setExpanded(true);
        QCOMPARE(childTexts(delta), QStringList {"sub"});
        // "sub" is empty, so it gets no placeholder once delta is read.
        QCOMPARE(childNamed(delta, QStringLiteral("sub"))->childCount(), 0);

        // Collapsing forgets the contents; expanding again shows what is there now.
        beta->setExpanded(false);
        QVERIFY(holdsOnlyPlaceholder(beta));
        touch(scratch.file("Beta/added.txt"));
        beta->setExpanded(true);
        QCOMPARE(childTexts(beta), (QStringList {"added.txt", "inner.txt"}));
    }

    // With "inner.txt" selected, collapsing Beta replaces that child with the placeholder, and the
    // selection moves up to Beta itself.
    void collapsingAFolderMovesTheSelectionUpToIt()
    {
        Scratch scratch;
        scratch.populate();
        SendDataExplorer explorer;
        build(explorer, scratch.path());
        QTreeWidgetItem* beta = childNamed(explorer.tree()->currentItem(), QStringLiteral("Beta"));
        beta->setExpanded(true);
        explorer.tree()->setCurrentItem(beta->child(0));
        QCOMPARE(explorer.selectedPath(), scratch.qfile(QStringLiteral("Beta/inner.txt")));
        beta->setExpanded(false);
        QCOMPARE(explorer.selectedPath(), scratch.qfile(QStringLiteral("Beta")));
    }

    // Double clicking a file emits fileChosen once with its full path. Double clicking a folder
    // sends nothing (the count stays 1) but expands the folder and reads it.
    void doubleClickSendsAFileButOnlyOpensAFolder()
    {
        Scratch scratch;
        scratch.populate();
        SendDataExplorer explorer;
        build(explorer, scratch.path());
        QSignalSpy chosen(&explorer, &SendDataExplorer::fileChosen);
        QTreeWidget* tree = explorer.tree();
        QTreeWidgetItem* folder = tree->currentItem();

        QTreeWidgetItem* file = childNamed(folder, QStringLiteral("Apple.txt"));
        doubleClick(tree, file);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).toString(), scratch.qfile(QStringLiteral("Apple.txt")));

        QTreeWidgetItem* beta = childNamed(folder, QStringLiteral("Beta"));
        doubleClick(tree, beta);
        QCOMPARE(chosen.size(), 1);
        QVERIFY(beta->isExpanded());
        QCOMPARE(childTexts(beta), QStringList {"inner.txt"});
    }

    // Return on the selected folder sends nothing. Enter on a file sends it, and so does
    // triggering the send action, which brings the count to 2.
    void enterSendsTheSelectedFile()
    {
        Scratch scratch;
        scratch.populate();
        SendDataExplorer explorer;
        build(explorer, scratch.path());
        QSignalSpy chosen(&explorer, &SendDataExplorer::fileChosen);
        QTreeWidget* tree = explorer.tree();

        QTest::keyClick(tree, Qt::Key_Return); // the folder itself is selected: nothing is sent
        QCOMPARE(chosen.size(), 0);
        tree->setCurrentItem(childNamed(tree->currentItem(), QStringLiteral("zeta.bin")));
        QVERIFY(explorer.selectedIsFile());
        QVERIFY(explorer.sendAction()->isEnabled());
        QTest::keyClick(tree, Qt::Key_Enter);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).toString(), scratch.qfile(QStringLiteral("zeta.bin")));

        explorer.sendAction()->trigger();
        QCOMPARE(chosen.size(), 2);
    }

    // The file is deleted after it was selected, and sendSelected then emits nothing, so existence
    // is checked when sending.
    void aFileThatVanishedIsNotSent()
    {
        Scratch scratch;
        scratch.populate();
        SendDataExplorer explorer;
        build(explorer, scratch.path());
        QSignalSpy chosen(&explorer, &SendDataExplorer::fileChosen);
        explorer.tree()->setCurrentItem(childNamed(explorer.tree()->currentItem(), QStringLiteral("zeta.bin")));
        fs::remove(scratch.file("zeta.bin"));
        explorer.sendSelected();
        QCOMPARE(chosen.size(), 0);
    }

    // F5 rereads the selected folder. "new.bin" then lands right after "banana.BIN", since
    // ignoring case "banana.bin" < "new.bin" < "zeta.bin".
    void f5ReadsTheSelectedFolderAgain()
    {
        Scratch scratch;
        scratch.populate();
        SendDataExplorer explorer;
        build(explorer, scratch.path());
        QTreeWidget* tree = explorer.tree();
        QVERIFY(childNamed(tree->currentItem(), QStringLiteral("new.bin")) == nullptr);

        touch(scratch.file("new.bin"));
        QTest::keyClick(tree, Qt::Key_F5);
        QCOMPARE(explorer.selectedPath(), scratch.path());
        QVERIFY(childNamed(tree->currentItem(), QStringLiteral("new.bin")) != nullptr);
        QCOMPARE(childTexts(tree->currentItem()).indexOf(QStringLiteral("new.bin")),
            childTexts(tree->currentItem()).indexOf(QStringLiteral("banana.BIN")) + 1);
    }

    // With a file selected, refresh rereads the file's folder and selects that folder. The caption
    // changes to the folder path, and "later.txt" appears after "inner.txt".
    void refreshWithAFileSelectedReadsItsFolderAndSelectsIt()
    {
        Scratch scratch;
        scratch.populate();
        SendDataExplorer explorer;
        build(explorer, scratch.path());
        QTreeWidget* tree = explorer.tree();
        QTreeWidgetItem* beta = childNamed(tree->currentItem(), QStringLiteral("Beta"));
        beta->setExpanded(true);
        tree->setCurrentItem(beta->child(0));
        touch(scratch.file("Beta/later.txt"));

        explorer.refresh();
        QCOMPARE(explorer.selectedPath(), scratch.qfile(QStringLiteral("Beta")));
        QCOMPARE(explorer.caption(), kTitle + QStringLiteral(" - ") + scratch.qfile(QStringLiteral("Beta")));
        QCOMPARE(childTexts(tree->currentItem()), (QStringList {"inner.txt", "later.txt"}));
    }

    // Beta is removed from disk and refresh leaves everything as it was: the same item stays
    // current and its path is kept.
    void refreshOfAVanishedSelectionDoesNothing()
    {
        Scratch scratch;
        scratch.populate();
        SendDataExplorer explorer;
        build(explorer, scratch.path());
        QTreeWidgetItem* beta = childNamed(explorer.tree()->currentItem(), QStringLiteral("Beta"));
        explorer.tree()->setCurrentItem(beta);
        fs::remove_all(scratch.file("Beta"));
        explorer.refresh();
        QCOMPARE(explorer.selectedPath(), scratch.qfile(QStringLiteral("Beta")));
        QCOMPARE(explorer.tree()->currentItem(), beta);
    }

    // A mouse click on a file emits exactly one caption change. Selecting a folder updates the
    // caption and disables send, and clearing the selection leaves the bare title.
    void theCaptionFollowsTheSelection()
    {
        Scratch scratch;
        scratch.populate();
        SendDataExplorer explorer;
        build(explorer, scratch.path());
        QSignalSpy captions(&explorer, &SendDataExplorer::captionChanged);
        QTreeWidget* tree = explorer.tree();
        QTreeWidgetItem* folder = tree->currentItem();

        QTreeWidgetItem* apple = childNamed(folder, QStringLiteral("Apple.txt"));
        tree->scrollToItem(apple);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(apple).center());
        const QString applePath = scratch.qfile(QStringLiteral("Apple.txt"));
        QCOMPARE(explorer.selectedPath(), applePath);
        QVERIFY(explorer.selectedIsFile());
        QCOMPARE(captions.size(), 1);
        QCOMPARE(captions.last().at(0).toString(), kTitle + QStringLiteral(" - ") + applePath);

        tree->setCurrentItem(childNamed(folder, QStringLiteral("delta")));
        QVERIFY(!explorer.selectedIsFile());
        QVERIFY(!explorer.sendAction()->isEnabled());
        QCOMPARE(captions.last().at(0).toString(), kTitle + QStringLiteral(" - ") + scratch.qfile(QStringLiteral("delta")));

        tree->clearSelection();
        QCOMPARE(captions.last().at(0).toString(), kTitle);
    }

    // With HOME set to the scratch folder, a second top-level item shows the full home path.
    // Building in "delta" places it under that item, not under "/".
    void aFolderInsideHomeOpensUnderTheHomeItem()
    {
        Scratch scratch;
        scratch.populate();
        qputenv("HOME", scratch.path().toLocal8Bit());
        SendDataExplorer explorer;
        build(explorer, scratch.qfile(QStringLiteral("delta")));

        QTreeWidget* tree = explorer.tree();
        QCOMPARE(tree->topLevelItemCount(), 2);
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("/"));
        QCOMPARE(tree->topLevelItem(1)->text(0), scratch.path());
        QTreeWidgetItem* current = tree->currentItem();
        QCOMPARE(current->text(0), QStringLiteral("delta"));
        QCOMPARE(current->parent(), tree->topLevelItem(1));
        QCOMPARE(explorer.selectedPath(), scratch.qfile(QStringLiteral("delta")));
        // The root item stays as it was: unread.
        QVERIFY(holdsOnlyPlaceholder(tree->topLevelItem(0)));
    }

    // Root ignores permission bits, so the test would prove nothing there. With no permissions the
    // folder gets no placeholder, and expanding it adds nothing.
    void anUnreadableFolderShowsNoChildren()
    {
        if (geteuid() == 0)
            QSKIP("running as root: permissions do not stop reading");
        Scratch scratch;
        scratch.populate();
        fs::create_directory(scratch.file("locked"));
        touch(scratch.file("locked/inside"));
        fs::permissions(scratch.file("locked"), fs::perms::none);
        SendDataExplorer explorer;
        build(explorer, scratch.path());
        QTreeWidgetItem* locked = childNamed(explorer.tree()->currentItem(), QStringLiteral("locked"));
        QVERIFY(locked != nullptr);
        QCOMPARE(locked->childCount(), 0);
        locked->setExpanded(true);
        QCOMPARE(locked->childCount(), 0);
        // Gives the permissions back so the folder can be read and removed again.
        fs::permissions(scratch.file("locked"), fs::perms::owner_all);
    }

    // UTF-8 names written through std::ofstream come back as the same text. "送信データ.bin" sorts
    // before "ｱｲｳ.txt" by code point, 0x9001 < 0xFF71.
    void namesThatAreNotAsciiAreShown()
    {
        Scratch scratch;
        touch(scratch.file("送信データ.bin"));
        touch(scratch.file("ｱｲｳ.txt"));
        SendDataExplorer explorer;
        build(explorer, scratch.path());
        QCOMPARE(childTexts(explorer.tree()->currentItem()),
            (QStringList {QStringLiteral("送信データ.bin"), QStringLiteral("ｱｲｳ.txt")}));
    }
};

QTEST_MAIN(SendDataExplorerTest)
#include "SendDataExplorer_test.moc"
