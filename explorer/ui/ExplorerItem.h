#pragma once
// ExplorerItem: one drive-like top item, folder or file in the send-data explorer's tree. It keeps
// only its name as file-system bytes and a shared icon, and answers the tree's questions on
// demand: the text is decoded when a row is drawn, and the full path is built from the names of
// the item and its ancestors. A folder of a hundred thousand files thus costs one small object
// per entry. The empty placeholder child of an unread folder is a plain QTreeWidgetItem.
// Owned by its parent item or the tree; user-interface thread only.
#include <QByteArray>
#include <QIcon>
#include <QTreeWidgetItem>
#include <string>

namespace wirelisk::explorer {

class ExplorerItem : public QTreeWidgetItem {
public:
    static constexpr int ItemType = QTreeWidgetItem::UserType + 1;
    // Data role answering the item's full path as a QByteArray of file-system bytes.
    static constexpr int PathRole = Qt::UserRole + 1;

    enum class Kind {
        Top,    // a top-level folder; its name is its full path
        Folder,
        File,
    };

    ExplorerItem(Kind kind, QByteArray name, QIcon icon);

    Kind kind() const { return kind_; }
    // The last path component as file-system bytes (the whole path for a top item).
    const QByteArray& name() const { return name_; }
    std::string path() const;

    QVariant data(int column, int role) const override;

    // The full path of `item`; a placeholder or any other plain item stands for its parent.
    static std::string pathOf(const QTreeWidgetItem* item);

private:
    Kind kind_;
    QByteArray name_;
    QIcon icon_;
};

} // namespace wirelisk::explorer
