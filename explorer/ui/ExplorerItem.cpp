/*
 * Stores each tree row as a kind, a name and an icon, and computes its text and full path on
 * request by walking up the parent chain of ExplorerItem rows, skipping plain placeholder items.
 */
#include "explorer/ui/ExplorerItem.h"

#include "explorer/TreePath.h"

#include <QFile>
#include <vector>

namespace wirelisk::explorer {

ExplorerItem::ExplorerItem(Kind kind, QByteArray name, QIcon icon)
    : QTreeWidgetItem(ItemType)
    , kind_(kind)
    , name_(std::move(name))
    , icon_(std::move(icon))
{
}

std::string ExplorerItem::path() const
{
    std::vector<const ExplorerItem*> chain;
    // Collected innermost first, then joined from the outermost: Top "/home/ann", Folder "src" and
    // File "a.c" give "/home/ann/src/a.c".
    for (const QTreeWidgetItem* up = this; up != nullptr; up = up->parent()) {
        if (up->type() == ItemType)
            chain.push_back(static_cast<const ExplorerItem*>(up));
    }
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const std::string_view name((*it)->name_.constData(), static_cast<std::size_t>((*it)->name_.size()));
        path = (*it)->kind_ == Kind::Top ? std::string(name) : TreePath::child(path, name);
    }
    return path;
}

QVariant ExplorerItem::data(int column, int role) const
{
    if (column != 0)
        return QTreeWidgetItem::data(column, role);
    switch (role) {
    case Qt::DisplayRole:
        return QFile::decodeName(name_);
    case Qt::DecorationRole:
        return icon_;
    // Rebuilt on every request, so each one costs a walk to the top.
    case PathRole: {
        const std::string full = path();
        return QByteArray(full.data(), static_cast<qsizetype>(full.size()));
    }
    default:
        return QTreeWidgetItem::data(column, role);
    }
}

std::string ExplorerItem::pathOf(const QTreeWidgetItem* item)
{
    // The first ExplorerItem at or above `item` answers; a null item or no such ancestor gives an
    // empty path.
    for (; item != nullptr; item = item->parent()) {
        if (item->type() == ItemType)
            return static_cast<const ExplorerItem*>(item)->path();
    }
    return {};
}

} // namespace wirelisk::explorer
