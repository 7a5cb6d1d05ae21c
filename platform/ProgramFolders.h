#pragma once
// Where the program's own loadable libraries are: the extension libraries and the Lua extension
// modules. In a build tree they sit beside the executable (extensions) and in its "lua" folder.
// An installed executable (<prefix>/bin, with <prefix>/lib/<multiarch>/wirelisk present) keeps
// them in that library folder's "extensions" and "lua" folders instead. Both cases are read from
// the executable's own path, never from the current directory. Any thread.
#include <optional>
#include <string>

namespace wirelisk::platform {

struct ProgramLibraryFolders {
    std::string extensions;
    std::string luaModules;
    bool operator==(const ProgramLibraryFolders&) const = default;
};

// The folder of the running executable (/proc/self/exe); nullopt when it cannot be read.
std::optional<std::string> executableFolder();

// The folders for an executable living in `executableFolder` (an absolute path).
ProgramLibraryFolders programLibraryFoldersFor(const std::string& executableFolder);

// The folders of the running executable; nullopt when its folder cannot be read.
std::optional<ProgramLibraryFolders> programLibraryFolders();

// The capture helper's file name, and where the program looks for it: in the installed library
// folder for an installed executable, else beside the executable (a build tree). The path is
// returned whether or not the file is there, so a message can name it.
inline constexpr const char* kCaptureHelperName = "wirelisk-capture-helper";
std::string captureHelperPathFor(const std::string& executableFolder);
// For the running executable; "" when its folder cannot be read.
std::string captureHelperPath();

} // namespace wirelisk::platform
