#pragma once
// FolderReader: what the send-data explorer needs from the disk. It lists one folder's entries
// split into folders and plain entries, tells whether a folder has anything worth an expand
// button, and classifies a path. Entries are told apart by the type the directory itself reports,
// so a listing costs no status call per entry (only symbolic links are followed, to learn whether
// they lead to a folder). Unreadable folders read as empty; nothing here reports an error.
// Stateless; any thread.
#include <string>
#include <string_view>
#include <vector>

namespace wirelisk::explorer {

// One folder's entries, names only (the last path component), each list sorted by NameOrder.
struct FolderListing {
    std::vector<std::string> folders; // sub-folders, "." and ".." left out
    std::vector<std::string> files;   // everything else, hidden entries included
    bool readable = false;            // the folder could be opened
};

enum class PathKind {
    Missing, // the status of the path cannot be read
    Folder,
    File,    // anything that exists and is not a folder
};

class FolderReader {
public:
    static FolderListing read(const std::string& folder);

    // True when the folder holds a sub-folder, or an entry that is not hidden. A folder whose only
    // entries are hidden files gets no expand button. Stops at the first such entry.
    static bool hasEntries(const std::string& folder);

    // Hidden entries are those whose name starts with a dot, the Linux convention.
    static bool isHiddenName(std::string_view name);

    static PathKind kindOf(const std::string& path);
};

} // namespace wirelisk::explorer
