/*
 * Finds the running executable's folder through /proc/self/exe and strips kInstallBinDir's
 * segments off its end to find an install prefix. The installed layout is used only when
 * <prefix>/kInstallLibraryDir is a directory; otherwise the build-tree layout is used. The library
 * folders and the capture helper path both use this one test, so they always agree on the layout.
 */
#include "platform/ProgramFolders.h"

#include "platform/InstallLayout.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace wirelisk::platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLuaFolder = "lua";
constexpr const char* kExtensionFolder = "extensions";

// The install prefix when `folder` ends with the install bin folder ("/usr" for "/usr/bin").
std::optional<fs::path> prefixOf(const fs::path& folder)
{
    const fs::path bin(kInstallBinDir);
    // Only a relative bin folder can be stripped off a path; an empty or absolute one means every
    // executable is treated as in a build tree.
    if (bin.empty() || bin.is_absolute())
        return std::nullopt;
    fs::path prefix = folder.lexically_normal();
    // A trailing separator leaves an empty file name ("/usr/bin/"); parent_path turns it into
    // "/usr/bin".
    if (!prefix.has_filename())
        prefix = prefix.parent_path();
    std::vector<fs::path> parts(bin.begin(), bin.end());
    // Segments are matched from the last one. For "bin" and "/usr/bin" the prefix becomes "/usr".
    // The root test stops the walk at "/", so "/" itself never matches.
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        if (prefix.filename() != *part || prefix == prefix.root_path())
            return std::nullopt;
        prefix = prefix.parent_path();
    }
    return prefix;
}

} // namespace

std::optional<std::string> executableFolder()
{
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error || !executable.has_parent_path())
        return std::nullopt;
    return executable.parent_path().string();
}

ProgramLibraryFolders programLibraryFoldersFor(const std::string& executableFolder)
{
    // The library folder must be there too: a build tree that happens to be called "bin" keeps
    // its libraries beside the executable.
    if (const std::optional<fs::path> prefix = prefixOf(executableFolder)) {
        const fs::path libraries = *prefix / kInstallLibraryDir;
        std::error_code error;
        // The error-code overload makes an unreadable path count as no directory instead of
        // throwing.
        if (fs::is_directory(libraries, error))
            return {(libraries / kExtensionFolder).string(), (libraries / kLuaFolder).string()};
    }
    // In a build tree the extensions folder is the executable's folder itself.
    return {executableFolder, (fs::path(executableFolder) / kLuaFolder).string()};
}

std::optional<ProgramLibraryFolders> programLibraryFolders()
{
    const std::optional<std::string> folder = executableFolder();
    if (!folder)
        return std::nullopt;
    return programLibraryFoldersFor(*folder);
}

std::string captureHelperPathFor(const std::string& executableFolder)
{
    if (const std::optional<fs::path> prefix = prefixOf(executableFolder)) {
        const fs::path libraries = *prefix / kInstallLibraryDir;
        std::error_code error;
        if (fs::is_directory(libraries, error))
            return (libraries / kCaptureHelperName).string();
    }
    return (fs::path(executableFolder) / kCaptureHelperName).string();
}

std::string captureHelperPath()
{
    const std::optional<std::string> folder = executableFolder();
    return folder ? captureHelperPathFor(*folder) : std::string();
}

} // namespace wirelisk::platform
