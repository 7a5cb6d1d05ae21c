#pragma once
// ExtensionLibrary: one loaded extension library (a ".so" exporting "CallBackWKX") and the
// queries the settings page and the library list put to it: its description (DllInfo), the page's
// type, comments and settings flag, and the editing of its settings block. Also where extensions
// are looked for: the program's own directory (the installed library folder's "extensions" for an
// installed program, see platform/ProgramFolders.h), then the per-user extension directory.
// Whatever a library answers is checked: strings are read with a bound, sizes against a limit, and
// pointers through a guarded copy, so an answer of garbage leaves a field empty instead of
// crashing the program. Code inside the library can still crash it; nothing guards against that.
// The object owns the loaded library and unloads it when it goes. One thread at a time per
// object; the search-directory override is shared and may be set from any thread.
#include "platform/Bytes.h"
#include "platform/DynamicLibrary.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ExtRequest;
struct ExtResponse;

namespace wirelisk::extension {

// A response handed back as the next request, word for word.
ExtRequest requestFrom(const ExtResponse& response);

// A selectable library as the library list shows it.
struct DllInfo {
    std::string name;       // the file name, which is what a port's extensionDllPath keeps
    std::string path;       // where it was found
    std::uint32_t type = 0; // the type code from QueryVersion
    std::string comment1;   // CP932, as the library wrote it
    std::string comment2;
    bool operator==(const DllInfo&) const = default;
};

// What the settings page shows of a loaded library: a failed query leaves its field empty.
struct PageInfo {
    std::optional<std::uint32_t> type;
    std::optional<std::string> comment1;
    std::optional<std::string> comment2;
    bool hasSettings = false; // Open answered param 1
};

class ExtensionLibrary {
public:
    enum class LoadError {
        None,
        NotFound,    // a bare name that none of the search directories holds
        NotLoadable, // the file is no loadable library (truncated, foreign, missing dependencies)
        NoExport,    // loaded, but "CallBackWKX" is not exported
    };

    // Longest comment read from a library, terminator excluded; a longer one is cut.
    static constexpr std::size_t kMaxCommentLength = 4096;
    // Largest settings block taken from a library; a larger answer keeps the old settings.
    static constexpr std::size_t kMaxSettingsSize = std::size_t(1) << 20;
    // Files looked at per search directory; the rest are not listed.
    static constexpr std::size_t kMaxFilesPerDirectory = 1000;

    ExtensionLibrary() = default;
    ExtensionLibrary(ExtensionLibrary&& other) noexcept;
    ExtensionLibrary& operator=(ExtensionLibrary&& other) noexcept;

    // Loads `name`, as a set names it. `setFolder` is the folder of the set's file, empty for a
    // set that has none. Never the current directory, which a set does not choose:
    // - an absolute path is taken as it is;
    // - a relative path (containing '/') is taken from `setFolder`, and not found without one;
    // - a bare file name is looked for in searchDirectories() in order, then in `setFolder`.
    // A library without the export is unloaded again. errorText() says why a load failed.
    LoadError open(const std::string& name, const std::string& setFolder = {});
    void close();
    bool isOpen() const { return callback_ != nullptr; }
    const std::string& path() const { return path_; }
    const std::string& errorText() const { return error_; }

    // One call of the export with the caller's blocks; returns the library's result (1 when the
    // library is not open). For the engines, which run their own protocol on top.
    std::int32_t call(ExtResponse& response, ExtRequest& request) const;

    // The description for the library list: each query with zero-filled blocks; nullopt when a
    // query fails (the library is then not listed).
    std::optional<DllInfo> readInfo() const;
    // The page's queries (QueryVersion, QueryComment 0 and 1, Open), each request built from the
    // previous response.
    PageInfo readPageInfo() const;
    // Lets the library edit its settings (it may show its own dialog). Returns the new settings,
    // or nullopt to keep `settings` (refused, unchanged, or an answer that could not be read).
    std::optional<Bytes> editSettings(const Bytes& settings) const;

    // Where extensions are looked for, in order. `programDirectoryFound` is false when the
    // executable's directory could not be determined (it is then missing from the list).
    static std::vector<std::string> searchDirectories(bool* programDirectoryFound = nullptr);
    // Replaces the search directories (tests, front ends with their own place); an empty list
    // brings back the default.
    static void overrideSearchDirectories(std::vector<std::string> directories);
    // The readable libraries of the search directories: files ending in ".so", sorted by name
    // within each directory, the first of equal names kept. nullopt when the program's directory
    // cannot be determined.
    static std::optional<std::vector<DllInfo>> listLibraries();

private:
    using Callback = std::int32_t (*)(ExtResponse*, ExtRequest*);

    // The zero-terminated text a library returned at `data`, cut at kMaxCommentLength and at
    // the first unreadable page; "" for a null pointer.
    static std::string readComment(const void* data);

    platform::DynamicLibrary library_;
    Callback callback_ = nullptr;
    std::string path_;
    std::string error_;
};

} // namespace wirelisk::extension
