/*
 * Resolves the user's home and XDG base directories on each call. The home comes from HOME, or
 * from the password database entry for the real user ID. A base directory comes from its XDG
 * variable, or is the home joined with a default subpath.
 */
#include "platform/UserDirs.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace wirelisk::platform {
namespace {

bool isAbsolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

std::optional<std::string> passwordDatabaseHome()
{
    // sysconf gives -1 when there is no fixed limit, and 16384 is then used.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    passwd entry {};
    passwd* found = nullptr;
    // Fails on a lookup error, on no entry for this user, or on a relative home. A buffer too
    // small for the entry also counts as a lookup error.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr
        || !isAbsolute(found->pw_dir))
        return std::nullopt;
    return std::string(found->pw_dir);
}

// Example: with XDG_CONFIG_HOME unset or relative and HOME=/home/u, configHome() gives
// /home/u/.config.
std::optional<std::string> baseDirectory(const char* variable, const char* underHome)
{
    if (const char* value = std::getenv(variable); isAbsolute(value))
        return std::string(value);
    const std::optional<std::string> home = homeDirectory();
    if (!home)
        return std::nullopt;
    return (std::filesystem::path(*home) / underHome).string();
}

} // namespace

std::optional<std::string> homeDirectory()
{
    if (const char* home = std::getenv("HOME"); isAbsolute(home))
        return std::string(home);
    return passwordDatabaseHome();
}

std::optional<std::string> configHome()
{
    return baseDirectory("XDG_CONFIG_HOME", ".config");
}

std::optional<std::string> dataHome()
{
    return baseDirectory("XDG_DATA_HOME", ".local/share");
}

} // namespace wirelisk::platform
