#pragma once
// SendDataExplorer: the content of the send-data explorer pane, a tool bar over a tree of the
// file system ("/" and the user's home folder at the top) from which a file is picked for the
// send data editor. Folders are read only when expanded; an unread folder that has entries holds
// one empty placeholder child so the tree shows its expand button. The tree stays hidden until the
// first refresh, which builds it 100 ms later and opens it at the process's current directory.
//
// The widget loads nothing itself: sending emits fileChosen with the path, and the owner hands it
// to the send data editor. The pane caption is published through captionChanged.
// Owns its tool bar, tree, menu and icons (Qt parent ownership); user-interface thread only.
#include "explorer/ui/ExplorerItem.h"

#include <QString>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>

class QAction;
class QMenu;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace wirelisk::explorer {

class ExplorerIcons;

class SendDataExplorer : public QWidget {
    Q_OBJECT
public:
    // Item data role answering an item's full path as file-system bytes; the placeholder child has
    // none.
    static constexpr int PathRole = ExplorerItem::PathRole;

    explicit SendDataExplorer(QWidget* parent = nullptr);
    ~SendDataExplorer() override;

    // Full path of the selected item; empty until something is selected.
    QString selectedPath() const;
    // Set when the selected path exists and is not a folder; enables sending.
    bool selectedIsFile() const { return selectedIsFile_; }
    // Set once the first refresh has built the tree.
    bool isTreeBuilt() const { return treeBuilt_; }
    // "送信ﾃﾞｰﾀｴｸｽﾌﾟﾛｰﾗ", followed by " - " and the selected path when there is one.
    QString caption() const { return caption_; }

    QTreeWidget* tree() const { return tree_; }
    QToolBar* toolBar() const { return toolBar_; }
    QAction* refreshAction() const { return refreshAction_; }
    QAction* sendAction() const { return sendAction_; }
    QMenu* contextMenu() const { return contextMenu_; }

public slots:
    // The first call builds the tree after 100 ms; later calls re-read the selected folder (or
    // the folder holding the selected file) and select it. A vanished selection does nothing.
    void refresh();
    // Emits fileChosen when the selected path is an existing file; otherwise does nothing.
    void sendSelected();

signals:
    void fileChosen(const QString& path);
    void captionChanged(const QString& caption);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTree();
    void openAt(const std::string& folder);
    void reopen(QTreeWidgetItem* item);
    void readChildren(QTreeWidgetItem* item);
    void resetToPlaceholder(QTreeWidgetItem* item);
    void keepSelectionOutside(QTreeWidgetItem* item);
    QTreeWidgetItem* makeItem(ExplorerItem::Kind kind, std::string_view name, const std::string& path, const QIcon& icon);
    void onItemExpanded(QTreeWidgetItem* item);
    void onItemCollapsed(QTreeWidgetItem* item);
    void onItemDoubleClicked(QTreeWidgetItem* item);
    void onSelectionChanged();
    void showContextMenu(const QPoint& position);
    void updateCommands();

    QToolBar* toolBar_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QMenu* contextMenu_ = nullptr;
    QAction* refreshAction_ = nullptr;
    QAction* sendAction_ = nullptr;
    QAction* menuSendAction_ = nullptr;
    QAction* menuRefreshAction_ = nullptr;
    std::unique_ptr<ExplorerIcons> icons_;
    QTimer buildTimer_;

    std::string selectedPath_;
    bool selectedIsFile_ = false;
    bool treeBuilt_ = false;
    // Set while the explorer expands items itself, so the expansion handler does not read again.
    bool expandingInternally_ = false;
    QString caption_;
};

} // namespace wirelisk::explorer
