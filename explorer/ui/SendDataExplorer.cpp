/*
 * Hosts the explorer: a tool bar, a context menu and a tree that is filled lazily. The tree is
 * built once, when the 100 ms single-shot timer started by the first refresh fires; the build adds
 * the top-level items and opens the current working folder. A folder's children are read when it
 * expands and are swapped for a placeholder when it collapses. openAt walks down from a top item,
 * re-reading each folder on the way, and expandingInternally_ keeps the expansion signal from
 * reading them twice. Selection changes cache the selected path and whether it is a file, which
 * drive the send commands, the caption and fileChosen.
 */
#include "explorer/ui/SendDataExplorer.h"

#include "explorer/FolderReader.h"
#include "explorer/TreePath.h"
#include "explorer/ui/ExplorerIcons.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace wirelisk::explorer {

namespace {

// Asked for each time: the translator is installed after static initialisation.
QString title()
{
    return QCoreApplication::translate("SendDataExplorer", "送信ﾃﾞｰﾀｴｸｽﾌﾟﾛｰﾗ");
}

// Copies the bytes as they are, whereas displayed decodes them as file names for showing.
QByteArray bytesOf(std::string_view bytes)
{
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString displayed(const std::string& bytes)
{
    return QFile::decodeName(bytesOf(bytes));
}

// The empty child that gives an unread folder its expand button. It cannot be selected.
QTreeWidgetItem* newPlaceholder()
{
    auto* placeholder = new QTreeWidgetItem;
    placeholder->setFlags(Qt::ItemIsEnabled);
    return placeholder;
}

bool isAncestor(const QTreeWidgetItem* ancestor, const QTreeWidgetItem* item)
{
    // Starts at the parent, so an item is not its own ancestor; a null item gives false.
    for (const QTreeWidgetItem* up = item ? item->parent() : nullptr; up != nullptr; up = up->parent()) {
        if (up == ancestor)
            return true;
    }
    return false;
}

// Keeps the tree from repainting while its items are rebuilt; nests safely.
class RedrawSuspended {
public:
    explicit RedrawSuspended(QWidget* widget)
        : widget_(widget)
        , wasEnabled_(widget->updatesEnabled())
    {
        if (wasEnabled_)
            widget_->setUpdatesEnabled(false);
    }
    ~RedrawSuspended()
    {
        if (wasEnabled_)
            widget_->setUpdatesEnabled(true);
    }
    RedrawSuspended(const RedrawSuspended&) = delete;
    RedrawSuspended& operator=(const RedrawSuspended&) = delete;

private:
    QWidget* widget_;
    bool wasEnabled_;
};

// Shows the busy cursor for a scope. Each instance pushes one override and pops it, so instances
// may nest.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Sets a flag for the life of a scope.
class ScopedFlag {
public:
    // Restores the earlier value rather than false, so a nested scope leaves an outer one still
    // set.
    explicit ScopedFlag(bool& flag)
        : flag_(flag)
        , previous_(flag)
    {
        flag_ = true;
    }
    ~ScopedFlag() { flag_ = previous_; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& flag_;
    bool previous_;
};

} // namespace

SendDataExplorer::SendDataExplorer(QWidget* parent)
    : QWidget(parent)
    , icons_(std::make_unique<ExplorerIcons>())
    , caption_(title())
{
    toolBar_ = new QToolBar(this);
    toolBar_->setIconSize(QSize(16, 16));
    refreshAction_ = toolBar_->addAction(
        QIcon::fromTheme(QStringLiteral("view-refresh"), style()->standardIcon(QStyle::SP_BrowserReload)),
        QCoreApplication::translate("SendDataExplorer", "最新の情報に更新"));
    refreshAction_->setToolTip(QCoreApplication::translate("SendDataExplorer", "最新の情報に更新"));
    refreshAction_->setStatusTip(QCoreApplication::translate("SendDataExplorer", "内容を最新の情報に更新します。"));
    sendAction_ = toolBar_->addAction(
        QIcon::fromTheme(QStringLiteral("document-send"), style()->standardIcon(QStyle::SP_ArrowRight)),
        QCoreApplication::translate("SendDataExplorer", "送信ﾃﾞｰﾀｴﾃﾞｨﾀに送る"));
    sendAction_->setToolTip(QCoreApplication::translate("SendDataExplorer", "送信ﾃﾞｰﾀｴﾃﾞｨﾀに送る"));
    sendAction_->setStatusTip(QCoreApplication::translate("SendDataExplorer", "ﾃﾞｰﾀを送信ﾃﾞｰﾀｴﾃﾞｨﾀにｾｯﾄします。"));
    connect(refreshAction_, &QAction::triggered, this, &SendDataExplorer::refresh);
    connect(sendAction_, &QAction::triggered, this, &SendDataExplorer::sendSelected);

    tree_ = new QTreeWidget(this);
    tree_->setColumnCount(1);
    tree_->setHeaderHidden(true);
    tree_->setUniformRowHeights(true);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Long names scroll sideways rather than being cut off.
    tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tree_->header()->setStretchLastSection(false);
    // The filter lets F5, Return and Enter reach eventFilter before the tree handles them.
    tree_->installEventFilter(this);
    // Stays hidden until buildTree fills it and shows it.
    tree_->hide();
    connect(tree_, &QTreeWidget::itemExpanded, this, &SendDataExplorer::onItemExpanded);
    connect(tree_, &QTreeWidget::itemCollapsed, this, &SendDataExplorer::onItemCollapsed);
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, &SendDataExplorer::onItemDoubleClicked);
    connect(tree_, &QTreeWidget::itemSelectionChanged, this, &SendDataExplorer::onSelectionChanged);
    connect(tree_, &QWidget::customContextMenuRequested, this, &SendDataExplorer::showContextMenu);

    contextMenu_ = new QMenu(this);
    menuSendAction_ = contextMenu_->addAction(QCoreApplication::translate("SendDataExplorer", "送信ﾃﾞｰﾀｴﾃﾞｨﾀに送る(&S)"));
    contextMenu_->addSeparator();
    // F5 itself is handled by the tree's key filter; the text only shows the key in the menu.
    menuRefreshAction_ = contextMenu_->addAction(QCoreApplication::translate("SendDataExplorer", "最新に更新(&R)\tF5"));
    connect(menuSendAction_, &QAction::triggered, this, &SendDataExplorer::sendSelected);
    connect(menuRefreshAction_, &QAction::triggered, this, &SendDataExplorer::refresh);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar_);
    layout->addWidget(tree_, 1);
    // Keeps the tool bar at the top while the tree is still hidden.
    layout->addStretch(0);

    // The build is deferred to this timer, which the first refresh starts; restarting it before it
    // fires delays the build by another 100 ms.
    buildTimer_.setSingleShot(true);
    buildTimer_.setInterval(100);
    connect(&buildTimer_, &QTimer::timeout, this, &SendDataExplorer::buildTree);

    // Sets the send commands from selectedIsFile_ before any selection exists.
    updateCommands();
}

SendDataExplorer::~SendDataExplorer() = default;

QString SendDataExplorer::selectedPath() const
{
    return displayed(selectedPath_);
}

void SendDataExplorer::refresh()
{
    // Before the tree exists, a refresh only schedules the build. Afterwards it reopens the
    // selected folder, or the folder holding the selected file, and does nothing when the
    // selection is empty or no longer exists.
    if (!treeBuilt_) {
        buildTimer_.start();
        return;
    }
    const std::string folder = TreePath::folderToOpen(selectedPath_);
    if (!folder.empty())
        openAt(folder);
}

void SendDataExplorer::sendSelected()
{
    // Checks the disk now rather than the cached selectedIsFile_, so a file removed since it was
    // selected is not sent.
    if (FolderReader::kindOf(selectedPath_) == PathKind::File)
        emit fileChosen(displayed(selectedPath_));
}

bool SendDataExplorer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tree_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // F5 counts only with no modifier, while Return and Enter count with any. Both are
        // consumed, so the tree never sees them.
        if (key->key() == Qt::Key_F5 && key->modifiers() == Qt::NoModifier) {
            refresh();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            sendSelected();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SendDataExplorer::buildTree()
{
    {
        // The scope ends the suspension before openAt, which suspends drawing itself.
        RedrawSuspended suspended(tree_);
        tree_->clear();
        const QByteArray home = QFile::encodeName(QDir::homePath());
        const std::vector<std::string> tops = TreePath::topLevels(std::string_view(home.constData(), static_cast<std::size_t>(home.size())));
        for (std::size_t i = 0; i < tops.size(); ++i)
            tree_->addTopLevelItem(makeItem(ExplorerItem::Kind::Top, tops[i], tops[i], i == 0 ? icons_->root() : icons_->home()));
    }
    // Opens at the process's current working folder; openAt ignores it when it is not an existing
    // folder.
    const QByteArray current = QFile::encodeName(QDir::currentPath());
    openAt(std::string(current.constData(), static_cast<std::size_t>(current.size())));
    tree_->show();
    // Set only after the first build, so refreshes until then only restart the timer.
    treeBuilt_ = true;
}

void SendDataExplorer::openAt(const std::string& folder)
{
    // Only an existing folder is opened; anything else leaves the tree as it is.
    if (FolderReader::kindOf(folder) != PathKind::Folder)
        return;
    std::vector<std::string> tops;
    // Tops are read back from the items, so locate works on the same paths the tree shows.
    for (int i = 0; i < tree_->topLevelItemCount(); ++i)
        tops.push_back(ExplorerItem::pathOf(tree_->topLevelItem(i)));
    const std::optional<TreeWalk> walk = TreePath::locate(tops, folder);
    if (!walk)
        return;

    RedrawSuspended suspended(tree_);
    QTreeWidgetItem* item = tree_->topLevelItem(static_cast<int>(walk->top));
    reopen(item);
    // Each folder on the way is re-read before its children are searched by exact bytes. At the
    // first name not found, the walk stops and the deepest folder reached is selected. For
    // example, "/home/ann/src" with tops "/" and "/home/ann" reopens the home item and then "src".
    for (const std::string& component : walk->components) {
        const QByteArray wanted = bytesOf(component);
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < item->childCount() && next == nullptr; ++i) {
            const QTreeWidgetItem* candidate = item->child(i);
            if (candidate->type() == ExplorerItem::ItemType && static_cast<const ExplorerItem*>(candidate)->name() == wanted)
                next = item->child(i);
        }
        if (next == nullptr)
            break;
        item = next;
        reopen(item);
    }
    tree_->setCurrentItem(item);
    tree_->scrollToItem(item);
}

void SendDataExplorer::reopen(QTreeWidgetItem* item)
{
    // Whether it was open or not, the folder is read again, as a collapse and an expansion would.
    readChildren(item);
    // The flag makes onItemExpanded skip its read, since readChildren has just run; without it the
    // folder would be read twice.
    ScopedFlag internal(expandingInternally_);
    item->setExpanded(true);
}

void SendDataExplorer::readChildren(QTreeWidgetItem* item)
{
    WaitCursor wait;
    RedrawSuspended suspended(tree_);
    // The selection moves up before the children are deleted, so it never points at a deleted
    // item.
    keepSelectionOutside(item);
    qDeleteAll(item->takeChildren());

    const std::string folder = ExplorerItem::pathOf(item);
    const FolderListing listing = FolderReader::read(folder);
    QList<QTreeWidgetItem*> children;
    children.reserve(static_cast<qsizetype>(listing.folders.size() + listing.files.size()));
    for (const std::string& name : listing.folders)
        children.append(makeItem(ExplorerItem::Kind::Folder, name, TreePath::child(folder, name), icons_->folder()));
    for (const std::string& name : listing.files)
        children.append(makeItem(ExplorerItem::Kind::File, name, {}, icons_->file(name)));
    // Added in one go: one layout pass however large the folder is.
    item->addChildren(children);
}

// A collapsed folder keeps an expand button through its placeholder even if it has since emptied;
// the next expansion reads it afresh.
void SendDataExplorer::resetToPlaceholder(QTreeWidgetItem* item)
{
    keepSelectionOutside(item);
    qDeleteAll(item->takeChildren());
    item->addChild(newPlaceholder());
}

void SendDataExplorer::keepSelectionOutside(QTreeWidgetItem* item)
{
    // Like a native tree, a selection inside a subtree that goes away moves up to its root.
    const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
    // Selection is single, so only the first selected item is checked; a selection on `item`
    // itself stays where it is.
    if (!selected.isEmpty() && isAncestor(item, selected.front()))
        tree_->setCurrentItem(item);
}

// `path` is the item's full path, needed only for folders to learn whether they have entries.
QTreeWidgetItem* SendDataExplorer::makeItem(ExplorerItem::Kind kind, std::string_view name, const std::string& path, const QIcon& icon)
{
    // Top items as well as folders are checked with hasEntries. An empty or unreadable folder gets
    // no placeholder, and so no expand button.
    auto* item = new ExplorerItem(kind, bytesOf(name), icon);
    if (kind != ExplorerItem::Kind::File && FolderReader::hasEntries(path))
        item->addChild(newPlaceholder());
    return item;
}

void SendDataExplorer::onItemExpanded(QTreeWidgetItem* item)
{
    // Only expansions by the user read the folder here; internal ones were already read by reopen.
    if (!expandingInternally_)
        readChildren(item);
}

void SendDataExplorer::onItemCollapsed(QTreeWidgetItem* item)
{
    // Forget the contents, so the next expansion shows the folder as it is then.
    if (!expandingInternally_)
        resetToPlaceholder(item);
}

void SendDataExplorer::onItemDoubleClicked(QTreeWidgetItem* item)
{
    const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
    // Sends only when the double-clicked row is the selected one; sendSelected ignores anything
    // that is not a file.
    if (!selected.isEmpty() && selected.front() == item)
        sendSelected();
}

void SendDataExplorer::onSelectionChanged()
{
    const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
    // pathOf maps any plain item to its parent's path. An empty selection leaves an empty path,
    // which kindOf reports as Missing.
    selectedPath_ = selected.isEmpty() ? std::string() : ExplorerItem::pathOf(selected.front());
    selectedIsFile_ = FolderReader::kindOf(selectedPath_) == PathKind::File;
    // The caption is the title alone, or "title - path" with the path decoded for display.
    caption_ = selectedPath_.empty() ? title() : title() + QStringLiteral(" - ") + displayed(selectedPath_);
    updateCommands();
    emit captionChanged(caption_);
}

void SendDataExplorer::showContextMenu(const QPoint& position)
{
    // Applies the cached selection state to the menu's send command before the menu opens.
    updateCommands();
    contextMenu_->exec(tree_->viewport()->mapToGlobal(position));
}

void SendDataExplorer::updateCommands()
{
    // Only the send commands depend on the selection; both refresh commands stay enabled.
    sendAction_->setEnabled(selectedIsFile_);
    menuSendAction_->setEnabled(selectedIsFile_);
}

} // namespace wirelisk::explorer
