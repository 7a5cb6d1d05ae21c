/*
 * Resolves script file names against the allowed folders and opens them. openScriptFile makes a
 * relative name absolute from the first folder; without confinement it opens the result directly.
 * With confinement it normalizes the name, finds the first absolute folder the name lies below,
 * and has openBelow walk the remaining components with openat from that folder's descriptor.
 * Failures come back as an OpenedFile carrying errno and whether the name led out of the folders.
 */
#include "script/ScriptFiles.h"

#include "platform/UserDirs.h"

#include <cerrno>
#include <filesystem>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wirelisk::script {

namespace fs = std::filesystem;

namespace {

// O_NONBLOCK keeps opening a FIFO from waiting for its other end, and O_NOCTTY keeps a terminal
// from becoming the controlling one; writes create or truncate.
int finalFlags(FileAccess access)
{
    const int common = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    return access == FileAccess::Read ? O_RDONLY | common : O_WRONLY | O_CREAT | O_TRUNC | common;
}

OpenedFile failure(int error, bool outside = false)
{
    OpenedFile file;
    file.error = error;
    file.outside = outside;
    return file;
}

// The components of `path` after `folder` when `path` lies in or below it, compared as text.
std::optional<std::vector<fs::path>> below(const fs::path& folder, const fs::path& path)
{
    // Compares element by element as text: folder "/a/b" with path "/a/b/c/d" gives {"c", "d"},
    // "/a/bc" gives nullopt, and the folder itself gives an empty list.
    auto f = folder.begin();
    auto p = path.begin();
    for (; f != folder.end(); ++f, ++p) {
        if (f->empty())
            continue; // the trailing empty element of "/a/b/"
        if (p == path.end() || *f != *p)
            return std::nullopt;
    }
    std::vector<fs::path> rest;
    for (; p != path.end(); ++p)
        if (!p->empty())
            rest.push_back(*p);
    return rest;
}

OpenedFile openBelow(const fs::path& folder, const std::vector<fs::path>& rest, FileAccess access)
{
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // For a write, a missing folder is created with its parents and restricted to its owner before
    // the second open.
    if (dir < 0 && errno == ENOENT && access == FileAccess::Write) {
        std::error_code error;
        fs::create_directories(folder, error);
        if (!error)
            fs::permissions(folder, fs::perms::owner_all, error);
        dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (dir < 0)
        return failure(errno);
    if (rest.empty()) {
        // The folder itself: readable as what it is (not a regular file), never written.
        if (access == FileAccess::Write) {
            ::close(dir);
            return failure(EISDIR);
        }
        OpenedFile file;
        file.fd = dir;
        return file;
    }
    // Every component but the last must be a real directory: with O_NOFOLLOW a symbolic link
    // fails, and the resulting ELOOP or ENOTDIR is reported as outside.
    for (std::size_t i = 0; i + 1 < rest.size(); ++i) {
        const int next = ::openat(dir, rest[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // errno is saved before close, which may change it.
        const int error = errno;
        ::close(dir);
        if (next < 0)
            return failure(error, error == ELOOP || error == ENOTDIR);
        dir = next;
    }
    // The last component is opened without following a link too; the 0666 mode applies only when
    // the file is created, less the umask.
    const int fd = ::openat(dir, rest.back().c_str(), finalFlags(access) | O_NOFOLLOW, 0666);
    const int error = errno;
    ::close(dir);
    if (fd < 0)
        return failure(error, error == ELOOP);
    OpenedFile file;
    file.fd = fd;
    return file;
}

} // namespace

OpenedFile openScriptFile(const std::vector<std::string>& folders, const std::string& name, FileAccess access, bool confined)
{
    // An empty name is reported as not found.
    if (name.empty())
        return failure(ENOENT);
    fs::path path(name);
    // A relative name is taken from the first folder in either mode; with no folders it stays
    // relative, which confined mode refuses.
    if (path.is_relative() && !folders.empty())
        path = fs::path(folders.front()) / path;
    if (!confined) {
        const int fd = ::open(path.c_str(), finalFlags(access), 0666);
        if (fd < 0)
            return failure(errno);
        OpenedFile file;
        file.fd = fd;
        return file;
    }
    if (path.is_relative())
        return failure(EACCES, true);
    // lexically_normal resolves "." and ".." as text, so "/f/../g" becomes "/g" and no longer lies
    // below "/f".
    path = path.lexically_normal();
    for (const std::string& folder : folders) {
        const fs::path base = fs::path(folder).lexically_normal();
        if (!base.is_absolute())
            continue;
        // The first folder the path lies below is used; when the open fails there, later folders
        // are not tried.
        if (const auto rest = below(base, path))
            return openBelow(base, *rest, access);
    }
    return failure(EACCES, true);
}

// Empty when platform::dataHome gives nothing, and scriptFileFolders then leaves it out.
std::string userScriptFileFolder()
{
    const std::optional<std::string> base = platform::dataHome();
    return base ? (fs::path(*base) / "Trelvik" / "Wirelisk" / "files").string() : std::string();
}

std::vector<std::string> scriptFileFolders(const std::string& setFolder, const std::string& chosen)
{
    if (!chosen.empty())
        return {chosen};
    std::vector<std::string> folders;
    if (!setFolder.empty())
        folders.push_back(setFolder);
    if (std::string user = userScriptFileFolder(); !user.empty())
        folders.push_back(std::move(user));
    return folders;
}

} // namespace wirelisk::script
