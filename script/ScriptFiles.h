#pragma once
// Where a script's FileRead and FileWrite may reach. In safe mode a file is opened only below one
// of the allowed folders: the name is taken lexically (a relative one from the first folder), must
// lie below a folder after "." and ".." are resolved as text, and is then opened one component at
// a time from the folder without following any symbolic link, so neither ".." nor a link can lead
// out of it, even one made while the script runs. The folders themselves are the user's and are
// opened as they are. Any thread.
#include <string>
#include <vector>

namespace wirelisk::script {

enum class FileAccess { Read, Write };

struct OpenedFile {
    int fd = -1;          // open (close-on-exec, non-blocking) when >= 0
    int error = 0;        // errno of the failure
    bool outside = false; // refused because the name leads out of the folders
};

// Opens `name` (native, UTF-8) for reading or for writing (created or truncated, mode 0666 less
// the umask). `confined`: only below `folders` as described above; otherwise anywhere, a relative
// name still from the first folder when there is one. A folder missing for a write is made (0700).
OpenedFile openScriptFile(const std::vector<std::string>& folders, const std::string& name, FileAccess access, bool confined);

// The per-user folder for script files: $XDG_DATA_HOME/Trelvik/Wirelisk/files (empty without a
// home directory).
std::string userScriptFileFolder();

// The folders FileRead and FileWrite get: `chosen` alone when the user chose one, else the set's
// folder (when the set has a file) and then the per-user folder.
std::vector<std::string> scriptFileFolders(const std::string& setFolder, const std::string& chosen);

} // namespace wirelisk::script
