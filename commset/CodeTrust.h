#pragma once
// CodeTrust: what the user lets the code that a set carries do. A set file can hold a Lua script
// per port and name an extension library, so a set received from elsewhere is a program; none of
// what is here can come from a set file, only from the user's own preferences:
// - trusted folders: a set opened from one of them may start ports that run code without asking;
// - full-library sets: sets whose scripts get Lua's whole standard library instead of the safe one;
// - the script file folder that FileRead and FileWrite are confined to (empty: the set's folder
//   and the per-user script file folder), and the memory budget of all scripts together.
//
// Section "Scripts" of the preference store: FOLDER1.., FULLLIB1.. (strings, absolute paths),
// FILEDIR (string) and MEMORY (DWORD, MiB). Paths are compared in the form trustKey() gives.
// Plain value type; the user-interface thread (or the runner's main thread) owns it.
#include "commset/CommSet.h"
#include "platform/PreferenceStore.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wirelisk::commset {

inline constexpr std::string_view kScriptsSection = "Scripts";

// What starting the set's ports would run: one line per port in use that has code, e.g.
// "Port1: Lua script (12 lines)" or "Port2: extension library 'framer.so'". An extension takes
// precedence over a script on the same port, as in the engines. Empty when the set runs no code
// of its own (the default script shown for an empty one is the program's).
std::vector<std::string> carriedCode(const CommSet& set);
// The same for one port (0 or 1): its line, or "" when starting it runs no code of the set's.
std::string carriedCode(const CommSet& set, int port);

// A path as trust keeps it: absolute, lexically normal, with symbolic links resolved as far as
// the path exists. Empty for an empty path.
std::string trustKey(const std::string& path);

// The folder whose trust a set file needs: the folder it is in, as trustKey() gives it.
std::string setFolderOf(const std::string& setPath);

class CodeTrust {
public:
    static constexpr std::uint32_t kDefaultMemoryMiB = 512;
    static constexpr std::uint32_t kMinMemoryMiB = 16;
    static constexpr std::uint32_t kMaxMemoryMiB = 65536;
    // More entries than this in one list are not read: a damaged store cannot make one huge.
    static constexpr std::size_t kMaxEntries = 1000;

    // Replaces everything with the store's values; a missing or out-of-range value keeps its default.
    void load(const platform::PreferenceStore& store);
    // Writes the section anew (the store is not saved here).
    void store(platform::PreferenceStore& store) const;

    bool folderTrusted(const std::string& folder) const;
    void trustFolder(const std::string& folder);
    void forgetFolder(const std::string& folder);
    const std::vector<std::string>& trustedFolders() const { return folders_; }

    bool fullLibrary(const std::string& setPath) const;
    void setFullLibrary(const std::string& setPath, bool on);

    // FILEDIR: the one folder the user chose for script files; empty for the defaults.
    std::string scriptFileFolder;
    // MEMORY: the budget of all script states of the process together, in MiB.
    std::uint32_t memoryMiB = kDefaultMemoryMiB;

private:
    std::vector<std::string> folders_;
    std::vector<std::string> fullLibrarySets_;
};

} // namespace wirelisk::commset
