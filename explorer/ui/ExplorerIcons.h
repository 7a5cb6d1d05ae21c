#pragma once
// ExplorerIcons: the small icons of the send-data explorer's tree, taken from the platform's icon
// theme with Qt's built-in icons as the fallback, so an item always has one. A folder's icon
// carries its open form in QIcon::Selected mode, which the tree shows for the selected item.
// File icons follow the MIME type guessed from the name alone (never the contents) and are cached
// by suffix, so a folder of many files costs one look-up per distinct suffix.
// Owned by the explorer widget; user-interface thread only.
#include <QFileIconProvider>
#include <QIcon>
#include <QMimeDatabase>
#include <string>
#include <string_view>
#include <unordered_map>

namespace wirelisk::explorer {

class ExplorerIcons {
public:
    ExplorerIcons();

    const QIcon& root() const { return root_; }
    const QIcon& home() const { return home_; }
    const QIcon& folder() const { return folder_; }
    // The icon for a file called `name` (file-system bytes).
    const QIcon& file(std::string_view name);

private:
    QFileIconProvider provider_;
    QMimeDatabase mime_;
    QIcon root_;
    QIcon home_;
    QIcon folder_;
    QIcon plainFile_;
    std::unordered_map<std::string, QIcon> bySuffix_; // lower-case suffix -> icon
};

} // namespace wirelisk::explorer
