#pragma once
// TreePath: the path arithmetic of the send-data explorer's tree. The top-level items are the
// file system root "/" and the user's home folder; every other item is a name under its parent,
// and its full path is the parent's path, a '/', and the name. Opening the tree at a folder walks
// from the top-level item that contains it, one component at a time. Names are compared exactly,
// since Linux file names are case-sensitive. Pure functions apart from folderToOpen, which reads
// the status of the path; any thread.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wirelisk::explorer {

// The way from a top-level item down to a folder.
struct TreeWalk {
    std::size_t top = 0;                 // index of the top-level item the walk starts at
    std::vector<std::string> components; // names below it, outermost first; empty for the top itself
};

class TreePath {
public:
    // The full path of the item called `name` under the item whose full path is `parent`.
    static std::string child(std::string_view parent, std::string_view name);

    // The paths of the top-level items: "/" and then `home`, unless home is empty, relative, the
    // root itself or not an existing folder.
    static std::vector<std::string> topLevels(std::string_view home);

    // Removes "." and ".." components, repeated and trailing slashes. Empty for a relative path.
    static std::string normalised(std::string_view path);

    // The walk to `folder` (an absolute path) from the top-level item that contains it. When more
    // than one does, the deepest one is taken, so a folder in the home folder opens under home.
    static std::optional<TreeWalk> locate(const std::vector<std::string>& tops, std::string_view folder);

    // The folder a refresh opens for the selected path: the path itself for a folder, the folder
    // holding it for anything else, empty when the path does not exist.
    static std::string folderToOpen(const std::string& selected);
};

} // namespace wirelisk::explorer
